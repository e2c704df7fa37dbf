// Ctrl-C through our own console control handler. The system calls the
// handler on a thread of its own; the handler counts the event for each
// registration, posts a wake-up to that registration's io_context, and ends
// a wait for standard error that would keep the main thread from it.

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/ctrl_c_backend.hpp"
#include "platform/win32/ctrl_c.hpp"
#include "platform/win32/ctrl_c_impl.hpp"
#include "platform/win32/stderr.hpp"

namespace vessamar::platform {

struct CtrlC::Impl::Slot : std::enable_shared_from_this<Slot> {
  explicit Slot(asio::io_context& context)
      : executor(context.get_executor()), wake(context, asio::steady_timer::time_point::max()) {}
  asio::io_context::executor_type executor;
  asio::steady_timer wake;  // touched on the io_context's thread only
  std::atomic<unsigned> pending{0};
};

namespace {

using Slot = CtrlC::Impl::Slot;

struct Registry {
  std::mutex mutex;
  bool installed = false;
  std::vector<Slot*> slots;  // a slot leaves the list before it is destroyed
};

// Never destroyed: the handler stays installed until the process ends.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

}  // namespace

BOOL WINAPI win32::console_ctrl_handler(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  Registry& r = registry();
  {
    const std::lock_guard lock(r.mutex);
    if (r.slots.empty()) return FALSE;
    // Recorded before the wake-up is posted: the event loop may look at it
    // before the wake-up's turn comes in the completion port.
    backend::ctrl_c_arrived.store(true);
    for (Slot* slot : r.slots) {
      slot->pending.fetch_add(1);
      asio::post(slot->executor, [weak = slot->weak_from_this()] {
        if (const auto s = weak.lock()) s->wake.cancel();
      });
    }
  }
  // The main thread may be blocked in a console line that nobody reads; it
  // has to get back to the event loop to take the Ctrl-C.
  win32::stop_stderr_waits();
  return TRUE;
}

CtrlC::Impl::Impl(std::shared_ptr<Slot> s) : slot(std::move(s)) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.slots.push_back(slot.get());
}

CtrlC::Impl::~Impl() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.slots.erase(std::find(r.slots.begin(), r.slots.end(), slot.get()));
}

Result<CtrlC, IoError> CtrlC::listen(asio::io_context& context) {
  {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (!r.installed) {
      if (!SetConsoleCtrlHandler(win32::console_ctrl_handler, TRUE)) {
        return err(IoError::last_os_error());
      }
      r.installed = true;
    }
  }
  backend::ctrl_c_arrived.store(false);
  return CtrlC(std::make_unique<Impl>(std::make_shared<Slot>(context)));
}

asio::awaitable<void> CtrlC::wait() {
  Slot& slot = *impl_->slot;
  while (slot.pending.load() == 0) {
    // The handler's wake-up cancels the timer.
    asio::error_code ignored;
    co_await slot.wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  slot.pending.fetch_sub(1);
}

}  // namespace vessamar::platform
