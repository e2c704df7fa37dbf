#pragma once
// A group of local tasks whose results are all of one type, handed out in the
// order in which the tasks finished. A task that throws (an internal fault) or
// ends cancelled yields a JoinError instead of its result.

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/error.hpp>
#include <asio/experimental/channel.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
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
      : state_(std::make_shared<State>(executor)) {}
  TaskGroup(TaskGroup&&) noexcept = default;
  TaskGroup& operator=(TaskGroup&&) noexcept = default;

  // Starts `task` when the executor next runs its queue. Nothing cancels a
  // single task, so no handle is returned.
  void spawn(asio::awaitable<T> task) {
    auto state = state_;
    const std::uint64_t id = ++state->last_id;
    ++state->running;
    auto body = [state, task = std::move(task)]() mutable -> asio::awaitable<void> {
      // co_spawn would run the task at once, up to its first wait; a task
      // begins only when the queue next runs, after whatever spawned it.
      co_await asio::post(state->executor, asio::use_awaitable);
      T value = co_await std::move(task);
      state->finish(Result<T, JoinError>(std::move(value)));
    };
    asio::co_spawn(state->executor, std::move(body), [state, id](std::exception_ptr e) {
      if (e) state->finish(err(join_error(id, e)));
    });
  }

  // Drops the results of finished tasks that were never handed out.
  void clear_finished() {
    if (state_) state_->finished.clear();
  }

  // Tasks spawned and not yet handed out.
  std::size_t size() const { return state_->running + state_->finished.size(); }

  // The next finished task, or nothing when the group holds no task.
  asio::awaitable<std::optional<Result<T, JoinError>>> join_next() {
    auto state = state_;
    while (state->finished.empty()) {
      if (state->running == 0) co_return std::nullopt;
      asio::error_code ignored;
      co_await state->wake.async_receive(asio::redirect_error(asio::use_awaitable, ignored));
    }
    auto next = std::move(state->finished.front());
    state->finished.pop_front();
    co_return std::optional<Result<T, JoinError>>(std::move(next));
  }

 private:
  struct State {
    explicit State(asio::any_io_executor ex) : executor(ex), wake(ex, 1) {}
    void finish(Result<T, JoinError> r) {
      --running;
      finished.push_back(std::move(r));
      wake.try_send(asio::error_code(), true);
    }
    asio::any_io_executor executor;
    // Holds at most one wake-up for join_next; a full channel already has one.
    asio::experimental::channel<void(asio::error_code, bool)> wake;
    std::deque<Result<T, JoinError>> finished;
    std::size_t running = 0;
    std::uint64_t last_id = 0;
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
