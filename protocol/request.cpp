/*
 * Serializes a request in the Protocol Buffers wire format by hand. encoded_len computes the exact
 * byte count first, so that encode can refuse a result too large for a buffer and reserve at most
 * once; the writing steps then emit the same fields in the same order. The options message's
 * length prefix is that computed count, so encoded_len and encode_raw must change together. Within
 * options, each entry is an empty length-delimited field, and a float or integer is written only
 * when it is non-zero.
 */
#include "protocol/request.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace vessamar::protocol {
namespace {

// Keys: field number * 8 + wire type.
constexpr std::byte key_entries{0x0A};
// The same byte as key_entries, since each is field 1 of its own message.
constexpr std::byte key_uuid{0x0A};
constexpr std::byte key_options{0x12};
constexpr std::byte key_param_8{0x40};
constexpr std::array<std::uint8_t, 6> float_keys{0x15, 0x1D, 0x25, 0x2D, 0x35, 0x3D};

// Largest size a buffer of this process can reach.
constexpr std::uint64_t max_buffer_len =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The order here must match float_keys index for index.
std::array<float, 6> float_params(const RequestOptions& o) {
  return {o.param_2, o.param_3, o.param_4, o.param_5, o.param_6, o.param_7};
}

// An ordinary comparison: -0.0 counts as unset, every NaN as set.
bool float_is_set(float value) { return value != 0.0f; }

// int32 goes out sign-extended, so negative values take ten bytes.
std::uint64_t param_8_bits(std::int32_t value) {
  // Example: -1 becomes 0xFFFFFFFFFFFFFFFF, whose varint takes ten bytes, so encoded_len adds 11
  // with the key.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

void put_varint(std::vector<std::byte>& buffer, std::uint64_t value) {
  // Seven bits per byte, low bits first, with the high bit marking that more follow: 300 goes out
  // as 0xAC 0x02.
  while (value >= 0x80) {
    buffer.push_back(static_cast<std::byte>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  buffer.push_back(static_cast<std::byte>(value));
}

void put_float(std::vector<std::byte>& buffer, float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    buffer.push_back(static_cast<std::byte>(bits & 0xFF));
    bits >>= 8;
  }
}

}  // namespace

// Counts the bytes put_varint writes for the same value; 0 still takes one.
std::uint64_t varint_len(std::uint64_t value) {
  std::uint64_t len = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++len;
  }
  return len;
}

std::uint64_t RequestOptions::encoded_len(const RequestOptions& options) {
  // Each entry costs its key plus a zero length byte; nothing of an entry's content is encoded.
  std::uint64_t len = 2 * static_cast<std::uint64_t>(options.entries.size());
  for (float value : float_params(options)) {
    // A one-byte key plus the four bytes of the float.
    if (float_is_set(value)) len += 5;
  }
  if (options.param_8 != 0) len += 1 + varint_len(param_8_bits(options.param_8));
  return len;
}

void RequestOptions::encode_raw(const RequestOptions& options, std::vector<std::byte>& buffer) {
  for (std::size_t i = 0; i < options.entries.size(); ++i) {
    buffer.push_back(key_entries);
    buffer.push_back(std::byte{0});
  }
  const auto floats = float_params(options);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    if (!float_is_set(floats[i])) continue;
    buffer.push_back(static_cast<std::byte>(float_keys[i]));
    put_float(buffer, floats[i]);
  }
  if (options.param_8 != 0) {
    buffer.push_back(key_param_8);
    put_varint(buffer, param_8_bits(options.param_8));
  }
}

std::uint64_t Request::encoded_len(const Request& request) {
  std::uint64_t len = 0;
  // A present field costs its key, its length varint and its body; an empty uuid and absent
  // options write nothing.
  if (!request.uuid.empty()) {
    const auto n = static_cast<std::uint64_t>(request.uuid.size());
    len += 1 + varint_len(n) + n;
  }
  if (request.options) {
    const auto n = RequestOptions::encoded_len(*request.options);
    len += 1 + varint_len(n) + n;
  }
  return len;
}

Result<void, EncodeFailure> Request::encode(const Request& request,
                                            std::vector<std::byte>& buffer) {
  const std::uint64_t required = encoded_len(request);
  // The room left is measured against the int64 maximum, so a huge request fails with both sizes
  // instead of overflowing.
  const std::uint64_t remaining = max_buffer_len - static_cast<std::uint64_t>(buffer.size());
  if (required > remaining) return err(EncodeFailure{required, remaining});

  // One allocation at most, still growing geometrically when callers append
  // many messages to one buffer.
  const auto needed = buffer.size() + static_cast<std::size_t>(required);
  if (needed > buffer.capacity()) buffer.reserve(std::max(needed, 2 * buffer.capacity()));

  if (!request.uuid.empty()) {
    buffer.push_back(key_uuid);
    put_varint(buffer, static_cast<std::uint64_t>(request.uuid.size()));
    const auto* bytes = reinterpret_cast<const std::byte*>(request.uuid.data());
    buffer.insert(buffer.end(), bytes, bytes + request.uuid.size());
  }
  if (request.options) {
    buffer.push_back(key_options);
    // This prefix is only right while encode_raw writes exactly encoded_len bytes.
    put_varint(buffer, RequestOptions::encoded_len(*request.options));
    RequestOptions::encode_raw(*request.options, buffer);
  }
  return {};
}

}  // namespace vessamar::protocol
