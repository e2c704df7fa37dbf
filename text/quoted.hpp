#pragma once
// Quoted debug text: a string between double quotes with the escapes that
// every console line of the program uses.

#include <string_view>

#include "text/debug_sink.hpp"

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

// Writes `utf8` between double quotes, escaped. Bytes that are not valid
// UTF-8 print as \x{..} with their value in lower-case hexadecimal.
WriteResult write_quoted(DebugSink& sink, std::string_view utf8,
                         QuoteStyle style = QuoteStyle::string);

// Writes the escaped characters of `utf8` without the surrounding quotes.
WriteResult write_escaped(DebugSink& sink, std::string_view utf8,
                          QuoteStyle style = QuoteStyle::string);

// A text whose debug form is its quoted form in the given style.
struct Quoted {
  std::string_view text;
  QuoteStyle style = QuoteStyle::string;
  WriteResult fmt_debug(DebugSink& sink) const { return write_quoted(sink, text, style); }
};

}  // namespace vessamar::text
