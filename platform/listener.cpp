// The part of the endpoint that both backends share: ownership of the
// listener and of each accepted connection.

#include "platform/listener.hpp"
// The backend's Connection::Impl and Listener::Impl, from its own folder.
#include "listener_impl.hpp"

namespace vessamar::platform {

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Listener::~Listener() = default;

}  // namespace vessamar::platform
