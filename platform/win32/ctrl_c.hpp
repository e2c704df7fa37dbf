#pragma once
// The console control handler behind CtrlC, named so that tests can call it
// the way the system does.

#include <windows.h>

namespace vessamar::platform::win32 {

// TRUE only for CTRL_C_EVENT while a CtrlC registration exists; every other
// event, and a Ctrl-C that nobody registered for, goes on to the system.
BOOL WINAPI console_ctrl_handler(DWORD event);

}  // namespace vessamar::platform::win32
