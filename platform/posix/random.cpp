/*
 * Fills a byte span from getrandom, retrying interrupted calls until every byte is written.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/random.hpp"

namespace vessamar::platform {

Result<void, IoError> fill_random(std::span<std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::getrandom(bytes.data(), bytes.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(IoError::last_os_error());
    }
    // A short read leaves the remainder for the next pass.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace vessamar::platform
