// Stand-in worker. VESSAMAR_TEST_CHILD says what to do:
//   exit:<n>  exit with code n (decimal or 0x hex, all 32 bits)
//   report    write the command line and the module's file name, one a line
//   echo      copy standard input to standard output until its end
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "utf8_wide_win32.hpp"

namespace {

void write_out(std::wstring_view text) {
  const std::string utf8 = vessamar::test::utf8_from_wide(text);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written,
            nullptr);
}

}  // namespace

int main() {
  wchar_t buffer[256];
  const DWORD length = GetEnvironmentVariableW(L"VESSAMAR_TEST_CHILD", buffer, 256);
  const std::wstring_view mode(buffer, length < 256 ? length : 0);

  if (mode.starts_with(L"exit:")) {
    ExitProcess(static_cast<UINT>(std::wcstoul(buffer + 5, nullptr, 0)));
  }
  if (mode == L"report") {
    wchar_t module[MAX_PATH];
    const DWORD module_length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    write_out(std::wstring(GetCommandLineW()) + L"\n" + std::wstring(module, module_length) +
              L"\n");
    return 0;
  }
  if (mode == L"echo") {
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &got, nullptr) && got) {
      DWORD written = 0;
      if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), chunk, got, &written, nullptr)) return 2;
    }
    return 0;
  }
  return 99;
}
