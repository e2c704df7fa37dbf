#include <fmt/format.h>

#include "platform/endpoint_name.hpp"
#include "platform/win32/pipe_path.hpp"

namespace vessamar::platform {

Result<EndpointName, IoError> EndpointName::make(std::string_view endpoint_name) {
  // The position is counted in UTF-16 units from the start of the path,
  // prefix included, since that is the string the system would get.
  const std::wstring path = win32::pipe_path(endpoint_name);
  if (const auto nul = path.find(L'\0'); nul != std::wstring::npos) {
    return err(IoError::custom(
        ErrorKind::InvalidInput,
        fmt::format("invalid named pipe path: invalid nul value found at position {}", nul)));
  }
  return EndpointName(std::string(endpoint_name));
}

text::WriteResult EndpointName::fmt_debug(text::DebugSink& sink) const {
  // The terminating NUL belongs to the path and is shown as \0.
  std::string path = "\\\\.\\pipe\\" + name_;
  path.push_back('\0');
  const auto pipe = text::DebugWith{[&path](text::DebugSink& s) {
    return text::debug_tuple(s, "NamedPipe")
        .field(text::Quoted{path, text::QuoteStyle::name})
        .finish();
  }};
  return text::debug_tuple(sink, "Name").field(pipe).finish();
}

}  // namespace vessamar::platform
