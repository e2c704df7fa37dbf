// Clients as fast as the machine makes them: each of <clients> threads
// connects to an abstract Unix socket, waits to be disconnected, closes, and
// again, until the process is killed. Python clients are too slow to keep
// the endpoint's queue full.
//   flood_client <abstract socket name> <clients>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "abstract_address.hpp"

int main(int argc, char** argv) {
  vessamar::test::AbstractAddress address;
  const int clients = argc == 3 ? std::atoi(argv[2]) : 0;
  if (clients <= 0 || !address.set(argv[1])) {
    std::fprintf(stderr, "usage: %s <abstract socket name> <clients>\n", argv[0]);
    return 2;
  }

  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) std::abort();
        if (::connect(fd, address.get(), address.length) == 0) {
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
