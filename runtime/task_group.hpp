#pragma once
// A group of local tasks whose results are all of one type, handed out in the
// order in which the tasks finished. A task that throws (an internal fault) or
// ends cancelled yields a JoinError instead of its result.
//
// The group hands its one consumer over without a trip through the queue: a
// spawned task starts when the consumer next asks for a result, and a task
// that finishes while the consumer waits resumes it through the consumer's
// executor, which runs it in place, since tasks finish only on that executor's
// thread. Every queued handler would cost the event loop one more poll of the
// system before it sleeps, so on the supervisor's paths (a restart, a client)
// the loop only wakes for the system's own notices.

#include <cassert>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/dispatch.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/system_error.hpp>
#include <asio/use_awaitable.hpp>

#include "common/result.hpp"
#include "runtime/fault.hpp"
#include "runtime/join_error.hpp"

namespace vessamar {

template <class T>
class TaskGroup {
 public:
  explicit TaskGroup(asio::any_io_executor executor)
      : state_(std::make_shared<State>(std::move(executor))) {}
  TaskGroup(TaskGroup&&) noexcept = default;
  TaskGroup& operator=(TaskGroup&&) noexcept = default;

  // Queues `task`; it starts, in spawn order, when the consumer next asks
  // for a result (never inside its spawner), or when the executor next runs
  // its queue if the consumer is already waiting. Nothing cancels a single
  // task, so no handle is returned.
  void spawn(asio::awaitable<T> task) {
    State& state = *state_;
    state.pending.push_back(Pending{++state.last_id, std::move(task)});
    ++state.running;
    if (state.waiter && !state.start_posted) {
      state.start_posted = true;
      asio::post(state.executor, [state = state_] {
        state->start_posted = false;
        state->start_pending();
      });
    }
  }

  // Drops the results of finished tasks that were never handed out.
  void clear_finished() {
    if (state_) state_->finished.clear();
  }

  // Tasks spawned and not yet handed out.
  std::size_t size() const { return state_->running + state_->finished.size(); }

  // The next finished task, or nothing when the group holds no task. One
  // consumer at a time. The wait holds neither the group nor work of the
  // executor's: it waits only while a task runs, and a running task holds
  // the group and waits on an operation of the executor. A waiting consumer
  // thus belongs to the group and goes with it, unresumed, whether the group
  // object or its last task (stopped with the run time) goes last. (Held
  // work would also stall the executor's shutdown on Windows, which waits
  // for all of it.)
  asio::awaitable<std::optional<Result<T, JoinError>>> join_next() {
    State& state = *state_;
    state.start_pending();
    while (state.finished.empty()) {
      if (state.running == 0) co_return std::nullopt;
      co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
          Wait{}, asio::use_awaitable, &state);
      state.start_pending();
    }
    auto next = std::move(state.finished.front());
    state.finished.pop_front();
    co_return std::optional<Result<T, JoinError>>(std::move(next));
  }

 private:
  struct Pending {
    std::uint64_t id;
    asio::awaitable<T> task;
  };

  // The waiting consumer's completion handler, whatever its type.
  class Waiter {
   public:
    virtual ~Waiter() = default;
    virtual void resume() = 0;
  };

  template <class Handler>
  class WaiterFor final : public Waiter {
   public:
    explicit WaiterFor(Handler handler) : handler_(std::move(handler)) {}
    // On the handler's own executor, from its thread, this runs it in place.
    void resume() override { asio::dispatch(std::move(handler_)); }

   private:
    Handler handler_;
  };

  struct State;
  // A named initiation with no captures: GCC 12 destroys a capturing lambda
  // temporary inside a co_await expression twice.
  struct Wait {
    template <class Handler>
    void operator()(Handler&& handler, State* state) const {
      assert(!state->waiter && "one consumer at a time");
      state->waiter =
          std::make_unique<WaiterFor<std::decay_t<Handler>>>(std::forward<Handler>(handler));
    }
  };

  struct State : std::enable_shared_from_this<State> {
    explicit State(asio::any_io_executor ex) : executor(std::move(ex)) {}

    void start_pending() {
      while (!pending.empty()) {
        Pending next = std::move(pending.front());
        pending.pop_front();
        start(next.id, std::move(next.task));
      }
    }

    void start(std::uint64_t id, asio::awaitable<T> task) {
      auto self = this->shared_from_this();
      auto body = [self, task = std::move(task)]() mutable -> asio::awaitable<void> {
        T value = co_await std::move(task);
        self->finish(Result<T, JoinError>(std::move(value)));
      };
      // co_spawn runs the body inline up to its first wait.
      asio::co_spawn(executor, std::move(body), [self, id](std::exception_ptr e) {
        if (e) self->finish(err(join_error(id, e)));
      });
    }

    void finish(Result<T, JoinError> r) {
      --running;
      finished.push_back(std::move(r));
      if (!waiter) return;
      // Taken out first: the consumer may wait again before resume returns.
      std::unique_ptr<Waiter> resuming = std::move(waiter);
      resuming->resume();
    }

    asio::any_io_executor executor;
    std::deque<Pending> pending;
    std::deque<Result<T, JoinError>> finished;
    std::unique_ptr<Waiter> waiter;
    std::size_t running = 0;
    std::uint64_t last_id = 0;
    bool start_posted = false;
  };

  static JoinError join_error(std::uint64_t id, const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const asio::system_error& se) {
      if (se.code() == asio::error::operation_aborted) {
        return JoinError(JoinError::Cancelled{id});
      }
    } catch (...) {
    }
    // The report goes out at the moment of the fault, before anyone joins.
    write_fault_report(e);
    bool has_text = false;
    std::string message = fault_message(e, &has_text);
    return JoinError(JoinError::Fault{
        id, has_text ? std::optional<std::string>(std::move(message)) : std::nullopt});
  }

  std::shared_ptr<State> state_;
};

}  // namespace vessamar
