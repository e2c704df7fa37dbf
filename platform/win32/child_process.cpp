// Starting the worker with CreateProcessW and waiting for its exit.

#include <windows.h>

#include <memory>

#include <asio/experimental/channel.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/win32/child_process_impl.hpp"
#include "platform/win32/overlapped_handle.hpp"
#include "platform/win32/pipe_stream_impl.hpp"
#include "platform/win32/unique_handle.hpp"
#include "platform/win32/worker_pipe_name.hpp"

namespace vessamar::platform {

using win32::UniqueHandle;

namespace {

// One pipe to or from the worker: the supervisor's end overlapped and
// associated with the io_context, the worker's end inheritable and plain.
struct WorkerPipe {
  win32::OverlappedHandle ours;
  UniqueHandle theirs;
};

enum class Direction { to_worker, from_worker };

Result<WorkerPipe, IoError> make_worker_pipe(asio::io_context& context, Direction direction) {
  const bool to_worker = direction == Direction::to_worker;
  auto name = win32::worker_pipe_name(to_worker ? L"in" : L"out");
  if (!name) return err(std::move(name).error());
  constexpr DWORD buffer_size = 64 * 1024;

  SECURITY_ATTRIBUTES private_end{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  UniqueHandle server(
      CreateNamedPipeW(name->c_str(),
                       (to_worker ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) |
                           FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, buffer_size, buffer_size, 0, &private_end));
  if (server.get() == INVALID_HANDLE_VALUE) return err(IoError::last_os_error());

  SECURITY_ATTRIBUTES inherited_end{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle client(CreateFileW(name->c_str(), to_worker ? GENERIC_READ : GENERIC_WRITE, 0,
                                  &inherited_end, OPEN_EXISTING, 0, nullptr));
  if (client.get() == INVALID_HANDLE_VALUE) return err(IoError::last_os_error());

  auto ours = win32::OverlappedHandle::adopt(context, server.release());
  if (!ours) return err(std::move(ours).error());
  return WorkerPipe{std::move(ours).value(), std::move(client)};
}

// One registration for the end of the worker's process with the system's
// wait thread, which runs the callback. The callback only posts the wake-up
// to the event loop; the posted handler holds the channel it wakes, so a
// wake-up that comes after the waiter has gone touches nothing freed. The
// registration itself goes with this object: UnregisterWaitEx waits for a
// callback that is running, so the callback never reads a freed object.
class ExitNotice {
 public:
  explicit ExitNotice(asio::io_context& context) : wake_(std::make_shared<Wake>(context, 1)) {}
  ExitNotice(const ExitNotice&) = delete;
  ExitNotice& operator=(const ExitNotice&) = delete;
  // Never runs on the wait thread, so blocking for the callback is safe.
  ~ExitNotice() {
    if (registration_ != nullptr) UnregisterWaitEx(registration_, INVALID_HANDLE_VALUE);
  }

  // The process handle must stay open while registered.
  bool watch(HANDLE process) {
    if (RegisterWaitForSingleObject(&registration_, process, &ExitNotice::on_exit, this, INFINITE,
                                    WT_EXECUTEINWAITTHREAD | WT_EXECUTEONLYONCE)) {
      return true;
    }
    registration_ = nullptr;
    return false;
  }

  asio::awaitable<void> woken() {
    asio::error_code ignored;
    co_await wake_->async_receive(asio::redirect_error(asio::use_awaitable, ignored));
  }

 private:
  // One slot: a wake-up that is there already is enough.
  using Wake = asio::experimental::channel<void(asio::error_code, bool)>;

  static void CALLBACK on_exit(void* self, BOOLEAN /*timed_out*/) {
    const std::shared_ptr<Wake>& wake = static_cast<ExitNotice*>(self)->wake_;
    asio::post(wake->get_executor(), [wake] { wake->try_send(asio::error_code(), true); });
  }

  std::shared_ptr<Wake> wake_;
  HANDLE registration_ = nullptr;
};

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

asio::awaitable<Result<std::uint32_t, IoError>> backend::wait_for_exit(ChildProcess::Impl& impl) {
  for (;;) {
    const HANDLE process = impl.process.get();
    const DWORD state = WaitForSingleObject(process, 0);
    if (state == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (!GetExitCodeProcess(process, &code)) co_return err(IoError::last_os_error());
      impl.process.reset();
      impl.thread.reset();
      co_return code;
    }
    if (state != WAIT_TIMEOUT) co_return err(IoError::last_os_error());
    // Still running: sleep until the system reports the end, then look
    // again. The registration ends with this pass of the loop.
    ExitNotice notice(*impl.context);
    if (!notice.watch(process)) co_return err(IoError::last_os_error());
    co_await notice.woken();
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
      {
          PipeWriter(std::make_unique<PipeWriter::Impl>(std::move(input->ours))),
          PipeReader(std::make_unique<PipeReader::Impl>(std::move(output->ours))),
          std::nullopt,
      },
      &context,
      UniqueHandle(info.hProcess),
      UniqueHandle(info.hThread),
  });
  return ChildProcess(std::move(impl));
}

}  // namespace vessamar::platform
