// The endpoint: accepting clients, however and whenever they come, and
// ending them when their connection goes.

#include <optional>
#include <string>

#include <fmt/format.h>

#include "interface_support.hpp"
#include "platform/listener.hpp"
#include "unique_name.hpp"

namespace vessamar::platform {
namespace {

using Accepted = std::optional<Result<Connection, IoError>>;

// Each test gets its own listener on a fresh name, built from unique_name with ".sock" added, so
// tests never meet on an endpoint left by another.
class ListenerTest : public test::InterfaceTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first: it builds runtime_, and io() reads it.
    test::InterfaceTest::SetUp();
    name_ = test::unique_name("vessamar_test") + ".sock";
    auto created = Listener::create(io(), EndpointName::make(name_).value());
    ASSERT_TRUE(created.ok()) << fmt::format("{}", created.error());
    listener_ = std::move(created).value();
  }

  // Starts one accept and drives the context until it fills `accepted`. If run_until gives up
  // first, the failure is recorded and a TimedOut error is returned, so the caller's ok() check
  // fails instead of reading an empty optional.
  Result<Connection, IoError> accept_now() {
    Accepted accepted;
    test::start(io(), listener_->accept(), accepted);
    if (!test::run_until(io(), [&] { return accepted.has_value(); })) {
      ADD_FAILURE() << "accept did not complete";
      return err(IoError::from_kind(ErrorKind::TimedOut));
    }
    return std::move(*accepted);
  }

  std::string name_;
  std::unique_ptr<Listener> listener_;
};

TEST_F(ListenerTest, ClientThatCameFirstIsAcceptedAtOnce) {
  test::Client client(name_);
  ASSERT_TRUE(client.connected());
  EXPECT_TRUE(accept_now().ok());
}

TEST_F(ListenerTest, ClientThatClosedBeforeTheAcceptStillCounts) {
  test::Client client(name_);
  ASSERT_TRUE(client.connected());
  // The connection is already queued when the client closes, so the accept below still takes it.
  client.close();
  EXPECT_TRUE(accept_now().ok());
}

TEST_F(ListenerTest, WaitingAcceptCompletesWhenAClientConnects) {
  Accepted accepted;
  test::start(io(), listener_->accept(), accepted);
  // The predicate never holds, so this only runs the context for 50 ms, long enough for the accept
  // to start waiting; the result is ignored.
  test::run_until(
      io(), [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(accepted.has_value());
  test::Client client(name_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(test::run_until(io(), [&] { return accepted.has_value(); }));
  EXPECT_TRUE(accepted->ok());
}

TEST_F(ListenerTest, OverlappingAcceptsEachGetTheirOwnClient) {
  Accepted first;
  Accepted second;
  test::start(io(), listener_->accept(), first);
  test::start(io(), listener_->accept(), second);
  // Both accepts wait before any client arrives.
  test::run_until(
      io(), [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(first || second);
  // The second client connects once the first has been taken: on Linux one
  // client waits in the kernel's queue at a time.
  test::Client a(name_);
  ASSERT_TRUE(a.connected());
  // Either accept may take client a; the test only needs one to have finished before b connects.
  ASSERT_TRUE(test::run_until(io(), [&] { return first.has_value() || second.has_value(); }));
  test::Client b(name_);
  ASSERT_TRUE(b.connected());
  ASSERT_TRUE(test::run_until(io(), [&] { return first.has_value() && second.has_value(); }));
  EXPECT_TRUE(first->ok());
  EXPECT_TRUE(second->ok());
}

TEST_F(ListenerTest, ClosedConnectionEndsTheClientAndDropsItsData) {
  test::Client client(name_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send("unread"));
  {
    auto connection = accept_now();
    ASSERT_TRUE(connection.ok());
  }
  EXPECT_TRUE(client.sees_end());
}

TEST_F(ListenerTest, EndpointGoesWithTheListener) {
  // Destroying the listener removes the endpoint, so the connect below finds nobody and fails with
  // the platform's code for that.
  listener_.reset();
  test::Client client(name_);
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(client.connect_error(), test::no_endpoint_os_code());
}

}  // namespace
}  // namespace vessamar::platform
