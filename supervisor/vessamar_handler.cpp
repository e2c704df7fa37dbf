/*
 * Carries out the run loop's handling of each event on the runner. It keeps the worker's pipes as
 * the transport, restarts the worker and spawns the next listener task after each connection
 * outcome or request. The loop awaits each handling to its end before taking the next event.
 */
#include "supervisor/vessamar_handler.hpp"

#include "runtime/console.hpp"
#include "supervisor/address.hpp"
#include "supervisor/manager.hpp"

namespace vessamar {

asio::awaitable<Result<void, RunnerError>> VessamarHandler::handle_framewright_started(
    Ref, VessamarRunner& runner, platform::ChildProcess process) {
  auto input = process.take_stdin();
  // If either end cannot be taken, the handling fails with FramewrightProcess. after_worker prints
  // that error and ends the loop with success.
  if (!input) co_return err(RunnerError(RunnerError::FramewrightProcess{}));
  auto output = process.take_stdout();
  if (!output) co_return err(RunnerError(RunnerError::FramewrightProcess{}));

  // The previous worker's pipes close here, input end first, and not when
  // that worker exited.
  runner.transport.reset();
  runner.transport.emplace(Transport{std::move(*output), std::move(*input)});

  // The handling, and so the loop, stays here until the worker exits. Tasks already spawned keep
  // running, but their events wait in the group.
  auto exit = co_await process.wait();
  if (!exit) {
    print_line("Error waiting for framewright to exit. Err={}. Restarting...\n", exit.error());
  } else if (exit.value() == 0) {
    print_line("framewright exited successfully!\n");
    co_return Result<void, RunnerError>();
  } else {
    print_line("framewright crashed. Restarting...\n");
  }
  // A wait error or a non-zero code queues a new start task, which checks for Ctrl-C before
  // spawning.
  runner.spawn_start_task();
  co_return Result<void, RunnerError>();
}

asio::awaitable<void> VessamarHandler::handle_new_connection(Ref, VessamarRunner& runner,
                                                             platform::Connection connection) {
  // The next accept is queued before this connection is closed.
  runner.spawn_listener_task();
  // Closing it ends the client's connection; whatever it sent is discarded.
  { platform::Connection closing = std::move(connection); }
  co_return;
}

asio::awaitable<void> VessamarHandler::handle_connection_failed(Ref, VessamarRunner& runner) {
  runner.spawn_listener_task();
  co_return;
}

asio::awaitable<void> VessamarHandler::handle_request(Ref, VessamarRunner& runner) {
  runner.spawn_listener_task();
  if (!runner.transport) {
    print_line("No transport found!\n");
    co_return;
  }
  auto response = co_await send_request(*runner.transport, new_request());
  if (response) {
    print_line("Received response: {}\n", response.value());
  } else {
    print_line("Error sending request. Err={}\n", response.error());
  }
}

asio::awaitable<void> VessamarHandler::handle_terminate(Ref) {
  print_line("\nTerminating...\n");
  co_return;
}

asio::awaitable<void> VessamarHandler::handle_terminate_notice(Ref) {
  print_line("\nTerminating...\n");
  co_return;
}

}  // namespace vessamar
