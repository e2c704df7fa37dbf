/*
 * Tests how spawn_child starts Windows programs: which file a name without an extension resolves
 * to, what command line the child sees, and that a wait destroyed at shutdown wakes nobody. Each
 * test gets a fresh temporary folder holding copies of the test child under chosen names. The
 * child's mode goes through VESSAMAR_TEST_CHILD, which is set in this process before spawning and
 * cleared on teardown. test::run drives a coroutine on the runtime's io_context, and an empty
 * result is treated as a timeout.
 */
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "platform/runtime.hpp"
#include "run_to_end.hpp"

namespace vessamar::platform {
namespace {

namespace fs = std::filesystem;

// Stops at the first error or zero-length read and returns the text gathered so far; an error
// yields partial text, not a failure.
asio::awaitable<std::string> read_all(PipeReader& reader) {
  std::string text;
  std::byte chunk[256];
  for (;;) {
    auto n = co_await reader.read_some(chunk);
    if (!n.ok() || *n == 0) co_return text;
    text.append(reinterpret_cast<const char*>(chunk), *n);
  }
}

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and tick count keep test processes running side by side, and successive
    // tests, out of each other's folders.
    dir_ = fs::temp_directory_path() /
           fmt::format(L"vessamar-child-{}-{}", GetCurrentProcessId(), GetTickCount64());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    // Clearing the mode keeps a later test from spawning a child that still carries this test's
    // mode.
    SetEnvironmentVariableW(L"VESSAMAR_TEST_CHILD", nullptr);
  }

  static void set_mode(const wchar_t* mode) {
    SetEnvironmentVariableW(L"VESSAMAR_TEST_CHILD", mode);
  }

  // A copy of the test child under `name` in the test's folder.
  fs::path place_child(const wchar_t* name) {
    const fs::path copy = dir_ / name;
    // FALSE lets the copy overwrite an existing file; a failed copy records a test failure but
    // still returns the path.
    EXPECT_TRUE(CopyFileW(fs::path(TEST_CHILD).c_str(), copy.c_str(), FALSE));
    return copy;
  }

  Result<std::uint32_t, IoError> wait(ChildProcess& child) {
    auto code = test::run(io(), child.wait());
    // An empty result from test::run becomes TimedOut, so callers always get an IoError on
    // failure.
    if (!code) return err(IoError::from_kind(ErrorKind::TimedOut));
    return std::move(*code);
  }

  // What the child in "report" mode says: command line, then module file.
  std::string report_of(const fs::path& program) {
    set_mode(L"report");
    auto child = spawn_child(io(), program);
    if (!child.ok()) return fmt::format("spawn failed: {}", child.error());
    auto out = child->take_stdout();
    // "(no end)" means the child's standard output never reached its end within test::run.
    return test::run(io(), read_all(*out)).value_or("(no end)");
  }

  asio::io_context& io() { return runtime_.context(); }

  Runtime runtime_;
  fs::path dir_;
};

TEST_F(ChildProcessTest, ExeIsTriedFirstAndTheCommandLineIsTheQuotedPath) {
  place_child(L"worker.exe");
  place_child(L"upper.EXE");
  // If ".exe" were added to "upper.EXE", this copy would start; the case expects upper.EXE itself.
  place_child(L"upper.EXE.exe");
  place_child(L"both.exe");
  // A non-program file named "both" sits beside both.exe, and the case expects both.exe, so the
  // .exe form must be tried before the bare name.
  std::FILE* text = _wfopen((dir_ / L"both").c_str(), L"w");
  ASSERT_NE(text, nullptr);
  std::fputs("not a program", text);
  std::fclose(text);
  struct Case {
    const wchar_t* given;
    const wchar_t* started;
  };
  const Case cases[] = {
      {L"worker", L"worker.exe"},
      {L"both", L"both.exe"},
      {L"upper.EXE", L"upper.EXE"},
  };
  for (const auto& c : cases) {
    const fs::path given = dir_ / c.given;
    const std::string report = report_of(given);
    // The first line must be the given path in quotes, without any extension that was added.
    const std::string expected_line = "\"" + given.string() + "\"\n";
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), expected_line);
    const std::string module = report.substr(report.find('\n') + 1);
    // Drops the module line's trailing newline and compares file names only, since the folder is
    // already known.
    EXPECT_EQ(fs::path(module.substr(0, module.size() - 1)).filename(), fs::path(c.started))
        << report;
  }
}

TEST_F(ChildProcessTest, ProgramWithoutExtensionRunsAsGiven) {
  place_child(L"plain");
  const fs::path given = dir_ / L"plain";
  const std::string report = report_of(given);
  EXPECT_EQ(report.substr(0, report.find('\n') + 1), "\"" + given.string() + "\"\n");
}

// A wait destroyed mid-way at shutdown takes its registration with it: the
// worker's later exit wakes nobody, and the worker's pipes stay open until
// their owners close them.
TEST_F(ChildProcessTest, WaitDestroyedAtShutdownLeavesNothingBehind) {
  set_mode(L"echo");
  auto child = spawn_child(io(), TEST_CHILD);
  ASSERT_TRUE(child.ok());
  auto in = child->take_stdin();
  std::optional<Result<std::uint32_t, IoError>> code;
  test::start(io(), child->wait(), code);
  // Runs the loop for 100 ms with a predicate that is never true, so the wait has started and is
  // pending.
  test::run_until(
      io(), [] { return false; }, std::chrono::milliseconds(100));
  ASSERT_FALSE(code.has_value()) << "the echo child ended on its own";

  // stop_tasks destroys the suspended wait; closing stdin then lets the echo child exit, and the
  // 300 ms sleep gives that exit time to happen while nothing should resume the wait.
  runtime_.stop_tasks();
  in.reset();  // the end of the worker's input: it exits now
  Sleep(300);
  EXPECT_FALSE(code.has_value());
}

}  // namespace
}  // namespace vessamar::platform
