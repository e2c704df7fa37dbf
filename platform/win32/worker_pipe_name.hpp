#pragma once
// Names of the pipes to and from the worker. Any local process may create a
// pipe instance under a name it can guess, and a name taken first makes the
// worker's start fail; so each name holds 128 bits from the system's random
// source, and the first instance is still created with
// FILE_FLAG_FIRST_PIPE_INSTANCE, so a name taken anyway fails the start
// rather than hand the pipe to someone else.

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform::win32 {

// `\\.\pipe\vessamar-worker-<32 hex digits>-<direction>`.
Result<std::wstring, IoError> worker_pipe_name(std::wstring_view direction);

}  // namespace vessamar::platform::win32
