/*
 * Checks that the console handler installed by CtrlC::listen claims only CTRL_C_EVENT, and that
 * this event wakes a pending wait. Events are delivered by calling console_ctrl_handler on a
 * separate thread, and the runtime's context then runs briefly to let any wake-up complete.
 */
#include <windows.h>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ctrl_c.hpp"
#include "platform/runtime.hpp"
#include "platform/win32/ctrl_c_handler.hpp"
#include "win32_test_support.hpp"

namespace vessamar::platform {
namespace {

using win32::console_ctrl_handler;

asio::awaitable<bool> wait_for(CtrlC& ctrl_c) {
  co_await ctrl_c.wait();
  co_return true;
}

// The system calls the handler on a thread of its own.
BOOL deliver(DWORD event) {
  BOOL handled = FALSE;
  // Joining before returning keeps the reference capture of handled valid.
  std::thread([&] { handled = console_ctrl_handler(event); }).join();
  return handled;
}

TEST(CtrlC, RegistrationTakesCtrlCOnly) {
  Runtime runtime;
  auto ctrl_c = CtrlC::listen(runtime.context());
  ASSERT_TRUE(ctrl_c.ok());
  std::optional<bool> woke;
  test::start(runtime.context(), wait_for(*ctrl_c), woke);

  for (const DWORD other : {CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT,
                            CTRL_SHUTDOWN_EVENT}) {
    // FALSE passes each other event on to the next handler in the chain.
    EXPECT_FALSE(deliver(other)) << other;
  }
  // A 50 ms run with a never-true predicate gives a wrongly woken wait time to finish.
  test::run_until(runtime.context(), [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(woke.has_value());

  EXPECT_TRUE(deliver(CTRL_C_EVENT));
  EXPECT_TRUE(test::run_until(runtime.context(), [&] { return woke.has_value(); }));
}

}  // namespace
}  // namespace vessamar::platform
