#pragma once
// The one way tests reach into the runner: spawn tasks of their own, start a
// real start task, run the event loop without the three first tasks, and
// look at or set the transport.

#include "supervisor/manager.hpp"
#include "supervisor/vessamar_handler.hpp"

namespace vessamar::test {

struct RunnerSeam {
  static void spawn(VessamarRunner& runner, asio::awaitable<RunnerEvent> task) {
    runner.tasks.spawn(std::move(task));
  }
  static void spawn_start_task(VessamarRunner& runner) { runner.spawn_start_task(); }
  static void spawn_ctrl_c_task(VessamarRunner& runner) { runner.spawn_ctrl_c_task(); }
  static asio::awaitable<Result<void, RunnerError>> event_loop(VessamarRunner& runner) {
    return runner.event_loop();
  }
  static std::optional<Transport>& transport(VessamarRunner& runner) { return runner.transport; }
  static TaskGroup<RunnerEvent>& tasks(VessamarRunner& runner) { return runner.tasks; }
  static VessamarHandler::Ref handler(VessamarRunner& runner) { return runner.handler; }
};

}  // namespace vessamar::test
