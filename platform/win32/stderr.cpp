// Standard error. Without a Ctrl-C a line waits for as long as standard
// error needs, so none is lost; once a Ctrl-C has arrived, a line that cannot
// go out without waiting is dropped, so that the supervisor still ends while
// nobody reads its standard error.
//
// Standard error waits in two ways. A blocking write (a full pipe, a console
// whose output is held) waits inside the system: the console control
// handler's thread cancels it (CancelSynchronousIo), and a write that begins
// after the Ctrl-C has a thread-pool callback do the same. A pipe in
// PIPE_NOWAIT mode, which the worker may set on the standard error it shares
// with us, takes nothing while it is full: the write tries again after a
// short sleep, and gives up once a Ctrl-C has arrived.
//
// Console lines are written from the main thread only: one writer at a time.

#include <windows.h>

#include <algorithm>

#include "platform/ctrl_c.hpp"
#include "platform/stderr.hpp"
#include "platform/win32/stderr.hpp"
#include "platform/win32/wide.hpp"

namespace vessamar::platform {

namespace {

// The thread inside a write, if any. The lock keeps a cancel from reaching
// that thread once it has left the write, in a system call of another kind.
SRWLOCK writer_lock = SRWLOCK_INIT;
HANDLE writer = nullptr;

// A handle to the calling thread that another thread can cancel its I/O
// with; made at its first write and kept for the thread's life.
HANDLE this_thread() {
  thread_local const HANDLE handle = [] {
    HANDLE h = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &h,
                         THREAD_TERMINATE, FALSE, 0)) {
      h = nullptr;
    }
    return h;
  }();
  return handle;
}

void set_writer(HANDLE thread) {
  AcquireSRWLockExclusive(&writer_lock);
  writer = thread;
  ReleaseSRWLockExclusive(&writer_lock);
}

// Cancels the write in progress until it has ended. A cancel that comes
// before the write has begun to wait finds nothing to cancel, so it is
// repeated; for a bounded time, since a write that no cancel reaches (Wine's,
// on a pipe of the host system) would otherwise hold this thread for good.
void cancel_write() {
  for (int tries = 0; tries < 1000; ++tries) {
    AcquireSRWLockExclusive(&writer_lock);
    const HANDLE thread = writer;
    if (thread != nullptr) CancelSynchronousIo(thread);
    ReleaseSRWLockExclusive(&writer_lock);
    if (thread == nullptr) return;
    Sleep(1);
  }
}

void CALLBACK cancel_from_pool(PTP_CALLBACK_INSTANCE, void*) { cancel_write(); }

// Makes one write call, which may wait, with the calling thread marked as
// the writer, so that a Ctrl-C can cancel the wait.
template <class Write>
BOOL cancellable(Write write) {
  set_writer(this_thread());
  // The handler's thread may have looked for a writer before this one came:
  // after a Ctrl-C, nobody else would cancel this write.
  if (CtrlC::arrived()) TrySubmitThreadpoolCallback(cancel_from_pool, nullptr, nullptr);
  const BOOL ok = write();
  const DWORD error = GetLastError();
  set_writer(nullptr);
  SetLastError(error);
  return ok;
}

text::WriteResult failure(DWORD code) {
  return err(std::error_code(static_cast<int>(code), std::system_category()));
}

text::WriteResult last_error() {
  const DWORD code = GetLastError();
  return failure(code != 0 ? code : ERROR_WRITE_FAULT);
}

// A pipe in PIPE_NOWAIT mode took nothing: sleeps before the next try,
// longer each time up to a bound, so that a reader that is a moment behind
// is caught at once and one that stalls costs few wake-ups. False once a
// Ctrl-C has arrived: the line is dropped.
bool wait_for_room(DWORD& delay) {
  if (CtrlC::arrived()) return false;
  Sleep(delay);
  delay = std::min<DWORD>(delay * 2, 16);
  return !CtrlC::arrived();
}

// A console takes text, not bytes: each piece goes out as UTF-16. Pieces
// end on whole characters (ConsoleLine cuts them so).
text::WriteResult write_console(HANDLE console, std::string_view utf8) {
  const std::wstring text = win32::to_wide(utf8);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16 * 1024));
    DWORD written = 0;
    if (!cancellable(
            [&] { return WriteConsoleW(console, rest.data(), chunk, &written, nullptr); }) ||
        written == 0) {
      return last_error();
    }
    rest.remove_prefix(written);
  }
  return {};
}

}  // namespace

// The Ctrl-C is recorded before the writer is looked for: a write that
// begins after the look sees it, and has itself cancelled.
void win32::stop_stderr_waits() { cancel_write(); }

text::WriteResult write_stderr(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) return write_console(out, bytes);
  // A file or pipe gets the exact bytes; a pipe may take a piece in parts.
  DWORD delay = 1;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!cancellable([&] { return WriteFile(out, bytes.data(), chunk, &written, nullptr); })) {
      return last_error();
    }
    if (written > 0) {
      bytes.remove_prefix(written);
      delay = 1;
      continue;
    }
    if (GetFileType(out) != FILE_TYPE_PIPE) return failure(ERROR_WRITE_FAULT);
    if (!wait_for_room(delay)) return failure(ERROR_OPERATION_ABORTED);
  }
  return {};
}

}  // namespace vessamar::platform
