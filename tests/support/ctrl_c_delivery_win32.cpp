/*
 * Calls the Ctrl-C console handler on a new thread and reports whether it handled it.
 */
#include "ctrl_c_delivery.hpp"

#include <windows.h>

#include <thread>

#include "platform/win32/ctrl_c.hpp"

namespace vessamar::test {

bool deliver_ctrl_c() {
  BOOL handled = FALSE;
  std::thread([&] { handled = platform::win32::console_ctrl_handler(CTRL_C_EVENT); }).join();
  return handled == TRUE;
}

}  // namespace vessamar::test
