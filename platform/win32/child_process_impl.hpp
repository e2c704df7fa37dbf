#pragma once
// The worker's process on Windows: its process and thread handles.

#include <asio/io_context.hpp>

#include "platform/child_process_backend.hpp"
#include "platform/win32/unique_handle.hpp"

namespace vessamar::platform {

// May outlive the io_context: its handles are closed by their own objects.
// A wait in progress must end, or its coroutine be destroyed, before it goes.
struct ChildProcess::Impl : WorkerEnds {
  asio::io_context* context;
  win32::UniqueHandle process;
  win32::UniqueHandle thread;
};

}  // namespace vessamar::platform
