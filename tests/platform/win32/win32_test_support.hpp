#pragma once
// Running coroutines to completion in tests, with a time limit.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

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
      io, [&out, op = std::move(op)]() mutable -> asio::awaitable<void> {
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

inline bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace vessamar::test
