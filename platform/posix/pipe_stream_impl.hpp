#pragma once
// The supervisor's ends of a worker's pipes: non-blocking descriptors on the
// event loop.

#include <asio/posix/stream_descriptor.hpp>

#include "platform/child_process.hpp"

namespace vessamar::platform {

struct PipeWriter::Impl {
  asio::posix::stream_descriptor pipe;
};

struct PipeReader::Impl {
  asio::posix::stream_descriptor pipe;
};

}  // namespace vessamar::platform
