#pragma once
// Building the run time: the process made safe for a supervisor of child
// processes first (the backend's part), then the event loop with its I/O
// driver in place.

#include <memory>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "runtime/runtime.hpp"

namespace vessamar {

// Builds the run time with its I/O driver in place at once (Asio would
// otherwise make it at first use), or gives the error that prevented it.
Result<std::unique_ptr<Runtime>, IoError> build_runtime();

}  // namespace vessamar
