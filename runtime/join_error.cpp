#include "runtime/join_error.hpp"

namespace vessamar {

namespace {

struct TaskId {
  std::uint64_t id;
  text::WriteResult fmt_debug(text::DebugSink& sink) const {
    return text::debug_tuple(sink, "Id").field(id).finish();
  }
};

}  // namespace

text::WriteResult JoinError::fmt_debug(text::DebugSink& sink) const {
  struct Visitor {
    text::DebugSink& sink;
    text::WriteResult operator()(const Cancelled& c) const {
      return text::debug_tuple(sink, "Cancelled").field(TaskId{c.id}).finish();
    }
    text::WriteResult operator()(const Fault& f) const {
      auto form = text::debug_tuple(sink, "Fault");
      form.field(TaskId{f.id});
      if (f.message) return form.field(*f.message).finish();
      return form.field(text::Verbatim{".."}).finish();
    }
  };
  return std::visit(Visitor{sink}, value_);
}

}  // namespace vessamar
