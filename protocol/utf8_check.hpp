#pragma once
// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF), with a fast path for runs of ASCII.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vessamar::protocol {

inline bool is_valid_utf8(const unsigned char* s, std::size_t n) {
  const unsigned char* const end = s + n;
  while (s != end) {
    if (end - s >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s, 8);
      if ((word & 0x8080808080808080u) == 0) {
        s += 8;
        continue;
      }
    }
    const unsigned char c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
    // Lead byte: the count of continuation bytes and the range of the first.
    std::size_t more;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - s) <= more) return false;
    if (s[1] < lo || s[1] > hi) return false;
    for (std::size_t i = 2; i <= more; ++i) {
      if (s[i] < 0x80 || s[i] > 0xBF) return false;
    }
    s += more + 1;
  }
  return true;
}

}  // namespace vessamar::protocol
