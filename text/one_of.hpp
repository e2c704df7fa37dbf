#pragma once
// A value that is one of several named cases: the shape of the program's
// errors. `Cases` declares each case as a struct with a static `name` and
// either one field, `error`, or none, and `Value`, the variant of them all;
// a case shaped otherwise gives its own `fmt_debug`. The value's debug form
// is its case's: the name, with the field in brackets when it has one
// (`IO(Kind(Other))`, `FramewrightNotFound`).

#include <utility>
#include <variant>

#include "text/debug_form.hpp"

namespace vessamar::text {

template <class Case>
WriteResult write_case(DebugSink& sink, const Case& value) {
  if constexpr (HasDebugForm<Case>) {
    return value.fmt_debug(sink);
  } else if constexpr (requires { value.error; }) {
    return debug_tuple(sink, Case::name).field(value.error).finish();
  } else {
    return debug_tuple(sink, Case::name).finish();
  }
}

// The cases are reached through the type itself: `RunnerError::IO{..}`.
template <class Cases>
class OneOf : public Cases {
 public:
  using Value = typename Cases::Value;

  OneOf(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }

  WriteResult fmt_debug(DebugSink& sink) const {
    return std::visit([&sink](const auto& chosen) { return write_case(sink, chosen); }, value_);
  }

 private:
  Value value_;
};

}  // namespace vessamar::text
