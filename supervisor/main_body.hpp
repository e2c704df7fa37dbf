#pragma once
// The main body: the endpoint, the runner and its loop on the run time; its
// error and the exit status.

#include <string_view>
#include <variant>

#include "common/result.hpp"
#include "platform/runtime.hpp"
#include "supervisor/endpoint.hpp"
#include "supervisor/runner_error.hpp"
#include "text/one_of.hpp"

namespace vessamar {

struct MainErrorCases {
  struct VessamarRunner {
    static constexpr std::string_view name = "VessamarRunner";
    RunnerError error;
  };
  struct CreateListener {
    static constexpr std::string_view name = "CreateListener";
    ListenerError error;
  };
  using Value = std::variant<VessamarRunner, CreateListener>;
};

// `VessamarRunner(..)` or `CreateListener(..)`.
class MainError : public text::OneOf<MainErrorCases> {
 public:
  using OneOf::OneOf;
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
