// Ctrl-C on Linux: SIGINT caught by a handler that records the arrival and
// writes a byte to each registration's pipe, which the event loop watches.
// The handler stays in place until the registration is released, after its wait has resumed: a
// second Ctrl-C before that counts as handled, one after it ends the process.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cerrno>

#include <asio/redirect_error.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/ctrl_c_backend.hpp"
#include "platform/posix/ctrl_c_impl.hpp"
#include "platform/posix/ctrl_c.hpp"

namespace vessamar::platform {

namespace {

// The write ends of the live registrations' pipes, each stored as fd + 1 so
// that a zero-initialised slot is free. A fixed array, since the signal
// handler may neither lock nor allocate.
constexpr std::size_t max_registrations = 8;
std::array<std::atomic<int>, max_registrations> notify_slots{};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "touched by a signal handler");

extern "C" void on_sigint(int) {
  const int saved = errno;
  for (auto& slot : notify_slots) {
    const int fd = slot.load() - 1;
    if (fd < 0) continue;
    backend::ctrl_c_arrived.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

bool any_registration() {
  for (auto& slot : notify_slots) {
    if (slot.load() != 0) return true;
  }
  return false;
}

extern "C" void exit_on_sigint(int) { ::_exit(128 + SIGINT); }

using SigHandler = void (*)(int);

SigHandler current_sigint() {
  struct sigaction current {};
  if (::sigaction(SIGINT, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)) {
    return nullptr;
  }
  return current.sa_handler;
}

}  // namespace

void posix::default_sigint() {
  if (::getpid() != 1) {
    ::signal(SIGINT, SIG_DFL);
    return;
  }
  struct sigaction action {};
  action.sa_handler = &exit_on_sigint;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

bool posix::sigint_ignored() { return current_sigint() == SIG_IGN; }

CtrlC::Impl::~Impl() {
  // Out of the handler's list, the default back when nobody else listens,
  // and only then the pipe closed.
  if (slot) slot->store(0);
  if (!any_registration() && current_sigint() == &on_sigint) posix::default_sigint();
  ::close(write_end);
}

Result<CtrlC, IoError> CtrlC::listen(asio::io_context& context) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return err(IoError::last_os_error());
  std::unique_ptr<Impl> impl;
  try {
    impl = std::make_unique<Impl>(context, fds[0], fds[1], posix::sigint_ignored());
  } catch (const std::system_error& e) {
    ::close(fds[0]);
    ::close(fds[1]);
    return err(IoError::from_error_code(e.code()));
  }
  for (auto& slot : notify_slots) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, fds[1] + 1)) {
      impl->slot = &slot;
      break;
    }
  }
  if (!impl->slot) {
    return err(IoError::custom(ErrorKind::ResourceBusy, "too many Ctrl-C registrations"));
  }
  backend::ctrl_c_arrived.store(false);
  // An ignored Ctrl-C reaches nobody, as on a console that ignores it.
  if (impl->sigint_ignored || current_sigint() == &on_sigint) return CtrlC(std::move(impl));

  // No SA_RESTART: a write to standard error that waits for a stalled
  // reader must return at the Ctrl-C, so that the way out is not held up.
  struct sigaction action {};
  action.sa_handler = &on_sigint;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGINT, &action, nullptr) != 0) return err(IoError::last_os_error());
  return CtrlC(std::move(impl));
}

asio::awaitable<void> CtrlC::wait() {
  Impl& s = *impl_;
  // One byte per Ctrl-C; one wait takes one.
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(s.notice.native_handle(), &byte, 1);
    if (n == 1) co_return;
    if (n < 0 && errno == EINTR) continue;
    // Anything but "nothing yet" means no more can be delivered.
    if (n == 0 || errno != EAGAIN) co_return;
    asio::error_code ec;
    co_await s.notice.async_wait(asio::posix::descriptor_base::wait_read,
                                 asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
  }
}

}  // namespace vessamar::platform
