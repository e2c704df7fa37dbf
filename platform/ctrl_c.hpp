#pragma once
// Ctrl-C as an awaitable event. Only a waiting registration takes a Ctrl-C;
// any console event that nobody waits for gets the system's default handling,
// which ends the process.

#include <memory>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::platform {

class CtrlC {
 public:
  struct Impl;
  // Starts taking Ctrl-C for this registration (Windows: installs the
  // console control handler on first use; Linux: catches SIGINT). A process
  // started with Ctrl-C ignored keeps ignoring it: the wait never completes.
  static Result<CtrlC, IoError> listen(asio::io_context& context);

  explicit CtrlC(std::unique_ptr<Impl> impl);
  CtrlC(CtrlC&&) noexcept;
  CtrlC& operator=(CtrlC&&) noexcept;
  // Releases the registration: Ctrl-C gets the default handling again. Until
  // then every Ctrl-C counts as handled, also one after the first.
  ~CtrlC();

  // Completes at the next Ctrl-C, or when no more can be delivered.
  asio::awaitable<void> wait();

  // True from the moment a Ctrl-C reaches a registration, before its wait
  // has resumed, until the next registration is made. A Ctrl-C counts from
  // its arrival: what happens after it must not start a worker that missed it.
  // (On Linux a worker started as the Ctrl-C arrives is sent it as well.)
  static bool arrived();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vessamar::platform
