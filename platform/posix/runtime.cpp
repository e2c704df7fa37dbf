// Building the run time, after making the process's descriptors and signal
// dispositions safe for a supervisor of child processes.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/system_error.hpp>

#include "platform/runtime.hpp"

#include "platform/posix/reaper.hpp"
#include "platform/posix/ctrl_c.hpp"
#include "platform/posix/stderr.hpp"

namespace vessamar::platform {

namespace {

bool fd_is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Fills any closed descriptor among 0-2 with /dev/null, so that no pipe or
// socket of ours can land there and be taken for a standard stream by a
// worker. Close-on-exec: a stream the supervisor lacked, the worker lacks too.
Result<void, IoError> fill_std_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fd_is_open(fd)) continue;
    const int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (opened < 0) return err(IoError::last_os_error());
    // The lowest free descriptor is `fd`, since the ones below it are open.
    if (opened != fd) {
      const int moved = ::dup3(opened, fd, O_CLOEXEC);
      const int saved = errno;
      ::close(opened);
      if (moved < 0) return err(IoError::os(saved));
    }
    if (fd == STDERR_FILENO) platform::posix::mark_stderr_missing();
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<Runtime>, IoError> build_runtime() {
  if (auto filled = fill_std_fds(); !filled) return err(std::move(filled).error());

  // A write to an exited worker must be an EPIPE error, not the end of us.
  ::signal(SIGPIPE, SIG_IGN);
  // An inherited "ignore" would let the kernel reap workers unasked, and
  // their exit codes would be lost.
  ::signal(SIGCHLD, SIG_DFL);
  // An inherited mask would hold back Ctrl-C and the exits of children.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGCHLD);
  ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
  // Process 1 ignores a default-handled SIGINT; Ctrl-C must still end it.
  if (::getpid() == 1 && !platform::posix::sigint_ignored()) platform::posix::default_sigint();

  try {
    auto runtime = std::make_unique<Runtime>();
    // Any descriptor object makes the reactor, which is where a lack of
    // descriptors or memory shows; better here than at the first accept.
    { asio::posix::stream_descriptor reactor_probe(runtime->context()); }
    if (::getpid() == 1) platform::posix::reap_orphans(runtime->context());
    return runtime;
  } catch (const asio::system_error& e) {
    return err(IoError::from_error_code(e.code()));
  }
}

}  // namespace vessamar::platform
