// What the interface tests need done the Windows way.

#include <windows.h>

#include "interface_support.hpp"
#include "win32/win32_test_support.hpp"

namespace vessamar::test {

Program exiting_worker(std::uint32_t code) {
  return {TEST_WORKER, {{"FW_EXIT_CODE", std::to_string(code)}}};
}

// Runs the test child in its echo mode, which copies standard input to standard output until that
// input ends.
Program echo_program() { return {TEST_CHILD, {{"VESSAMAR_TEST_CHILD", "echo"}}}; }

// Exit codes are 32 bits wide; a crash's status code is one.
std::vector<ExitCase> platform_exit_cases() {
  // The code goes through exiting_worker, so the expected value is exactly what the worker
  // receives in FW_EXIT_CODE; the value is above 2^31, so it only matches if the exit code is kept
  // as an unsigned 32-bit number.
  return {{"status code", exiting_worker(0xC0000005u), 0xC0000005u}};
}

int broken_pipe_os_code() { return ERROR_NO_DATA; }

int no_endpoint_os_code() { return ERROR_FILE_NOT_FOUND; }

namespace {

// The shared Client type keeps its handle as an integer, an int descriptor on POSIX and a HANDLE
// here, so this turns it back into a HANDLE.
HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Opens the pipe as a client would.
Client::Client(const std::string& endpoint_name) {
  const std::string path = R"(\\.\pipe\)" + endpoint_name;
  // OPEN_EXISTING opens only a pipe some server has already created; if the open fails, the error
  // is kept in connect_error_ for the tests to compare.
  handle_ = reinterpret_cast<std::intptr_t>(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                        0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!connected()) connect_error_ = static_cast<int>(GetLastError());
}

Client::~Client() { close(); }

bool Client::connected() const { return handle_of(handle_) != INVALID_HANDLE_VALUE; }

bool Client::send(std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

bool Client::sees_end() {
  char byte = 0;
  DWORD got = 0;
  // A read that succeeds means data arrived, not an end; only a failure with a broken or
  // disconnected pipe counts as the server's end.
  if (ReadFile(handle_of(handle_), &byte, 1, &got, nullptr)) return false;
  const DWORD error = GetLastError();
  return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

void Client::close() {
  if (connected()) CloseHandle(handle_of(handle_));
  // Resetting to INVALID_HANDLE_VALUE makes the destructor's close a no-op after an explicit
  // close.
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

}  // namespace vessamar::test
