#pragma once

#include <cstddef>
#include <span>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform {

// Fills `bytes` from the operating system's cryptographically strong source.
Result<void, IoError> fill_random(std::span<std::byte> bytes);

}  // namespace vessamar::platform
