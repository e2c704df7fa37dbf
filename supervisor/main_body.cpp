/*
 * Creates the listening endpoint, builds the runner on it and blocks on the runner's loop. Each
 * failure becomes a MainError case, which report_result turns into a printed line and exit status
 * 1.
 */
#include "supervisor/main_body.hpp"

#include <exception>
#include <optional>

#include "runtime/console.hpp"
#include "runtime/fault.hpp"
#include "supervisor/manager.hpp"

namespace vessamar {

namespace {

constexpr std::string_view base_name = "vessamar";

}  // namespace

Result<void, MainError> main_body(platform::Runtime& runtime) {
  auto listener = create_listener(runtime.context(), base_name);
  if (!listener) return err(MainError(MainError::CreateListener{std::move(listener).error()}));

  auto runner = vessamar::VessamarRunner::create(
      runtime.context(), PipeServer{std::move(listener).value(), base_name}, std::nullopt);
  if (!runner) return err(MainError(MainError::VessamarRunner{std::move(runner).error()}));

  std::optional<Result<void, RunnerError>> outcome;
  try {
    // block_on returns only once run() has completed; an exception thrown anywhere inside it lands
    // in the catch below.
    outcome.emplace(runtime.block_on(runner->run()));
  } catch (...) {
    write_fault_report(std::current_exception());
    runtime.stop_tasks();
    // The fault is already written, so the ReportedFault catch in main only resets the run time
    // and returns the fault exit code.
    throw ReportedFault{};
  }
  // The local task queue goes first, stopping every task still in it; the
  // runner follows when this scope ends.
  runtime.stop_tasks();
  // Any error from the loop is a RunnerError; it is wrapped as the VessamarRunner case, the same
  // case a failed create gives.
  if (!outcome->ok()) return err(MainError(MainError::VessamarRunner{std::move(*outcome).error()}));
  return {};
}

int report_result(const Result<void, MainError>& result) {
  if (result) return 0;
  print_line("Error: {}\n", result.error());
  return 1;
}

}  // namespace vessamar
