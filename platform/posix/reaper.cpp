// The reaper: a task on the event loop woken by SIGCHLD. It only runs once a
// child has been adopted, or from start-up in process 1, so that a supervisor
// whose workers are all waited for pays nothing for it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/signal_set.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/posix/reaper.hpp"

namespace vessamar::platform::posix {

namespace {

// Touched on the event loop's thread only.
struct Children {
  std::vector<pid_t> claimed;
  std::vector<pid_t> adopted;
  bool orphans = false;  // process 1: reap whatever nobody claims
  bool reaper_running = false;
};

Children& children() {
  static Children state;
  return state;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// Reaps `pid` if it has ended; true when it is gone (reaped, or not ours).
bool reap(pid_t pid) {
  siginfo_t info{};
  int rc;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
  } while (rc != 0 && errno == EINTR);
  return rc != 0 || info.si_pid == pid;
}

// Our children as the kernel lists them; empty when /proc cannot tell. Read
// with plain system calls: a file stream would link in the C++ locale
// machinery, which a static build would then carry and touch.
std::vector<pid_t> listed_children() {
  const std::string self = std::to_string(::getpid());
  const std::string path = "/proc/" + self + "/task/" + self + "/children";
  std::vector<pid_t> pids;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return pids;
  std::string text;
  char chunk[512];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end) {
    if (*next == ' ' || *next == '\n') {
      ++next;
      continue;
    }
    pid_t pid = 0;
    const auto parsed = std::from_chars(next, end, pid);
    if (parsed.ec != std::errc()) break;
    pids.push_back(pid);
    next = parsed.ptr;
  }
  return pids;
}

void reap_orphans_now(const Children& c) {
  const std::vector<pid_t> listed = listed_children();
  if (!listed.empty()) {
    for (pid_t pid : listed) {
      if (!contains(c.claimed, pid)) reap(pid);
    }
    return;
  }
  // Without /proc: look at ended children one at a time, until one is a
  // claimed worker, whose exit is left where it is.
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (info.si_pid == 0 || contains(c.claimed, info.si_pid)) return;
    reap(info.si_pid);
  }
}

void reap_now() {
  Children& c = children();
  // An adopted pid that is claimed again was reused by a newer worker.
  std::erase_if(c.adopted, [&](pid_t pid) { return contains(c.claimed, pid) || reap(pid); });
  if (c.orphans) reap_orphans_now(c);
}

// Marks the reaper as running for as long as its task exists, whether or not
// it ever ran: a run time destroyed before that lets the next one start anew.
class RunningMark {
 public:
  RunningMark() { children().reaper_running = true; }
  RunningMark(RunningMark&& other) noexcept : live_(std::exchange(other.live_, false)) {}
  RunningMark& operator=(RunningMark&&) = delete;
  ~RunningMark() {
    if (live_) children().reaper_running = false;
  }

 private:
  bool live_ = true;
};

asio::awaitable<void> reaper(RunningMark) {
  Children& c = children();
  // Watching before the first look, so that no exit slips between the two.
  asio::signal_set child_exits(co_await asio::this_coro::executor, SIGCHLD);
  for (;;) {
    reap_now();
    if (c.adopted.empty() && !c.orphans) co_return;
    asio::error_code ec;
    co_await child_exits.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
  }
}

void start_reaper(asio::io_context& context) {
  if (children().reaper_running) {
    reap_now();
    return;
  }
  asio::co_spawn(context, reaper(RunningMark()), [](std::exception_ptr) {});
}

}  // namespace

void claim_child(pid_t pid) { children().claimed.push_back(pid); }

void release_child(pid_t pid) { std::erase(children().claimed, pid); }

void adopt_child(asio::io_context& context, pid_t pid) {
  children().adopted.push_back(pid);
  start_reaper(context);
}

void reap_orphans(asio::io_context& context) {
  children().orphans = true;
  start_reaper(context);
}

}  // namespace vessamar::platform::posix
