/*
 * Checks write_stderr against a standard error redirected to an anonymous pipe: bytes pass through
 * unchanged, and a null standard-error handle makes the write return false. SetUp saves and
 * replaces the handle, and TearDown restores it before closing both ends of the pipe.
 */
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/stderr.hpp"

namespace vessamar::platform {
namespace {

// Points standard error at a pipe for the test's duration.
class StderrPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetStdHandle(STD_ERROR_HANDLE);
    // The 64 KiB buffer lets the tests' writes finish with nobody reading.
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
    // The loop is needed because one read on a pipe may return fewer bytes than asked for; a
    // failed read stops it, and the result is cut to what arrived.
    while (total < size && ReadFile(read_, bytes.data() + total,
                                    static_cast<DWORD>(size - total), &got, nullptr)) {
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
  // The CR LF pair and the bytes beyond ASCII show that nothing translates line ends or text.
  const std::string line = "a\nb\r\n\xc3\xa9\n";
  EXPECT_TRUE(write_stderr(line));
  EXPECT_EQ(take(line.size()), line);
}

TEST_F(StderrPipe, NoStandardErrorWritesNothing) {
  // With a null handle the write must fail; take(5) returning exactly "kept\n" then shows the
  // failed write put nothing into the pipe.
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  EXPECT_FALSE(write_stderr("lost\n"));
  SetStdHandle(STD_ERROR_HANDLE, write_);
  EXPECT_TRUE(write_stderr("kept\n"));
  EXPECT_EQ(take(5), "kept\n");
}

}  // namespace
}  // namespace vessamar::platform
