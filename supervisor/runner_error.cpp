/*
 * Writes a RunnerError's debug form as a tuple named after its case. IO and Join carry their held
 * error as the one field; the two worker cases have no fields.
 */
#include "supervisor/runner_error.hpp"

namespace vessamar {

text::WriteResult RunnerError::fmt_debug(text::DebugSink& sink) const {
  struct Visitor {
    text::DebugSink& sink;
    text::WriteResult operator()(const IO& e) const {
      return text::debug_tuple(sink, "IO").field(e.error).finish();
    }
    text::WriteResult operator()(const Join& e) const {
      return text::debug_tuple(sink, "Join").field(e.error).finish();
    }
    text::WriteResult operator()(const FramewrightProcess&) const {
      return text::debug_tuple(sink, "FramewrightProcess").finish();
    }
    text::WriteResult operator()(const FramewrightNotFound&) const {
      return text::debug_tuple(sink, "FramewrightNotFound").finish();
    }
  };
  // The visitor has one operator for each of the four alternatives, so every case has a form.
  return std::visit(Visitor{sink}, value_);
}

}  // namespace vessamar
