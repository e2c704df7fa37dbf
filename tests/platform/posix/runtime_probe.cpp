// Builds the run time, then prints on standard output the state of
// descriptors 0-2 ("0:open 1:open 2:cloexec"), or the error and exit code 1.

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/runtime.hpp"
#include "runtime/console.hpp"

int main() {
  auto runtime = vessamar::platform::build_runtime();
  if (!runtime) {
    const std::string line = fmt::format("{}\n", runtime.error());
    (void)::write(STDOUT_FILENO, line.data(), line.size());
    return 1;
  }
  std::string line;
  for (int fd = 0; fd <= 2; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    line += fmt::format("{}{}:{}", fd == 0 ? "" : " ", fd,
                        flags < 0              ? "closed"
                        : (flags & FD_CLOEXEC) ? "cloexec"
                                               : "open");
  }
  line += "\n";
  (void)::write(STDOUT_FILENO, line.data(), line.size());
  vessamar::print_line("probe stderr\n");
  return 0;
}
