#pragma once
// Makes symbolic links for the tests. One source file per platform, chosen
// by the build.

#include <filesystem>

namespace vessamar::test {

// Makes `link` a symbolic link to `target` (which need not exist). Throws
// std::filesystem::filesystem_error when the system makes no link, so that
// the test can skip.
void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace vessamar::test
