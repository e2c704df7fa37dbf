#pragma once
// UTF-16 text of the Windows API as UTF-8, for the small Windows test
// programs that print it; header only, so they need no library.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vessamar::test {

inline std::string utf8_from_wide(std::wstring_view text) {
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace vessamar::test
