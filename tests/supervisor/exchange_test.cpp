// The request exchange with the test worker as a real child process.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "case_name.hpp"
#include "console_capture.hpp"
#include "env.hpp"
#include "runner_fixture.hpp"
#include "runner_seam.hpp"
#include "test_tasks.hpp"
#include "unique_name.hpp"
#include "platform/child_process.hpp"
#include "supervisor/manager.hpp"

namespace vessamar {
namespace {

namespace fs = std::filesystem;
namespace ev = runner_event;
using namespace std::chrono_literals;
using test::after;
using Seam = test::RunnerSeam;

// Reads the whole file in binary mode, so the recorded packet bytes come back untranslated; a file
// that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Exchange : public test::RunnerFixture {
 protected:
  Exchange() : RunnerFixture(FRAMEWRIGHT_PATH) {}

  // The directory is cleared and made before the base SetUp, and its name is unique per test, so
  // cases running in parallel never share a request record.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / test::unique_name("vessamar-exchange");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    RunnerFixture::SetUp();
  }
  // The base TearDown stops the run time's tasks and drops the runner, closing the transport
  // pipes, before the child is released while the run time it was spawned on still exists;
  // removing the directory with an error code keeps a failed removal from throwing.
  void TearDown() override {
    RunnerFixture::TearDown();
    child_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts the worker answering requests and makes its pipes the transport,
  // as the worker handling does, but without waiting for its exit.
  void start_answering_worker(const std::string& mode, const std::string& reply_hex,
                              int reply_delay_ms = 0) {
    // The variables are set before the spawn so the worker inherits them, and are unset when this
    // helper returns, so later spawns in the same process do not see them.
    test::ScopedEnv env({{"FW_STDIN", "requests"},
                         {"FW_RECORD_FILE", (dir_ / "requests").string()},
                         {"FW_REPLY_MODE", mode},
                         {"FW_REPLY_HEX", reply_hex},
                         {"FW_REPLY_DELAY_MS", std::to_string(reply_delay_ms)}});
    auto child = platform::spawn_child(runtime_->context(), FRAMEWRIGHT_PATH);
    // A fatal assertion here leaves only this helper, so the test goes on without a transport and
    // fails on its own checks.
    ASSERT_TRUE(child.ok());
    child_.emplace(std::move(child).value());
    // The worker's standard output becomes the side the runner reads replies from, and its
    // standard input the side it writes requests to.
    Seam::transport(*runner_).emplace(
        Transport{std::move(*child_->take_stdout()), std::move(*child_->take_stdin())});
  }

  // Runs the loop over the given requests; a Terminate after `end` ends it.
  std::string run_requests(int requests, std::chrono::milliseconds end = 2000ms) {
    test::ConsoleCapture console;
    // Request i fires at 1 + i ms, so for two requests they fire at 1 ms and 2 ms, in a fixed
    // order and well before `end`.
    for (int i = 0; i < requests; ++i) {
      Seam::spawn(*runner_, after(std::chrono::milliseconds(1 + i), ev::ForwardRequest{}));
    }
    Seam::spawn(*runner_, after(end, ev::Terminate{}));
    // EXPECT rather than ASSERT, so the captured text is still returned and checked when the loop
    // fails.
    EXPECT_TRUE(run_loop().ok());
    return console.text();
  }

  fs::path dir_;
  std::optional<platform::ChildProcess> child_;
};

// Two requests must give exactly 96 bytes, two packets of 48, each split as 10 fixed head bytes,
// 36 characters of UUID text and 2 fixed tail bytes (10 + 36 + 2 = 48).
TEST_F(Exchange, SendsOne48BytePacketPerRequestWithAFreshUuid) {
  start_answering_worker("packet", "");
  const std::string out = run_requests(2, 1500ms);
  EXPECT_EQ(out,
            "Received response: ResponseEnvelope { result: None }\n"
            "Received response: ResponseEnvelope { result: None }\n"
            "\nTerminating...\n");
  const std::string sent = read_file(dir_ / "requests");
  ASSERT_EQ(sent.size(), 96u);
  const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  // The lengths are given explicitly because the bytes hold NULs, which would end a C string
  // early.
  const std::string head("\x28\0\0\0\0\0\0\0\x0a\x24", 10), tail("\x12\0", 2);
  const std::string first = sent.substr(0, 48), second = sent.substr(48);
  for (const std::string& p : {first, second}) {
    EXPECT_EQ(p.substr(0, 10), head);
    EXPECT_TRUE(std::regex_match(p.substr(10, 36), uuid)) << p.substr(10, 36);
    EXPECT_EQ(p.substr(46), tail);
  }
  // Differing UUIDs show that each request gets a new one rather than one per worker.
  EXPECT_NE(first.substr(10, 36), second.substr(10, 36));
}

// `mode` and `reply_hex` go to the worker through the environment; `line` is the whole console
// output expected before the terminate message.
struct ReplyCase {
  const char* name;
  const char* mode;
  const char* reply_hex;
  const char* line;
};

// GoogleTest prints the case by its name in failure messages instead of as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Replies : public Exchange, public ::testing::WithParamInterface<ReplyCase> {};

// Exactly one line followed by the terminate message shows that neither a bad reply nor a closed
// worker ended the loop before the Terminate at 1000 ms.
TEST_P(Replies, PrintOneLineAndTheLoopGoesOn) {
  start_answering_worker(GetParam().mode, GetParam().reply_hex);
  EXPECT_EQ(run_requests(1, 1000ms), std::string(GetParam().line) + "\nTerminating...\n");
}

INSTANTIATE_TEST_SUITE_P(
    Worker, Replies,
    ::testing::Values(
        ReplyCase{"error_reply", "packet", "12100a0e66696c65206e6f7420666f756e64",
                  "Received response: ResponseEnvelope { result: Some(Error(Error { message: "
                  "\"file not found\" })) }\n"},
        ReplyCase{"closed_without_answer", "close", "",
                  "Error sending request. Err=IO(Kind(UnexpectedEof))\n"},
        ReplyCase{"closed_inside_payload", "partial", "12100a0e66696c65206e6f7420666f756e64",
                  "Error sending request. Err=IO(Error { kind: UnexpectedEof, message: \"early "
                  "eof\" })\n"},
        ReplyCase{"undecodable", "packet", "0a021205",
                  "Error sending request. Err=IO(Custom { kind: InvalidData, error: \"failed to "
                  "decode Protocol Buffers message: ResponseEnvelope.result: Response.snapshot: "
                  "buffer underflow\" })\n"},
        ReplyCase{"over_long", "huge", "",
                  "Error sending request. Err=IO(Custom { kind: InvalidData, error: \"packet "
                  "length 67108865 exceeds the limit of 67108864 bytes\" })\n"}),
    test::CaseName{});

// The reply comes after 300 ms, so the notice at 50 ms and the Terminate at 100 ms both finish
// while the exchange waits; both terminate messages still come after the response line.
TEST_F(Exchange, EventsThatFinishDuringAnExchangeAreHandledAfterItsLine) {
  start_answering_worker("packet", "", 300);
  test::ConsoleCapture console;
  Seam::spawn(*runner_, after(1ms, ev::ForwardRequest{}));
  Seam::spawn(*runner_, after(50ms, ev::TerminateNotice{}));
  Seam::spawn(*runner_, after(100ms, ev::Terminate{}));
  EXPECT_TRUE(run_loop().ok());
  EXPECT_EQ(console.text(),
            "Received response: ResponseEnvelope { result: None }\n"
            "\nTerminating...\n\nTerminating...\n");
}

// The worker is started by the real start task and exits with code 0, yet its pipes remain the
// transport.
TEST_F(Exchange, AnExitedWorkerGivesAnIoErrorAndKeepsTheTransport) {
  // The real handling: the worker exits 0, its pipes stay the transport.
  test::ScopedEnv env({{std::string("FW_EXIT_CODE"), std::string("0")}});
  Seam::spawn_start_task(*runner_);
  Seam::spawn(*runner_, after(300ms, ev::ForwardRequest{}));
  Seam::spawn(*runner_, after(400ms, ev::ForwardRequest{}));
  Seam::spawn(*runner_, after(800ms, ev::Terminate{}));
  test::ConsoleCapture console;
  EXPECT_TRUE(run_loop().ok());
  const std::string out = console.text();
  // The OS error code varies by system, so only its digits are matched; `{2}` requires one
  // broken-pipe line for each of the two requests.
  const std::regex expected(
      "framewright exited successfully!\n"
      "(Error sending request\\. Err=IO\\(Os \\{ code: [0-9]+, kind: BrokenPipe, message: "
      "\"[^\"]*\" \\}\\)\n){2}"
      "\nTerminating\\.\\.\\.\n");
  // regex_match must cover the whole output, so any extra line fails the test.
  EXPECT_TRUE(std::regex_match(out, expected)) << out;
  EXPECT_TRUE(Seam::transport(*runner_).has_value());
}

}  // namespace
}  // namespace vessamar
