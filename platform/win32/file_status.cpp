#include <windows.h>

#include "platform/file_status.hpp"
#include "platform/win32/unique_handle.hpp"

namespace vessamar::platform {

bool is_regular_file_followed(const std::filesystem::path& path) {
  // Opening follows links to their target; no access right is needed to
  // read the metadata, and sharing everything disturbs no one who has the
  // file open. FILE_FLAG_BACKUP_SEMANTICS lets a directory open too, so that
  // it is told apart here rather than by a failure.
  const win32::UniqueHandle file(
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // A reparse point that is still there after following is a file with
  // extra data (deduplicated, or held in the cloud), unless it is a link
  // that the system left unfollowed.
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return false;
  }
  return !IsReparseTagNameSurrogate(tag.ReparseTag);
}

}  // namespace vessamar::platform
