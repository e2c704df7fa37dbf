#pragma once
// Tasks that stand in for the runner's real ones.

#include <chrono>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "supervisor/runner_event.hpp"

namespace vessamar::test {

// Yields `event` after `delay`, so tests fix the order in which tasks finish.
template <class Event>
asio::awaitable<RunnerEvent> after(std::chrono::milliseconds delay, Event event) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
  co_return RunnerEvent(std::move(event));
}

}  // namespace vessamar::test
