#pragma once
// The supervisor's ends of the worker's pipes: overlapped pipe handles
// registered with the io_context.

#include <asio/windows/stream_handle.hpp>

#include "platform/child_process.hpp"

namespace vessamar::platform {

struct PipeWriter::Impl {
  asio::windows::stream_handle pipe;
};

struct PipeReader::Impl {
  asio::windows::stream_handle pipe;
};

}  // namespace vessamar::platform
