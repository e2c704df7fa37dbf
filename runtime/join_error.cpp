/*
 * Debug forms of JoinError's cases: the task number is wrapped in a local Id tuple, and a fault
 * without text prints .. in place of its message, e.g. Fault(Id(3), ..).
 */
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

text::WriteResult JoinErrorCases::Cancelled::fmt_debug(text::DebugSink& sink) const {
  return text::debug_tuple(sink, "Cancelled").field(TaskId{id}).finish();
}

text::WriteResult JoinErrorCases::Fault::fmt_debug(text::DebugSink& sink) const {
  auto form = text::debug_tuple(sink, "Fault");
  form.field(TaskId{id});
  if (message) return form.field(*message).finish();
  return form.field(text::Verbatim{".."}).finish();
}

}  // namespace vessamar
