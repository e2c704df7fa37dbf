#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <windows.h>

#include "platform/win32/pipe_stream.hpp"

namespace vessamar::platform {

namespace {

// The worker closing its end of the pipe is the end of the stream.
bool is_end_of_stream(const asio::error_code& ec) {
  if (ec == asio::error::eof) return true;
  return ec.category() == asio::error::get_system_category() &&
         (ec.value() == ERROR_BROKEN_PIPE || ec.value() == ERROR_HANDLE_EOF);
}

}  // namespace

PipeWriter::PipeWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeWriter::PipeWriter(PipeWriter&&) noexcept = default;
PipeWriter& PipeWriter::operator=(PipeWriter&&) noexcept = default;
PipeWriter::~PipeWriter() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeWriter::write_some(
    std::span<const std::byte> bytes) {
  asio::error_code ec;
  const std::size_t written = co_await impl_->pipe.async_write_some(
      asio::buffer(bytes.data(), bytes.size()), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return err(IoError::from_error_code(ec));
  co_return written;
}

asio::awaitable<Result<void, IoError>> PipeWriter::flush() { co_return Result<void, IoError>(); }

PipeReader::PipeReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeReader::PipeReader(PipeReader&&) noexcept = default;
PipeReader& PipeReader::operator=(PipeReader&&) noexcept = default;
PipeReader::~PipeReader() = default;

asio::awaitable<Result<std::size_t, IoError>> PipeReader::read_some(std::span<std::byte> buffer) {
  asio::error_code ec;
  const std::size_t read = co_await impl_->pipe.async_read_some(
      asio::buffer(buffer.data(), buffer.size()), asio::redirect_error(asio::use_awaitable, ec));
  if (is_end_of_stream(ec)) co_return std::size_t{0};
  if (ec) co_return err(IoError::from_error_code(ec));
  co_return read;
}

}  // namespace vessamar::platform
