// The endpoint's name on Linux: a socket name in the abstract namespace.

#include <fmt/format.h>

#include "platform/listener.hpp"
#include "text/quoted.hpp"

namespace vessamar::platform {

Result<EndpointName, IoError> EndpointName::make(std::string_view endpoint_name) {
  // The kernel takes the name by length, so a NUL would silently end it early
  // for any tool that prints it; refuse it instead.
  if (const auto nul = endpoint_name.find('\0'); nul != std::string_view::npos) {
    return err(IoError::custom(
        ErrorKind::InvalidInput,
        fmt::format("invalid socket name: invalid nul value found at position {}", nul)));
  }
  return EndpointName(std::string(endpoint_name));
}

fmt::appender EndpointName::fmt_debug(fmt::appender out) const {
  out = fmt::format_to(out, "Name(AbstractSocket(");
  out = text::write_quoted(out, name_, text::QuoteStyle::name);
  return fmt::format_to(out, "))");
}

}  // namespace vessamar::platform
