#pragma once
// What each backend supplies to the worker's pipe streams: one transfer on
// its own kind of pipe end, and which of its errors means the end of the
// stream. The rest of PipeWriter and PipeReader is in pipe_stream.cpp.

#include <cstddef>
#include <span>

#include <asio/awaitable.hpp>
#include <asio/error_code.hpp>

#include "platform/pipe_stream.hpp"

namespace vessamar::platform::backend {

// How one transfer ended: the system's error (none on success) and the
// bytes it moved.
struct Transfer {
  asio::error_code error;
  std::size_t bytes = 0;
};

// One system call's worth; never called with an empty span.
asio::awaitable<Transfer> write_some(PipeWriter::Impl& pipe, std::span<const std::byte> bytes);
asio::awaitable<Transfer> read_some(PipeReader::Impl& pipe, std::span<std::byte> buffer);

// The worker has closed its end of the pipe.
bool is_end_of_stream(const asio::error_code& error);

}  // namespace vessamar::platform::backend
