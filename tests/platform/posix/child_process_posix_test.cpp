// What a Linux worker inherits, failed starts, and reaping.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "ctrl_c_delivery.hpp"
#include "platform/child_process.hpp"
#include "platform/ctrl_c.hpp"
#include "platform/posix/reaper.hpp"
#include "posix_support.hpp"

namespace vessamar::platform {
namespace {

namespace fs = std::filesystem;

class ChildTest : public test::PosixTest {
 protected:
  void SetUp() override {
    test::PosixTest::SetUp();
    char pattern[] = "/tmp/vessamar-child-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name, const std::string& content, fs::perms perms) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << content;
    fs::permissions(path, perms);
    return path;
  }
  fs::path script(const std::string& name, const std::string& body) {
    return file(name, "#!/bin/sh\n" + body + "\n", fs::perms::owner_all);
  }

  ChildProcess spawn(const fs::path& program) {
    auto child = spawn_child(context(), program);
    if (!child.ok()) ADD_FAILURE() << fmt::format("{}", child.error());
    return std::move(child).value();
  }

  std::uint32_t exit_code(ChildProcess& child) {
    auto code = run(child.wait());
    if (!code.ok()) ADD_FAILURE() << fmt::format("{}", code.error());
    return code.ok() ? code.value() : 9999;
  }

  std::string read_all(PipeReader& reader) {
    std::string text;
    std::byte buffer[64];
    for (;;) {
      auto n = run(reader.read_some(buffer));
      if (!n.ok()) {
        ADD_FAILURE() << fmt::format("{}", n.error());
        return text;
      }
      if (n.value() == 0) return text;
      text.append(reinterpret_cast<const char*>(buffer), n.value());
    }
  }

  fs::path dir_;
};

TEST_F(ChildTest, FailedStartsGiveTheSystemError) {
  const struct {
    fs::path program;
    const char* form;
  } cases[] = {
      {dir_ / "missing", "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }"},
      {file("not-executable", "#!/bin/sh\n", fs::perms::owner_read),
       "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"},
      {file("not-an-image", "plain text\n", fs::perms::owner_all),
       "Os { code: 8, kind: Uncategorized, message: \"Exec format error\" }"},
      {dir_, "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"},
  };
  const auto before = test::open_fds();
  for (const auto& c : cases) {
    auto child = spawn_child(context(), c.program);
    ASSERT_FALSE(child.ok()) << c.program;
    EXPECT_EQ(fmt::format("{}", child.error()), c.form);
  }
  EXPECT_EQ(test::open_fds(), before) << "a failed start must close its pipes";
  EXPECT_TRUE(test::children().empty());
}

TEST_F(ChildTest, WorkerGetsPipesOnZeroAndOneOurStderrAndNothingElse) {
  const auto before = test::open_fds();
  ChildProcess child = spawn("/bin/cat");
  EXPECT_TRUE(test::inheritable_since(before).empty());
  auto in = child.take_stdin();
  auto out = child.take_stdout();
  ASSERT_TRUE(in && out);
  EXPECT_FALSE(child.take_stdin() || child.take_stdout()) << "each end is taken once";

  // An echo shows cat past its start-up, whose loader opens files for a moment.
  const std::string ping = "ping";
  auto written = run(in->write_some(std::as_bytes(std::span(ping))));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), 4u);
  EXPECT_TRUE(run(in->flush()).ok());
  std::byte echo[4];
  std::size_t got = 0;
  while (got < 4) {
    auto n = run(out->read_some(std::span(echo).subspan(got)));
    ASSERT_TRUE(n.ok() && n.value() > 0);
    got += n.value();
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(echo), 4), "ping");

  const auto kids = test::children();
  ASSERT_EQ(kids.size(), 1u);
  const pid_t pid = kids[0];
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  EXPECT_EQ(test::fds_in(fd_dir), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(fs::read_symlink(fd_dir + "/0").string().rfind("pipe:", 0), 0u);
  EXPECT_EQ(fs::read_symlink(fd_dir + "/1").string().rfind("pipe:", 0), 0u);
  EXPECT_EQ(fs::read_symlink(fd_dir + "/2"), fs::read_symlink("/proc/self/fd/2"));

  in.reset();  // cat sees the end of its input and exits
  EXPECT_EQ(read_all(*out), "");
  EXPECT_EQ(exit_code(child), 0u);

  // Reaped: no zombie is left, and a second wait gives the same code.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(exit_code(child), 0u);
}

