#pragma once
// The worker's pipes as the supervisor holds them: the writing end of its
// standard input and the reading end of its standard output, each moving
// one system call's worth at a time on the event loop.

#include <cstddef>
#include <memory>
#include <span>

#include <asio/awaitable.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform {

// The supervisor's writing end of the pipe to the worker's standard input.
class PipeWriter {
 public:
  struct Impl;
  explicit PipeWriter(std::unique_ptr<Impl> impl);
  PipeWriter(PipeWriter&&) noexcept;
  PipeWriter& operator=(PipeWriter&&) noexcept;
  ~PipeWriter();

  // Writes some of `bytes`; gives how many the pipe accepted.
  asio::awaitable<Result<std::size_t, IoError>> write_some(std::span<const std::byte> bytes);
  // Pipes hold no bytes of ours, so this only reports success.
  asio::awaitable<Result<void, IoError>> flush();

 private:
  std::unique_ptr<Impl> impl_;
};

// The supervisor's reading end of the pipe from the worker's standard output.
class PipeReader {
 public:
  struct Impl;
  explicit PipeReader(std::unique_ptr<Impl> impl);
  PipeReader(PipeReader&&) noexcept;
  PipeReader& operator=(PipeReader&&) noexcept;
  ~PipeReader();

  // Reads some bytes into `buffer`; 0 means the end of the stream.
  asio::awaitable<Result<std::size_t, IoError>> read_some(std::span<std::byte> buffer);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vessamar::platform
