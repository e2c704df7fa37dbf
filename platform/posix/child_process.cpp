// Starting the worker with posix_spawn and awaiting its exit through a pidfd.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include <asio/redirect_error.hpp>
#include <asio/signal_set.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/ctrl_c.hpp"
#include "platform/posix/child_process_impl.hpp"
#include "platform/posix/pipe_stream_impl.hpp"
#include "platform/posix/reaper.hpp"
#include "platform/posix/ctrl_c.hpp"

namespace vessamar::platform {

namespace {

// Closes the descriptors it holds unless they are released.
struct FdPair {
  int fds[2] = {-1, -1};
  FdPair() = default;
  FdPair(const FdPair&) = delete;
  FdPair& operator=(const FdPair&) = delete;
  ~FdPair() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int release(int i) { return std::exchange(fds[i], -1); }
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool actions_ready = false;
  bool attributes_ready = false;
  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ready) posix_spawn_file_actions_destroy(&actions);
    if (attributes_ready) posix_spawnattr_destroy(&attributes);
  }
};

// The worker's descriptors: the two pipe ends on 0 and 1, our 2 as it is,
// nothing above. Signals it starts with: SIGPIPE at its default (we ignore
// it), SIGINT at its default unless we were started with it ignored, in which
// case the worker ignores it too; none blocked.
int prepare(SpawnSetup& setup, int child_stdin, int child_stdout, bool sigint_ignored) {
  if (int rc = posix_spawn_file_actions_init(&setup.actions)) return rc;
  setup.actions_ready = true;
  if (int rc = posix_spawn_file_actions_adddup2(&setup.actions, child_stdin, STDIN_FILENO))
    return rc;
  if (int rc = posix_spawn_file_actions_adddup2(&setup.actions, child_stdout, STDOUT_FILENO))
    return rc;
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3)) return rc;

  if (int rc = posix_spawnattr_init(&setup.attributes)) return rc;
  setup.attributes_ready = true;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (!sigint_ignored) sigaddset(&defaults, SIGINT);
  sigset_t none;
  sigemptyset(&none);
  if (int rc = posix_spawnattr_setsigdefault(&setup.attributes, &defaults)) return rc;
  if (int rc = posix_spawnattr_setsigmask(&setup.attributes, &none)) return rc;
  return posix_spawnattr_setflags(&setup.attributes,
                                  POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// posix_spawn holds back every signal while it clones, so a Ctrl-C sent to
// the process group just then would reach us alone, after the spawn, and
// never the new worker, which did not exist yet. SIGINT is therefore held
// back from before the spawn until the worker exists, and a Ctrl-C that came
// meanwhile, or since the start task's check (the handler has recorded it),
// is passed on to the worker before we take it ourselves: the worker gets
// the Ctrl-C that it would have got had it been there. A SIGINT ignored at
// start reaches nobody, so there is nothing to hold.
class CtrlCHeldForSpawn {
 public:
  explicit CtrlCHeldForSpawn(bool sigint_ignored) : holding_(!sigint_ignored) {
    if (!holding_) return;
    sigset_t sigint;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &sigint, &before_);
  }
  CtrlCHeldForSpawn(const CtrlCHeldForSpawn&) = delete;
  CtrlCHeldForSpawn& operator=(const CtrlCHeldForSpawn&) = delete;
  // Lets the Ctrl-C through to us: the default action ends us then, during
  // start-up; otherwise the handler records it.
  ~CtrlCHeldForSpawn() {
    if (holding_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

  // `pid` is our child and not reaped yet (only this thread reaps), so the
  // signal cannot reach another process that took over the number.
  void pass_on_to(pid_t pid) const {
    if (!holding_) return;
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    if (CtrlC::arrived() || sigismember(&pending, SIGINT) == 1) ::kill(pid, SIGINT);
  }

 private:
  bool holding_;
  sigset_t before_{};
};

// A new pipe's status flags are its access mode alone, which F_SETFL leaves
// as it is, so there is nothing to read first.
int set_nonblocking(int fd) { return ::fcntl(fd, F_SETFL, O_NONBLOCK) < 0 ? errno : 0; }

std::uint32_t exit_code_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return static_cast<std::uint32_t>(info.si_status);
  return 128u + static_cast<std::uint32_t>(info.si_status);
}

// The wait failed, so the worker may run on beside its replacement: it is
// reaped when it ends, and this object names it no more.
void abandon(ChildProcess::Impl& s) {
  if (s.pid <= 0) return;
  posix::release_child(s.pid);
  posix::adopt_child(s.context, s.pid);
  s.exit_notice.reset();
  s.pid = -1;
}

}  // namespace

