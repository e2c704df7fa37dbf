// The record of a Ctrl-C's arrival, kept apart from the registrations: the
// writes to standard error, which everything else sits on, read it too.

#include "platform/ctrl_c.hpp"
#include "platform/ctrl_c_backend.hpp"

namespace vessamar::platform {

std::atomic<bool> backend::ctrl_c_arrived{false};

bool CtrlC::arrived() { return backend::ctrl_c_arrived.load(); }

}  // namespace vessamar::platform
