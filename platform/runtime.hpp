#pragma once
// The run time: one asio::io_context on the main thread that is at once the
// I/O driver and the local task queue. Every task of the program is a
// coroutine on it, so all program code runs on the main thread and needs no
// lock. There are no worker threads: every wait is a readiness or completion
// notice from the system, so threads would only add hand-offs.
//
// Building it is the backend's part: the process made safe for a supervisor
// of child processes first, then the event loop with its I/O driver in place.

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform {

class Runtime {
 public:
  Runtime() : context_(1) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& context() { return context_; }

  // Destroys every task still in the queue without resuming it: their
  // frames go, and with them whatever they hold. The I/O driver stays, so
  // objects registered with it can still be destroyed afterwards.
  void stop_tasks() { context_.shutdown_tasks(); }

  // Runs `op` on the calling thread until it completes; rethrows its fault.
  // Nothing runs after the handler in which its result came in: a
  // completion already queued then (an accept's, say) stays queued, and
  // stop_tasks() destroys it with the task it would have resumed. stop()
  // would not do: on Windows it queues behind such completions.
  template <class T>
  T block_on(asio::awaitable<T> op) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    auto body = [&]() -> asio::awaitable<void> {
      try {
        result.emplace(co_await std::move(op));
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
    };
    asio::co_spawn(context_, body, asio::detached);
    context_.restart();
    while (!done && context_.run_one() != 0) {
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }

 private:
  struct Context : asio::io_context {
    using asio::io_context::io_context;
    void shutdown_tasks() { shutdown(); }
  };
  Context context_;
};

// Builds the run time with its I/O driver in place at once (Asio would
// otherwise make it at first use), or gives the error that prevented it.
Result<std::unique_ptr<Runtime>, IoError> build_runtime();

}  // namespace vessamar::platform
