#pragma once
// A Ctrl-C registration on Windows: its slot in the console handler's list.

#include <memory>

#include "platform/ctrl_c.hpp"

namespace vessamar::platform {

struct CtrlC::Impl {
  // What the handler counts and wakes; defined with the handler.
  struct Slot;
  explicit Impl(std::shared_ptr<Slot> s);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();
  std::shared_ptr<Slot> slot;
};

}  // namespace vessamar::platform
