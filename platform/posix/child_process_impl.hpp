#pragma once
// The worker's process on Linux: its pid, and a pidfd to learn of its exit.

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "platform/child_process_backend.hpp"

namespace vessamar::platform {

struct ChildProcess::Impl : WorkerEnds {
  explicit Impl(asio::io_context& ctx) : context(ctx) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // The worker is left running; its exit is nobody's to take any more.
  ~Impl();
  asio::io_context& context;
  pid_t pid = -1;
  // Becomes readable when the process exits; held from the spawn on, so the
  // pid cannot be mistaken for another process's.
  std::optional<asio::posix::stream_descriptor> exit_notice;
};

}  // namespace vessamar::platform
