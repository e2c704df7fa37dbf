#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vessamar::platform::win32 {

// Invalid UTF-8 becomes U+FFFD; embedded NULs are kept.
inline std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
  return wide;
}

// Nothing when the units are not valid UTF-16 (an unpaired surrogate).
inline std::optional<std::string> from_wide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr,
                                        0, nullptr, nullptr);
  if (bytes == 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, utf8.data(), bytes, nullptr,
                      nullptr);
  return utf8;
}

}  // namespace vessamar::platform::win32
