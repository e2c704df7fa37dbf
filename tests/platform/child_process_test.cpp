// Starting workers, their exit codes, and their pipes, on either backend.

#include <cstddef>
#include <span>
#include <string>

#include <fmt/format.h>

#include "env.hpp"
#include "interface_support.hpp"
#include "platform/child_process.hpp"

namespace vessamar::platform {
namespace {

// Spawns workers with their environment set and drives each awaitable on the fixture's io through
// test::run. An empty result from test::run means the awaitable did not finish.
class ChildProcessTest : public test::InterfaceTest {
 protected:
  Result<ChildProcess, IoError> spawn(const test::Program& program) {
    // The env guard is held across spawn_child so that the child starts with program.env.
    const test::ScopedEnv env(program.env);
    return spawn_child(io(), program.path);
  }

  Result<std::uint32_t, IoError> wait(ChildProcess& child) {
    auto code = test::run(io(), child.wait());
    // An unfinished wait is given as a TimedOut IoError, so callers see a single error type.
    if (!code) return err(IoError::from_kind(ErrorKind::TimedOut));
    return std::move(*code);
  }

  // Everything up to the end of the stream, or what came before a failure.
  std::string read_all(PipeReader& reader) {
    std::string text;
    std::byte chunk[64];
    for (;;) {
      auto n = test::run(io(), reader.read_some(chunk));
      // Fails the test both when the read does not finish and when it reports an error, and
      // returns the text gathered so far.
      if (!n || !n->ok()) {
        ADD_FAILURE() << (n ? fmt::format("{}", n->error()) : "the read did not end");
        return text;
      }
      // A zero-byte read is the end of the stream.
      if (n->value() == 0) return text;
      text.append(reinterpret_cast<const char*>(chunk), n->value());
    }
  }
};

TEST_F(ChildProcessTest, WaitGivesTheExitCodeAndKeepsIt) {
  std::vector<test::ExitCase> cases = {
      {"exit 0", test::exiting_worker(0), 0},
      {"exit 7", test::exiting_worker(7), 7},
      {"exit 255", test::exiting_worker(255), 255},
  };
  // The platform's own exit cases follow the three shared ones.
  for (auto& own : test::platform_exit_cases()) cases.push_back(std::move(own));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = spawn(c.program);
    ASSERT_TRUE(child.ok()) << fmt::format("{}", child.error());
    const auto code = wait(*child);
    ASSERT_TRUE(code.ok()) << fmt::format("{}", code.error());
    EXPECT_EQ(code.value(), c.code);
    // The code stays with the process object.
    EXPECT_EQ(wait(*child).value(), c.code);
  }
}

TEST_F(ChildProcessTest, MissingProgramIsNotFound) {
  // No file exists at this path, so the spawn itself must fail with NotFound.
  auto child = spawn_child(io(), std::filesystem::temp_directory_path() / "vessamar-absent");
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error().kind(), ErrorKind::NotFound) << fmt::format("{}", child.error());
}

TEST_F(ChildProcessTest, PipesCarryBytesAndEndWithTheWorker) {
  auto child = spawn(test::echo_program());
  ASSERT_TRUE(child.ok()) << fmt::format("{}", child.error());
  auto in = child->take_stdin();
  auto out = child->take_stdout();
  ASSERT_TRUE(in && out);
  EXPECT_FALSE(child->take_stdin() || child->take_stdout()) << "each end is taken once";

  const std::string ping = "ping";
  // A zero-length write must succeed and report 0 bytes before any real data is sent.
  const auto nothing = test::run(io(), in->write_some({}));
  ASSERT_TRUE(nothing && nothing->ok());
  EXPECT_EQ(nothing->value(), 0u);
  const auto sent = test::run(io(), in->write_some(std::as_bytes(std::span(ping))));
  ASSERT_TRUE(sent && sent->ok());
  EXPECT_EQ(sent->value(), 4u);
  const auto flushed = test::run(io(), in->flush());
  EXPECT_TRUE(flushed && flushed->ok());

  in.reset();  // the end of the worker's input: it exits
  // The exit is awaited before any read, so the output pipe must still hold what the worker wrote.
  EXPECT_EQ(wait(*child).value(), 0u);
  // What it wrote before it exited, then the end of the stream, which stays.
  EXPECT_EQ(read_all(*out), "ping");
  EXPECT_EQ(read_all(*out), "");
}

TEST_F(ChildProcessTest, WriteToAnExitedWorkerIsBrokenPipe) {
  auto child = spawn(test::exiting_worker(0));
  ASSERT_TRUE(child.ok()) << fmt::format("{}", child.error());
  auto in = child->take_stdin();
  auto out = child->take_stdout();
  // Waiting for the exit first means the worker has gone before the write below.
  ASSERT_EQ(wait(*child).value(), 0u);
  // Draining stdout shows that the worker wrote nothing.
  EXPECT_EQ(read_all(*out), "");
  const std::string data = "late";
  const auto sent = test::run(io(), in->write_some(std::as_bytes(std::span(data))));
  // A value here means the write finished, and its result must be an error.
  ASSERT_TRUE(sent.has_value());
  ASSERT_FALSE(sent->ok());
  EXPECT_EQ(sent->error().kind(), ErrorKind::BrokenPipe) << fmt::format("{}", sent->error());
  // The OS code must also match the platform's own broken-pipe code, not only the mapped kind.
  EXPECT_EQ(sent->error().os_code(), test::broken_pipe_os_code());
}

}  // namespace
}  // namespace vessamar::platform
