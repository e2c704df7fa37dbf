// Starting the worker with CreateProcessW and waiting for its exit.

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/windows/object_handle.hpp>
#include <asio/windows/stream_handle.hpp>

#include <windows.h>

#include <atomic>

#include <fmt/xchar.h>

#include "platform/child_process.hpp"
#include "platform/win32/pipe_stream.hpp"
#include "platform/win32/unique_handle.hpp"

namespace vessamar::platform {

using win32::UniqueHandle;

namespace {

// One pipe to or from the worker: the supervisor's end overlapped and
// registered with the io_context, the worker's end inheritable and plain.
struct WorkerPipe {
  asio::windows::stream_handle ours;
  UniqueHandle theirs;
};

enum class Direction { to_worker, from_worker };

Result<WorkerPipe, IoError> make_worker_pipe(asio::io_context& context, Direction direction) {
  static std::atomic<unsigned long> counter{0};
  const bool to_worker = direction == Direction::to_worker;
  const std::wstring name = fmt::format(L"\\\\.\\pipe\\vessamar-worker-{}-{}-{}",
                                        GetCurrentProcessId(), ++counter,
                                        to_worker ? L"in" : L"out");
  constexpr DWORD buffer_size = 64 * 1024;

  SECURITY_ATTRIBUTES private_end{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  UniqueHandle server(CreateNamedPipeW(
      name.c_str(),
      (to_worker ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
          FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      buffer_size, buffer_size, 0, &private_end));
  if (server.get() == INVALID_HANDLE_VALUE) return err(IoError::last_os_error());

  SECURITY_ATTRIBUTES inherited_end{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle client(CreateFileW(name.c_str(), to_worker ? GENERIC_READ : GENERIC_WRITE, 0,
                                  &inherited_end, OPEN_EXISTING, 0, nullptr));
  if (client.get() == INVALID_HANDLE_VALUE) return err(IoError::last_os_error());

  asio::windows::stream_handle ours(context);
  asio::error_code ec;
  ours.assign(server.get(), ec);
  if (ec) return err(IoError::from_error_code(ec));
  server.release();
  return WorkerPipe{std::move(ours), std::move(client)};
}

bool ends_with_exe(std::wstring_view path) {
  if (path.size() < 4) return false;
  const std::wstring_view tail = path.substr(path.size() - 4);
  constexpr std::wstring_view exe = L".exe";
  for (std::size_t i = 0; i < exe.size(); ++i) {
    wchar_t c = tail[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != exe[i]) return false;
  }
  return true;
}

// The path with ".exe" appended when such a file exists, else the path.
std::wstring program_file(const std::wstring& path) {
  if (ends_with_exe(path)) return path;
  std::wstring with_exe = path + L".exe";
  if (GetFileAttributesW(with_exe.c_str()) != INVALID_FILE_ATTRIBUTES) return with_exe;
  return path;
}

// The worker's standard error: ours, as an inheritable duplicate, or none
// when we have none.
Result<UniqueHandle, IoError> inheritable_stderr() {
  const HANDLE ours = GetStdHandle(STD_ERROR_HANDLE);
  if (ours == nullptr || ours == INVALID_HANDLE_VALUE) return UniqueHandle();
  HANDLE duplicate = nullptr;
  const HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, ours, self, &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return err(IoError::last_os_error());
  }
  return UniqueHandle(duplicate);
}

}  // namespace

// Holds plain handles only, so that it may outlive the io_context.
struct ChildProcess::Impl {
  asio::io_context* context;
  UniqueHandle process;
  UniqueHandle thread;
  std::optional<PipeWriter> stdin_end;
  std::optional<PipeReader> stdout_end;
  std::optional<std::uint32_t> exit_code;
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

std::optional<PipeWriter> ChildProcess::take_stdin() { return std::exchange(impl_->stdin_end, {}); }

std::optional<PipeReader> ChildProcess::take_stdout() {
  return std::exchange(impl_->stdout_end, {});
}

asio::awaitable<Result<std::uint32_t, IoError>> ChildProcess::wait() {
  Impl& impl = *impl_;
  if (impl.exit_code) co_return *impl.exit_code;
  for (;;) {
    const HANDLE process = impl.process.get();
    const DWORD state = WaitForSingleObject(process, 0);
    if (state == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (!GetExitCodeProcess(process, &code)) co_return err(IoError::last_os_error());
      impl.exit_code = code;
      impl.process.reset();
      impl.thread.reset();
      co_return code;
    }
    if (state != WAIT_TIMEOUT) co_return err(IoError::last_os_error());
    // A one-time wait registered with the thread pool wakes us at the exit.
    // It gets its own handle, which it closes when done.
    HANDLE watched = nullptr;
    const HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, process, self, &watched, SYNCHRONIZE, FALSE, 0)) {
      co_return err(IoError::last_os_error());
    }
    asio::windows::object_handle exit(*impl.context, watched);
    asio::error_code ec;
    co_await exit.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return err(IoError::from_error_code(ec));
  }
}

Result<ChildProcess, IoError> spawn_child(asio::io_context& context,
                                          const std::filesystem::path& program) {
  const std::wstring& path = program.native();
  const std::wstring file = program_file(path);
  // The command line is the path as given, quoted, and nothing else.
  std::wstring command_line = L"\"" + path + L"\"";

  auto input = make_worker_pipe(context, Direction::to_worker);
  if (!input) return err(std::move(input).error());
  auto output = make_worker_pipe(context, Direction::from_worker);
  if (!output) return err(std::move(output).error());
  auto error_out = inheritable_stderr();
  if (!error_out) return err(std::move(error_out).error());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input->theirs.get();
  startup.hStdOutput = output->theirs.get();
  startup.hStdError = error_out->get();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(file.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
    return err(IoError::last_os_error());
  }
  // The worker's ends and the standard-error duplicate are closed here, with
  // `input`, `output` and `error_out`: the worker holds its own copies.
  auto impl = std::make_unique<ChildProcess::Impl>(ChildProcess::Impl{
      &context,
      UniqueHandle(info.hProcess),
      UniqueHandle(info.hThread),
      PipeWriter(std::make_unique<PipeWriter::Impl>(PipeWriter::Impl{std::move(input->ours)})),
      PipeReader(std::make_unique<PipeReader::Impl>(PipeReader::Impl{std::move(output->ours)})),
      std::nullopt,
  });
  return ChildProcess(std::move(impl));
}

}  // namespace vessamar::platform
