// libprotobuf, reading the schema in proto/worker.proto, must see in our
// encoded requests exactly the values we put in, and must write the same
// bytes back.

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/request.hpp"
#include "random_values.hpp"
#include "request_cases.hpp"
#include "utf8_encode.hpp"
#include "worker.pb.h"

namespace vessamar::protocol {
namespace {

// The value libprotobuf should read back: -0.0 is not sent, so it reads +0.0.
std::uint32_t expected_bits(float value) {
  // The value comparison catches -0.0 as well as +0.0; every other value, NaN included, keeps its
  // exact bits.
  return value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value);
}

void expect_parsed_equal(const Request& request) {
  std::vector<std::byte> bytes;
  ASSERT_TRUE(Request::encode(request, bytes).ok());

  pb::Request parsed;
  // Parsing with libprotobuf's generated pb::Request checks that the bytes are valid wire data for
  // the schema.
  ASSERT_TRUE(parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_EQ(parsed.uuid(), request.uuid);
  ASSERT_EQ(parsed.has_options(), request.options.has_value());
  if (request.options) {
    const auto& want = *request.options;
    const auto& got = parsed.options();
    EXPECT_EQ(static_cast<std::size_t>(got.entries_size()), want.entries.size());
    const float wanted[] = {want.param_2, want.param_3, want.param_4,
                            want.param_5, want.param_6, want.param_7};
    const float seen[] = {got.param_2(), got.param_3(), got.param_4(),
                          got.param_5(), got.param_6(), got.param_7()};
    // Compared as bits so that NaN payloads and the sign of zero count; a NaN float never equals
    // itself.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(seen[i]), expected_bits(wanted[i]))
          << "param_" << i + 2;
    }
    EXPECT_EQ(got.param_8(), want.param_8);
  }

  // Same field order and varint forms: libprotobuf writes our bytes back.
  std::string reserialized;
  ASSERT_TRUE(parsed.SerializeToString(&reserialized));
  EXPECT_EQ(reserialized.size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                         reinterpret_cast<const std::byte*>(reserialized.data())));
  // libprotobuf's size prediction must match the encoder's too.
  EXPECT_EQ(parsed.ByteSizeLong(), Request::encoded_len(request));
}

TEST(RequestProtobuf, TableParsesToTheSameValues) {
  for (const auto& c : test::request_cases()) {
    // libprotobuf refuses proto3 strings that are not UTF-8; we send them as is.
    if (std::string(c.name) == "uuid_bytes_unchanged") continue;
    SCOPED_TRACE(c.name);
    expect_parsed_equal(c.request);
  }
}

// Draws up to 60 code points; picking one of four upper bounds first gives 1-, 2-, 3- and 4-byte
// UTF-8 sequences similar odds, instead of letting large code points dominate.
std::string random_utf8(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> length(0, 60);
  std::uniform_int_distribution<std::uint32_t> plane(0, 3);
  std::string out;
  for (int n = length(rng); n > 0; --n) {
    static constexpr std::uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
    std::uint32_t cp = std::uniform_int_distribution<std::uint32_t>(0, limits[plane(rng)] - 1)(rng);
    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // surrogates are not characters
    test::append_utf8(out, cp);
  }
  return out;
}

// A quarter of the values are 0, a quarter are small, from -8 to 7, taken from the top 4 bits, and
// half are full-range from the high 32 bits, so both short and ten-byte varints show up.
std::int32_t random_int32(std::mt19937_64& rng) {
  const auto bits = rng();
  switch (bits % 4) {
    case 0: return 0;
    case 1: return static_cast<std::int32_t>(bits >> 60) - 8;
    default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
  }
}

TEST(RequestProtobuf, RandomRequestsParseToTheSameValues) {
  // A fixed seed makes a failing iteration repeatable.
  std::mt19937_64 rng(0x5EED'0102);
  for (int i = 0; i < 5000; ++i) {
    Request request;
    request.uuid = random_utf8(rng);
    // Options are present four times in five, and one in four of those get 0 to 79 entries.
    if (rng() % 5 != 0) {
      RequestOptions o;
      o.entries.resize(rng() % 4 == 0 ? rng() % 80 : 0);
      o.param_2 = test::random_float(rng);
      o.param_3 = test::random_float(rng);
      o.param_4 = test::random_float(rng);
      o.param_5 = test::random_float(rng);
      o.param_6 = test::random_float(rng);
      o.param_7 = test::random_float(rng);
      o.param_8 = random_int32(rng);
      request.options = o;
    }
    SCOPED_TRACE(i);
    expect_parsed_equal(request);
    // Stops at the first failing request instead of repeating the report thousands of times.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace vessamar::protocol
