// The endpoint on Linux: a Unix stream socket in the abstract namespace.
// It lives as long as its descriptor, leaves nothing in the file system, and a
// second bind of the same name fails with EADDRINUSE, so one supervisor runs
// per login name.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/posix/listener_impl.hpp"

namespace vessamar::platform {

namespace {

// One client waits in the kernel's queue until an accept takes it, as one
// waits on the spare instance of a named pipe: with the one accepted and not
// yet handled, two are held. The kernel queues one more than the backlog; a
// further client's connect waits (or fails with EAGAIN when non-blocking).
constexpr int backlog = 0;

}  // namespace

// Shut down first, so the client sees the end at once whatever else may
// hold the socket; data it sent that was never read makes this a reset.
Connection::Impl::~Impl() {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

Result<std::unique_ptr<Listener>, IoError> Listener::create(asio::io_context& context,
                                                            const EndpointName& name) {
  const std::string& text = name.endpoint_name();
  sockaddr_un address{};
  // Abstract name: a leading NUL, then the name's bytes without a terminator.
  if (text.size() + 1 > sizeof address.sun_path) {
    return err(IoError::custom(
        ErrorKind::InvalidInput,
        fmt::format("invalid socket name: longer than {} bytes", sizeof address.sun_path - 1)));
  }
  address.sun_family = AF_UNIX;
  address.sun_path[0] = '\0';
  std::memcpy(address.sun_path + 1, text.data(), text.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return err(IoError::last_os_error());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, backlog) != 0) {
    const int code = errno;
    ::close(fd);
    return err(IoError::os(code));
  }

  auto impl = std::make_unique<Impl>(context);
  asio::error_code ec;
  impl->acceptor.assign(asio::local::stream_protocol(), fd, ec);
  if (ec) {
    ::close(fd);
    return err(IoError::from_error_code(ec));
  }
  return std::make_unique<Listener>(std::move(impl));
}

asio::awaitable<Result<Connection, IoError>> Listener::accept() {
  auto& acceptor = impl_->acceptor;
  for (;;) {
    // Readiness first, then the accept: a client that is already waiting is
    // taken on the next turn of the event loop, so a stream of clients never
    // keeps the loop from its other notices (a Ctrl-C among them). Every
    // waiting accept wakes when a client arrives; the ones that find the
    // queue already emptied by another wait again.
    asio::error_code ec;
    co_await acceptor.async_wait(asio::socket_base::wait_read,
                                 asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return err(IoError::from_error_code(ec));
    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) co_return Connection(std::make_unique<Connection::Impl>(fd));
    if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) {
      continue;
    }
    co_return err(IoError::last_os_error());
  }
}

}  // namespace vessamar::platform
