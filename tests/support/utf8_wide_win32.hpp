#pragma once
// UTF-16 text of the Windows API to and from UTF-8, for the small Windows
// test programs that take or print it; header only, so they need no library.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vessamar::test {

inline std::string utf8_from_wide(std::wstring_view text) {
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

// `text` is NUL-terminated UTF-8, such as an argument of main.
inline std::wstring wide_from_utf8(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

}  // namespace vessamar::test
