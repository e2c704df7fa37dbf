#pragma once
// The endpoint on Linux: a listening abstract socket and accepted sockets.

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>

#include "platform/listener.hpp"

namespace vessamar::platform {

struct Connection::Impl {
  explicit Impl(int socket) : fd(socket) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();
  int fd;
};

struct Listener::Impl {
  explicit Impl(asio::io_context& context) : acceptor(context) {}
  asio::local::stream_protocol::acceptor acceptor;
};

}  // namespace vessamar::platform
