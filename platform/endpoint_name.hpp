#pragma once
// The endpoint's name, formed and shown the way each system takes it.

#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"
#include "platform/io_error.hpp"
#include "text/debug_form.hpp"

namespace vessamar::platform {

// The endpoint's full name as the system takes it: on Windows the UTF-16
// pipe path `\\.\pipe\<name>` with its terminating NUL; on Linux the abstract
// socket name.
class EndpointName {
 public:
  // Fails with InvalidInput when the name holds a NUL before its end.
  static Result<EndpointName, IoError> make(std::string_view endpoint_name);

  // `Name(NamedPipe("..."))` on Windows, `Name(AbstractSocket("..."))` on Linux.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

  // The endpoint name it was made from ("vessamar_bob.sock"), UTF-8.
  const std::string& endpoint_name() const { return name_; }

 private:
  explicit EndpointName(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace vessamar::platform
