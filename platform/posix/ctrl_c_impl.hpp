#pragma once
// A Ctrl-C registration on Linux: a pipe that the SIGINT handler writes a
// byte to, its read end watched by the event loop.

#include <atomic>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "platform/ctrl_c.hpp"

namespace vessamar::platform {

struct CtrlC::Impl {
  Impl(asio::io_context& context, int read_fd, int write_fd, bool ignored)
      : notice(context, read_fd), write_end(write_fd), sigint_ignored(ignored) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();
  // The handler's slot for `write_end`, once taken.
  std::atomic<int>* slot = nullptr;
  asio::posix::stream_descriptor notice;
  int write_end;
  bool sigint_ignored;
};

}  // namespace vessamar::platform
