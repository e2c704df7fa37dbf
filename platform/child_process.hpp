#pragma once
// The worker's process: started with piped standard input and output, its
// exit awaited on the event loop. Destroying a ChildProcess never ends the
// process it started.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "platform/pipe_stream.hpp"

namespace vessamar::platform {

class ChildProcess {
 public:
  struct Impl;
  explicit ChildProcess(std::unique_ptr<Impl> impl);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  // Each end can be taken once; afterwards these give nothing.
  std::optional<PipeWriter> take_stdin();
  std::optional<PipeReader> take_stdout();

  // Waits for the exit without blocking the thread and gives the exit code.
  // On Linux a death by signal N gives 128 + N. Afterwards the process is
  // reaped and its handles closed.
  asio::awaitable<Result<std::uint32_t, IoError>> wait();

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts `program` with no arguments, standard input and output on new pipes,
// standard error, environment and current directory inherited. Windows tries
// `program` with ".exe" appended first; neither platform searches PATH.
Result<ChildProcess, IoError> spawn_child(asio::io_context& context,
                                          const std::filesystem::path& program);

}  // namespace vessamar::platform
