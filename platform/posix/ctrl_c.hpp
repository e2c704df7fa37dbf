#pragma once
// The backend's own part of Ctrl-C: SIGINT's dispositions, shared by the
// registration, the worker's start and start-up.

namespace vessamar::platform::posix {

// Puts back what ends the process on Ctrl-C. Process 1 would ignore a
// default-handled SIGINT, so it gets a handler that exits as a death by
// SIGINT would be reported (128 + 2).
void default_sigint();

// SIGINT was ignored when the process started (a background job of a
// non-interactive shell): it stays ignored, for us and for the worker.
bool sigint_ignored();

}  // namespace vessamar::platform::posix
