#pragma once
// The supervisor's ends of the worker's pipes: overlapped pipe handles whose
// completions come through the io_context's completion port.

#include "platform/pipe_stream.hpp"
#include "platform/win32/overlapped_handle.hpp"

namespace vessamar::platform {

struct PipeWriter::Impl {
  win32::OverlappedHandle pipe;
};

struct PipeReader::Impl {
  win32::OverlappedHandle pipe;
};

}  // namespace vessamar::platform
