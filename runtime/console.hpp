#pragma once
// Console lines: each one formatted straight into a small buffer and written
// to standard error, in one write when it fits and in bounded pieces when it
// does not. Nothing is ever written to standard output.

#include <cstddef>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "text/debug_sink.hpp"
#include "text/format_sink.hpp"

namespace vessamar {

// Takes the pieces of console lines, in order.
class ConsoleOutput {
 public:
  virtual text::WriteResult write(std::string_view bytes) = 0;

 protected:
  ~ConsoleOutput() = default;
};

// Where console lines go: standard error, unless another output was put in
// its place (the tests capture the lines this way).
ConsoleOutput& console_output();
// Puts `output` in place and gives back the output it replaces.
ConsoleOutput& replace_console_output(ConsoleOutput& output);

// One line on its way to an output. It leaves in one write when it fits the
// buffer; a longer one leaves in pieces of at most the buffer's size, each
// ending on a whole UTF-8 character, so that a console converting each piece
// to UTF-16 never sees half of one.
class ConsoleLine final : public text::DebugSink {
 public:
  static constexpr std::size_t capacity = 4096;

  explicit ConsoleLine(ConsoleOutput& output) : output_(output) {}

  // Writes what is still buffered: success or the line's first failure.
  text::WriteResult finish();

 private:
  text::WriteResult take(std::string_view piece) override;

  ConsoleOutput& output_;
  std::size_t used_ = 0;
  char buffer_[capacity];
};

// Formats one line into the console. A line that cannot be written is
// dropped from its first failed write on: no console line changes what the
// program does next.
template <class... Args>
void print_line(fmt::format_string<Args...> format, Args&&... args) {
  ConsoleLine line(console_output());
  (void)text::format_to(line, format, std::forward<Args>(args)...);
  (void)line.finish();
}

}  // namespace vessamar
