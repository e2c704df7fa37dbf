// The floor for the restart rate: posix_spawn and waitpid of one program in a
// loop, nothing else, for a fixed time. Prints "<starts> <seconds> <cpu ns>",
// the CPU time being this process's own, its children's apart.
//   bare_spawn_loop <program> <seconds>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "own_cpu.hpp"

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <program> <seconds>\n", argv[0]);
    return 2;
  }
  char* program = argv[1];
  const std::chrono::duration<double> window(std::atof(argv[2]));
  char* child_argv[] = {program, nullptr};

  using clock = std::chrono::steady_clock;
  const long long cpu_start = own_cpu_ns();
  const auto start = clock::now();
  long starts = 0;
  auto now = start;
  while (now - start < window) {
    pid_t pid = -1;
    if (int rc = ::posix_spawn(&pid, program, nullptr, nullptr, child_argv, environ)) {
      std::fprintf(stderr, "posix_spawn: %s\n", std::strerror(rc));
      return 1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
      std::perror("waitpid");
      return 1;
    }
    ++starts;
    now = clock::now();
  }
  std::printf("%ld %.6f %lld\n", starts, std::chrono::duration<double>(now - start).count(),
              own_cpu_ns() - cpu_start);
  return 0;
}
