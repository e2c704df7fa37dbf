#pragma once
// A handle for overlapped I/O that is ours, not Asio's. Its completions come
// through the io_context's completion port like those of Asio's own handles,
// but Asio's handle service closes every handle it holds when the io_context
// shuts down, newest first; the supervisor's objects must instead close
// their handles themselves, after the tasks have stopped and in the order
// the runner releases them. The shutdown only needs that nothing stays
// outstanding on the port, so it cancels the operations on every open
// handle of ours (CancelIoEx) and leaves the handles open: the port's drain
// then destroys the waiting coroutines without resuming them.

#include <windows.h>

#include <cstddef>
#include <memory>

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/windows/overlapped_ptr.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform::win32 {

class OpenHandles;

// How one overlapped operation ended: the system's code (none on success)
// and the bytes it moved.
struct Completion {
  asio::error_code error;
  std::size_t bytes = 0;
};

class OverlappedHandle {
 public:
  // Takes `handle` (opened with FILE_FLAG_OVERLAPPED) and associates it with
  // the io_context's completion port; closes it when that fails.
  static Result<OverlappedHandle, IoError> adopt(asio::io_context& context, HANDLE handle);

  OverlappedHandle(OverlappedHandle&& other) noexcept;
  OverlappedHandle& operator=(OverlappedHandle&& other) noexcept;
  OverlappedHandle(const OverlappedHandle&) = delete;
  OverlappedHandle& operator=(const OverlappedHandle&) = delete;
  ~OverlappedHandle() { close(); }

  HANDLE get() const { return handle_; }
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes it now; an operation still outstanding ends as aborted.
  void close();

  // Starts one operation with `start(handle, overlapped)`, which makes the
  // overlapped call and gives its BOOL, and waits for its completion.
  template <class Start>
  asio::awaitable<Completion> run(Start start) {
    Completion done;
    auto token = asio::redirect_error(asio::use_awaitable, done.error);
    done.bytes =
        co_await asio::async_initiate<decltype(token), void(asio::error_code, std::size_t)>(
            [this, &start](auto handler) {
              asio::windows::overlapped_ptr overlapped(*context_, std::move(handler));
              const BOOL finished = start(handle_, overlapped.get());
              const DWORD error = GetLastError();
              if (finished || error == ERROR_IO_PENDING) {
                // The port reports the outcome, also of a call that finished at once.
                overlapped.release();
              } else {
                overlapped.complete(
                    asio::error_code(static_cast<int>(error), asio::error::get_system_category()),
                    0);
              }
            },
            token);
    co_return done;
  }

 private:
  OverlappedHandle(asio::io_context& context, std::shared_ptr<OpenHandles> open, HANDLE handle)
      : context_(&context), open_(std::move(open)), handle_(handle) {}

  asio::io_context* context_;
  // Shared with the io_context's shutdown, and kept by the handle so that it
  // may be closed after the io_context has gone.
  std::shared_ptr<OpenHandles> open_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace vessamar::platform::win32
