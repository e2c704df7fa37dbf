#include "tests/worker/binary_stdio.hpp"

#include <fcntl.h>
#include <unistd.h>

// POSIX streams have no text mode.
void use_binary_stdio() {}

void make_stderr_nonblocking() {
  const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
  if (flags >= 0) ::fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
}
