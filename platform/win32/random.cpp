/*
 * Fills a buffer from the system-preferred random generator in pieces of at most 2^30 bytes, so
 * each length fits the ULONG the call takes. A failing status ends the fill with an error.
 */
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include <fmt/format.h>

#include "platform/random.hpp"

namespace vessamar::platform {

Result<void, IoError> fill_random(std::span<std::byte> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), chunk,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Negative NTSTATUS values are errors. Earlier pieces stay filled when a later one fails.
    if (status < 0) {
      return err(IoError::custom(
          ErrorKind::Other,
          fmt::format("BCryptGenRandom failed with status {:#x}", static_cast<ULONG>(status))));
    }
    bytes = bytes.subspan(chunk);
  }
  return {};
}

}  // namespace vessamar::platform
