/*
 * Move-only ownership of one Win32 handle. Moving hands the handle over and leaves the source
 * null. release gives it back without closing it. reset closes it unless it is null or
 * INVALID_HANDLE_VALUE.
 */
#pragma once
// Owns one Win32 handle and closes it when destroyed.

#include <windows.h>

#include <utility>

namespace vessamar::platform::win32 {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  // A self-move changes nothing; otherwise the handle held here is closed before the other's is
  // taken.
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace vessamar::platform::win32
