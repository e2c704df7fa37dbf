#include "platform/win32/overlapped_handle.hpp"

#include <unordered_set>
#include <utility>

#include <asio/execution_context.hpp>

namespace vessamar::platform::win32 {

// The open handles of one io_context. Everything here runs on the thread
// that runs and shuts down the io_context, so nothing is locked.
class OpenHandles {
 public:
  void add(HANDLE h) { handles_.insert(h); }
  void remove(HANDLE h) { handles_.erase(h); }
  void cancel_all() const {
    for (const HANDLE h : handles_) CancelIoEx(h, nullptr);
  }

 private:
  std::unordered_set<HANDLE> handles_;
};

namespace {

// Made at the first handle, so after the io_context's scheduler: Asio shuts
// services down newest first, which cancels our operations before the
// scheduler drains its completion port. That drain waits without limit for
// every outstanding operation, so one left pending would hang it.
class OpenHandlesService : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;

  explicit OpenHandlesService(asio::execution_context& context)
      : asio::execution_context::service(context), open(std::make_shared<OpenHandles>()) {}

  void shutdown() override { open->cancel_all(); }

  std::shared_ptr<OpenHandles> open;
};

}  // namespace

Result<OverlappedHandle, IoError> OverlappedHandle::adopt(asio::io_context& context,
                                                          HANDLE handle) {
  asio::error_code ec;
  asio::use_service<asio::detail::io_context_impl>(context).register_handle(handle, ec);
  if (ec) {
    CloseHandle(handle);
    return err(IoError::from_error_code(ec));
  }
  auto open = asio::use_service<OpenHandlesService>(context).open;
  open->add(handle);
  return OverlappedHandle(context, std::move(open), handle);
}

OverlappedHandle::OverlappedHandle(OverlappedHandle&& other) noexcept
    : context_(other.context_),
      open_(std::move(other.open_)),
      handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}

OverlappedHandle& OverlappedHandle::operator=(OverlappedHandle&& other) noexcept {
  if (this != &other) {
    close();
    context_ = other.context_;
    open_ = std::move(other.open_);
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
  }
  return *this;
}

void OverlappedHandle::close() {
  if (!is_open()) return;
  open_->remove(handle_);
  CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
}

}  // namespace vessamar::platform::win32
