#include "platform/stdin_binary.hpp"

namespace vessamar::platform {

// POSIX streams have no text mode.
bool set_stdin_binary() { return true; }

}  // namespace vessamar::platform
