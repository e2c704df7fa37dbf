#pragma once
// A {fmt} format string written straight into a sink: the literal text in
// pieces, each argument as it comes. A value with a debug form writes itself
// into the sink, so a line holding a large one is never formatted whole into
// memory, and the first write failure stops the line.

#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "text/debug_form.hpp"

namespace vessamar::text {

namespace detail {

// An output iterator into a sink, for the few small values that {fmt}
// formats itself (numbers, a source location's line).
class SinkIterator {
 public:
  using iterator_category = std::output_iterator_tag;
  using value_type = void;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = void;

  explicit SinkIterator(DebugSink& sink) : sink_(&sink) {}
  SinkIterator& operator=(char c) {
    (void)sink_->write(std::string_view(&c, 1));
    return *this;
  }
  SinkIterator& operator*() { return *this; }
  SinkIterator& operator++() { return *this; }
  SinkIterator operator++(int) { return *this; }

 private:
  DebugSink* sink_;
};

// Writes the literal text of `format` up to its next replacement field, with
// "{{" and "}}" unescaped; gives the field ("{}" or "{:options}") and removes
// both from `format`. An empty field when none is left.
inline std::string_view next_field(DebugSink& sink, std::string_view& format) {
  while (!format.empty() && !sink.failed()) {
    const auto brace = format.find_first_of("{}");
    if (brace == std::string_view::npos) {
      (void)sink.write(format);
      format = {};
      break;
    }
    (void)sink.write(format.substr(0, brace));
    // The format string was checked at compile time, so a brace is either
    // doubled or opens a field that a closing brace ends.
    if (brace + 1 < format.size() && format[brace + 1] == format[brace]) {
      (void)sink.write(format.substr(brace, 1));
      format.remove_prefix(brace + 2);
      continue;
    }
    const auto close = format.find('}', brace);
    const std::string_view field = format.substr(brace, close - brace + 1);
    format.remove_prefix(close + 1);
    return field;
  }
  return {};
}

template <class T>
void write_argument(DebugSink& sink, std::string_view field, const T& value) {
  if constexpr (HasDebugForm<T>) {
    (void)value.fmt_debug(sink);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    if (field == "{}") {
      (void)sink.write(std::string_view(value));
      return;
    }
    fmt::format_to(SinkIterator(sink), fmt::runtime(field), value);
  } else {
    fmt::format_to(SinkIterator(sink), fmt::runtime(field), value);
  }
}

template <class... Args>
WriteResult format_checked(DebugSink& sink, std::string_view format, const Args&... args) {
  ((sink.failed() ? void() : write_argument(sink, next_field(sink, format), args)), ...);
  if (!sink.failed()) (void)next_field(sink, format);
  return sink.status();
}

}  // namespace detail

// The arguments take the replacement fields in order; fields name no
// argument index.
template <class... Args>
WriteResult format_to(DebugSink& sink, fmt::format_string<Args...> format, Args&&... args) {
  const fmt::string_view text = format;
  return detail::format_checked(sink, std::string_view(text.data(), text.size()), args...);
}

}  // namespace vessamar::text
