// The part of ChildProcess that does not depend on how the worker was
// started: its pipe ends, taken once each, and its exit code, kept.

#include <utility>

#include "platform/child_process_backend.hpp"
// The backend's ChildProcess::Impl, from its own folder.
#include "child_process_impl.hpp"

namespace vessamar::platform {

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

std::optional<PipeWriter> ChildProcess::take_stdin() { return std::exchange(impl_->stdin_end, {}); }

std::optional<PipeReader> ChildProcess::take_stdout() {
  return std::exchange(impl_->stdout_end, {});
}

asio::awaitable<Result<std::uint32_t, IoError>> ChildProcess::wait() {
  if (impl_->exit_code) co_return *impl_->exit_code;
  auto code = co_await backend::wait_for_exit(*impl_);
  if (code.ok()) impl_->exit_code = code.value();
  co_return code;
}

}  // namespace vessamar::platform
