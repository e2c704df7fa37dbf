// The client of both accept benchmarks: connects to an abstract Unix socket,
// waits until the server ends the connection, closes, and again, for a fixed
// time. Prints "<connections> <seconds>".
//   accept_client <name> <seconds>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abstract_address.hpp"

int main(int argc, char** argv) {
  AbstractAddress address;
  if (argc != 3 || !address.set(argv[1])) {
    std::fprintf(stderr, "usage: %s <abstract socket name> <seconds>\n", argv[0]);
    return 2;
  }
  const std::chrono::duration<double> window(std::atof(argv[2]));

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  long connections = 0;
  auto now = start;
  while (now - start < window) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, address.get(), address.length) != 0) {
      std::perror("connect");
      return 1;
    }
    char byte;
    ssize_t got;
    do {
      got = ::recv(fd, &byte, 1, 0);
    } while (got > 0 || (got < 0 && errno == EINTR));
    if (got < 0 && errno != ECONNRESET) {
      std::perror("recv");
      return 1;
    }
    ::close(fd);
    ++connections;
    now = clock::now();
  }
  std::printf("%ld %.6f\n", connections, std::chrono::duration<double>(now - start).count());
  return 0;
}
