#pragma once
// The per-user local endpoint: a named pipe on Windows, an abstract-namespace
// Unix stream socket on Linux. The listener accepts one client at a time;
// every accepted connection is closed unread by its owner.

#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "text/debug_form.hpp"

namespace vessamar::platform {

// The endpoint's full name as the system takes it: on Windows the UTF-16
// pipe path `\\.\pipe\<name>` with its terminating NUL; on Linux the abstract
// socket name.
class EndpointName {
 public:
  // Fails with InvalidInput when the name holds a NUL before its end.
  static Result<EndpointName, IoError> make(std::string_view endpoint_name);

  // `Name(NamedPipe("..."))` on Windows, `Name(AbstractSocket("..."))` on Linux.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

  // The endpoint name it was made from ("vessamar_bob.sock"), UTF-8.
  const std::string& endpoint_name() const { return name_; }

 private:
  explicit EndpointName(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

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
