#include <windows.h>

#include <algorithm>

#include "platform/stderr.hpp"
#include "platform/win32/wide.hpp"

namespace vessamar::platform {

namespace {

text::WriteResult last_error() {
  const DWORD code = GetLastError();
  return err(std::error_code(code != 0 ? static_cast<int>(code) : ERROR_WRITE_FAULT,
                             std::system_category()));
}

// A console takes text, not bytes: each piece goes out as UTF-16. Pieces
// end on whole characters (ConsoleLine cuts them so).
text::WriteResult write_console(HANDLE console, std::string_view utf8) {
  const std::wstring text = win32::to_wide(utf8);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16 * 1024));
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0) {
      return last_error();
    }
    rest.remove_prefix(written);
  }
  return {};
}

}  // namespace

text::WriteResult write_stderr(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    return err(std::error_code(ERROR_INVALID_HANDLE, std::system_category()));
  }
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) return write_console(out, bytes);
  // A file or pipe gets the exact bytes; a pipe may take a piece in parts.
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return last_error();
    }
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace vessamar::platform
