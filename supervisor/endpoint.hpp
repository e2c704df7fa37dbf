#pragma once
// The per-user endpoint: its name, its listener and the errors of making them.

#include <memory>
#include <string_view>

#include <asio/io_context.hpp>
#include <fmt/format.h>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "platform/listener.hpp"

namespace vessamar {

// The endpoint's name cannot be formed.
struct PipeError {
  IoError error;  // variant IOError
  fmt::appender fmt_debug(fmt::appender out) const;
};

class ListenerError {
 public:
  static ListenerError pipe(PipeError e) { return ListenerError(Kind::pipe, std::move(e.error)); }
  static ListenerError io(IoError e) { return ListenerError(Kind::io, std::move(e)); }

  bool is_pipe() const { return kind_ == Kind::pipe; }
  const IoError& error() const { return error_; }
  // `Pipe(IOError(..))` or `IO(..)`.
  fmt::appender fmt_debug(fmt::appender out) const;

 private:
  enum class Kind { pipe, io };
  ListenerError(Kind kind, IoError error) : kind_(kind), error_(std::move(error)) {}
  Kind kind_;
  IoError error_;
};

// What the runner shares with its listener tasks.
struct PipeServer {
  std::unique_ptr<platform::Listener> listener;
  std::string_view base_name;
};

// The endpoint's name for the current login name ("unknown" when it cannot
// be read): `<base>_<user>.sock`.
Result<platform::EndpointName, PipeError> socket_name(std::string_view base_name);

// Forms the name, creates the listener with its first instance, then prints
// the start-up line.
Result<std::unique_ptr<platform::Listener>, ListenerError> create_listener(
    asio::io_context& context, std::string_view base_name);

}  // namespace vessamar

template <>
struct fmt::formatter<vessamar::ListenerError> : fmt::formatter<std::string_view> {
  auto format(const vessamar::ListenerError& e, fmt::format_context& ctx) const {
    return e.fmt_debug(ctx.out());
  }
};
