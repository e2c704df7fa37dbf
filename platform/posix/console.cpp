#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/console.hpp"
#include "platform/posix/std_fds.hpp"

namespace vessamar::platform {

namespace {
std::atomic<bool> stderr_missing{false};
}  // namespace

void posix::mark_stderr_missing() { stderr_missing.store(true, std::memory_order_relaxed); }

void write_stderr(std::string_view bytes) {
  if (stderr_missing.load(std::memory_order_relaxed)) return;
  // A pipe may take a long line in parts; the line is still one message.
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace vessamar::platform
