#include <windows.h>

#include <algorithm>

#include "platform/win32/pipe_stream.hpp"

namespace vessamar::platform {

namespace {

// The worker closing its end of the pipe is the end of the stream.
bool is_end_of_stream(const asio::error_code& ec) {
  return ec.category() == asio::error::get_system_category() &&
         (ec.value() == ERROR_BROKEN_PIPE || ec.value() == ERROR_HANDLE_EOF);
}

// One call moves at most this much; the caller asks again for the rest.
DWORD chunk_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

}  // namespace

PipeWriter::PipeWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeWriter::PipeWriter(PipeWriter&&) noexcept = default;
PipeWriter& PipeWriter::operator=(PipeWriter&&) noexcept = default;
PipeWriter::~PipeWriter() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeWriter::write_some(
    std::span<const std::byte> bytes) {
  if (bytes.empty()) co_return std::size_t{0};
  const auto done = co_await impl_->pipe.run([bytes](HANDLE pipe, OVERLAPPED* overlapped) {
    return WriteFile(pipe, bytes.data(), chunk_size(bytes.size()), nullptr, overlapped);
  });
  if (done.error) co_return err(IoError::from_error_code(done.error));
  co_return done.bytes;
}

asio::awaitable<Result<void, IoError>> PipeWriter::flush() { co_return Result<void, IoError>(); }

PipeReader::PipeReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeReader::PipeReader(PipeReader&&) noexcept = default;
PipeReader& PipeReader::operator=(PipeReader&&) noexcept = default;
PipeReader::~PipeReader() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeReader::read_some(std::span<std::byte> buffer) {
  if (buffer.empty()) co_return std::size_t{0};
  const auto done = co_await impl_->pipe.run([buffer](HANDLE pipe, OVERLAPPED* overlapped) {
    return ReadFile(pipe, buffer.data(), chunk_size(buffer.size()), nullptr, overlapped);
  });
  if (is_end_of_stream(done.error)) co_return std::size_t{0};
  if (done.error) co_return err(IoError::from_error_code(done.error));
  co_return done.bytes;
}

}  // namespace vessamar::platform
