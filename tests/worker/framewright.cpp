// framewright: the test worker that vessamar supervises, and the example
// worker of the README. It takes no arguments; the environment, which it
// inherits from the supervisor, steers it. Unset variables take the default.
// Relative file names are taken against the current directory, which is the
// supervisor's.
//
// Start-up
//   FW_ON_SIGINT     "exit0": exit with code 0 on SIGINT (Ctrl-C);
//                    "exit-ctrl-c": exit with 0xC000013A, as Windows ends a
//                    console program on Ctrl-C (STATUS_CONTROL_C_EXIT), but
//                    100 ms later, as a program that cleans up first (while
//                    it waits for FW_WAIT_FILE);
//                    "ignore": ignore SIGINT. Otherwise SIGINT is left as is.
//   FW_RUN           a command run through the shell (std::system) first;
//                    "sleep 1 &" leaves an orphan behind, for example.
//   FW_STDERR_NONBLOCK "1": make standard error non-blocking, as event-loop
//                    run times do (POSIX: O_NONBLOCK; Windows: PIPE_NOWAIT on
//                    a pipe; the supervisor shares the stream).
//   FW_COUNT_FILE    a file holding the number of starts so far; each start
//                    adds one. Written after FW_ON_SIGINT has taken effect,
//                    so a test may take it as "the worker is ready".
//   FW_FAIL_TIMES    the first N starts (by FW_COUNT_FILE) fail: they end
//                    with FW_FAIL_SIGNAL if set, else with exit code
//                    FW_FAIL_CODE (default 1). Default 0.
//   FW_FAIL_AFTER_MS a failing start fails this long after it began, at
//                    once after that (standard input, FW_WAIT_FILE and
//                    FW_DELAY_MS apply to the other starts only).
//   FW_REPORT_FILE   written at start, one "key=value" line each:
//                    cwd=<current directory>
//                    var=<value of the variable named by FW_REPORT_VAR
//                        (default FW_PROBE)>, or "var-unset" alone
//                    fd=<n> <link target>, one per open descriptor, where
//                        /proc/self/fd exists (Linux)
//
// Standard input (FW_STDIN)
//   "hold"     (default) leave it open and never read it.
//   "eof"      read it to end of file, then write FW_EOF_FILE (when set)
//              with the time of the end of file in milliseconds since the
//              epoch, and go on.
//   "requests" read request packets (an 8-byte little-endian length, then
//              the payload) until end of file or until FW_EXIT_AFTER_REQUESTS
//              packets have come; append each whole packet, as it came, to
//              FW_RECORD_FILE, then answer by FW_REPLY_MODE:
//              "packet"  (default) one packet whose payload is FW_REPLY_HEX
//                        (hex digits; empty: a packet of length 0);
//              "close"   close standard output without answering;
//              "partial" the length of FW_REPLY_HEX's payload and the first
//                        half of the payload, then close standard output;
//              "garbage" the bytes of FW_REPLY_HEX as they are, length
//                        included, so the test chooses a bogus length;
//              "huge"    a length of 64 MiB + 1 and no payload, then close
//                        standard output.
//              FW_REPLY_DELAY_MS: wait this long before each answer.
//
// End
//   FW_WAIT_FILE     wait until this file exists (checked every 10 ms).
//   FW_DELAY_MS      then sleep this long. Default 0.
//   FW_SIGNAL_SELF   then raise this signal, to die by it (Linux: 128 + N).
//   FW_EXIT_CODE     else exit with this code (decimal or 0x hex, all 32 bits
//                    kept, so Windows can see 0x80000001). Default 0.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/worker/binary_stdio.hpp"

namespace {

namespace fs = std::filesystem;

std::string env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::optional<long long> env_number(const char* name) {
  const std::string text = env(name);
  if (text.empty()) return std::nullopt;
  return std::strtoll(text.c_str(), nullptr, 0);
}

extern "C" void exit_zero_on_sigint(int) { std::_Exit(0); }
// Set by the handler; the wait for FW_WAIT_FILE acts on it.
volatile std::sig_atomic_t ctrl_c_seen = 0;
extern "C" void note_ctrl_c(int) { ctrl_c_seen = 1; }

[[noreturn]] void exit_as_ended_by_ctrl_c() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::_Exit(static_cast<int>(std::uint32_t{0xC000013A}));
}

void set_up_sigint() {
  const std::string mode = env("FW_ON_SIGINT");
  if (mode == "exit0") std::signal(SIGINT, exit_zero_on_sigint);
  if (mode == "exit-ctrl-c") std::signal(SIGINT, note_ctrl_c);
  if (mode == "ignore") std::signal(SIGINT, SIG_IGN);
}

// Written under another name and then renamed, so that a test that waits
// for the file never reads it half written.
void write_whole(const std::string& path, const std::string& text) {
  const std::string partial = path + ".partial";
  std::ofstream(partial, std::ios::binary | std::ios::trunc) << text;
  std::error_code ignored;
  fs::rename(partial, path, ignored);
}

// Counts this start in FW_COUNT_FILE; gives the start's number (1 for the
// first), or 0 when no file is named.
long long count_start() {
  const std::string path = env("FW_COUNT_FILE");
  if (path.empty()) return 0;
  long long count = 0;
  std::ifstream(path) >> count;
  ++count;
  write_whole(path, std::to_string(count) + "\n");
  return count;
}

