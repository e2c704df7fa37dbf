// The task group hands its consumer over without a trip through the queue;
// these cases wait and resume it many times, spawn while it waits, and stop
// the run time under it.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime.hpp"
#include "runtime/task_group.hpp"

namespace vessamar {
namespace {

// Finishes after one trip through the queue, so the consumer is waiting.
asio::awaitable<int> later(int value) {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  co_return value;
}

// Spawns `inner` into `group` while the consumer waits, then finishes.
asio::awaitable<int> spawning(TaskGroup<int>& group, int value, int inner) {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  group.spawn(later(inner));
  co_return value;
}

// The consumer as the run loop is: takes every result, and spawns from the
// handling of one.
asio::awaitable<std::vector<int>> consume(TaskGroup<int>& group, int respawn_below) {
  std::vector<int> seen;
  while (auto next = co_await group.join_next()) {
    const int value = next->value();
    seen.push_back(value);
    if (value < respawn_below) group.spawn(later(value + 1));
  }
  co_return seen;
}

TEST(TaskGroup, ConsumerResumedAndRespawningManyTimesGetsEveryResult) {
  platform::Runtime runtime;
  TaskGroup<int> group(runtime.context().get_executor());
  group.spawn(later(0));
  constexpr int rounds = 1000;
  const auto seen = runtime.block_on(consume(group, rounds));
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(rounds + 1));
  for (int i = 0; i <= rounds; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(group.size(), 0u);
}

TEST(TaskGroup, TaskSpawnedWhileTheConsumerWaitsStillRuns) {
  platform::Runtime runtime;
  TaskGroup<int> group(runtime.context().get_executor());
  group.spawn(spawning(group, 1, 2));
  EXPECT_EQ(runtime.block_on(consume(group, 0)), (std::vector<int>{1, 2}));
}

// Sets its flag when the frame that holds it goes.
struct OnDestroy {
  bool& flag;
  ~OnDestroy() { flag = true; }
};

struct Frames {
  bool task_resumed = false, task_gone = false;
  bool consumer_resumed = false, consumer_gone = false;
};

asio::awaitable<int> sleeping(Frames& f) {
  OnDestroy gone{f.task_gone};
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(1));
  co_await timer.async_wait(asio::use_awaitable);
  f.task_resumed = true;
  co_return 0;
}

asio::awaitable<void> waiting_consumer(TaskGroup<int>& group, Frames& f) {
  OnDestroy gone{f.consumer_gone};
  (void)co_await group.join_next();
  f.consumer_resumed = true;
}

// A group dropped while its consumer waits, then the run time stopped:
// nothing is resumed, and the stop frees every frame, the consumer's too,
// since a waiting consumer belongs to the group. (On Windows the stop waits
// for the consumer's frame, which holds work of the executor's.)
TEST(TaskGroup, StopAfterTheGroupWentFreesItsWaitingConsumerUnresumed) {
  platform::Runtime runtime;
  Frames f;
  {
    TaskGroup<int> group(runtime.context().get_executor());
    group.spawn(sleeping(f));
    asio::co_spawn(runtime.context(), waiting_consumer(group, f), asio::detached);
    runtime.context().poll();
  }
  ASSERT_FALSE(f.consumer_gone);
  runtime.stop_tasks();
  EXPECT_TRUE(f.task_gone);
  EXPECT_TRUE(f.consumer_gone);
  EXPECT_FALSE(f.task_resumed);
  EXPECT_FALSE(f.consumer_resumed);
}

}  // namespace
}  // namespace vessamar
