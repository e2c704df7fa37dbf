#pragma once
// Running asynchronous operations from a test's own thread: to their end, or
// until a condition holds or the time is up, so that a hang fails the test
// instead of stalling it.

#include <chrono>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

namespace vessamar::test {

// Runs `io` until `done()` holds or the time is up; gives `done()`.
template <class Done>
bool run_until(asio::io_context& io, Done done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    io.restart();
    io.run_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Starts `op` on `io`; its result lands in `out`.
template <class T>
void start(asio::io_context& io, asio::awaitable<T> op, std::optional<T>& out) {
  asio::co_spawn(
      io,
      [&out, op = std::move(op)]() mutable -> asio::awaitable<void> {
        out.emplace(co_await std::move(op));
      },
      asio::detached);
}

// Runs `op` to its end; nothing when it did not end in time.
template <class T>
std::optional<T> run(asio::io_context& io, asio::awaitable<T> op) {
  std::optional<T> out;
  start(io, std::move(op), out);
  run_until(io, [&] { return out.has_value(); });
  return out;
}

// Runs `op` to its end on an event loop of its own, for operations that wait
// on nothing outside the process (in-memory streams): the loop runs out of
// work exactly when `op` ends.
template <class T>
T run_to_end(asio::awaitable<T> op) {
  asio::io_context io;
  std::optional<T> out;
  start(io, std::move(op), out);
  io.run();
  return std::move(*out);
}

// Completes with true when `op` does, so that an operation without a result
// can be started and run like one with a result.
inline asio::awaitable<bool> completed(asio::awaitable<void> op) {
  co_await std::move(op);
  co_return true;
}

}  // namespace vessamar::test
