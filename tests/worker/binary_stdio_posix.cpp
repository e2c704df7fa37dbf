#include "tests/worker/binary_stdio.hpp"

// POSIX streams have no text mode.
void use_binary_stdio() {}
