#pragma once
// Standard input as raw bytes: no newline translation and no end-of-file
// byte, so binary payloads read back exactly as they were sent.

namespace vessamar::platform {

// Puts the C runtime's standard input in binary mode; false when it cannot.
bool set_stdin_binary();

}  // namespace vessamar::platform
