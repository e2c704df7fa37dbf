// The part of CtrlC that both backends share: the record of an arrival and
// the registration's ownership.

#include "platform/ctrl_c.hpp"
#include "platform/ctrl_c_backend.hpp"
// The backend's CtrlC::Impl, from its own folder.
#include "ctrl_c_impl.hpp"

namespace vessamar::platform {

std::atomic<bool> backend::ctrl_c_arrived{false};

bool CtrlC::arrived() { return backend::ctrl_c_arrived.load(); }

CtrlC::CtrlC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CtrlC::CtrlC(CtrlC&&) noexcept = default;
CtrlC& CtrlC::operator=(CtrlC&&) noexcept = default;
CtrlC::~CtrlC() = default;

}  // namespace vessamar::platform
