/*
 * Builds random version-4 UUID text. It fills 16 random bytes, sets the version and variant bits,
 * then writes lower-case hex with dashes.
 */
#include "supervisor/uuid.hpp"

#include "runtime/fault.hpp"
#include "platform/random.hpp"

namespace vessamar {

std::string uuid_text(const std::array<std::byte, 16>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits plus 4
    // dashes, 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    const auto b = std::to_integer<unsigned>(bytes[i]);
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0xF]);
  }
  return text;
}

std::string new_uuid_v4() {
  std::array<std::byte, 16> bytes{};
  // The system's random source does not fail once the process runs.
  if (auto filled = platform::fill_random(bytes); !filled) {
    fault(fmt::format("no random bytes for a UUID: {}", filled.error()));
  }
  // Keeps the low nibble and sets the version to 4; for example, 0xA7 becomes 0x47.
  bytes[6] = std::byte{0x40} | (bytes[6] & std::byte{0x0F});
  // Keeps the low six bits under variant bits 10; for example, 0xFF becomes 0xBF.
  bytes[8] = std::byte{0x80} | (bytes[8] & std::byte{0x3F});
  return uuid_text(bytes);
}

}  // namespace vessamar
