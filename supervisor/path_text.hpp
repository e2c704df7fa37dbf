#pragma once

#include <filesystem>
#include <string>

namespace vessamar {

// A path's text as held, in UTF-8.
inline std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vessamar
