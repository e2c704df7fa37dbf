// Reads and writes on a worker's pipes, one system call's worth at a time.

#include <asio/redirect_error.hpp>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/posix/pipe_ends.hpp"

namespace vessamar::platform {

PipeWriter::PipeWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeWriter::PipeWriter(PipeWriter&&) noexcept = default;
PipeWriter& PipeWriter::operator=(PipeWriter&&) noexcept = default;
PipeWriter::~PipeWriter() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeWriter::write_some(
    std::span<const std::byte> bytes) {
  // An exited reader gives EPIPE here, since SIGPIPE is ignored.
  asio::error_code ec;
  const std::size_t n = co_await impl_->pipe.async_write_some(
      asio::buffer(bytes.data(), bytes.size()), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return err(IoError::from_error_code(ec));
  co_return n;
}

asio::awaitable<Result<void, IoError>> PipeWriter::flush() { co_return Result<void, IoError>(); }

PipeReader::PipeReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeReader::PipeReader(PipeReader&&) noexcept = default;
PipeReader& PipeReader::operator=(PipeReader&&) noexcept = default;
PipeReader::~PipeReader() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeReader::read_some(std::span<std::byte> buffer) {
  asio::error_code ec;
  const std::size_t n = co_await impl_->pipe.async_read_some(
      asio::buffer(buffer.data(), buffer.size()), asio::redirect_error(asio::use_awaitable, ec));
  if (ec == asio::error::eof) co_return std::size_t{0};
  if (ec) co_return err(IoError::from_error_code(ec));
  co_return n;
}

}  // namespace vessamar::platform
