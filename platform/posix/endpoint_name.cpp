// The endpoint's name on Linux: a socket name in the abstract namespace.

#include <fmt/format.h>

#include "platform/endpoint_name.hpp"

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

text::WriteResult EndpointName::fmt_debug(text::DebugSink& sink) const {
  const auto socket = text::DebugWith{[this](text::DebugSink& s) {
    return text::debug_tuple(s, "AbstractSocket")
        .field(text::Quoted{name_, text::QuoteStyle::name})
        .finish();
  }};
  return text::debug_tuple(sink, "Name").field(socket).finish();
}

}  // namespace vessamar::platform
