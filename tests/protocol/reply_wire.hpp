#pragma once
// Test-only writer of reply payloads: just enough of the wire format to
// build the cases by field rather than by raw byte.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "bytes.hpp"

namespace vessamar::test {

// Pieces of a payload joined in writing order.
inline Bytes operator+(Bytes a, const Bytes& b) { return concat(std::move(a), b); }

inline Bytes varint(std::uint64_t v) {
  Bytes out;
  while (v >= 0x80) {
    out.push_back(static_cast<std::byte>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::byte>(v));
  return out;
}

inline Bytes key(std::uint32_t field, std::uint32_t wire) {
  return varint(std::uint64_t{field} << 3 | wire);
}

inline Bytes message(std::uint32_t field, const Bytes& body) {
  return key(field, 2) + varint(body.size()) + body;
}

inline Bytes text(std::uint32_t field, const std::string& s) { return message(field, bytes_of(s)); }

inline Bytes number(std::uint32_t field, std::uint64_t v) { return key(field, 0) + varint(v); }

inline Bytes fixed32(std::uint32_t field, float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  Bytes out = key(field, 5);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(bits >> (8 * i)));
  return out;
}

// Field numbers along the road from the envelope to the media information.
inline Bytes in_response(const Bytes& body) { return message(1, body); }
inline Bytes in_metadata(const Bytes& body) { return in_response(message(1, body)); }
inline Bytes in_success(const Bytes& body) { return in_metadata(message(2, body)); }
inline Bytes in_media_error(const Bytes& body) { return in_metadata(message(3, body)); }
inline Bytes in_media_info(const Bytes& body) { return in_success(message(1, body)); }

}  // namespace vessamar::test
