#include <windows.h>

#include <system_error>

#include "symlink.hpp"

namespace vessamar::test {

// The C++ library of MinGW-w64 makes no symbolic links, so the system does.
// Without the right to make links (or developer mode) the call fails, and
// Wine's CreateSymbolicLinkW reports success but makes nothing: both throw.
void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  namespace fs = std::filesystem;
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  std::error_code ignored;
  if (fs::is_directory(target, ignored)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
    throw fs::filesystem_error(
        "cannot create symlink", target, link,
        std::error_code(static_cast<int>(GetLastError()), std::system_category()));
  }
  // The link's own attributes: they exist even when its target does not.
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw fs::filesystem_error("the system reported a symlink but made none", target, link,
                               std::make_error_code(std::errc::function_not_supported));
  }
}

}  // namespace vessamar::test
