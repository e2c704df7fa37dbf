// The order in which a Transport closes a worker's pipes. Both ends close in
// one destructor, too close together for the worker to tell which went
// first, so the test watches its own process: this program defines close(2)
// itself, notes each pipe end closed while a test records, and passes the
// call on to the kernel. It is a program of its own so that no other test
// runs through that definition.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>

#include <asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "run_to_end.hpp"
#include "supervisor/manager.hpp"

namespace {

bool recording = false;
// One letter per pipe end closed while recording: 'w' a writing end, 'r' a
// reading end. Filled inside close(), so it never allocates.
char closed[8] = {};
std::size_t closed_count = 0;

}  // namespace

extern "C" int close(int fd) {
  if (recording && closed_count < sizeof closed) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
      closed[closed_count++] = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY ? 'w' : 'r';
    }
  }
  return static_cast<int>(::syscall(SYS_close, fd));
}

namespace vessamar {
namespace {

TEST(Transport, ClosesTheWorkersStandardInputBeforeItsStandardOutput) {
  asio::io_context context;
  auto child = platform::spawn_child(context, FRAMEWRIGHT_PATH);
  ASSERT_TRUE(child.ok()) << fmt::format("{}", child.error());
  std::optional<Transport> transport;
  transport.emplace(Transport{.worker_stdout = std::move(*child.value().take_stdout()),
                              .worker_stdin = std::move(*child.value().take_stdin())});

  recording = true;
  transport.reset();
  recording = false;
  // The supervisor's end of the worker's standard input is the writing end.
  EXPECT_EQ(std::string(closed, closed_count), "wr");

  const auto code = test::run(context, child.value().wait());
  ASSERT_TRUE(code.has_value());
  EXPECT_TRUE(code->ok());
}

}  // namespace
}  // namespace vessamar
