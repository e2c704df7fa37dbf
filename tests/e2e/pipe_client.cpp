// A client of the supervisor's named pipe for the Windows end-to-end tests.
//
//   pipe_client user            prints the login name (GetUserNameW), UTF-8
//   pipe_client connect NAME    opens \\.\pipe\NAME, writes a few bytes and
//                               waits until the server ends the connection
//   pipe_client touch NAME      opens \\.\pipe\NAME and closes it at once
//
// Each step prints one line at once, so a test can follow along:
//   "connected", then "disconnected" (exit 0) when the server disconnects it
//   (DisconnectNamedPipe), "closed" (exit 8) when the server closes its end
//   without that, "data" (exit 7) if the server ever sends a byte, or
//   "read error N" (6);
//   when the pipe cannot be opened: "busy" (3) for ERROR_PIPE_BUSY,
//   "absent" (4) when no such pipe exists, "open error N" (5) otherwise.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "utf8_wide_win32.hpp"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int report(const std::string& line, int code) {
  say(line);
  return code;
}

int print_user() {
  wchar_t name[256];
  DWORD size = 256;
  if (!GetUserNameW(name, &size)) return 5;
  say(vessamar::test::utf8_from_wide(std::wstring_view(name, size - 1)));
  return 0;
}

int open_pipe(const char* name, bool hold) {
  const std::wstring path = L"\\\\.\\pipe\\" + vessamar::test::wide_from_utf8(name);
  HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_BUSY) return report("busy", 3);
    if (error == ERROR_FILE_NOT_FOUND) return report("absent", 4);
    return report("open error " + std::to_string(error), 5);
  }
  say("connected");
  if (!hold) {
    CloseHandle(pipe);
    return 0;
  }
  const char hello[] = "hello";
  DWORD written = 0;
  WriteFile(pipe, hello, sizeof hello - 1, &written, nullptr);  // unread by design
  char byte = 0;
  DWORD read = 0;
  const BOOL ok = ReadFile(pipe, &byte, 1, &read, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(pipe);
  if (ok && read > 0) return report("data", 7);
  if (ok || error == ERROR_PIPE_NOT_CONNECTED) return report("disconnected", 0);
  if (error == ERROR_BROKEN_PIPE) return report("closed", 8);
  return report("read error " + std::to_string(error), 6);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "user") return print_user();
  if (argc > 2 && command == "connect") return open_pipe(argv[2], true);
  if (argc > 2 && command == "touch") return open_pipe(argv[2], false);
  std::fputs("usage: pipe_client user | connect NAME | touch NAME\n", stderr);
  return 2;
}
