#include <windows.h>

#include <cstdlib>

#include "env.hpp"

namespace vessamar::test {

// CreateProcessW passes the process environment block, so set it there; the
// C runtime's copy is kept in step for getenv in the tests themselves.
void set_env(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableA(name.c_str(), value.c_str());
  ::_putenv_s(name.c_str(), value.c_str());
}

void unset_env(const std::string& name) {
  ::SetEnvironmentVariableA(name.c_str(), nullptr);
  ::_putenv_s(name.c_str(), "");
}

}  // namespace vessamar::test
