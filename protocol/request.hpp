#pragma once
// The one message the supervisor sends the worker, and its Protocol Buffers
// encoding. Encoded by hand so that the bytes are exactly ours: -0.0 is not
// sent, NaNs keep their bits, and every length is known before writing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vessamar::protocol {

// The encoded message would not fit in the room the buffer has left.
struct EncodeFailure {
  std::uint64_t required;
  std::uint64_t remaining;
};

// Field-less list element; its encoding is always empty.
struct RequestOptionsEntry {};

struct RequestOptions {
  std::vector<RequestOptionsEntry> entries;
  float param_2 = 0.0f;
  float param_3 = 0.0f;
  float param_4 = 0.0f;
  float param_5 = 0.0f;
  float param_6 = 0.0f;
  float param_7 = 0.0f;
  std::int32_t param_8 = 0;

  // Length of the fields alone, without a key or length prefix of its own.
  static std::uint64_t encoded_len(const RequestOptions& options);
  // Appends the fields in ascending number order, without key or length.
  static void encode_raw(const RequestOptions& options, std::vector<std::byte>& buffer);
};

struct Request {
  std::string uuid;
  std::optional<RequestOptions> options;

  static std::uint64_t encoded_len(const Request& request);
  // Appends the encoding behind what `buffer` already holds; on failure
  // nothing is appended.
  static Result<void, EncodeFailure> encode(const Request& request, std::vector<std::byte>& buffer);
};

// Number of bytes in the base-128 varint of `value` (1 to 10).
std::uint64_t varint_len(std::uint64_t value);

}  // namespace vessamar::protocol
