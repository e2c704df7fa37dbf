#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/ctrl_c.hpp"
#include "platform/stderr.hpp"
#include "platform/runtime.hpp"
#include "win32_test_support.hpp"

namespace vessamar::platform {
namespace {

// Points standard error at a pipe for the test's duration.
class StderrPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    ASSERT_TRUE(CreatePipe(&read_, &write_, nullptr, 1 << 16));
    SetStdHandle(STD_ERROR_HANDLE, write_);
  }
  void TearDown() override {
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(read_);
    CloseHandle(write_);
  }
  std::string take(std::size_t size) {
    std::string bytes(size, '\0');
    DWORD got = 0;
    std::size_t total = 0;
    while (total < size &&
           ReadFile(read_, bytes.data() + total, static_cast<DWORD>(size - total), &got, nullptr)) {
      total += got;
    }
    bytes.resize(total);
    return bytes;
  }
  HANDLE saved_ = nullptr;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST_F(StderrPipe, BytesGoOutUnchanged) {
  const std::string line = "a\nb\r\n\xc3\xa9\n";
  EXPECT_TRUE(write_stderr(line));
  EXPECT_EQ(take(line.size()), line);
}

TEST_F(StderrPipe, NoStandardErrorWritesNothing) {
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  EXPECT_FALSE(write_stderr("lost\n"));
  SetStdHandle(STD_ERROR_HANDLE, write_);
  EXPECT_TRUE(write_stderr("kept\n"));
  EXPECT_EQ(take(5), "kept\n");
}

// Standard error on a small pipe that nobody reads until the test lets the
// reader go, in the mode the parameter gives (PIPE_WAIT or PIPE_NOWAIT, which
// a worker may set on the pipe it shares with us). A Ctrl-C registration is
// held, as the supervisor holds one, so a Ctrl-C counts as arrived.
class StalledStderr : public ::testing::TestWithParam<DWORD> {
 protected:
  static constexpr DWORD pipe_size = 512;
  static constexpr auto rescue_after = std::chrono::seconds(5);

  void SetUp() override {
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    ASSERT_TRUE(CreatePipe(&read_, &write_, nullptr, pipe_size));
    set_mode(GetParam());
    SetStdHandle(STD_ERROR_HANDLE, write_);
    auto ctrl_c = CtrlC::listen(runtime_.context());
    ASSERT_TRUE(ctrl_c.ok());
    ctrl_c_.emplace(std::move(ctrl_c).value());
    go_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Reads everything once let go; lets itself go after a while, so that a
    // write that waits for good ends the test instead of hanging it.
    reader_ = std::thread([this] {
      WaitForSingleObject(go_, static_cast<DWORD>(std::chrono::milliseconds(rescue_after).count()));
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(read_, buffer, sizeof buffer, &got, nullptr)) read_bytes_.append(buffer, got);
    });
  }
  void TearDown() override {
    if (reader_.joinable()) drain();
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(read_);
    CloseHandle(go_);
  }

  void set_mode(DWORD mode) {
    ASSERT_TRUE(SetNamedPipeHandleState(write_, &mode, nullptr, nullptr));
  }

  // Fills the pipe without waiting; gives what went in.
  std::string fill() {
    set_mode(PIPE_NOWAIT);
    std::string in;
    // Large pieces first, then single bytes for the last gap.
    for (const std::size_t size : {std::size_t{64}, std::size_t{1}}) {
      const std::string piece(size, 'f');
      for (DWORD written = 1; written > 0;) {
        EXPECT_TRUE(WriteFile(write_, piece.data(), static_cast<DWORD>(size), &written, nullptr));
        in.append(piece, 0, written);
      }
    }
    set_mode(GetParam());
    return in;
  }

  void let_reader_go_after(std::chrono::milliseconds delay) {
    timer_ = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      SetEvent(go_);
    });
  }

  // Lets the reader go, ends the pipe and gives everything that went through it.
  std::string drain() {
    SetEvent(go_);
    if (timer_.joinable()) timer_.join();
    SetStdHandle(STD_ERROR_HANDLE, saved_);
    CloseHandle(write_);
    reader_.join();
    return read_bytes_;
  }

  platform::Runtime runtime_;
  std::optional<CtrlC> ctrl_c_;
  HANDLE saved_ = nullptr;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE go_ = nullptr;
  std::thread reader_;
  std::thread timer_;
  std::string read_bytes_;
};

TEST_P(StalledStderr, WithoutCtrlCEveryLineWaitsAndArrivesInOrder) {
  let_reader_go_after(std::chrono::milliseconds(200));
  std::string sent;
  for (int i = 0; i < 200; ++i) {
    const std::string line = fmt::format("line {:03}\n", i);
    ASSERT_TRUE(write_stderr(line)) << i;
    sent += line;
  }
  EXPECT_EQ(drain(), sent);
}

TEST_P(StalledStderr, CtrlCEndsTheWaitAndDropsTheLine) {
  const std::string before = fill();
  std::thread ctrl_c([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(test::deliver_console_event(CTRL_C_EVENT));
  });
  const auto start = std::chrono::steady_clock::now();
  const auto written = write_stderr("dropped\n");
  const auto waited = std::chrono::steady_clock::now() - start;
  ctrl_c.join();
  EXPECT_LT(waited, rescue_after) << "the wait ended only when the reader came";
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().value(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(drain(), before);
}

// After a Ctrl-C, a line goes out if the pipe takes it at once, and is
// dropped if it would have to wait.
TEST_P(StalledStderr, AfterCtrlCOnlyALineThatNeedsNoWaitGoesOut) {
  ASSERT_TRUE(test::deliver_console_event(CTRL_C_EVENT));
  ASSERT_TRUE(CtrlC::arrived());
  EXPECT_TRUE(write_stderr("kept\n"));
  const std::string before = fill();
  const auto start = std::chrono::steady_clock::now();
  const auto written = write_stderr("dropped\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, rescue_after);
  EXPECT_FALSE(written);
  EXPECT_EQ(drain(), "kept\n" + before);
}

INSTANTIATE_TEST_SUITE_P(Modes, StalledStderr, ::testing::Values(PIPE_WAIT, PIPE_NOWAIT),
                         [](const ::testing::TestParamInfo<DWORD>& mode) {
                           return std::string(mode.param == PIPE_WAIT ? "Blocking" : "NoWait");
                         });

}  // namespace
}  // namespace vessamar::platform
