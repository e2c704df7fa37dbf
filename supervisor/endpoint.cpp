#include "supervisor/endpoint.hpp"

#include <string>

#include "platform/console.hpp"
#include "platform/login_name.hpp"

namespace vessamar {

fmt::appender PipeError::fmt_debug(fmt::appender out) const {
  out = fmt::format_to(out, "IOError(");
  out = error.fmt_debug(out);
  return fmt::format_to(out, ")");
}

fmt::appender ListenerError::fmt_debug(fmt::appender out) const {
  if (kind_ == Kind::pipe) {
    out = fmt::format_to(out, "Pipe(");
    out = PipeError{error_}.fmt_debug(out);
  } else {
    out = fmt::format_to(out, "IO(");
    out = error_.fmt_debug(out);
  }
  return fmt::format_to(out, ")");
}

Result<platform::EndpointName, PipeError> socket_name(std::string_view base_name) {
  const std::string user = platform::login_name().value_or("unknown");
  std::string name;
  name.reserve(base_name.size() + user.size() + 6);
  name.append(base_name).append("_").append(user).append(".sock");
  auto endpoint = platform::EndpointName::make(name);
  if (!endpoint) return err(PipeError{std::move(endpoint).error()});
  return std::move(endpoint).value();
}

Result<std::unique_ptr<platform::Listener>, ListenerError> create_listener(
    asio::io_context& context, std::string_view base_name) {
  auto name = socket_name(base_name);
  if (!name) return err(ListenerError::pipe(std::move(name).error()));
  auto listener = platform::Listener::create(context, name.value());
  if (!listener) return err(ListenerError::io(std::move(listener).error()));
  print_line("Server running at {}\n", name.value());
  return std::move(listener).value();
}

}  // namespace vessamar
