// Standard error on Linux. A line waits while standard error cannot take it
// yet (a worker may have made the shared pipe non-blocking, a reader may lag),
// so that none is lost; but once a Ctrl-C has arrived nothing may hold up the
// way out, and a line that cannot leave at once is dropped.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/ctrl_c.hpp"
#include "platform/stderr.hpp"
#include "platform/posix/stderr.hpp"

namespace vessamar::platform {

namespace {
std::atomic<bool> stderr_missing{false};

text::WriteResult failure(int code) { return err(std::error_code(code, std::system_category())); }

// Standard error takes more now, or fails at once (an error is the write's
// to report).
bool writable_now() {
  pollfd stderr_poll{STDERR_FILENO, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&stderr_poll, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

// Waits until standard error takes more; false when it never will, or once a
// Ctrl-C has arrived. SIGINT is held back from the check to the wait, which
// alone lets it in, so a Ctrl-C that comes in between still ends the wait.
bool wait_writable() {
  sigset_t sigint, waiting;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &sigint, &waiting);
  pollfd stderr_poll{STDERR_FILENO, POLLOUT, 0};
  bool writable = false;
  while (!CtrlC::arrived()) {
    const int ready = ::ppoll(&stderr_poll, 1, nullptr, &waiting);
    if (ready > 0) {
      writable = (stderr_poll.revents & (POLLERR | POLLNVAL)) == 0;
      break;
    }
    if (ready < 0 && errno != EINTR) break;
  }
  ::pthread_sigmask(SIG_SETMASK, &waiting, nullptr);
  return writable;
}

}  // namespace

void posix::mark_stderr_missing() { stderr_missing.store(true, std::memory_order_relaxed); }

text::WriteResult write_stderr(std::string_view bytes) {
  if (stderr_missing.load(std::memory_order_relaxed)) return failure(EBADF);
  // A pipe may take a piece in parts; the parts still leave in order.
  while (!bytes.empty()) {
    // A blocking write would wait for the reader; a Ctrl-C that comes while
    // it waits interrupts it, and this check then drops the rest. (One that
    // lands between the check and the write needs a second Ctrl-C.)
    if (CtrlC::arrived() && !writable_now()) return failure(EAGAIN);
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
