// The client of both accept benchmarks: connects to an abstract Unix socket,
// waits until the server ends the connection, closes, and again, for a fixed
// time. Prints "<connections> <seconds>".
//   accept_client <name> <seconds>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 || std::strlen(argv[1]) + 1 > sizeof(sockaddr_un::sun_path)) {
    std::fprintf(stderr, "usage: %s <abstract socket name> <seconds>\n", argv[0]);
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t name_length = std::strlen(argv[1]);
  std::memcpy(address.sun_path + 1, argv[1], name_length);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name_length);
  const std::chrono::duration<double> window(std::atof(argv[2]));

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  long connections = 0;
  auto now = start;
  while (now - start < window) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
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
