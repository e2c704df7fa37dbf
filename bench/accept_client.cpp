// The client of both accept benchmarks: connects to an abstract Unix socket,
// waits until the server ends the connection, closes, and again, for a fixed
// time. Prints "<connections> <seconds>".
//   accept_client <name> <seconds>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abstract_address.hpp"
#include "counted_loop.hpp"

int main(int argc, char** argv) {
  vessamar::test::AbstractAddress address;
  if (argc != 3 || !address.set(argv[1])) {
    std::fprintf(stderr, "usage: %s <abstract socket name> <seconds>\n", argv[0]);
    return 2;
  }
  const Counted run = count_for(std::atof(argv[2]), [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, address.get(), address.length) != 0) {
      std::perror("connect");
      return false;
    }
    char byte;
    ssize_t got;
    do {
      got = ::recv(fd, &byte, 1, 0);
    } while (got > 0 || (got < 0 && errno == EINTR));
    const bool ended = got == 0 || errno == ECONNRESET;
    if (!ended) std::perror("recv");
    ::close(fd);
    return ended;
  });
  if (run.failed) return 1;
  std::printf("%ld %.6f\n", run.count, run.seconds);
  return 0;
}
