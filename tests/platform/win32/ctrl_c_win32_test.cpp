/*
 * Checks that the CtrlC registration claims only Ctrl-C and that Ctrl-C wakes a pending wait. It
 * uses the shared deliver_console_event and test::completed helpers.
 */
#include <windows.h>

#include <optional>

#include <gtest/gtest.h>

#include "platform/ctrl_c.hpp"
#include "platform/runtime.hpp"
#include "run_to_end.hpp"
#include "win32_test_support.hpp"

namespace vessamar::platform {
namespace {

using test::deliver_console_event;

TEST(CtrlC, RegistrationTakesCtrlCOnly) {
  Runtime runtime;
  auto ctrl_c = CtrlC::listen(runtime.context());
  ASSERT_TRUE(ctrl_c.ok());
  std::optional<bool> woke;
  // woke gets a value only once the wrapped wait has finished.
  test::start(runtime.context(), test::completed(ctrl_c->wait()), woke);

  for (const DWORD other :
       {CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    EXPECT_FALSE(deliver_console_event(other)) << other;
  }
  test::run_until(
      runtime.context(), [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(woke.has_value());

  // TRUE means the handler claimed the event; run_until then returns false if woke never gets a
  // value within its limit.
  EXPECT_TRUE(deliver_console_event(CTRL_C_EVENT));
  EXPECT_TRUE(test::run_until(runtime.context(), [&] { return woke.has_value(); }));
}

}  // namespace
}  // namespace vessamar::platform
