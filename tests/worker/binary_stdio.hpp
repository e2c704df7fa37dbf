#pragma once
// Puts standard input and output in binary mode, so that packets pass
// unchanged: Windows' C runtime would otherwise turn "\n" into "\r\n" and stop
// at a 0x1A byte. One source file per platform, chosen by the build.

void use_binary_stdio();

// Makes standard error non-blocking: O_NONBLOCK on POSIX, PIPE_NOWAIT on a
// Windows pipe; anything else is left as it is.
void make_stderr_nonblocking();
