/*
 * Checks the text form of UUID bytes and that new UUIDs are version 4 and differ.
 */
#include <gtest/gtest.h>

#include <regex>

#include "supervisor/uuid.hpp"

namespace vessamar {
namespace {

TEST(Uuid, TextFormOfKnownBytes) {
  std::array<std::byte, 16> bytes{};
  // Byte i is 0x11 × i, so the text runs 00, 11, … ff.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(0x10 * (i % 16) + i);
  EXPECT_EQ(uuid_text(bytes), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(Uuid, NewOnesAreVersionFourAndDiffer) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::string a = new_uuid_v4();
  const std::string b = new_uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_TRUE(std::regex_match(b, form)) << b;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vessamar
