#pragma once
// Test helpers for the POSIX backend: a run time per test that runs an
// operation to its end, the process's descriptors, its children, and a
// client for abstract sockets.

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../interface_support.hpp"
#include "abstract_address.hpp"

namespace vessamar::test {

class PosixTest : public InterfaceTest {
 protected:
  // Runs `op` to its end as the program does, with no time limit.
  template <class T>
  T run(asio::awaitable<T> op) {
    return runtime_->block_on(std::move(op));
  }

  asio::io_context& context() { return io(); }
};

// The numeric entries of a /proc directory.
inline std::set<int> fds_in(const std::string& dir) {
  std::set<int> fds;
  if (DIR* d = ::opendir(dir.c_str())) {
    const int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const int fd = std::stoi(e->d_name);
      if (dir != "/proc/self/fd" || fd != own) fds.insert(fd);
    }
    ::closedir(d);
  }
  return fds;
}

inline std::set<int> open_fds() { return fds_in("/proc/self/fd"); }

// Descriptors opened since `before` that would leak into a child.
inline std::vector<int> inheritable_since(const std::set<int>& before) {
  std::vector<int> leaks;
  for (int fd : open_fds()) {
    if (!before.count(fd) && !(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) leaks.push_back(fd);
  }
  return leaks;
}

inline std::vector<pid_t> children() {
  std::vector<pid_t> kids;
  for (int pid : fds_in("/proc")) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold spaces, so parse from ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid()) kids.push_back(pid);
  }
  return kids;
}

// A blocking client socket connected to the abstract name, or -1 with
// errno saying why.
inline int connect_abstract(const std::string& name) {
  AbstractAddress address;
  if (!address.set(name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, address.get(), address.length) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace vessamar::test
