#pragma once

#include <string>

#include "platform/console.hpp"

namespace vessamar::testing {

// Collects the console lines printed while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture() { vessamar::ConsoleCapture::buffer = &buffer_; }
  ~ConsoleCapture() { vessamar::ConsoleCapture::buffer = nullptr; }
  std::string text() const { return fmt::to_string(buffer_); }

 private:
  fmt::memory_buffer buffer_;
};

}  // namespace vessamar::testing
