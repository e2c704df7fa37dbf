#pragma once

#include <variant>

#include <fmt/format.h>

#include "platform/io_error.hpp"
#include "platform/task_group.hpp"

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
  fmt::appender fmt_debug(fmt::appender out) const {
    struct Visitor {
      fmt::appender out;
      fmt::appender operator()(const IO& e) const {
        return fmt::format_to(e.error.fmt_debug(fmt::format_to(out, "IO(")), ")");
      }
      fmt::appender operator()(const Join& e) const {
        return fmt::format_to(e.error.fmt_debug(fmt::format_to(out, "Join(")), ")");
      }
      fmt::appender operator()(const FramewrightProcess&) const {
        return fmt::format_to(out, "FramewrightProcess");
      }
      fmt::appender operator()(const FramewrightNotFound&) const {
        return fmt::format_to(out, "FramewrightNotFound");
      }
    };
    return std::visit(Visitor{out}, value_);
  }

 private:
  Value value_;
};

}  // namespace vessamar

template <>
struct fmt::formatter<vessamar::RunnerError> : fmt::formatter<std::string_view> {
  auto format(const vessamar::RunnerError& e, fmt::format_context& ctx) const {
    return e.fmt_debug(ctx.out());
  }
};
