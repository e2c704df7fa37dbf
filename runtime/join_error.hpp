#pragma once
// Why a task of a task group gave no result: it was cancelled, or it stopped
// on an internal fault.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "text/debug_form.hpp"

namespace vessamar {

class JoinError {
 public:
  struct Cancelled {
    std::uint64_t id;
  };
  struct Fault {
    std::uint64_t id;
    std::optional<std::string> message;  // empty: the fault had no text
  };
  using Value = std::variant<Cancelled, Fault>;

  JoinError(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }

  // `Cancelled(Id(3))`, `Fault(Id(3), "message")`, or `Fault(Id(3), ..)` for
  // a fault without a text.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

 private:
  Value value_;
};

}  // namespace vessamar
