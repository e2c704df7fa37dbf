// What the interface tests need done the Linux way.

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "interface_support.hpp"
#include "posix/posix_support.hpp"

namespace vessamar::test {

Program exiting_worker(std::uint32_t code) {
  return {TEST_WORKER, {{"FW_EXIT_CODE", std::to_string(code)}}};
}

Program echo_program() { return {"/bin/cat", {}}; }

// A death by signal N is reported as 128 + N.
std::vector<ExitCase> platform_exit_cases() {
  return {
      {"killed by SIGTERM",
       {TEST_WORKER, {{"FW_SIGNAL_SELF", std::to_string(SIGTERM)}}},
       128 + SIGTERM},
      {"killed by SIGKILL",
       {TEST_WORKER, {{"FW_SIGNAL_SELF", std::to_string(SIGKILL)}}},
       128 + SIGKILL},
  };
}

int broken_pipe_os_code() { return EPIPE; }

int no_endpoint_os_code() { return ECONNREFUSED; }

// A blocking socket connected to the abstract name.
Client::Client(const std::string& endpoint_name) : handle_(connect_abstract(endpoint_name)) {
  if (handle_ < 0) connect_error_ = errno;
}

Client::~Client() { close(); }

bool Client::connected() const { return handle_ >= 0; }

bool Client::send(std::string_view bytes) {
  return ::write(static_cast<int>(handle_), bytes.data(), bytes.size()) ==
         static_cast<ssize_t>(bytes.size());
}

bool Client::sees_end() {
  char byte = 0;
  const ssize_t n = ::read(static_cast<int>(handle_), &byte, 1);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

void Client::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace vessamar::test
