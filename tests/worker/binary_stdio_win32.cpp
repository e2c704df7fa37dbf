#include "tests/worker/binary_stdio.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

// Windows' C runtime does not take freopen(nullptr, "rb", stdin), so the mode
// of the descriptors is set directly.
void use_binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

// Windows' standard handles have no non-blocking mode.
void make_stderr_nonblocking() {}
