#pragma once
// What each backend shares with the common part of CtrlC (ctrl_c.cpp). The
// backend supplies CtrlC::Impl in its own ctrl_c_impl.hpp, CtrlC::listen and
// CtrlC::wait.

#include <atomic>

namespace vessamar::platform::backend {

// Set when a Ctrl-C reaches a registration, cleared when a registration is
// made; CtrlC::arrived() reads it. A signal handler may set it.
extern std::atomic<bool> ctrl_c_arrived;

}  // namespace vessamar::platform::backend
