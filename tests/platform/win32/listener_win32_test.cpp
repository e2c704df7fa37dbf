#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <gtest/gtest.h>

#include "platform/listener.hpp"
#include "platform/runtime.hpp"
#include "run_to_end.hpp"
#include "win32_test_support.hpp"

namespace vessamar::platform {
namespace {

using test::run_until;
using test::start;
using Accepted = std::optional<Result<Connection, IoError>>;

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    const std::string endpoint =
        fmt::format("vessamar_test_{}_{}.sock", GetCurrentProcessId(), ++counter);
    path_ = L"\\\\.\\pipe\\" + std::wstring(endpoint.begin(), endpoint.end());
    auto name = EndpointName::make(endpoint);
    ASSERT_TRUE(name.ok());
    name_.emplace(std::move(name).value());
    auto listener = Listener::create(io(), *name_);
    ASSERT_TRUE(listener.ok()) << fmt::format("{}", listener.error());
    listener_ = std::move(listener).value();
  }
  void TearDown() override {
    for (const HANDLE client : clients_) CloseHandle(client);
  }

  asio::io_context& io() { return runtime_.context(); }

  // Opens the pipe as a client would; INVALID_HANDLE_VALUE on failure.
  HANDLE connect_client() {
    const HANDLE client = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) clients_.push_back(client);
    return client;
  }

  Result<Connection, IoError> accept_now() {
    Accepted accepted;
    start(io(), listener_->accept(), accepted);
    if (!run_until(io(), [&] { return accepted.has_value(); })) {
      ADD_FAILURE() << "accept did not complete";
      return err(IoError::from_kind(ErrorKind::TimedOut));
    }
    return std::move(*accepted);
  }

  Runtime runtime_;
  std::wstring path_;
  std::optional<EndpointName> name_;
  std::unique_ptr<Listener> listener_;
  std::vector<HANDLE> clients_;
};

TEST_F(ListenerTest, OnlyTheSpareInstanceWaitsBeyondTheAcceptedClient) {
  ASSERT_NE(connect_client(), INVALID_HANDLE_VALUE);
  auto held = accept_now();
  ASSERT_TRUE(held.ok());
  // The second client takes the spare instance; no instance is left.
  ASSERT_NE(connect_client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(connect_client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  // The next accept hands out the second client and makes room again.
  EXPECT_TRUE(accept_now().ok());
  EXPECT_NE(connect_client(), INVALID_HANDLE_VALUE);
}

TEST_F(ListenerTest, SecondListenerForTheSameNameIsRefused) {
  if (test::under_wine()) GTEST_SKIP() << "Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE";
  const auto second = Listener::create(io(), *name_);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().os_code(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(second.error().kind(), ErrorKind::PermissionDenied);
}

// Stopping the tasks destroys a waiting accept without resuming it, and
// closes nothing: the endpoint and the accepted connection stay with their
// owners, which release them afterwards in their own order.
TEST_F(ListenerTest, StoppingTheTasksLeavesEveryPipeToItsOwner) {
  const HANDLE held = connect_client();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto connection = accept_now();
  ASSERT_TRUE(connection.ok());
  Accepted waiting;
  start(io(), listener_->accept(), waiting);
  run_until(
      io(), [] { return false; }, std::chrono::milliseconds(50));

  runtime_.stop_tasks();
  EXPECT_FALSE(waiting.has_value());

  // The spare instance is still there for a client.
  const HANDLE late = connect_client();
  EXPECT_NE(late, INVALID_HANDLE_VALUE) << GetLastError();
  // The held client sees the disconnect when its connection goes, not an
  // end closed before that.
  connection = err(IoError::from_kind(ErrorKind::Other));
  char byte = 0;
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(held, &byte, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  // Closing the spare instance ends the late client's pipe.
  listener_.reset();
  if (late != INVALID_HANDLE_VALUE) {
    EXPECT_FALSE(ReadFile(late, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  }
}

}  // namespace
}  // namespace vessamar::platform
