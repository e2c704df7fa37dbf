#pragma once
// The backend's own part of standard error: what the start-up check of
// descriptors 0-2 learned.

namespace vessamar::platform::posix {

// The process was started without standard error. Its descriptor 2 is then
// /dev/null (close-on-exec), and console lines are not written at all.
void mark_stderr_missing();

}  // namespace vessamar::platform::posix
