/*
 * Tells whether a path names a regular file after following symbolic links; any stat failure gives
 * false.
 */
#include <sys/stat.h>

#include "platform/file_status.hpp"

namespace vessamar::platform {

bool is_regular_file_followed(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vessamar::platform
