#pragma once
// The per-user local endpoint: a named pipe on Windows, an abstract-namespace
// Unix stream socket on Linux. The listener accepts one client at a time;
// every accepted connection is closed unread by its owner.

#include <memory>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/endpoint_name.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform {

// An accepted client. Destroying it closes it at once: the client sees the
// end, and whatever it sent is discarded unread.
class Connection {
 public:
  struct Impl;
  explicit Connection(std::unique_ptr<Impl> impl);
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

 private:
  std::unique_ptr<Impl> impl_;
};

class Listener {
 public:
  struct Impl;
  // Creates the endpoint with its first instance, registered with the I/O
  // driver. Fails when another process holds the name.
  static Result<std::unique_ptr<Listener>, IoError> create(asio::io_context& context,
                                                           const EndpointName& name);
  explicit Listener(std::unique_ptr<Impl> impl);
  ~Listener();

  // Waits for one client without blocking the thread. Accepts may overlap;
  // each gets its own client.
  asio::awaitable<Result<Connection, IoError>> accept();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vessamar::platform
