#pragma once
// The run loop's handling of each event. The handler holds nothing; each
// handling owns one reference to it while it runs.

#include <memory>

#include <asio/awaitable.hpp>

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/listener.hpp"
#include "supervisor/runner_error.hpp"

namespace vessamar {

class VessamarRunner;

class VessamarHandler {
 public:
  using Ref = std::shared_ptr<VessamarHandler>;

  // Makes the worker's pipes the transport, waits for its exit, and restarts
  // it unless it exited with code 0.
  static asio::awaitable<Result<void, RunnerError>> handle_framewright_started(
      Ref self, VessamarRunner& runner, platform::ChildProcess process);
  // Spawns the next listener task, then closes the connection unread.
  static asio::awaitable<void> handle_new_connection(Ref self, VessamarRunner& runner,
                                                     platform::Connection connection);
  static asio::awaitable<void> handle_connection_failed(Ref self, VessamarRunner& runner);
  // One request exchange with the worker, its outcome printed.
  static asio::awaitable<void> handle_request(Ref self, VessamarRunner& runner);
  static asio::awaitable<void> handle_terminate(Ref self);
  static asio::awaitable<void> handle_terminate_notice(Ref self);
};

}  // namespace vessamar
