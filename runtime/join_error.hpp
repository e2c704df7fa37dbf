#pragma once
// Why a task of a task group gave no result: it was cancelled, or it stopped
// on an internal fault.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "text/debug_form.hpp"
#include "text/one_of.hpp"

namespace vessamar {

struct JoinErrorCases {
  // `Cancelled(Id(3))`.
  struct Cancelled {
    std::uint64_t id;
    text::WriteResult fmt_debug(text::DebugSink& sink) const;
  };
  // `Fault(Id(3), "message")`, or `Fault(Id(3), ..)` for a fault without a
  // text.
  struct Fault {
    std::uint64_t id;
    std::optional<std::string> message;  // empty: the fault had no text
    text::WriteResult fmt_debug(text::DebugSink& sink) const;
  };
  using Value = std::variant<Cancelled, Fault>;
};

class JoinError : public text::OneOf<JoinErrorCases> {
 public:
  using OneOf::OneOf;
};

}  // namespace vessamar
