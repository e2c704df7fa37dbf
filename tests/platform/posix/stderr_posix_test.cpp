// Standard error that cannot take a line yet: a full pipe, blocking or made
// non-blocking (as a worker may make the one it shares with us). The line
// waits for the reader, unless a Ctrl-C has arrived: then it is dropped, so
// that nothing holds up the way out.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/ctrl_c.hpp"
#include "platform/stderr.hpp"
#include "posix_support.hpp"

namespace vessamar::platform {
namespace {

using namespace std::chrono_literals;

// Standard error replaced by a full 4 KiB pipe while it lives.
class FullStderrPipe {
 public:
  explicit FullStderrPipe(bool blocking) {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
    ::fcntl(fds_[1], F_SETPIPE_SZ, 4096);
    const std::string filler(4096, 'x');
    while (::write(fds_[1], filler.data(), filler.size()) > 0 ||
           ::write(fds_[1], filler.data(), 1) > 0) {
    }
    if (blocking) ::fcntl(fds_[1], F_SETFL, 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fds_[1], STDERR_FILENO);
  }
  FullStderrPipe(const FullStderrPipe&) = delete;
  FullStderrPipe& operator=(const FullStderrPipe&) = delete;
  ~FullStderrPipe() {
    ::dup2(saved_, STDERR_FILENO);
    for (int fd : {saved_, fds_[0], fds_[1]}) ::close(fd);
  }

  // Reads everything the pipe holds, waiting up to `patience` for more.
  std::string drain(std::chrono::milliseconds patience) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    return got;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

class StderrTest : public test::PosixTest {};

TEST_F(StderrTest, FullPipeHoldsTheLineUntilReadOrUntilACtrlC) {
  enum class Then { Read, CtrlC, CtrlCBefore };
  struct Case {
    const char* name;
    bool blocking;
    Then then;
  };
  const Case cases[] = {
      {"blocking, read later", true, Then::Read},
      {"non-blocking, read later", false, Then::Read},
      {"blocking, Ctrl-C while it waits", true, Then::CtrlC},
      {"non-blocking, Ctrl-C while it waits", false, Then::CtrlC},
      {"blocking, Ctrl-C before", true, Then::CtrlCBefore},
      {"non-blocking, Ctrl-C before", false, Then::CtrlCBefore},
  };
  const std::string line = "framewright crashed. Restarting...\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto registration = CtrlC::listen(context());
    ASSERT_TRUE(registration.ok());
    if (c.then == Then::CtrlCBefore) {
      ASSERT_TRUE(test::deliver_ctrl_c());
    }
    std::optional<FullStderrPipe> pipe(std::in_place, c.blocking);

    // The other side acts once the write has had time to start waiting. A
    // write still waiting 2 s after the Ctrl-C is let through by a read, so
    // that the case fails rather than hangs.
    std::string read_back;
    std::atomic<bool> returned{false};
    const pthread_t writer = ::pthread_self();
    std::thread other([&] {
      std::this_thread::sleep_for(100ms);
      if (c.then == Then::CtrlC) {
        ::pthread_kill(writer, SIGINT);
        for (int i = 0; i < 200 && !returned; ++i) std::this_thread::sleep_for(10ms);
      }
      if (c.then == Then::Read || !returned) read_back = pipe->drain(500ms);
    });
    const auto began = std::chrono::steady_clock::now();
    const auto written = write_stderr(line);
    const auto took = std::chrono::steady_clock::now() - began;
    returned = true;
    other.join();

    if (c.then == Then::Read) {
      EXPECT_TRUE(written.ok());
      ASSERT_GE(read_back.size(), line.size());
      EXPECT_EQ(read_back.substr(read_back.size() - line.size()), line) << "none lost";
    } else {
      EXPECT_FALSE(written.ok()) << "dropped";
      if (c.then == Then::CtrlCBefore) {
        EXPECT_LT(took, 50ms) << "no wait at all";
      }
    }
  }
  // A new registration starts afresh, so that later lines wait again.
  EXPECT_TRUE(CtrlC::listen(context()).ok());
}

}  // namespace
}  // namespace vessamar::platform
