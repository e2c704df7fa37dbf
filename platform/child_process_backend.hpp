#pragma once
// What each backend supplies to ChildProcess: its ChildProcess::Impl, in its
// own child_process_impl.hpp, built on WorkerEnds; spawn_child; and the wait
// for the exit. The rest of ChildProcess is in child_process.cpp.

#include <cstdint>
#include <optional>

#include <asio/awaitable.hpp>

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform {

// What every backend holds alike of a started worker.
struct WorkerEnds {
  std::optional<PipeWriter> stdin_end;
  std::optional<PipeReader> stdout_end;
  // Known once the exit has been taken; later waits give it again.
  std::optional<std::uint32_t> exit_code;
};

namespace backend {

// Waits for the exit without blocking the thread, while no exit code is
// known. Once the worker has exited, the backend lets go of the process.
asio::awaitable<Result<std::uint32_t, IoError>> wait_for_exit(ChildProcess::Impl& child);

}  // namespace backend
}  // namespace vessamar::platform
