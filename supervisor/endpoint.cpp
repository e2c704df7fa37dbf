/*
 * Builds the per-user endpoint name <base>_<user>.sock and opens a listener on it, wrapping each
 * failure in its error case. The start-up line is printed only once the listener exists.
 */
#include "supervisor/endpoint.hpp"

#include <string>

#include "runtime/console.hpp"
#include "platform/login_name.hpp"

namespace vessamar {

Result<platform::EndpointName, PipeError> socket_name(std::string_view base_name) {
  const std::string user = platform::login_name().value_or("unknown");
  std::string name;
  // Six extra bytes: the underscore plus ".sock"; e.g. base srv and login name u1 give
  // srv_u1.sock.
  name.reserve(base_name.size() + user.size() + 6);
  name.append(base_name).append("_").append(user).append(".sock");
  auto endpoint = platform::EndpointName::make(name);
  if (!endpoint) return err(PipeError(PipeError::IOError{std::move(endpoint).error()}));
  return std::move(endpoint).value();
}

Result<std::unique_ptr<platform::Listener>, ListenerError> create_listener(
    asio::io_context& context, std::string_view base_name) {
  auto name = socket_name(base_name);
  if (!name) return err(ListenerError(ListenerError::Pipe{std::move(name).error()}));
  auto listener = platform::Listener::create(context, name.value());
  if (!listener) return err(ListenerError(ListenerError::IO{std::move(listener).error()}));
  print_line("Server running at {}\n", name.value());
  return std::move(listener).value();
}

}  // namespace vessamar
