#pragma once
// The runner: the supervisor's central object, its run loop and the bodies
// of its three kinds of task.

#include <filesystem>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "runtime/task_group.hpp"
#include "supervisor/endpoint.hpp"
#include "supervisor/runner_error.hpp"
#include "supervisor/runner_event.hpp"

namespace vessamar {

class VessamarHandler;

// The supervisor's ends of one worker's standard input and output.
struct Transport {
  // Declared in reverse so that destruction closes the input end first.
  platform::PipeReader worker_stdout;
  platform::PipeWriter worker_stdin;
};

namespace test {
struct RunnerSeam;
}  // namespace test

class VessamarRunner {
 public:
  // Takes the listener record, and the worker's path or, without one, the
  // first of the two candidate paths that is a regular file. Fails with
  // FramewrightNotFound, having released the record (which closes the
  // endpoint).
  static Result<VessamarRunner, RunnerError> create(
      asio::io_context& context, PipeServer server,
      std::optional<std::filesystem::path> framewright_path);

  VessamarRunner(VessamarRunner&&) noexcept = default;
  VessamarRunner& operator=(VessamarRunner&&) = delete;
  ~VessamarRunner();

  // Spawns the start, listener and Ctrl-C tasks, then runs the event loop.
  // Ends with success or with Join.
  asio::awaitable<Result<void, RunnerError>> run();

 private:
  // The handlings change the transport and spawn tasks; tests drive the loop
  // with tasks of their own through one seam.
  friend class VessamarHandler;
  friend struct test::RunnerSeam;

  VessamarRunner(asio::io_context& ctx, std::shared_ptr<PipeServer> srv,
                 std::filesystem::path path);

  // Takes finished tasks in completion order and handles each event to its
  // end before taking the next.
  asio::awaitable<Result<void, RunnerError>> event_loop();

  void spawn_start_task();
  void spawn_listener_task();
  void spawn_ctrl_c_task();

  asio::io_context& context;
  std::shared_ptr<PipeServer> server;
  TaskGroup<RunnerEvent> tasks;
  std::optional<Transport> transport;
  std::filesystem::path framewright_path;
  std::shared_ptr<VessamarHandler> handler;
};

// The worker's path when none is given: the first candidate that exists as a
// regular file (links followed), tested exactly as written.
std::optional<std::filesystem::path> find_framewright();

asio::awaitable<RunnerEvent> start_task(asio::io_context& context,
                                        std::filesystem::path framewright_path);
asio::awaitable<RunnerEvent> listener_task(std::shared_ptr<PipeServer> server);
asio::awaitable<RunnerEvent> ctrl_c_task(asio::io_context& context);

}  // namespace vessamar
