/*
 * Builds the shared table of requests and the exact bytes each must encode to in protobuf wire
 * form: the uuid as field 1 (key 0x0A) and the options as field 2 (key 0x12), each
 * length-prefixed. request_cases() returns a fresh vector on each call. The encoder tests compare
 * against these bytes, and the libprotobuf cross-check parses and re-serializes them, so each
 * entry must be a valid encoding of its request. The cases cover what is left out (empty uuid,
 * absent options, zero floats), multi-byte lengths, float bit patterns and negative ints.
 */
#pragma once
// Requests with their exact encodings, shared by the encoder tests and the
// libprotobuf cross-check.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "protocol/request.hpp"

namespace vessamar::test {

using protocol::Request;
using protocol::RequestOptions;

struct RequestCase {
  // Labels the case; the libprotobuf test also matches on it to skip one entry.
  const char* name;
  Request request;
  std::vector<std::byte> bytes;
};

// Starts from default options and lets the callable set only the fields a case is about, so all
// other fields stay default and are left out of the encoding.
inline RequestOptions options_with(auto&& set) {
  RequestOptions o;
  set(o);
  return o;
}

inline std::vector<RequestCase> request_cases() {
  const std::string uuid = "3f2b8c1e-9a4d-4e7f-8b6a-2c5d1e0f9a7b";
  const std::string long_uuid(200, 'x');
  // The explicit length 4 keeps the embedded NUL byte, where the pointer-only constructor would
  // stop.
  const std::string odd_bytes("a\0\xFF\xC3", 4);  // sent as is, not checked
  // An empty uuid and absent options encode to nothing, while options that are present but default
  // still give 0x12 0x00.
  return {
      {"empty", Request{}, {}},
      {"default_options", Request{"", RequestOptions{}}, bytes_of({0x12, 0x00})},
      {"system_request", Request{uuid, RequestOptions{}},
       concat(concat(bytes_of({0x0A, 0x24}), bytes_of(uuid)), bytes_of({0x12, 0x00}))},
      {"uuid_only", Request{"abc", std::nullopt}, bytes_of({0x0A, 0x03, 'a', 'b', 'c'})},
      {"uuid_two_byte_length", Request{long_uuid, std::nullopt},
       concat(bytes_of({0x0A, 0xC8, 0x01}), bytes_of(long_uuid))},
      {"uuid_bytes_unchanged", Request{odd_bytes, std::nullopt},
       concat(bytes_of({0x0A, 0x04}), bytes_of(odd_bytes))},
      {"three_entries", Request{"", options_with([](RequestOptions& o) { o.entries.resize(3); })},
       bytes_of({0x12, 0x06, 0x0A, 0x00, 0x0A, 0x00, 0x0A, 0x00})},
      {"options_two_byte_length",
       Request{"", options_with([](RequestOptions& o) { o.entries.resize(64); })},
       [] {
         // 64 empty entries of 2 bytes each make 128, which needs the two-byte length 0x80 0x01.
         auto b = bytes_of({0x12, 0x80, 0x01});
         for (int i = 0; i < 64; ++i) b = concat(b, bytes_of({0x0A, 0x00}));
         return b;
       }()},
      {"negative_zero_not_written",
       Request{"", options_with([](RequestOptions& o) { o.param_3 = -0.0f; })},
       bytes_of({0x12, 0x00})},
      {"quiet_nan_bits", Request{"", options_with([](RequestOptions& o) {
                                   // Key 0x1D is field 3 with wire type 5; the four bytes of bits
                                   // follow lowest first, so 0x7FC00000 appears as 00 00 C0 7F.
                                   o.param_3 = std::bit_cast<float>(std::uint32_t{0x7FC00000});
                                 })},
       bytes_of({0x12, 0x05, 0x1D, 0x00, 0x00, 0xC0, 0x7F})},
      {"negative_nan_payload_bits", Request{"", options_with([](RequestOptions& o) {
                                              // Field 7 gives key 0x3D, and the payload bits come
                                              // through byte for byte.
                                              o.param_7 =
                                                  std::bit_cast<float>(std::uint32_t{0xFFC12345});
                                            })},
       bytes_of({0x12, 0x05, 0x3D, 0x45, 0x23, 0xC1, 0xFF})},
      {"every_float_in_order", Request{"", options_with([](RequestOptions& o) {
                                         // Six floats of 5 bytes each (key plus four) give the
                                         // length 0x1E = 30, with keys 0x15 to 0x3D in field order
                                         // 2 to 7.
                                         o.param_2 = 1.0f;
                                         o.param_3 = -2.0f;
                                         o.param_4 = std::numeric_limits<float>::infinity();
                                         o.param_5 = std::numeric_limits<float>::denorm_min();
                                         o.param_6 = 0.5f;
                                         o.param_7 = -1.0f;
                                       })},
       bytes_of({0x12, 0x1E,                    //
                 0x15, 0x00, 0x00, 0x80, 0x3F,  //
                 0x1D, 0x00, 0x00, 0x00, 0xC0,  //
                 0x25, 0x00, 0x00, 0x80, 0x7F,  //
                 0x2D, 0x01, 0x00, 0x00, 0x00,  //
                 0x35, 0x00, 0x00, 0x00, 0x3F,  //
                 0x3D, 0x00, 0x00, 0x80, 0xBF})},
      {"param_8_one", Request{"", options_with([](RequestOptions& o) { o.param_8 = 1; })},
       bytes_of({0x12, 0x02, 0x40, 0x01})},
      {"param_8_max", Request{"", options_with([](RequestOptions& o) {
                                // int32 max fits in five varint bytes ending in 0x07, which gives
                                // an options length of 6.
                                o.param_8 = std::numeric_limits<std::int32_t>::max();
                              })},
       bytes_of({0x12, 0x06, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x07})},
      {"param_8_min", Request{"", options_with([](RequestOptions& o) {
                                // A negative int32 is widened to 64 bits before varint encoding,
                                // so min takes ten bytes and the options length is 11.
                                o.param_8 = std::numeric_limits<std::int32_t>::min();
                              })},
       bytes_of({0x12, 0x0B, 0x40, 0x80, 0x80, 0x80, 0x80, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"two_entries_float_and_negative_int", Request{"", options_with([](RequestOptions& o) {
                                                       // The length 20 is 4 for two entries, plus 5 for
                                                       // param_2, plus 11 for param_8 = -1 as a ten-byte
                                                       // varint.
                                                       o.entries.resize(2);
                                                       o.param_2 = 1.0f;
                                                       o.param_8 = -1;
                                                     })},
       bytes_of({0x12, 0x14, 0x0A, 0x00, 0x0A, 0x00, 0x15, 0x00, 0x00, 0x80, 0x3F,
                 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
  };
}

}  // namespace vessamar::test
