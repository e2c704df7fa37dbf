// The forms of numbers and bytes that the debug forms share.

#include "text/debug_form.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vessamar::text {

WriteResult write_integer(DebugSink& sink, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return sink.write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

WriteResult write_unsigned(DebugSink& sink, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return sink.write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

namespace {

// The significant digits of a positive finite float and its decimal
// exponent: the value is 0.d1d2...dn × 10^k.
struct Digits {
  char digits[16];
  int n = 0;
  int k = 0;
  std::string_view text() const { return {digits, static_cast<std::size_t>(n)}; }
};

// Splits to_chars' scientific text "d.ddde±x" into digits and exponent.
// Returns the exponent of the leading digit.
int split_scientific(const char* first, const char* last, char* digits, int* n) {
  const char* p = first;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.') digits[(*n)++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), last, exponent);
  return exponent;
}

// to_chars gives the shortest digits that read back as the value, but when
// two strings of that length are equally near it takes the one with the
// even last digit. Ours takes the one farther from zero: 2166688.25 prints
// 2166688.3, not 2166688.2. A tie means the exact value is the shortest
// digits followed by a single 5, so the exact expansion (every float has a
// finite one, at most 112 significant digits) settles it. The digit above
// always reads back too: it is as near as the one below, and the gap to
// the next float up is never smaller than the gap down.
Digits shortest_digits(float magnitude) {
  Digits d;
  char text[32];
  const auto shortest =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  const int exponent = split_scientific(text, shortest, d.digits, &d.n);

  char exact_text[160];
  const auto exact =
      std::to_chars(exact_text, exact_text + sizeof exact_text, static_cast<double>(magnitude),
                    std::chars_format::scientific, 120)
          .ptr;
  char exact_digits[128];
  int exact_n = 0;
  const int exact_exponent = split_scientific(exact_text, exact, exact_digits, &exact_n);
  const std::string_view all(exact_digits, static_cast<std::size_t>(exact_n));
  const bool tie =
      exact_exponent == exponent && all.substr(0, d.n) == d.text() &&
      all[static_cast<std::size_t>(d.n)] == '5' &&
      all.find_first_not_of('0', static_cast<std::size_t>(d.n) + 1) == std::string_view::npos;
  d.k = exponent + 1;
  if (tie) {
    int i = d.n - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {  // 9...9 became 10...0: one more power of ten
      d.digits[0] = '1';
      ++d.k;
    }
    while (d.n > 1 && d.digits[d.n - 1] == '0') --d.n;
  }
  return d;
}

void write_zeros(DebugSink& sink, int count) {
  static constexpr char zeros[] = "0000000000000000000000000000000000000000";
  while (count > 0) {
    const int n = std::min(count, static_cast<int>(sizeof zeros - 1));
    (void)sink.write(std::string_view(zeros, static_cast<std::size_t>(n)));
    count -= n;
  }
}

}  // namespace

WriteResult write_float(DebugSink& sink, float value) {
  if (std::isnan(value)) return sink.write("NaN");
  if (std::signbit(value)) (void)sink.write("-");
  const float magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return sink.write("inf");
  if (magnitude == 0.0f) return sink.write("0.0");

  const Digits d = shortest_digits(magnitude);
  const std::string_view all = d.text();
  if (magnitude >= 1e16f || magnitude < 1e-4f) {
    (void)sink.write(all.substr(0, 1));
    if (d.n > 1) {
      (void)sink.write(".");
      (void)sink.write(all.substr(1));
    }
    (void)sink.write("e");
    return write_integer(sink, d.k - 1);
  }
  if (d.k <= 0) {
    (void)sink.write("0.");
    write_zeros(sink, -d.k);
    return sink.write(all);
  }
  if (d.k < d.n) {
    (void)sink.write(all.substr(0, static_cast<std::size_t>(d.k)));
    (void)sink.write(".");
    return sink.write(all.substr(static_cast<std::size_t>(d.k)));
  }
  (void)sink.write(all);
  write_zeros(sink, d.k - d.n);
  return sink.write(".0");
}

namespace {

// One byte's text with the separator that follows it, "0, " to "255, ", in
// eight bytes with its length last: one load and one store copy a whole
// entry, and the next entry overwrites what lies past the length.
struct ByteText {
  char text[7];
  std::uint8_t size;
};
static_assert(sizeof(ByteText) == 8);

constexpr std::array<ByteText, 256> make_byte_texts() {
  std::array<ByteText, 256> texts{};
  for (int b = 0; b < 256; ++b) {
    ByteText& t = texts[static_cast<std::size_t>(b)];
    int n = 0;
    if (b >= 100) t.text[n++] = static_cast<char>('0' + b / 100);
    if (b >= 10) t.text[n++] = static_cast<char>('0' + b / 10 % 10);
    t.text[n++] = static_cast<char>('0' + b % 10);
    t.text[n++] = ',';
    t.text[n++] = ' ';
    t.size = static_cast<std::uint8_t>(n);
  }
  return texts;
}
alignas(64) constexpr std::array<ByteText, 256> byte_texts = make_byte_texts();
constexpr std::size_t longest_byte_text = 5;  // "255, "

}  // namespace

// Snapshots run to megabytes, and {fmt} per number is over ten times
// slower than the table above: the text is gathered from it in blocks, and
// each block goes to the sink in one write. Within a block, as many entries
// as surely fit are copied with no check each.
WriteResult write_bytes(DebugSink& sink, std::span<const std::byte> bytes) {
  if (!sink.write("[")) return sink.status();
  constexpr std::size_t block_size = 4096;
  char block[block_size + sizeof(ByteText)];  // the last entry's store runs past its text
  char* next = block;
  const std::byte* byte = bytes.data();
  const std::byte* const end = byte + bytes.size();
  while (byte != end) {
    const auto room = static_cast<std::size_t>(block + block_size - next);
    const std::size_t fit =
        std::min(room / longest_byte_text, static_cast<std::size_t>(end - byte));
    if (fit == 0) {
      if (!sink.write(std::string_view(block, static_cast<std::size_t>(next - block)))) {
        return sink.status();
      }
      next = block;
      continue;
    }
    for (const std::byte* const stop = byte + fit; byte != stop; ++byte) {
      const ByteText& text = byte_texts[static_cast<std::uint8_t>(*byte)];
      std::memcpy(next, &text, sizeof text);
      next += text.size;
    }
  }
  if (next != block) next -= 2;  // no separator after the last byte
  (void)sink.write(std::string_view(block, static_cast<std::size_t>(next - block)));
  return sink.write("]");
}

}  // namespace vessamar::text
