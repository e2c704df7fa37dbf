#pragma once
// Console lines: each one formatted into a buffer and written to standard
// error in one write. Nothing is ever written to standard output.

#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace vessamar {

namespace platform {
// Writes the bytes to standard error as they are (no newline translation).
// Does nothing when the process has no standard error; write failures are
// ignored, since no console line changes what the program does next.
void write_stderr(std::string_view bytes);
}  // namespace platform

// Where console lines go: standard error, unless a test has put a capture
// buffer in place.
struct ConsoleCapture {
  static inline fmt::memory_buffer* buffer = nullptr;
};

template <class... Args>
void print_line(fmt::format_string<Args...> format, Args&&... args) {
  fmt::memory_buffer line;
  fmt::format_to(fmt::appender(line), format, std::forward<Args>(args)...);
  if (ConsoleCapture::buffer) {
    ConsoleCapture::buffer->append(line);
    return;
  }
  platform::write_stderr(std::string_view(line.data(), line.size()));
}

}  // namespace vessamar