void write_report() {
  const std::string path = env("FW_REPORT_FILE");
  if (path.empty()) return;
  std::ostringstream report;
  std::error_code error;
  report << "cwd=" << fs::current_path(error).string() << '\n';
  const std::string var = env("FW_REPORT_VAR", "FW_PROBE");
  if (const char* value = std::getenv(var.c_str())) {
    report << "var=" << value << '\n';
  } else {
    report << "var-unset\n";
  }
  // Listed before the report file is opened, so that it is not among them;
  // the listing's own descriptor is left out by its target.
  const fs::path fd_dir = "/proc/self/fd";
  const fs::path own_dir = fs::canonical(fd_dir, error);
  for (fs::directory_iterator it(fd_dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(it->path(), link_error);
    if (target == own_dir) continue;
    report << "fd=" << it->path().filename().string() << ' ' << target.string() << '\n';
  }
  write_whole(path, report.str());
}

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void read_to_eof() {
  char buffer[4096];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  const std::string path = env("FW_EOF_FILE");
  if (!path.empty()) write_whole(path, std::to_string(now_ms()) + "\n");
}

std::vector<unsigned char> from_hex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<unsigned char> length_bytes(std::uint64_t length) {
  std::vector<unsigned char> bytes(8);
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(length >> (8 * i));
  return bytes;
}

void write_out(const std::vector<unsigned char>& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

bool read_exactly(std::vector<unsigned char>& buffer) {
  return std::fread(buffer.data(), 1, buffer.size(), stdin) == buffer.size();
}

// Gives false once standard output has been closed by the reply mode.
bool answer(const std::string& mode, const std::vector<unsigned char>& payload) {
  if (mode == "close") {
    std::fclose(stdout);
    return false;
  }
  if (mode == "garbage") {
    write_out(payload);
  } else if (mode == "huge") {
    write_out(length_bytes((std::uint64_t{64} << 20) + 1));
    std::fclose(stdout);
    return false;
  } else if (mode == "partial") {
    write_out(length_bytes(payload.size()));
    write_out({payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(payload.size() / 2)});
    std::fclose(stdout);
    return false;
  } else {
    write_out(length_bytes(payload.size()));
    write_out(payload);
  }
  std::fflush(stdout);
  return true;
}

void serve_requests() {
  const std::string record = env("FW_RECORD_FILE");
  const std::string mode = env("FW_REPLY_MODE", "packet");
  const std::vector<unsigned char> reply = from_hex(env("FW_REPLY_HEX"));
  const long long limit = env_number("FW_EXIT_AFTER_REQUESTS").value_or(-1);
  const long long reply_delay = env_number("FW_REPLY_DELAY_MS").value_or(0);
  bool output_open = true;
  for (long long served = 0; limit < 0 || served < limit; ++served) {
    std::vector<unsigned char> length(8);
    if (!read_exactly(length)) return;
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < 8; ++i) size |= std::uint64_t{length[i]} << (8 * i);
    if (size > (std::uint64_t{64} << 20)) return;  // not a request of ours
    std::vector<unsigned char> payload(static_cast<std::size_t>(size));
    if (!read_exactly(payload)) return;
    if (!record.empty()) {
      std::ofstream out(record, std::ios::binary | std::ios::app);
      out.write(reinterpret_cast<const char*>(length.data()), 8);
      out.write(reinterpret_cast<const char*>(payload.data()),
                static_cast<std::streamsize>(payload.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(reply_delay));
    if (output_open) output_open = answer(mode, reply);
  }
}

void wait_for_file() {
  const std::string path = env("FW_WAIT_FILE");
  if (path.empty()) return;
  std::error_code error;
  while (!fs::exists(path, error)) {
    if (ctrl_c_seen) exit_as_ended_by_ctrl_c();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main() {
  set_up_sigint();
  use_binary_stdio();
  if (const std::string command = env("FW_RUN"); !command.empty()) {
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  if (env("FW_STDERR_NONBLOCK") == "1") make_stderr_nonblocking();
  const long long start = count_start();
  write_report();

  const bool failing = start > 0 && start <= env_number("FW_FAIL_TIMES").value_or(0);
  const auto fail_after = env_number("FW_FAIL_AFTER_MS");
  if (failing && fail_after) {
    std::this_thread::sleep_for(std::chrono::milliseconds(*fail_after));
  } else {
    const std::string stdin_mode = env("FW_STDIN", "hold");
    if (stdin_mode == "eof") read_to_eof();
    if (stdin_mode == "requests") serve_requests();

    wait_for_file();
    if (const auto delay = env_number("FW_DELAY_MS")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
    }
  }

  const char* signal_var = failing ? "FW_FAIL_SIGNAL" : "FW_SIGNAL_SELF";
  if (const auto signal = env_number(signal_var)) std::raise(static_cast<int>(*signal));
  const long long code =
      failing ? env_number("FW_FAIL_CODE").value_or(1) : env_number("FW_EXIT_CODE").value_or(0);
  // Only the low 32 bits are an exit code; they are kept whole, so that
  // Windows sees codes with the top bit set.
  return static_cast<int>(static_cast<std::uint32_t>(code));
}
