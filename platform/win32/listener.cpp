// The named-pipe listener: one spare pipe instance, always registered with
// the io_context, that the next client connects to. An accept waits for a
// client on the spare instance, then puts a fresh instance in its place.

#include <windows.h>

#include "platform/win32/listener_impl.hpp"
#include "platform/win32/pipe_path.hpp"

namespace vessamar::platform {

using win32::OverlappedHandle;

namespace {

Result<OverlappedHandle, IoError> create_instance(asio::io_context& context,
                                                  const std::wstring& path, bool first) {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = FALSE;
  // The first instance claims the name: while it exists, nobody else can
  // create one, which keeps to one supervisor per user.
  const DWORD open_mode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const HANDLE pipe =
      CreateNamedPipeW(path.c_str(), open_mode,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       PIPE_UNLIMITED_INSTANCES, 512, 512, 0, &security);
  if (pipe == INVALID_HANDLE_VALUE) return err(IoError::last_os_error());
  return OverlappedHandle::adopt(context, pipe);
}

bool counts_as_connected(const asio::error_code& ec) {
  if (!ec) return true;
  if (ec.category() != asio::error::get_system_category()) return false;
  // ERROR_PIPE_CONNECTED: the client came before the call;
  // ERROR_NO_DATA: it came and has closed its end already.
  return ec.value() == ERROR_PIPE_CONNECTED || ec.value() == ERROR_NO_DATA;
}

}  // namespace

Connection::Impl::~Impl() {
  // Forces the client's end closed; whatever it sent is dropped unread.
  // A failure changes nothing: the instance is closed all the same.
  DisconnectNamedPipe(pipe.get());
  pipe.close();
}

Result<std::unique_ptr<Listener>, IoError> Listener::create(asio::io_context& context,
                                                            const EndpointName& name) {
  std::wstring path = win32::pipe_path(name.endpoint_name());
  auto first = create_instance(context, path, true);
  if (!first) return err(std::move(first).error());
  return std::make_unique<Listener>(
      std::make_unique<Impl>(context, std::move(path), std::move(first).value()));
}

asio::awaitable<Result<Connection, IoError>> Listener::accept() {
  Impl& impl = *impl_;
  // Held across the wait for a client, so that overlapping accepts take the
  // spare instance one after the other.
  const auto guard = co_await impl.lock.lock();

  const auto connect = co_await impl.spare.run(
      [](HANDLE pipe, OVERLAPPED* overlapped) { return ConnectNamedPipe(pipe, overlapped); });
  if (!counts_as_connected(connect.error)) co_return err(IoError::from_error_code(connect.error));

  // The next instance exists before the connected one is handed out. If it
  // cannot be made, the client stays on the spare instance and the next
  // accept finds it connected.
  auto next = create_instance(impl.context, impl.path, false);
  if (!next) co_return err(std::move(next).error());
  OverlappedHandle connected = std::exchange(impl.spare, std::move(next).value());
  co_return Connection(std::make_unique<Connection::Impl>(std::move(connected)));
}

}  // namespace vessamar::platform
