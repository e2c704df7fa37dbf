#pragma once
// Where debug text forms go: a sink that takes the text piece by piece, as it
// is produced, so that no form is ever held whole in memory. The first failed
// write sticks: nothing is written after it, and every later write reports
// that same failure, so a form can stop anywhere and pass it up unchanged.

#include <string>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace vessamar::text {

// Success, or why the text could not be written: the destination's own code.
using WriteResult = Result<void, std::error_code>;

class DebugSink {
 public:
  DebugSink(const DebugSink&) = delete;
  DebugSink& operator=(const DebugSink&) = delete;

  WriteResult write(std::string_view piece) {
    if (!status_) return status_;
    if (!piece.empty()) status_ = take(piece);
    return status_;
  }

  // Success, or the first failure.
  const WriteResult& status() const { return status_; }
  bool failed() const { return !status_.ok(); }

 protected:
  DebugSink() = default;
  ~DebugSink() = default;

  // Takes one non-empty piece; called only while every earlier one succeeded.
  virtual WriteResult take(std::string_view piece) = 0;

  // For a sink that writes outside `take` (a buffer's last flush): keeps a
  // failure as the first one unless there was one already.
  const WriteResult& keep(WriteResult result) {
    if (status_ && !result) status_ = std::move(result);
    return status_;
  }

 private:
  WriteResult status_;
};

// Collects the text in memory, for tests and for text that is wanted whole
// (a fault message, say).
class StringSink final : public DebugSink {
 public:
  const std::string& text() const { return text_; }

 private:
  WriteResult take(std::string_view piece) override {
    text_.append(piece);
    return {};
  }
  std::string text_;
};

}  // namespace vessamar::text
