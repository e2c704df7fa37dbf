#include "tests/worker/binary_stdio.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

// Windows' C runtime does not take freopen(nullptr, "rb", stdin), so the mode
// of the descriptors is set directly.
void use_binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

// A pipe's handle can be put in PIPE_NOWAIT mode, which every process that
// shares the handle sees: a write to a full pipe then takes nothing and
// returns at once. Other kinds of standard error are left as they are.
void make_stderr_nonblocking() {
  DWORD mode = PIPE_NOWAIT;
  SetNamedPipeHandleState(GetStdHandle(STD_ERROR_HANDLE), &mode, nullptr, nullptr);
}
