/*
 * Makes the symbolic link through std::filesystem::create_symlink, which throws on failure.
 */
#include "symlink.hpp"

namespace vessamar::test {

void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::create_symlink(target, link);
}

}  // namespace vessamar::test
