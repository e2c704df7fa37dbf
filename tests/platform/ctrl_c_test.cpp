// Ctrl-C as SIGINT: taken once by a registration, default otherwise.

#include <signal.h>

#include "platform/ctrl_c.hpp"
#include "posix_support.hpp"

namespace vessamar::platform {
namespace {

bool sigint_is_default() {
  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

class CtrlCTest : public test::PosixTest {
 protected:
  CtrlC listen() {
    const auto before = test::open_fds();
    auto registration = CtrlC::listen(context());
    if (!registration.ok()) ADD_FAILURE() << fmt::format("{}", registration.error());
    EXPECT_TRUE(test::inheritable_since(before).empty());
    return std::move(registration).value();
  }
};

TEST_F(CtrlCTest, SigintCompletesTheWaitAndLeavesTheDefaultBehind) {
  ASSERT_TRUE(sigint_is_default()) << "untouched until someone listens";
  {
    CtrlC ctrl_c = listen();
    EXPECT_FALSE(sigint_is_default());
    // Delivered before the wait begins: the wait still sees it.
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(sigint_is_default()) << "a second Ctrl-C must end the process";
    run(ctrl_c.wait());
    // No further Ctrl-C can be delivered to it, so waiting again ends at once.
    run(ctrl_c.wait());
  }
  EXPECT_TRUE(sigint_is_default());
}

TEST_F(CtrlCTest, ReleasedRegistrationRestoresTheDefault) {
  {
    CtrlC ctrl_c = listen();
    EXPECT_FALSE(sigint_is_default());
    EXPECT_FALSE(CtrlC::listen(context()).ok()) << "one registration at a time";
  }
  EXPECT_TRUE(sigint_is_default());
  // And a new one can be made afterwards.
  CtrlC again = listen();
  EXPECT_FALSE(sigint_is_default());
}

}  // namespace
}  // namespace vessamar::platform
