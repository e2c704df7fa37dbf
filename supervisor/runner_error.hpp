#pragma once
// Why the runner or its run loop stopped with an error.

#include <string_view>
#include <variant>

#include "platform/io_error.hpp"
#include "runtime/join_error.hpp"
#include "text/one_of.hpp"

namespace vessamar {

struct RunnerErrorCases {
  struct IO {
    static constexpr std::string_view name = "IO";
    IoError error;
  };
  struct Join {
    static constexpr std::string_view name = "Join";
    JoinError error;
  };
  struct FramewrightProcess {
    static constexpr std::string_view name = "FramewrightProcess";
  };
  struct FramewrightNotFound {
    static constexpr std::string_view name = "FramewrightNotFound";
  };
  using Value = std::variant<IO, Join, FramewrightProcess, FramewrightNotFound>;
};

// `IO(..)`, `Join(..)`, `FramewrightProcess` or `FramewrightNotFound`.
class RunnerError : public text::OneOf<RunnerErrorCases> {
 public:
  using OneOf::OneOf;
};

}  // namespace vessamar
