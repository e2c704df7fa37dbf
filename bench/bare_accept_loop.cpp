// The floor for the accept rate: a Unix stream socket in the abstract
// namespace with the supervisor's backlog, and a blocking accept, shutdown
// and close in a loop, nothing else. Prints "listening" once it accepts;
// runs until killed.
//   bare_accept_loop <name>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "abstract_address.hpp"

int main(int argc, char** argv) {
  vessamar::test::AbstractAddress address;
  if (argc != 2 || !address.set(argv[1])) {
    std::fprintf(stderr, "usage: %s <abstract socket name>\n", argv[0]);
    return 2;
  }

  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || ::bind(listener, address.get(), address.length) != 0 ||
      ::listen(listener, 0) != 0) {
    std::perror("listen");
    return 1;
  }
  std::puts("listening");
  std::fflush(stdout);
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("accept4");
      return 1;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}
