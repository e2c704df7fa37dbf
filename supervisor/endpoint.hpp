#pragma once
// The per-user endpoint: its name, its listener and the errors of making them.

#include <memory>
#include <string_view>
#include <variant>

#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "platform/listener.hpp"
#include "text/one_of.hpp"

namespace vessamar {

struct PipeErrorCases {
  struct IOError {
    static constexpr std::string_view name = "IOError";
    IoError error;
  };
  using Value = std::variant<IOError>;
};

// The endpoint's name cannot be formed: `IOError(..)`.
class PipeError : public text::OneOf<PipeErrorCases> {
 public:
  using OneOf::OneOf;
};

struct ListenerErrorCases {
  struct Pipe {
    static constexpr std::string_view name = "Pipe";
    PipeError error;
  };
  struct IO {
    static constexpr std::string_view name = "IO";
    IoError error;
  };
  using Value = std::variant<Pipe, IO>;
};

// `Pipe(IOError(..))` or `IO(..)`.
class ListenerError : public text::OneOf<ListenerErrorCases> {
 public:
  using OneOf::OneOf;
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
