// Reads and writes on a worker's pipes, one system call's worth at a time.
// The backend moves the bytes; the end of the stream reads as 0 bytes.

#include "platform/pipe_stream.hpp"
#include "platform/pipe_stream_backend.hpp"
// The backend's PipeWriter::Impl and PipeReader::Impl, from its own folder.
#include "pipe_stream_impl.hpp"

namespace vessamar::platform {

PipeWriter::PipeWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeWriter::PipeWriter(PipeWriter&&) noexcept = default;
PipeWriter& PipeWriter::operator=(PipeWriter&&) noexcept = default;
PipeWriter::~PipeWriter() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeWriter::write_some(
    std::span<const std::byte> bytes) {
  if (bytes.empty()) co_return std::size_t{0};
  const auto done = co_await backend::write_some(*impl_, bytes);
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
  const auto done = co_await backend::read_some(*impl_, buffer);
  if (backend::is_end_of_stream(done.error)) co_return std::size_t{0};
  if (done.error) co_return err(IoError::from_error_code(done.error));
  co_return done.bytes;
}

}  // namespace vessamar::platform
