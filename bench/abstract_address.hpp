#pragma once
// The address of an abstract-namespace Unix socket, as both accept
// benchmarks use it.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>

struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;

  // False when the name does not fit.
  bool set(const char* name) {
    const std::size_t name_length = std::strlen(name);
    if (name_length + 1 > sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, name_length);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name_length);
    return true;
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};
