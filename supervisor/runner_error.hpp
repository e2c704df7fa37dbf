#pragma once
// Why the runner or its run loop stopped with an error.

#include <variant>

#include "platform/io_error.hpp"
#include "runtime/join_error.hpp"
#include "text/debug_form.hpp"

namespace vessamar {

class RunnerError {
 public:
  struct IO { IoError error; };
  struct Join { JoinError error; };
  struct FramewrightProcess {};
  struct FramewrightNotFound {};
  using Value = std::variant<IO, Join, FramewrightProcess, FramewrightNotFound>;

  RunnerError(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }

  // `IO(..)`, `Join(..)`, `FramewrightProcess` or `FramewrightNotFound`.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

 private:
  Value value_;
};

}  // namespace vessamar
