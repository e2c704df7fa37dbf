// The worker's pipes on Linux: non-blocking descriptors on the reactor,
// registered at their first transfer.

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/pipe_stream_backend.hpp"
#include "platform/posix/pipe_stream_impl.hpp"

namespace vessamar::platform::backend {

asio::awaitable<Transfer> write_some(PipeWriter::Impl& pipe, std::span<const std::byte> bytes) {
  // An exited reader gives EPIPE here, since SIGPIPE is ignored.
  Transfer done;
  auto* registered = pipe.pipe.get(done.error);
  if (!registered) co_return done;
  done.bytes =
      co_await registered->async_write_some(asio::buffer(bytes.data(), bytes.size()),
                                            asio::redirect_error(asio::use_awaitable, done.error));
  co_return done;
}

asio::awaitable<Transfer> read_some(PipeReader::Impl& pipe, std::span<std::byte> buffer) {
  Transfer done;
  auto* registered = pipe.pipe.get(done.error);
  if (!registered) co_return done;
  done.bytes =
      co_await registered->async_read_some(asio::buffer(buffer.data(), buffer.size()),
                                           asio::redirect_error(asio::use_awaitable, done.error));
  co_return done;
}

bool is_end_of_stream(const asio::error_code& error) { return error == asio::error::eof; }

}  // namespace vessamar::platform::backend
