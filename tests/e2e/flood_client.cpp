// Clients as fast as the machine makes them: each of <clients> threads
// connects to an abstract Unix socket, waits to be disconnected, closes, and
// again, until the process is killed. Python clients are too slow to keep
// the endpoint's queue full.
//   flood_client <abstract socket name> <clients>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  sockaddr_un address{};
  const std::size_t length = argc == 3 ? std::strlen(argv[1]) : 0;
  const int clients = argc == 3 ? std::atoi(argv[2]) : 0;
  if (length == 0 || length + 1 > sizeof address.sun_path || clients <= 0) {
    std::fprintf(stderr, "usage: %s <abstract socket name> <clients>\n", argv[0]);
    return 2;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, argv[1], length);  // a leading NUL: abstract
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);

  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) std::abort();
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
          char byte;
          while (::recv(fd, &byte, 1, 0) > 0) {
          }
        }
        ::close(fd);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}
