// The process entry: build the run time, run the main body, shut the run
// time down, then give the exit status.

#include <exception>
#include <optional>
#include <source_location>

#include "runtime/fault.hpp"
#include "supervisor/main_body.hpp"

int main() {
  using namespace vessamar;
  auto runtime = platform::build_runtime();
  if (!runtime) {
    fmt::memory_buffer message;
    fmt::format_to(fmt::appender(message), "Failed building the Runtime: {}", runtime.error());
    write_fault_report(
        std::make_exception_ptr(Fault(fmt::to_string(message), std::source_location::current())));
    return fault_exit_code;
  }
  std::optional<Result<void, MainError>> result;
  try {
    result.emplace(main_body(*runtime.value()));
  } catch (const ReportedFault&) {
    runtime.value().reset();
    return fault_exit_code;
  } catch (...) {
    write_fault_report(std::current_exception());
    runtime.value().reset();
    return fault_exit_code;
  }
  // Shut the run time down before the exit report.
  runtime.value().reset();
  return report_result(*result);
}
