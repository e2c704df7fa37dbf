// The run loop with test tasks in place of the real ones.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "console_capture.hpp"
#include "ctrl_c_delivery.hpp"
#include "runner_fixture.hpp"
#include "runner_seam.hpp"
#include "test_tasks.hpp"
#include "supervisor/manager.hpp"
#include "supervisor/vessamar_handler.hpp"

namespace vessamar {
namespace {

namespace ev = runner_event;
using namespace std::chrono_literals;
using test::after;
using Seam = test::RunnerSeam;

asio::awaitable<RunnerEvent> faulting_task() {
  asio::steady_timer timer(co_await asio::this_coro::executor, 1ms);
  co_await timer.async_wait(asio::use_awaitable);
  throw std::runtime_error("boom");
}

class RunLoop : public test::RunnerFixture {
 protected:
  RunLoop() : RunnerFixture("./no-such-worker") {}
};

TEST_F(RunLoop, EmptyGroupEndsWithSuccessAndPrintsNothing) {
  test::ConsoleCapture console;
  EXPECT_TRUE(run_loop().ok());
  EXPECT_EQ(console.text(), "");
}

TEST_F(RunLoop, ASpawnedTaskNeverBeginsInsideItsSpawner) {
  bool began = false;
  auto task = [&]() -> asio::awaitable<RunnerEvent> {
    began = true;
    co_return ev::Terminate{};
  };
  // Spawned from inside a running task, as the handlings spawn: a start task
  // spawned before the loop ends must not have started a worker yet.
  auto spawn_and_look = [&]() -> asio::awaitable<bool> {
    Seam::spawn(*runner_, task());
    co_return began;
  };
  EXPECT_FALSE(runtime_->block_on(spawn_and_look()));
  EXPECT_TRUE(run_loop().ok());
  EXPECT_TRUE(began);
}

TEST_F(RunLoop, TerminateEndsTheLoopAndLaterEventsAreNeverHandled) {
  test::ConsoleCapture console;
  Seam::spawn(*runner_, after(1ms, ev::TerminateNotice{}));
  Seam::spawn(*runner_, after(5ms, ev::Unhandled{RequestPayload{"x", {}}}));
  Seam::spawn(*runner_, after(10ms, ev::Terminate{}));
  Seam::spawn(*runner_, after(15ms, ev::TerminateNotice{}));
  EXPECT_TRUE(run_loop().ok());
  EXPECT_EQ(console.text(), "\nTerminating...\n\nTerminating...\n");
}

// A completion already queued when the loop takes Terminate, as a waiting
// accept's is when a client connected a moment before, must not resume its
// task during the teardown. Both ways the loop can end: at its first step,
// and resumed from a wait (the parameter: how long the last task waits).
class RunLoopEnd : public RunLoop,
                   public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(RunLoopEnd, NothingQueuedRunsOnceTheLoopHasEnded) {
  bool resumed = false;
  auto last_task = [&]() -> asio::awaitable<RunnerEvent> {
    if (GetParam() > 0ms) {
      asio::steady_timer timer(co_await asio::this_coro::executor, GetParam());
      co_await timer.async_wait(asio::use_awaitable);
    }
    asio::post(co_await asio::this_coro::executor, [&resumed] { resumed = true; });
    co_return ev::Terminate{};
  };
  test::ConsoleCapture console;
  Seam::spawn(*runner_, last_task());
  EXPECT_TRUE(run_loop().ok());
  EXPECT_FALSE(resumed);
  EXPECT_EQ(console.text(), "\nTerminating...\n");
}

INSTANTIATE_TEST_SUITE_P(AtOnceOrAfterAWait, RunLoopEnd, ::testing::Values(0ms, 1ms));

TEST_F(RunLoop, EventsAreHandledInTheOrderTheirTasksFinished) {
  test::ConsoleCapture console;
  // Spawned in one order, finishing in another: the request finishes first.
  Seam::spawn(*runner_, after(30ms, ev::Terminate{}));
  Seam::spawn(*runner_, after(1ms, ev::ForwardRequest{}));
  EXPECT_TRUE(run_loop().ok());
  EXPECT_EQ(console.text(), "No transport found!\n\nTerminating...\n");
}

TEST_F(RunLoop, ForwardRequestWithoutTransportSpawnsOneListenerTask) {
  test::ConsoleCapture console;
  Seam::spawn(*runner_, after(1ms, ev::ForwardRequest{}));
  auto loop = [this]() -> asio::awaitable<std::size_t> {
    auto next = co_await Seam::tasks(*runner_).join_next();
    co_await VessamarHandler::handle_request(Seam::handler(*runner_), *runner_);
    (void)next;
    co_return Seam::tasks(*runner_).size();
  };
  EXPECT_EQ(runtime_->block_on(loop()), 1u);
  EXPECT_EQ(console.text(), "No transport found!\n");
}

TEST_F(RunLoop, TaskFaultEndsWithJoinAndWaitingEventsStayUnhandled) {
  test::ConsoleCapture console;
  Seam::spawn(*runner_, faulting_task());
  Seam::spawn(*runner_, after(20ms, ev::TerminateNotice{}));
  auto result = run_loop();
  ASSERT_FALSE(result.ok());
  const auto* join = std::get_if<RunnerError::Join>(&result.error().value());
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(fmt::format("{}", result.error()), "Join(Fault(Id(1), \"boom\"))");
  // The fault is reported when it happens; the notice is never handled.
  EXPECT_NE(console.text().find("faulted at"), std::string::npos);
  EXPECT_NE(console.text().find("boom"), std::string::npos);
  EXPECT_EQ(console.text().find("Terminating"), std::string::npos);
}

TEST_F(RunLoop, FailedStartPrintsTheQuotedPathAndTerminates) {
  test::ConsoleCapture console;
  Seam::spawn_start_task(*runner_);
  EXPECT_TRUE(run_loop().ok());
  const std::string text = console.text();
  EXPECT_EQ(text.rfind("Unable to start framewright at \"./no-such-worker\". Err=Os { code: ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("kind: NotFound"), std::string::npos) << text;
  EXPECT_NE(text.find("! Exiting...\n\nTerminating...\n"), std::string::npos) << text;
}

// The restart after a worker that died of the Ctrl-C: its start task runs
// after the Ctrl-C arrived but may run before the Ctrl-C task resumes. It
// must start nothing (here a start would print "Unable to start").
TEST_F(RunLoop, StartTaskAfterAnArrivedCtrlCStartsNoWorker) {
  test::ConsoleCapture console;
  Seam::spawn_ctrl_c_task(*runner_);
  // Runs once the Ctrl-C task waits: the Ctrl-C arrives, and the start task
  // is spawned before the Ctrl-C task can resume.
  auto ctrl_c_then_restart = [this]() -> asio::awaitable<RunnerEvent> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 1ms);
    co_await timer.async_wait(asio::use_awaitable);
    EXPECT_TRUE(test::deliver_ctrl_c());
    Seam::spawn_start_task(*runner_);
    co_return ev::Unhandled{RequestPayload{"x", {}}};
  };
  Seam::spawn(*runner_, ctrl_c_then_restart());
  EXPECT_TRUE(run_loop().ok());
  EXPECT_EQ(console.text(), "\nTerminating...\n");
}

}  // namespace
}  // namespace vessamar
