#pragma once
// Quoted debug text: a string between double quotes with the escapes that
// every console line of the program uses.

#include <string_view>

#include <fmt/format.h>

namespace vessamar::text {

enum class QuoteStyle {
  // \0 \t \n \r \" \\ and \u{..} for unprintable and grapheme-extending
  // characters; the apostrophe prints as itself.
  string,
  // As `string`, and the apostrophe escaped as \'. Used for endpoint names.
  name,
};

// True for a code point of general category Cc, Cf, Cs, Co, Cn, Zl, Zp or Zs
// (U+0020 excepted), or with the property Grapheme_Extend.
bool needs_unicode_escape(char32_t cp);

// Appends `utf8` between double quotes, escaped. Bytes that are not valid
// UTF-8 print as \x{..} with their value in lower-case hexadecimal.
fmt::appender write_quoted(fmt::appender out, std::string_view utf8,
                           QuoteStyle style = QuoteStyle::string);

// Appends the escaped characters of `utf8` without the surrounding quotes.
fmt::appender write_escaped(fmt::appender out, std::string_view utf8,
                            QuoteStyle style = QuoteStyle::string);

}  // namespace vessamar::text
