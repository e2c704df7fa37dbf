#pragma once
// Sets environment variables for the length of a test; the worker inherits
// them. One source file per platform, chosen by the build.

#include <string>
#include <utility>
#include <vector>

namespace vessamar::test {

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

class ScopedEnv {
 public:
  explicit ScopedEnv(std::vector<std::pair<std::string, std::string>> vars)
      : vars_(std::move(vars)) {
    for (const auto& [name, value] : vars_) set_env(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : vars_) unset_env(name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> vars_;
};

}  // namespace vessamar::test
