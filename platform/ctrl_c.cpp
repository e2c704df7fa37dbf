// The part of CtrlC that both backends share: the registration's ownership.
// The record of an arrival is in ctrl_c_arrived.cpp.

#include "platform/ctrl_c.hpp"
// The backend's CtrlC::Impl, from its own folder.
#include "ctrl_c_impl.hpp"

namespace vessamar::platform {

CtrlC::CtrlC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CtrlC::CtrlC(CtrlC&&) noexcept = default;
CtrlC& CtrlC::operator=(CtrlC&&) noexcept = default;
CtrlC::~CtrlC() = default;

}  // namespace vessamar::platform