TEST_F(ChildTest, WorkerStartsWithDefaultSignalsAndNoneBlocked) {
  const unsigned long long bit_int = 1ull << (SIGINT - 1), bit_pipe = 1ull << (SIGPIPE - 1);
  struct Case {
    const char* name;
    void (*sigint)(int);
    unsigned long long ignored;  // of SIGINT and SIGPIPE, in the worker
  };
  // Caught or default, Ctrl-C reaches the worker; ignored at our start (a
  // background job), the worker ignores it too, as on Windows.
  const Case cases[] = {
      {"SIGINT default", SIG_DFL, 0},
      {"SIGINT ignored", SIG_IGN, bit_int},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct sigaction old_int {};
    struct sigaction set {};
    set.sa_handler = c.sigint;
    ::sigaction(SIGINT, &set, &old_int);
    // Blocked on entry, yet the worker starts with nothing blocked.
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &block, &old_mask);

    ChildProcess child = spawn(script("signals", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status"));
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    ::sigaction(SIGINT, &old_int, nullptr);

    auto out = child.take_stdout();
    std::istringstream lines(read_all(*out));
    EXPECT_EQ(exit_code(child), 0u);
    std::string key, hex;
    std::map<std::string, unsigned long long> masks;
    while (lines >> key >> hex) masks[key] = std::stoull(hex, nullptr, 16);
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks["SigBlk:"], 0u);
    EXPECT_EQ(masks["SigIgn:"] & (bit_int | bit_pipe), c.ignored);
  }
}

TEST_F(ChildTest, CtrlCThatCameWhileTheWorkerStartedIsPassedOnToIt) {
  enum class CtrlCCame { No, HeldBack, Taken };
  struct Case {
    const char* name;
    CtrlCCame came;
    void (*sigint)(int);
    std::uint32_t exit_code;  // of cat, whose input is closed at once
  };
  // Held back: it came during the spawn, which holds back SIGINT. Taken: the
  // handler recorded it before the spawn, after the start task's check.
  // Ignored at our start, it reaches nobody and the worker ignores it too.
  const Case cases[] = {
      {"no Ctrl-C", CtrlCCame::No, SIG_DFL, 0},
      {"held back during the spawn", CtrlCCame::HeldBack, SIG_DFL, 128 + SIGINT},
      {"taken by the handler", CtrlCCame::Taken, SIG_DFL, 128 + SIGINT},
      {"ignored at start", CtrlCCame::HeldBack, SIG_IGN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct sigaction set {
    }, old_int{};
    set.sa_handler = c.sigint;
    ::sigaction(SIGINT, &set, &old_int);
    sigset_t sigint, old_mask;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    ::sigprocmask(SIG_BLOCK, &sigint, &old_mask);
    std::optional<CtrlC> registration;
    if (c.came == CtrlCCame::HeldBack) {
      ASSERT_EQ(::raise(SIGINT), 0);
    } else {
      ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    }
    if (c.came == CtrlCCame::Taken) {
      registration.emplace(CtrlC::listen(context()).value());
      ASSERT_TRUE(test::deliver_ctrl_c());
    }

    ChildProcess child = spawn("/bin/cat");
    child.take_stdin().reset();
    EXPECT_EQ(exit_code(child), c.exit_code);

    // A SIGINT still held back is dropped, and a new registration starts
    // afresh, so that later starts are untouched.
    set.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &set, nullptr);
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    registration.reset();
    if (c.came == CtrlCCame::Taken) (void)CtrlC::listen(context());
    ::sigaction(SIGINT, &old_int, nullptr);
  }
}

TEST_F(ChildTest, DestroyingTheProcessObjectLeavesTheWorkerRunning) {
  pid_t pid = 0;
  {
    ChildProcess child = spawn("/bin/cat");
    pid = test::children().at(0);
  }
  // Its stdin is closed with the object, so cat ends by itself; a kill would
  // show as a signal.
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Reaping what nobody waits for: an adopted child (a worker whose wait
// failed) and, as process 1, any child nobody claims (an orphan); a claimed
// worker's exit is always left for its ChildProcess.
TEST_F(ChildTest, ReaperTakesAdoptedAndUnclaimedChildrenButNeverAClaimedOne) {
  const auto start = [](const char* command) {
    pid_t pid = -1;
    char sh[] = "/bin/sh", c[] = "-c";
    std::string text = command;
    char* argv[] = {sh, c, text.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    return pid;
  };
  const auto is_child = [](pid_t pid) {
    const auto kids = test::children();
    return std::find(kids.begin(), kids.end(), pid) != kids.end();
  };
  const auto run_until_gone = [&](pid_t pid) {
    for (int i = 0; i < 500 && is_child(pid); ++i) {
      context().restart();
      context().run_for(std::chrono::milliseconds(10));
    }
    return !is_child(pid);
  };

  const pid_t claimed = start("exit 0");
  posix::claim_child(claimed);
  const pid_t adopted = start("sleep 0.1");
  posix::adopt_child(context(), adopted);
  EXPECT_TRUE(run_until_gone(adopted)) << "the adopted child is left a zombie";

  posix::reap_orphans(context());
  const pid_t orphan = start("sleep 0.1");
  EXPECT_TRUE(run_until_gone(orphan)) << "the unclaimed child is left a zombie";

  ASSERT_TRUE(is_child(claimed)) << "the claimed child's exit was taken";
  posix::release_child(claimed);
  int status = 0;
  EXPECT_EQ(::waitpid(claimed, &status, 0), claimed);
}

}  // namespace
}  // namespace vessamar::platform
