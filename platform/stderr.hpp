#pragma once
// Standard error, the console's one output. Nothing is ever written to
// standard output.

#include <string_view>

#include "text/debug_sink.hpp"

namespace vessamar::platform {

// Writes the bytes to standard error as they are (no newline translation),
// all of them or up to the first failure, which it returns. Fails without
// writing when the process has no standard error.
text::WriteResult write_stderr(std::string_view bytes);

}  // namespace vessamar::platform
