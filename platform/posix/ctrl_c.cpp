// Ctrl-C on Linux: SIGINT caught once. The handler only writes a byte to a
// pipe that the event loop watches. SA_RESETHAND has the kernel restore the
// default disposition as the first SIGINT is delivered, so a second Ctrl-C
// ends the process at once; asio::signal_set cannot ask for that, hence our
// own handler.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <asio/redirect_error.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/ctrl_c.hpp"

namespace vessamar::platform {

namespace {

// The write end of the live registration's pipe, or -1.
std::atomic<int> notify_fd{-1};

extern "C" void on_sigint(int) {
  const int saved = errno;
  const int fd = notify_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

bool sigint_is_ours() {
  struct sigaction current {};
  return ::sigaction(SIGINT, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == &on_sigint;
}

}  // namespace

struct CtrlC::Impl {
  Impl(asio::io_context& context, int read_fd, int write_fd)
      : notice(context, read_fd), write_end(write_fd) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    // Default first, then stop the handler writing, then close the pipe.
    if (sigint_is_ours()) ::signal(SIGINT, SIG_DFL);
    int expected = write_end;
    notify_fd.compare_exchange_strong(expected, -1);
    ::close(write_end);
  }
  asio::posix::stream_descriptor notice;
  int write_end;
  bool taken = false;
};

Result<CtrlC, IoError> CtrlC::listen(asio::io_context& context) {
  if (notify_fd.load() >= 0) {
    return err(IoError::custom(ErrorKind::ResourceBusy, "Ctrl-C is already being listened for"));
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return err(IoError::last_os_error());
  std::unique_ptr<Impl> impl;
  try {
    impl = std::make_unique<Impl>(context, fds[0], fds[1]);
  } catch (const std::system_error& e) {
    ::close(fds[0]);
    ::close(fds[1]);
    return err(IoError::from_error_code(e.code()));
  }
  notify_fd.store(fds[1]);

  struct sigaction action {};
  action.sa_handler = &on_sigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  if (::sigaction(SIGINT, &action, nullptr) != 0) return err(IoError::last_os_error());
  return CtrlC(std::move(impl));
}

CtrlC::CtrlC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CtrlC::CtrlC(CtrlC&&) noexcept = default;
CtrlC& CtrlC::operator=(CtrlC&&) noexcept = default;
CtrlC::~CtrlC() = default;

asio::awaitable<void> CtrlC::wait() {
  Impl& s = *impl_;
  // SA_RESETHAND allows one delivery: after it, none can come any more.
  if (s.taken) co_return;
  // A failed wait counts as the end of deliveries, like a Ctrl-C.
  asio::error_code ignored;
  co_await s.notice.async_wait(asio::posix::descriptor_base::wait_read,
                               asio::redirect_error(asio::use_awaitable, ignored));
  s.taken = true;
}

}  // namespace vessamar::platform
