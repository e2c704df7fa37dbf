#pragma once

#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vessamar::test {

// A name no other test process running at the same time will choose: test
// cases run as separate processes, in parallel, and must not share an
// endpoint or a folder.
inline std::string unique_name(std::string_view prefix) {
  static const unsigned long long tag = [] {
    std::random_device device;
    return (static_cast<unsigned long long>(device()) << 32) | device();
  }();
  static int counter = 0;
  return fmt::format("{}-{:x}-{}", prefix, tag, ++counter);
}

}  // namespace vessamar::test
