#pragma once
// The endpoint on Windows: a named pipe's spare instance and the connected
// instances handed out.

#include <string>

#include <asio/io_context.hpp>

#include "platform/listener.hpp"
#include "platform/win32/async_lock.hpp"
#include "platform/win32/overlapped_handle.hpp"

namespace vessamar::platform {

struct Connection::Impl {
  explicit Impl(win32::OverlappedHandle p) : pipe(std::move(p)) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();
  win32::OverlappedHandle pipe;
};

struct Listener::Impl {
  Impl(asio::io_context& c, std::wstring p, win32::OverlappedHandle first)
      : context(c), path(std::move(p)), spare(std::move(first)), lock(c.get_executor()) {}
  asio::io_context& context;
  std::wstring path;
  win32::OverlappedHandle spare;
  win32::AsyncLock lock;
};

}  // namespace vessamar::platform
