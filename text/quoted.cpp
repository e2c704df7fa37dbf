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

// One write for the whole run.
void write_run(DebugSink& sink, const unsigned char* first, const unsigned char* last) {
  (void)sink.write(std::string_view(reinterpret_cast<const char*>(first),
                                    static_cast<std::size_t>(last - first)));
}

void write_two(DebugSink& sink, char second) {
  const char escape[2] = {'\\', second};
  (void)sink.write(std::string_view(escape, 2));
}

// \u{..} or \x{..} with the value in lower-case hex. Written by hand: a
// text of arbitrary bytes is mostly these, and a format call each is slow.
void write_hex_escape(DebugSink& sink, char kind, std::uint32_t value) {
  char escape[12];
  std::size_t n = 0;
  escape[n++] = '\\';
  escape[n++] = kind;
  escape[n++] = '{';
  int shift = 28;
  while (shift > 0 && (value >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) escape[n++] = "0123456789abcdef"[(value >> shift) & 0xFu];
  escape[n++] = '}';
  (void)sink.write(std::string_view(escape, n));
}

void write_unicode_escape(DebugSink& sink, char32_t cp) {
  write_hex_escape(sink, 'u', static_cast<std::uint32_t>(cp));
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
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), cp,
                       [](char32_t c, const detail::CodePointRange& r) { return c < r.first; });
  if (after != ranges.begin() && cp <= std::prev(after)->last) return escaped;
  return {after == ranges.begin() ? char32_t{0} : std::prev(after)->last + 1,
          after == ranges.end() ? char32_t{0x10FFFF} : after->first - 1};
}

// An ASCII byte that is not plain in the current style.
void write_ascii_escape(DebugSink& sink, unsigned char b) {
  switch (b) {
    case '"': return write_two(sink, '"');
    case '\\': return write_two(sink, '\\');
    case '\0': return write_two(sink, '0');
    case '\t': return write_two(sink, 't');
    case '\n': return write_two(sink, 'n');
    case '\r': return write_two(sink, 'r');
    case '\'': return write_two(sink, '\'');
    default: return write_unicode_escape(sink, b);
  }
}

}  // namespace

bool needs_unicode_escape(char32_t cp) {
  const PlainSpan span = plain_span_around(cp);
  return span.first > span.last;
}

WriteResult write_escaped(DebugSink& sink, std::string_view utf8, QuoteStyle style) {
  const PlainTable& plain = style == QuoteStyle::name ? plain_in_name : plain_in_string;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  // Bytes from `run` to `p` print as themselves and are not written yet.
  const auto* run = p;
  // Plain code points around the last one looked up in the table.
  PlainSpan known_plain{1, 0};
  while (p != end && !sink.failed()) {
    while (p != end && plain[*p]) ++p;
    if (p == end) break;
    const unsigned char b = *p;
    if (b < 0x80) {
      write_run(sink, run, p);
      write_ascii_escape(sink, b);
      run = ++p;
      continue;
    }
    const Utf8Sequence d = decode_utf8(p, end);
    if (d.length == 0) {
      write_run(sink, run, p);
      write_hex_escape(sink, 'x', b);
      run = ++p;
      continue;
    }
    if (d.cp < known_plain.first || d.cp > known_plain.last) {
      const PlainSpan span = plain_span_around(d.cp);
      if (span.first > span.last) {
        write_run(sink, run, p);
        write_unicode_escape(sink, d.cp);
        p += d.length;
        run = p;
        continue;
      }
      known_plain = span;
    }
    p += d.length;
  }
  if (p == end) write_run(sink, run, end);
  return sink.status();
}

WriteResult write_quoted(DebugSink& sink, std::string_view utf8, QuoteStyle style) {
  (void)sink.write("\"");
  (void)write_escaped(sink, utf8, style);
  return sink.write("\"");
}

}  // namespace vessamar::text