ChildProcess::Impl::~Impl() {
  if (pid > 0) posix::release_child(pid);
}

asio::awaitable<Result<std::uint32_t, IoError>> backend::wait_for_exit(ChildProcess::Impl& s) {
  if (s.pid <= 0) co_return err(IoError::from_kind(ErrorKind::InvalidInput));
  // Without a pidfd (old kernels, seccomp, valgrind) SIGCHLD tells of the
  // exit instead. Registered before the first check, so none is missed; a
  // failed wait while the worker lives would start a second one beside it.
  std::optional<asio::signal_set> child_signals;
  if (!s.exit_notice) {
    try {
      child_signals.emplace(s.context, SIGCHLD);
    } catch (const std::system_error& e) {
      abandon(s);
      co_return err(IoError::from_error_code(e.code()));
    }
  }
  for (;;) {
    // The pidfd turns readable when the worker exits, also when it already
    // has, so it is awaited before the check; SIGCHLD only tells of exits to
    // come, so there the check goes first.
    if (s.exit_notice) {
      asio::error_code ec;
      co_await s.exit_notice->async_wait(asio::posix::descriptor_base::wait_read,
                                         asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        abandon(s);
        co_return err(IoError::from_error_code(ec));
      }
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(s.pid), &info, WEXITED | WNOHANG) != 0) {
      if (errno == EINTR) continue;
      auto failure = IoError::last_os_error();
      abandon(s);
      co_return err(std::move(failure));
    }
    if (info.si_pid == s.pid) {
      // Reaped: the pid is no longer ours to name.
      posix::release_child(s.pid);
      s.exit_notice.reset();
      s.pid = -1;
      co_return exit_code_of(info);
    }
    if (!child_signals) continue;
    asio::error_code ec;
    co_await child_signals->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      abandon(s);
      co_return err(IoError::from_error_code(ec));
    }
  }
}

Result<ChildProcess, IoError> spawn_child(asio::io_context& context,
                                          const std::filesystem::path& program) {
  // Both pipes are close-on-exec, so no other child can inherit them; the
  // spawn's dup2 gives the worker its own inheritable copies.
  FdPair to_child, from_child;
  if (::pipe2(to_child.fds, O_CLOEXEC) != 0) return err(IoError::last_os_error());
  if (::pipe2(from_child.fds, O_CLOEXEC) != 0) return err(IoError::last_os_error());

  // Everything that can fail is done before the spawn, so that a failed start
  // never leaves a worker behind that nobody would reap.
  for (int fd : {to_child.fds[1], from_child.fds[0]}) {
    if (int rc = set_nonblocking(fd)) return err(IoError::os(rc));
  }
  auto impl = std::make_unique<ChildProcess::Impl>(context);
  SpawnSetup setup;
  const bool sigint_ignored = posix::sigint_ignored();
  if (int rc = prepare(setup, to_child.fds[0], from_child.fds[1], sigint_ignored)) {
    return err(IoError::os(rc));
  }

  // The path as held, never searched for in PATH; the environment as ours.
  std::string path = program.native();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  {
    const CtrlCHeldForSpawn held(sigint_ignored);
    if (int rc =
            ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv, environ)) {
      return err(IoError::os(rc));
    }
    held.pass_on_to(pid);
  }
  ::close(to_child.release(0));
  ::close(from_child.release(1));

  impl->pid = pid;
  posix::claim_child(pid);
  impl->stdin_end.emplace(std::make_unique<PipeWriter::Impl>(context, to_child.release(1)));
  impl->stdout_end.emplace(std::make_unique<PipeReader::Impl>(context, from_child.release(0)));
  // Without a pidfd, wait() falls back on SIGCHLD.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    asio::error_code ec;
    impl->exit_notice.emplace(context);
    impl->exit_notice->assign(pidfd, ec);
    if (ec) {
      ::close(pidfd);
      impl->exit_notice.reset();
    }
  }
  return ChildProcess(std::move(impl));
}

}  // namespace vessamar::platform
