// Ctrl-C as SIGINT: its dispositions, and a registration's descriptors.

#include <signal.h>

#include <optional>

#include "platform/ctrl_c.hpp"
#include "posix_support.hpp"

namespace vessamar::platform {
namespace {

// True only for the plain default: SA_SIGINFO clear, so that sa_handler is the field in use, and
// that handler is SIG_DFL.
bool sigint_is_default() {
  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

class CtrlCTest : public test::PosixTest {
 protected:
  // Also checks that making the registration opened no descriptor a child would inherit.
  CtrlC listen() {
    const auto before = test::open_fds();
    auto registration = CtrlC::listen(context());
    if (!registration.ok()) ADD_FAILURE() << fmt::format("{}", registration.error());
    EXPECT_TRUE(test::inheritable_since(before).empty());
    return std::move(registration).value();
  }
};

TEST_F(CtrlCTest, SigintIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old);
  {
    CtrlC ctrl_c = listen();
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_FALSE(CtrlC::arrived());
    std::optional<bool> woke;
    test::start(context(), test::completed(ctrl_c.wait()), woke);
    // poll runs only handlers that are ready and never blocks, so `woke` stays empty unless the
    // raised SIGINT reached the registration.
    context().poll();
    EXPECT_FALSE(woke.has_value()) << "an ignored Ctrl-C reaches nobody";
    context().stop();
  }
  struct sigaction after {};
  ::sigaction(SIGINT, &old, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "the release keeps it ignored";
}

TEST_F(CtrlCTest, RegistrationCatchesSigintAndOpensNothingInheritable) {
  // The process must reach this test with SIGINT at its default.
  ASSERT_TRUE(sigint_is_default()) << "untouched until someone listens";
  {
    CtrlC ctrl_c = listen();
    EXPECT_FALSE(sigint_is_default());
  }
  EXPECT_TRUE(sigint_is_default());
}

}  // namespace
}  // namespace vessamar::platform
