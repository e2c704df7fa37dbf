// The abstract-socket endpoint: its name, one owner per name, accept, close.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/listener.hpp"
#include "posix_support.hpp"

namespace vessamar::platform {
namespace {

// Single quote, backslash and tab come out escaped in the formatted name; endpoint_name gives the
// raw name back unchanged.
TEST(EndpointName, DebugFormQuotesTheName) {
  const struct {
    const char* name;
    const char* form;
  } cases[] = {
      {"vessamar_bob.sock", R"(Name(AbstractSocket("vessamar_bob.sock")))"},
      {"vessamar_O'Neil.sock", R"(Name(AbstractSocket("vessamar_O\'Neil.sock")))"},
      {"vessamar_a\\b\t.sock", R"(Name(AbstractSocket("vessamar_a\\b\t.sock")))"},
  };
  for (const auto& c : cases) {
    auto name = EndpointName::make(c.name);
    ASSERT_TRUE(name.ok()) << c.name;
    EXPECT_EQ(fmt::format("{}", name.value()), c.form);
    EXPECT_EQ(name->endpoint_name(), c.name);
  }
}

TEST(EndpointName, InteriorNulIsInvalidInputAtItsPosition) {
  // The explicit length 17 keeps the NUL inside the view: "vessamar_b" is 10 characters, so the
  // NUL sits at index 10, the position the message reports.
  auto name = EndpointName::make(std::string_view("vessamar_b\0b.sock", 17));
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(fmt::format("{}", name.error()),
            "Custom { kind: InvalidInput, error: \"invalid socket name: invalid nul value found "
            "at position 10\" }");
}

class ListenerTest : public test::PosixTest {
 protected:
  void SetUp() override {
    test::PosixTest::SetUp();
    // The pid and a counter that lives across the tests make each name unique within this run.
    static int counter = 0;
    name_ = fmt::format("vessamar_test_{}_{}.sock", ::getpid(), ++counter);
    // Taken before the listener exists, so its socket counts as new in every inheritable_since
    // check.
    baseline_ = test::open_fds();
    auto created = Listener::create(context(), EndpointName::make(name_).value());
    ASSERT_TRUE(created.ok()) << fmt::format("{}", created.error());
    listener_ = std::move(created).value();
  }

  Connection accept_one() {
    auto accepted = run(listener_->accept());
    if (!accepted.ok()) ADD_FAILURE() << fmt::format("{}", accepted.error());
    return std::move(accepted).value();
  }

  std::string name_;
  std::set<int> baseline_;
  std::unique_ptr<Listener> listener_;
};

TEST_F(ListenerTest, SecondListenerOnTheNameFailsAndTheFirstStillAccepts) {
  EXPECT_TRUE(test::inheritable_since(baseline_).empty())
      << "the listening socket must be close-on-exec";
  // A second owner of the same name is refused with code 98 (AddrInUse).
  auto second = Listener::create(context(), EndpointName::make(name_).value());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(fmt::format("{}", second.error()),
            "Os { code: 98, kind: AddrInUse, message: \"Address already in use\" }");

  // The client's address has no trailing NUL; it only matches a bind without one.
  const int client = test::connect_abstract(name_);
  ASSERT_GE(client, 0) << errno;
  // The accept is run through block_on with no time limit.
  Connection connection = accept_one();
  ::close(client);
}

TEST_F(ListenerTest, AcceptedSocketIsCloseOnExec) {
  const int client = test::connect_abstract(name_);
  ASSERT_GE(client, 0);
  {
    // The connection closes at the end of this scope, before the client.
    Connection connection = accept_one();
    // Both the listening socket and the accepted one are newer than baseline_, so this checks them
    // together.
    EXPECT_TRUE(test::inheritable_since(baseline_).empty())
        << "the accepted socket must be close-on-exec";
  }
  ::close(client);
}

}  // namespace
}  // namespace vessamar::platform
