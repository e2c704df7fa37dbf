// The task group hands its consumer over without a trip through the queue;
// these cases wait and resume it many times, and spawn while it waits.

#include <gtest/gtest.h>

#include <vector>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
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

}  // namespace
}  // namespace vessamar
