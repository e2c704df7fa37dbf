#pragma once
// Puts standard input and output in binary mode, so that packets pass
// unchanged: Windows' C runtime would otherwise turn "\n" into "\r\n" and stop
// at a 0x1A byte. One source file per platform, chosen by the build.

void use_binary_stdio();

// Makes standard error non-blocking where the platform has such a mode
// (POSIX); elsewhere it does nothing.
void make_stderr_nonblocking();
