// The named-pipe listener: one spare pipe instance, always registered with
// the io_context, that the next client connects to. An accept waits for a
// client on the spare instance, then puts a fresh instance in its place.

#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/windows/overlapped_ptr.hpp>
#include <asio/windows/stream_handle.hpp>

#include <windows.h>

#include "platform/listener.hpp"
#include "platform/win32/async_lock.hpp"
#include "platform/win32/pipe_path.hpp"

namespace vessamar::platform {

namespace {

Result<asio::windows::stream_handle, IoError> create_instance(const asio::any_io_executor& executor,
                                                              const std::wstring& path,
                                                              bool first) {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = FALSE;
  // The first instance claims the name: while it exists, nobody else can
  // create one, which keeps to one supervisor per user.
  const DWORD open_mode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const HANDLE pipe = CreateNamedPipeW(
      path.c_str(), open_mode,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, 512, 512, 0, &security);
  if (pipe == INVALID_HANDLE_VALUE) return err(IoError::last_os_error());

  asio::windows::stream_handle instance(executor);
  asio::error_code ec;
  instance.assign(pipe, ec);
  if (ec) {
    CloseHandle(pipe);
    return err(IoError::from_error_code(ec));
  }
  return instance;
}

bool counts_as_connected(const asio::error_code& ec) {
  if (!ec) return true;
  if (ec.category() != asio::error::get_system_category()) return false;
  // ERROR_PIPE_CONNECTED: the client came before the call;
  // ERROR_NO_DATA: it came and has closed its end already.
  return ec.value() == ERROR_PIPE_CONNECTED || ec.value() == ERROR_NO_DATA;
}

// Overlapped ConnectNamedPipe; completes with the system's code for it.
template <class Token>
auto async_connect(asio::windows::stream_handle& pipe, Token&& token) {
  return asio::async_initiate<Token, void(asio::error_code)>(
      [](auto handler, asio::windows::stream_handle* instance) {
        asio::windows::overlapped_ptr overlapped(
            instance->get_executor(),
            [handler = std::move(handler)](asio::error_code ec, std::size_t) mutable {
              std::move(handler)(ec);
            });
        const BOOL done = ConnectNamedPipe(instance->native_handle(), overlapped.get());
        const DWORD error = GetLastError();
        if (done || error == ERROR_IO_PENDING) {
          // The completion port reports the outcome.
          overlapped.release();
        } else {
          overlapped.complete(
              asio::error_code(static_cast<int>(error), asio::error::get_system_category()), 0);
        }
      },
      token, &pipe);
}

}  // namespace

struct Connection::Impl {
  explicit Impl(asio::windows::stream_handle p) : pipe(std::move(p)) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (!pipe.is_open()) return;
    // Forces the client's end closed; whatever it sent is dropped unread.
    DisconnectNamedPipe(pipe.native_handle());
    asio::error_code ignored;
    pipe.cancel(ignored);
    pipe.close(ignored);
  }
  asio::windows::stream_handle pipe;
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

struct Listener::Impl {
  Impl(std::wstring p, asio::windows::stream_handle first)
      : path(std::move(p)), spare(std::move(first)), lock(spare.get_executor()) {}
  std::wstring path;
  asio::windows::stream_handle spare;
  win32::AsyncLock lock;
};

Result<std::unique_ptr<Listener>, IoError> Listener::create(asio::io_context& context,
                                                           const EndpointName& name) {
  std::wstring path = win32::pipe_path(name.endpoint_name());
  auto first = create_instance(context.get_executor(), path, true);
  if (!first) return err(std::move(first).error());
  return std::make_unique<Listener>(
      std::make_unique<Impl>(std::move(path), std::move(first).value()));
}

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Listener::~Listener() = default;

asio::awaitable<Result<Connection, IoError>> Listener::accept() {
  Impl& impl = *impl_;
  // Held across the wait for a client, so that overlapping accepts take the
  // spare instance one after the other.
  const auto guard = co_await impl.lock.lock();

  asio::error_code ec;
  co_await async_connect(impl.spare, asio::redirect_error(asio::use_awaitable, ec));
  if (!counts_as_connected(ec)) co_return err(IoError::from_error_code(ec));

  // The next instance exists before the connected one is handed out. If it
  // cannot be made, the client stays on the spare instance and the next
  // accept finds it connected.
  auto next = create_instance(impl.spare.get_executor(), impl.path, false);
  if (!next) co_return err(std::move(next).error());
  asio::windows::stream_handle connected = std::move(impl.spare);
  impl.spare = std::move(next).value();
  co_return Connection(std::make_unique<Connection::Impl>(std::move(connected)));
}

}  // namespace vessamar::platform
