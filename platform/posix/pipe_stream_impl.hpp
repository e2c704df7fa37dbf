#pragma once
// The supervisor's ends of a worker's pipes: non-blocking descriptors that
// join the event loop at their first read or write. Most workers never see an
// exchange, and a registration at every start would cost two epoll_ctl calls
// and a wake-up when the worker's end closes.

#include <unistd.h>

#include <optional>
#include <utility>

#include <asio/error_code.hpp>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "platform/pipe_stream.hpp"

namespace vessamar::platform::posix {

// One pipe end: the raw descriptor until first used, then the event loop's
// object, which closes it from then on.
class LazyPipe {
 public:
  LazyPipe(asio::io_context& context, int fd) : context_(context), fd_(fd) {}
  LazyPipe(const LazyPipe&) = delete;
  LazyPipe& operator=(const LazyPipe&) = delete;
  ~LazyPipe() {
    if (!registered_ && fd_ >= 0) ::close(fd_);
  }

  // The descriptor on the event loop, registered at the first call; nothing
  // when that fails (the descriptor stays ours to close).
  asio::posix::stream_descriptor* get(asio::error_code& ec) {
    if (!registered_) {
      asio::posix::stream_descriptor pipe(context_);
      pipe.assign(fd_, ec);
      if (ec) return nullptr;
      registered_.emplace(std::move(pipe));
    }
    return &*registered_;
  }

 private:
  asio::io_context& context_;
  int fd_;
  std::optional<asio::posix::stream_descriptor> registered_;
};

}  // namespace vessamar::platform::posix

namespace vessamar::platform {

struct PipeWriter::Impl {
  Impl(asio::io_context& context, int fd) : pipe(context, fd) {}
  posix::LazyPipe pipe;
};

struct PipeReader::Impl {
  Impl(asio::io_context& context, int fd) : pipe(context, fd) {}
  posix::LazyPipe pipe;
};

}  // namespace vessamar::platform
