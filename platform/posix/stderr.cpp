#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/stderr.hpp"
#include "platform/posix/std_fds.hpp"

namespace vessamar::platform {

namespace {
std::atomic<bool> stderr_missing{false};

text::WriteResult failure(int code) { return err(std::error_code(code, std::system_category())); }

// Waits until standard error takes more; false when it never will.
bool wait_writable() {
  pollfd stderr_poll{STDERR_FILENO, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&stderr_poll, 1, -1);
    if (ready > 0) return (stderr_poll.revents & (POLLERR | POLLNVAL)) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

void posix::mark_stderr_missing() { stderr_missing.store(true, std::memory_order_relaxed); }

text::WriteResult write_stderr(std::string_view bytes) {
  if (stderr_missing.load(std::memory_order_relaxed)) return failure(EBADF);
  // A pipe may take a piece in parts; the parts still leave in order.
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return failure(EIO);
    const int code = errno;
    if (code == EINTR) continue;
    // The worker shares our standard error and may have made it
    // non-blocking: a full pipe is waited out, not a reason to drop the line.
    if ((code == EAGAIN || code == EWOULDBLOCK) && wait_writable()) continue;
    return failure(code);
  }
  return {};
}

}  // namespace vessamar::platform
