#include <windows.h>

#include <algorithm>

#include "platform/console.hpp"
#include "platform/win32/wide.hpp"

namespace vessamar::platform {

namespace {

// A console takes text, not bytes: the UTF-8 line goes out as UTF-16.
void write_console(HANDLE console, std::string_view utf8) {
  const std::wstring text = win32::to_wide(utf8);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16 * 1024));
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

}  // namespace

void write_stderr(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    write_console(out, bytes);
    return;
  }
  // A file or pipe gets the exact bytes; a pipe may take a long line in parts.
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace vessamar::platform
