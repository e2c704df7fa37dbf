// A program run with its standard error on a small pipe of the system's own,
// for the Windows end-to-end tests:
//
//   stderr_relay SIZE READ_FILE PROGRAM
//
// The pipe holds SIZE bytes. Nothing is read from it until the file
// READ_FILE exists (checked every 10 ms; "-": never); from then on, what
// comes is copied to the relay's own standard error. The relay ends when
// PROGRAM has ended, with its exit code, after copying what the pipe holds.
//
// Under Wine, the pipe that a test hands over is one of the host system,
// which can be neither put in PIPE_NOWAIT mode nor have a blocked write
// cancelled; a pipe made here is Wine's own, as on Windows. The relay takes
// Ctrl-C and does nothing with it, so that a Ctrl-C sent to the whole
// process group reaches PROGRAM and leaves the relay in place.

#include <windows.h>

#include <cstdlib>
#include <string>

#include "utf8_wide_win32.hpp"

namespace {

BOOL WINAPI stay(DWORD) { return TRUE; }

void copy_available(HANDLE from, HANDLE to) {
  char buffer[4096];
  DWORD available = 0;
  while (PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD got = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr) || got == 0) return;
    DWORD written = 0;
    WriteFile(to, buffer, got, &written, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  SetConsoleCtrlHandler(stay, TRUE);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, static_cast<DWORD>(std::atoi(argv[1])))) {
    return 2;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = write_end;
  std::wstring command = L"\"" + vessamar::test::wide_from_utf8(argv[3]) + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 2;
  }
  CloseHandle(process.hThread);
  CloseHandle(write_end);

  const std::string read_file = argv[2];
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  bool reading = false;
  for (;;) {
    reading = reading || (read_file != "-" &&
                          GetFileAttributesA(read_file.c_str()) != INVALID_FILE_ATTRIBUTES);
    const bool ended = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
    if (reading) copy_available(read_end, out);
    if (ended) break;
  }
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
