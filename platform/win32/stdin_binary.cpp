/*
 * Puts standard input in binary mode; true when the mode change succeeds.
 */
#include "platform/stdin_binary.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace vessamar::platform {

bool set_stdin_binary() { return _setmode(_fileno(stdin), _O_BINARY) != -1; }

}  // namespace vessamar::platform
