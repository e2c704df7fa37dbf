#pragma once
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Our own because a bad sequence must be reported byte by byte rather than
// replaced, and the reader resumes at the next byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vessamar::text {

struct Utf8Sequence {
  char32_t cp;
  std::size_t length;  // 0: the first byte does not start a valid sequence
};

// The code point at `p`, or a length of 0 when no valid sequence starts there.
inline Utf8Sequence decode_utf8(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = *p;
  std::size_t length = 0;
  char32_t cp = 0;
  // Allowed range of the second byte; the rest are always 80..BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 0};
  }
  if (static_cast<std::size_t>(end - p) < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = p[i];
    if (b < low || b > high) return {0, 0};
    cp = (cp << 6) | (b & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {cp, length};
}

// Whether all of [s, s + n) is well-formed, with a fast path for ASCII runs.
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
    if (*s < 0x80) {
      ++s;
      continue;
    }
    const std::size_t length = decode_utf8(s, end).length;
    if (length == 0) return false;
    s += length;
  }
  return true;
}

}  // namespace vessamar::text
