// The worker's pipes on Windows: overlapped pipe handles on the completion
// port.

#include <windows.h>

#include <algorithm>

#include "platform/pipe_stream_backend.hpp"
#include "platform/win32/pipe_stream_impl.hpp"

namespace vessamar::platform::backend {

namespace {

// One call moves at most this much; the caller asks again for the rest.
DWORD chunk_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

}  // namespace

asio::awaitable<Transfer> write_some(PipeWriter::Impl& pipe, std::span<const std::byte> bytes) {
  const auto done = co_await pipe.pipe.run([bytes](HANDLE handle, OVERLAPPED* overlapped) {
    return WriteFile(handle, bytes.data(), chunk_size(bytes.size()), nullptr, overlapped);
  });
  co_return Transfer{done.error, done.bytes};
}

asio::awaitable<Transfer> read_some(PipeReader::Impl& pipe, std::span<std::byte> buffer) {
  const auto done = co_await pipe.pipe.run([buffer](HANDLE handle, OVERLAPPED* overlapped) {
    return ReadFile(handle, buffer.data(), chunk_size(buffer.size()), nullptr, overlapped);
  });
  co_return Transfer{done.error, done.bytes};
}

// The worker closing its end of the pipe.
bool is_end_of_stream(const asio::error_code& error) {
  return error.category() == asio::error::get_system_category() &&
         (error.value() == ERROR_BROKEN_PIPE || error.value() == ERROR_HANDLE_EOF);
}

}  // namespace vessamar::platform::backend
