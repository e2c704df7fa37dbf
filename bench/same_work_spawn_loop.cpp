// The floor for the supervisor's CPU per restart: the work of one restart
// written out plainly, with no event loop, tasks or objects around it. Per
// start: two close-on-exec pipes, our ends made non-blocking, posix_spawn
// with the worker's pipe ends duplicated onto 0 and 1 and everything above
// 2 closed, SIGPIPE back at its default, a pidfd on an epoll set, one wait,
// the reap, the closes and the crash line on standard error. Prints
// "<starts> <seconds> <cpu ns>", the CPU time being this process's own.
//   same_work_spawn_loop <program> <seconds>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "counted_loop.hpp"
#include "own_cpu.hpp"

extern char** environ;

namespace {

// One start, run and reap; false on a failure, reported.
bool restart(int epoll_fd, char* program) {
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    return false;
  }
  ::fcntl(to_child[1], F_SETFL, O_NONBLOCK);
  ::fcntl(from_child[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (rc != 0) {
    std::fprintf(stderr, "posix_spawn: %s\n", std::strerror(rc));
    return false;
  }

  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  epoll_event event{};
  event.events = EPOLLIN;
  if (pidfd < 0 || ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, pidfd, &event) != 0) {
    std::perror("pidfd");
    return false;
  }
  epoll_event ready;
  while (::epoll_wait(epoll_fd, &ready, 1, -1) != 1) {
  }
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
    std::perror("waitid");
    return false;
  }
  ::close(pidfd);  // also leaves the epoll set
  ::close(to_child[1]);
  ::close(from_child[0]);
  static const char line[] = "framewright crashed. Restarting...\n";
  return ::write(STDERR_FILENO, line, sizeof line - 1) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <program> <seconds>\n", argv[0]);
    return 2;
  }
  // As the supervisor: a write to an exited worker is an error, not our end.
  ::signal(SIGPIPE, SIG_IGN);
  const int epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) {
    std::perror("epoll_create1");
    return 1;
  }
  const long long cpu_start = own_cpu_ns();
  const Counted run = count_for(std::atof(argv[2]), [&] { return restart(epoll_fd, argv[1]); });
  if (run.failed) return 1;
  std::printf("%ld %.6f %lld\n", run.count, run.seconds, own_cpu_ns() - cpu_start);
  return 0;
}
