#pragma once
// The address of an abstract-namespace Unix socket (a leading NUL, then the
// name without a terminator), for the clients of the tests and benchmarks.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vessamar::test {

struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;

  // False when the name does not fit.
  bool set(std::string_view name) {
    if (name.size() + 1 > sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

}  // namespace vessamar::test
