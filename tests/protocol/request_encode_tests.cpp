/*
 * Checks the request encoder against the shared table: each case must encode to its exact bytes,
 * and encoded_len must predict their count. Separate tests show that encoding appends to whatever
 * the buffer already holds, that encode_raw writes the options' fields without a key and length of
 * their own, and how varint_len counts bytes.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.hpp"
#include "protocol/request.hpp"
#include "request_cases.hpp"

namespace vessamar::protocol {
namespace {

using test::bytes_of;
using test::concat;

class RequestEncode : public ::testing::TestWithParam<test::RequestCase> {};

TEST_P(RequestEncode, WritesExactBytesAndPredictsTheirLength) {
  const auto& c = GetParam();
  std::vector<std::byte> buffer;
  ASSERT_TRUE(Request::encode(c.request, buffer).ok());
  EXPECT_EQ(buffer, c.bytes);
  EXPECT_EQ(Request::encoded_len(c.request), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Table, RequestEncode, ::testing::ValuesIn(test::request_cases()),
                         test::CaseName{});

TEST(RequestEncodeAppend, KeepsEarlierBytesInFront) {
  std::vector<std::byte> buffer = bytes_of({0xAA, 0xBB});
  ASSERT_TRUE(Request::encode(Request{"a", RequestOptions{}}, buffer).ok());
  ASSERT_TRUE(Request::encode(Request{"", RequestOptions{}}, buffer).ok());
  // Each encode appends after the existing 0xAA 0xBB rather than clearing the buffer.
  EXPECT_EQ(buffer, bytes_of({0xAA, 0xBB, 0x0A, 0x01, 'a', 0x12, 0x00, 0x12, 0x00}));
}

TEST(RequestOptionsEncodeRaw, WritesFieldsWithoutKeyOrLength) {
  RequestOptions options;
  options.entries.resize(1);
  options.param_8 = 300;
  std::vector<std::byte> buffer = bytes_of({0x01});
  RequestOptions::encode_raw(options, buffer);
  // 300 encodes as 0xAC 0x02; encoded_len counts these 5 raw bytes, not the 0x12 key and length
  // that a containing message adds.
  EXPECT_EQ(buffer, bytes_of({0x01, 0x0A, 0x00, 0x40, 0xAC, 0x02}));
  EXPECT_EQ(RequestOptions::encoded_len(options), 5u);
}

TEST(VarintLen, CountsSevenBitGroups) {
  const struct {
    std::uint64_t value;
    std::uint64_t len;
  } cases[] = {
      {0, 1},
      {127, 1},
      {128, 2},
      {16383, 2},
      {16384, 3},
      {(std::uint64_t{1} << 63) - 1, 9},
      {std::uint64_t{1} << 63, 10},
      {UINT64_MAX, 10},
  };
  // One byte per 7 bits: 2^63 needs 64 bits and so 10 bytes, while 2^63-1 needs 63 bits and 9
  // bytes.
  for (const auto& c : cases) EXPECT_EQ(varint_len(c.value), c.len) << c.value;
}

}  // namespace
}  // namespace vessamar::protocol
