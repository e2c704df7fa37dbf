#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/console.hpp"

namespace vessamar::test {

// Collects the console lines printed while it lives, in place of standard
// error.
class ConsoleCapture final : public vessamar::ConsoleOutput {
 public:
  ConsoleCapture() : previous_(replace_console_output(*this)) {}
  ~ConsoleCapture() { replace_console_output(previous_); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() const { return text_; }
  // How many writes the lines took.
  std::size_t writes() const { return writes_; }

  text::WriteResult write(std::string_view bytes) override {
    text_.append(bytes);
    ++writes_;
    return {};
  }

 private:
  ConsoleOutput& previous_;
  std::string text_;
  std::size_t writes_ = 0;
};

}  // namespace vessamar::test
