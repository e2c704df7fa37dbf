// Ctrl-C registrations: each one told of every Ctrl-C while it lives, and
// Ctrl-C left to the system when none lives.

#include <fmt/format.h>

#include "interface_support.hpp"
#include "platform/ctrl_c.hpp"

namespace vessamar::platform {
namespace {

class CtrlCTest : public test::InterfaceTest {
 protected:
  CtrlC listen() {
    auto registration = CtrlC::listen(io());
    if (!registration.ok()) ADD_FAILURE() << fmt::format("{}", registration.error());
    return std::move(registration).value();
  }
  bool wait(CtrlC& ctrl_c) { return test::run(io(), test::completed(ctrl_c.wait())).has_value(); }
};

TEST_F(CtrlCTest, NobodyListeningLeavesCtrlCToTheSystem) { EXPECT_FALSE(test::deliver_ctrl_c()); }

TEST_F(CtrlCTest, EveryCtrlCCountsUntilTheRegistrationIsReleased) {
  {
    CtrlC ctrl_c = listen();
    EXPECT_FALSE(CtrlC::arrived());
    // Delivered before the wait begins: it has arrived, and the wait sees it.
    EXPECT_TRUE(test::deliver_ctrl_c());
    EXPECT_TRUE(CtrlC::arrived());
    // A second one before the wait has resumed is taken too, not fatal.
    EXPECT_TRUE(test::deliver_ctrl_c());
    EXPECT_TRUE(wait(ctrl_c));
    EXPECT_TRUE(wait(ctrl_c));
    EXPECT_TRUE(CtrlC::arrived());
  }
  EXPECT_FALSE(test::deliver_ctrl_c()) << "after the release a Ctrl-C ends the process";
  CtrlC again = listen();
  EXPECT_FALSE(CtrlC::arrived()) << "a new registration starts afresh";
  EXPECT_TRUE(test::deliver_ctrl_c());
}

TEST_F(CtrlCTest, WaitingRegistrationWakesAtTheCtrlC) {
  CtrlC ctrl_c = listen();
  std::optional<bool> woke;
  test::start(io(), test::completed(ctrl_c.wait()), woke);
  test::run_until(
      io(), [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(woke.has_value());
  EXPECT_TRUE(test::deliver_ctrl_c());
  EXPECT_TRUE(test::run_until(io(), [&] { return woke.has_value(); }));
}

TEST_F(CtrlCTest, EachRegistrationGetsEveryCtrlCAndTheLastReleaseRestoresTheDefault) {
  {
    CtrlC first = listen();
    {
      CtrlC second = listen();
      EXPECT_TRUE(test::deliver_ctrl_c());
      EXPECT_TRUE(wait(first));
      EXPECT_TRUE(wait(second));
    }
    EXPECT_TRUE(test::deliver_ctrl_c()) << "the first still listens";
    EXPECT_TRUE(wait(first));
  }
  EXPECT_FALSE(test::deliver_ctrl_c());
}

}  // namespace
}  // namespace vessamar::platform
