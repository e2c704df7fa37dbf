#pragma once
// What kind of file a path names, as the system sees it once symbolic links
// are followed. (The C++ library of MinGW-w64 reports a link itself, not its
// target, so std::filesystem::status does not serve on Windows.)

#include <filesystem>

namespace vessamar::platform {

// Whether `path` names a regular file, links followed. A path whose metadata
// cannot be read (missing, a dangling link, no access) is not one.
bool is_regular_file_followed(const std::filesystem::path& path);

}  // namespace vessamar::platform
