// Ctrl-C as SIGINT: taken once by a registration, default otherwise.

#include <signal.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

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

TEST_F(CtrlCTest, EverySigintCountsUntilTheRegistrationIsReleased) {
  ASSERT_TRUE(sigint_is_default()) << "untouched until someone listens";
  {
    CtrlC ctrl_c = listen();
    EXPECT_FALSE(CtrlC::arrived());
    // Delivered before the wait begins: it has arrived, and the wait sees it.
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(CtrlC::arrived());
    // A second one before the wait has resumed is handled too, not fatal.
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_FALSE(sigint_is_default());
    run(ctrl_c.wait());
    run(ctrl_c.wait());
    EXPECT_TRUE(CtrlC::arrived());
  }
  EXPECT_TRUE(sigint_is_default()) << "after the release a Ctrl-C ends the process";
  CtrlC again = listen();
  EXPECT_FALSE(CtrlC::arrived()) << "a new registration starts afresh";
}

TEST_F(CtrlCTest, SigintIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old);
  {
    CtrlC ctrl_c = listen();
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_FALSE(CtrlC::arrived());
    bool done = false;
    asio::co_spawn(context(), [&]() -> asio::awaitable<void> {
      co_await ctrl_c.wait();
      done = true;
    }, asio::detached);
    context().poll();
    EXPECT_FALSE(done) << "an ignored Ctrl-C reaches nobody";
    context().stop();
  }
  struct sigaction after {};
  ::sigaction(SIGINT, &old, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "the release keeps it ignored";
}

TEST_F(CtrlCTest, EachRegistrationGetsEveryCtrlCAndTheLastReleaseRestoresTheDefault) {
  {
    CtrlC first = listen();
    {
      CtrlC second = listen();
      ASSERT_EQ(::raise(SIGINT), 0);
      run(first.wait());
      run(second.wait());
    }
    EXPECT_FALSE(sigint_is_default()) << "the first still listens";
    ASSERT_EQ(::raise(SIGINT), 0);
    run(first.wait());
  }
  EXPECT_TRUE(sigint_is_default());
}

}  // namespace
}  // namespace vessamar::platform
