// The floor for the restart rate: posix_spawn and waitpid of one program in a
// loop, nothing else, for a fixed time. Prints "<starts> <seconds> <cpu ns>",
// the CPU time being this process's own, its children's apart.
//   bare_spawn_loop <program> <seconds>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "counted_loop.hpp"
#include "own_cpu.hpp"

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <program> <seconds>\n", argv[0]);
    return 2;
  }
  char* program = argv[1];
  char* child_argv[] = {program, nullptr};

  const long long cpu_start = own_cpu_ns();
  const Counted run = count_for(std::atof(argv[2]), [&] {
    pid_t pid = -1;
    if (int rc = ::posix_spawn(&pid, program, nullptr, nullptr, child_argv, environ)) {
      std::fprintf(stderr, "posix_spawn: %s\n", std::strerror(rc));
      return false;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
      std::perror("waitpid");
      return false;
    }
    return true;
  });
  if (run.failed) return 1;
  std::printf("%ld %.6f %lld\n", run.count, run.seconds, own_cpu_ns() - cpu_start);
  return 0;
}
