#pragma once
// The per-user endpoint: its name, its listener and the errors of making them.

#include <memory>
#include <string_view>
#include <variant>

#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "platform/listener.hpp"
#include "text/debug_form.hpp"

namespace vessamar {

// The endpoint's name cannot be formed.
class PipeError {
 public:
  struct IOError { IoError error; };
  using Value = std::variant<IOError>;

  PipeError(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }

  // `IOError(..)`.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

 private:
  Value value_;
};

class ListenerError {
 public:
  struct Pipe { PipeError error; };
  struct IO { IoError error; };
  using Value = std::variant<Pipe, IO>;

  ListenerError(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }

  // `Pipe(IOError(..))` or `IO(..)`.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

 private:
  Value value_;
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
