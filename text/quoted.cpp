#include "text/quoted.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "text/unicode_tables.hpp"

namespace vessamar::text {
namespace {

// Bytes that print as themselves and need no decoding: printable ASCII other
// than the quote, the backslash and, for names, the apostrophe.
using PlainTable = std::array<bool, 256>;

constexpr PlainTable make_plain_table(QuoteStyle style) {
  PlainTable plain{};
  for (unsigned b = 0x20; b < 0x7F; ++b) plain[b] = true;
  plain['"'] = false;
  plain['\\'] = false;
  if (style == QuoteStyle::name) plain['\''] = false;
  return plain;
}

constexpr PlainTable plain_in_string = make_plain_table(QuoteStyle::string);
constexpr PlainTable plain_in_name = make_plain_table(QuoteStyle::name);

fmt::appender write_run(fmt::appender out, const unsigned char* first,
                        const unsigned char* last) {
  if (first == last) return out;
  // One append for the whole run.
  return fmt::format_to(
      out, "{}",
      std::string_view(reinterpret_cast<const char*>(first),
                       static_cast<std::size_t>(last - first)));
}

fmt::appender write_two(fmt::appender out, char second) {
  *out++ = '\\';
  *out++ = second;
  return out;
}

// \u{..} or \x{..} with the value in lower-case hex. Written by hand: a
// text of arbitrary bytes is mostly these, and a format call each is slow.
fmt::appender write_hex_escape(fmt::appender out, char kind,
                               std::uint32_t value) {
  *out++ = '\\';
  *out++ = kind;
  *out++ = '{';
  int shift = 28;
  while (shift > 0 && (value >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4)
    *out++ = "0123456789abcdef"[(value >> shift) & 0xFu];
  *out++ = '}';
  return out;
}

fmt::appender write_unicode_escape(fmt::appender out, char32_t cp) {
  return write_hex_escape(out, 'u', static_cast<std::uint32_t>(cp));
}

// The code points next to `cp` that print as themselves, [first, last];
// empty (first > last) when `cp` itself needs an escape. Text of one script
// stays inside one such span, so the caller can skip most table searches.
struct PlainSpan {
  char32_t first;
  char32_t last;
};

PlainSpan plain_span_around(char32_t cp) {
  constexpr PlainSpan escaped{1, 0};
  if (cp > 0x10FFFF) return escaped;
  const auto ranges = detail::escape_ranges();
  const auto after = std::upper_bound(
      ranges.begin(), ranges.end(), cp,
      [](char32_t c, const detail::CodePointRange& r) { return c < r.first; });
  if (after != ranges.begin() && cp <= std::prev(after)->last) return escaped;
  return {after == ranges.begin() ? char32_t{0} : std::prev(after)->last + 1,
          after == ranges.end() ? char32_t{0x10FFFF} : after->first - 1};
}

// An ASCII byte that is not plain in the current style.
fmt::appender write_ascii_escape(fmt::appender out, unsigned char b) {
  switch (b) {
    case '"': return write_two(out, '"');
    case '\\': return write_two(out, '\\');
    case '\0': return write_two(out, '0');
    case '\t': return write_two(out, 't');
    case '\n': return write_two(out, 'n');
    case '\r': return write_two(out, 'r');
    case '\'': return write_two(out, '\'');
    default: return write_unicode_escape(out, b);
  }
}

}  // namespace

bool needs_unicode_escape(char32_t cp) {
  const PlainSpan span = plain_span_around(cp);
  return span.first > span.last;
}

fmt::appender write_escaped(fmt::appender out, std::string_view utf8,
                            QuoteStyle style) {
  const PlainTable& plain =
      style == QuoteStyle::name ? plain_in_name : plain_in_string;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  // Bytes from `run` to `p` print as themselves and are not written yet.
  const auto* run = p;
  // Plain code points around the last one looked up in the table.
  PlainSpan known_plain{1, 0};
  while (p != end) {
    while (p != end && plain[*p]) ++p;
    if (p == end) break;
    const unsigned char b = *p;
    if (b < 0x80) {
      out = write_run(out, run, p);
      out = write_ascii_escape(out, b);
      run = ++p;
      continue;
    }
    const Utf8Sequence d = decode_utf8(p, end);
    if (d.length == 0) {
      out = write_run(out, run, p);
      out = write_hex_escape(out, 'x', b);
      run = ++p;
      continue;
    }
    if (d.cp < known_plain.first || d.cp > known_plain.last) {
      const PlainSpan span = plain_span_around(d.cp);
      if (span.first > span.last) {
        out = write_run(out, run, p);
        out = write_unicode_escape(out, d.cp);
        p += d.length;
        run = p;
        continue;
      }
      known_plain = span;
    }
    p += d.length;
  }
  return write_run(out, run, end);
}

fmt::appender write_quoted(fmt::appender out, std::string_view utf8,
                           QuoteStyle style) {
  *out++ = '"';
  out = write_escaped(out, utf8, style);
  *out++ = '"';
  return out;
}

}  // namespace vessamar::text
