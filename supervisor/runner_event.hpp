#pragma once
// What the runner's tasks yield: one event each.

#include <optional>
#include <string>
#include <variant>

#include "platform/child_process.hpp"
#include "platform/listener.hpp"

namespace vessamar {

// What a request carries. Nothing raises requests yet, so it holds nothing.
struct RequestDetail {};

struct RequestPayload {
  std::optional<std::string> text;
  RequestDetail detail;
};

namespace runner_event {
struct NewConnection {
  platform::Connection connection;
};
struct ForwardRequest {
  RequestPayload payload;
};
struct Unhandled {
  RequestPayload payload;
};
struct FramewrightStarted {
  platform::ChildProcess process;
};
struct ConnectionFailed {};
struct Terminate {};
struct TerminateNotice {};
}  // namespace runner_event

using RunnerEvent =
    std::variant<runner_event::NewConnection, runner_event::ForwardRequest, runner_event::Unhandled,
                 runner_event::FramewrightStarted, runner_event::ConnectionFailed,
                 runner_event::Terminate, runner_event::TerminateNotice>;

}  // namespace vessamar
