#pragma once
// The main body: the endpoint, the runner and its loop on the run time; its
// error and the exit status.

#include <variant>

#include "common/result.hpp"
#include "platform/runtime.hpp"
#include "supervisor/endpoint.hpp"
#include "supervisor/runner_error.hpp"

namespace vessamar {

class MainError {
 public:
  struct VessamarRunner { RunnerError error; };
  struct CreateListener { ListenerError error; };
  using Value = std::variant<VessamarRunner, CreateListener>;

  MainError(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }

  // `VessamarRunner(..)` or `CreateListener(..)`.
  text::WriteResult fmt_debug(text::DebugSink& sink) const;

 private:
  Value value_;
};

// A fault that main_body has already reported; only the exit code is left.
struct ReportedFault {};

// Creates the endpoint, builds the runner and runs its loop on `runtime`
// until the loop returns; then stops what is left of its tasks and releases
// the runner. A fault outside the tasks is reported at once and rethrown.
Result<void, MainError> main_body(platform::Runtime& runtime);

// 0 for success; for an error, the exit report "Error: {}\n" and 1.
int report_result(const Result<void, MainError>& result);

}  // namespace vessamar
