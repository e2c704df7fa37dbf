#pragma once
// A lock for coroutines on one io_context: waiting for it suspends the
// coroutine, never the thread. Not for use across threads.

#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

namespace vessamar::platform::win32 {

class AsyncLock {
 public:
  class Guard {
   public:
    explicit Guard(AsyncLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_) lock_->unlock();
    }

   private:
    AsyncLock* lock_;
  };

  explicit AsyncLock(const asio::any_io_executor& executor)
      : wake_(executor, asio::steady_timer::time_point::max()) {}

  asio::awaitable<Guard> lock() {
    // Every waiter parks on the one timer; each unlock wakes one of them,
    // which checks again.
    while (locked_) {
      asio::error_code ignored;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    locked_ = true;
    co_return Guard(this);
  }

 private:
  void unlock() {
    locked_ = false;
    wake_.cancel_one();
  }

  asio::steady_timer wake_;
  bool locked_ = false;
};

}  // namespace vessamar::platform::win32
