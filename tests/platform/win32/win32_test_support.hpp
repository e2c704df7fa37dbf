#pragma once
// Windows test helpers beside the shared ones (running coroutines to
// completion with a time limit).

#include <windows.h>

#include "../interface_support.hpp"

namespace vessamar::test {

inline bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace vessamar::test
