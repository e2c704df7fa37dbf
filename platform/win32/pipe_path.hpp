#pragma once
// The local named-pipe path of an endpoint name.

#include <string>
#include <string_view>

#include "platform/win32/wide.hpp"

namespace vessamar::platform::win32 {

inline constexpr std::wstring_view pipe_prefix = L"\\\\.\\pipe\\";

// `\\.\pipe\<name>`; the terminating NUL is the string's own.
inline std::wstring pipe_path(std::string_view endpoint_name) {
  return std::wstring(pipe_prefix) + to_wide(endpoint_name);
}

}  // namespace vessamar::platform::win32
