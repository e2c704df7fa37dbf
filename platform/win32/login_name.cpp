#include <windows.h>

#include <vector>

#include "platform/login_name.hpp"
#include "platform/win32/wide.hpp"

namespace vessamar::platform {

std::optional<std::string> login_name() {
  DWORD size = 0;
  if (!GetUserNameW(nullptr, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return std::nullopt;
  }
  std::vector<wchar_t> buffer(size);
  if (!GetUserNameW(buffer.data(), &size)) return std::nullopt;
  // `size` now counts the units written, the terminating NUL among them.
  const std::size_t units = size == 0 ? 0 : size - 1;
  return win32::from_wide(std::wstring_view(buffer.data(), units));
}

}  // namespace vessamar::platform
