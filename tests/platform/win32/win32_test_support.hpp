#pragma once
// Windows test helpers beside the shared ones: whether the tests run under
// Wine, and console events delivered the way the system delivers them.

#include <windows.h>

#include <thread>

#include "platform/win32/ctrl_c.hpp"

namespace vessamar::test {

inline bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The system calls the handler on a thread of its own; gives whether the
// handler took the event.
inline bool deliver_console_event(DWORD event) {
  BOOL handled = FALSE;
  std::thread([&] { handled = platform::win32::console_ctrl_handler(event); }).join();
  return handled == TRUE;
}

}  // namespace vessamar::test
