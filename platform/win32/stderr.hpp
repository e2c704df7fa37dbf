#pragma once
// What a Ctrl-C does to console lines that wait for standard error: from
// then on, a line that standard error cannot take without waiting is
// dropped, so that the main thread gets back to the event loop.

namespace vessamar::platform::win32 {

// Ends the wait of the write to standard error in progress, if any, and
// returns once it has ended; later writes see the recorded Ctrl-C and drop
// a line that would wait. Called on the console control handler's thread
// once a Ctrl-C has been recorded.
void stop_stderr_waits();

}  // namespace vessamar::platform::win32
