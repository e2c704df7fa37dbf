// The floor for the restart rate on Windows: CreateProcessW, the wait for the
// exit, its code and the handles closed, of one program in a loop, nothing
// else, for a fixed time. Prints "<starts> <seconds>".
//   bare_create_process_loop <program> <seconds>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "counted_loop.hpp"

// wmain: the path reaches CreateProcessW as given, in any script.
int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_create_process_loop <program> <seconds>\n");
    return 2;
  }
  const std::wstring program = argv[1];
  // As the supervisor gives it: the path, quoted, and nothing else.
  const std::wstring quoted = L"\"" + program + L"\"";

  const Counted run = count_for(std::wcstod(argv[2], nullptr), [&] {
    std::wstring command_line = quoted;  // CreateProcessW may write to it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
      std::fprintf(stderr, "CreateProcessW: error %lu\n", GetLastError());
      return false;
    }
    DWORD code = 0;
    const bool ended = WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (!ended) std::fprintf(stderr, "wait: error %lu\n", GetLastError());
    return ended;
  });
  if (run.failed) return 1;
  std::printf("%ld %.6f\n", run.count, run.seconds);
  return 0;
}
