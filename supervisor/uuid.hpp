#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vessamar {

// A random version-4 UUID in its 36-character lower-case text form.
std::string new_uuid_v4();

// The text form of 16 bytes that already carry the version and variant.
std::string uuid_text(const std::array<std::byte, 16>& bytes);

}  // namespace vessamar
