#pragma once
// Debug text forms: one line that shows a value the way its type is written,
// `MediaInfo { url: "a", width: 3 }`, `IO(Kind(Other))`, `[1, 2]`. Every type
// with a form has a member `fmt_debug(DebugSink&) const`; the builders below
// write the struct, tuple and list shapes, and one {fmt} formatter serves
// every such type, so `fmt::format("{}", value)` gives the same text.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "text/debug_sink.hpp"
#include "text/quoted.hpp"

namespace vessamar::text {

template <class T>
concept HasDebugForm = requires(const T& value, DebugSink& sink) {
  { value.fmt_debug(sink) } -> std::same_as<WriteResult>;
};

// Prints as the text itself, unquoted: the name of a kind, say.
struct Verbatim {
  std::string_view text;
  WriteResult fmt_debug(DebugSink& sink) const { return sink.write(text); }
};

// A form given by a function, for a value whose form depends on its field
// (an open enumeration stored as a plain number).
template <class F>
struct DebugWith {
  F form;
  WriteResult fmt_debug(DebugSink& sink) const { return form(sink); }
};
template <class F>
DebugWith(F) -> DebugWith<F>;

WriteResult write_integer(DebugSink& sink, std::int64_t value);
WriteResult write_unsigned(DebugSink& sink, std::uint64_t value);
// NaN, inf, -inf, 0.0, or the shortest digits that read back as `value`, in
// decimal form from 1e-4 up to below 1e16 and in exponent form outside.
WriteResult write_float(DebugSink& sink, float value);
// [0, 137, 255]: every byte, in decimal.
WriteResult write_bytes(DebugSink& sink, std::span<const std::byte> bytes);

template <class T>
WriteResult write_debug(DebugSink& sink, const T& value);

class DebugTuple {
 public:
  DebugTuple(DebugSink& sink, std::string_view name) : sink_(sink) { (void)sink_.write(name); }

  template <class T>
  DebugTuple& field(const T& value) {
    // After a failure the value is not even produced: it may be megabytes.
    if (sink_.failed()) return *this;
    (void)sink_.write(has_fields_ ? ", " : "(");
    has_fields_ = true;
    (void)write_debug(sink_, value);
    return *this;
  }

  // `Name(a, b)`, or `Name` alone without fields.
  WriteResult finish() {
    if (has_fields_) (void)sink_.write(")");
    return sink_.status();
  }

 private:
  DebugSink& sink_;
  bool has_fields_ = false;
};

class DebugStruct {
 public:
  DebugStruct(DebugSink& sink, std::string_view name) : sink_(sink) { (void)sink_.write(name); }

  template <class T>
  DebugStruct& field(std::string_view name, const T& value) {
    if (sink_.failed()) return *this;
    (void)sink_.write(has_fields_ ? ", " : " { ");
    has_fields_ = true;
    (void)sink_.write(name);
    (void)sink_.write(": ");
    (void)write_debug(sink_, value);
    return *this;
  }

  // `Name { a: 1, b: 2 }`, or `Name` alone without fields.
  WriteResult finish() {
    if (has_fields_) (void)sink_.write(" }");
    return sink_.status();
  }

 private:
  DebugSink& sink_;
  bool has_fields_ = false;
};

class DebugList {
 public:
  explicit DebugList(DebugSink& sink) : sink_(sink) { (void)sink_.write("["); }

  template <class T>
  DebugList& entry(const T& value) {
    if (sink_.failed()) return *this;
    if (has_entries_) (void)sink_.write(", ");
    has_entries_ = true;
    (void)write_debug(sink_, value);
    return *this;
  }

  template <class Range>
  DebugList& entries(const Range& range) {
    for (const auto& value : range) {
      if (sink_.failed()) break;
      entry(value);
    }
    return *this;
  }

  // `[a, b]`, or `[]`.
  WriteResult finish() {
    (void)sink_.write("]");
    return sink_.status();
  }

 private:
  DebugSink& sink_;
  bool has_entries_ = false;
};

inline DebugTuple debug_tuple(DebugSink& sink, std::string_view name) { return {sink, name}; }
inline DebugStruct debug_struct(DebugSink& sink, std::string_view name) { return {sink, name}; }
inline DebugList debug_list(DebugSink& sink) { return DebugList(sink); }

namespace detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <class T>
inline constexpr bool is_pair = false;
template <class A, class B>
inline constexpr bool is_pair<std::pair<A, B>> = true;
template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;
template <class>
inline constexpr bool no_form = false;
}  // namespace detail

// The form of a field's value: its own for a type that has one; otherwise
// strings quoted, numbers in decimal, `true`/`false`, `None`/`Some(..)`,
// pairs as `(a, b)`, bytes and vectors as lists.
template <class T>
WriteResult write_debug(DebugSink& sink, const T& value) {
  if constexpr (HasDebugForm<T>) {
    return value.fmt_debug(sink);
  } else if constexpr (std::is_same_v<T, bool>) {
    return sink.write(value ? "true" : "false");
  } else if constexpr (std::is_same_v<T, float>) {
    return write_float(sink, value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return write_integer(sink, value);
  } else if constexpr (std::is_integral_v<T>) {
    return write_unsigned(sink, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return write_quoted(sink, value);
  } else if constexpr (std::is_convertible_v<const T&, std::span<const std::byte>>) {
    return write_bytes(sink, value);
  } else if constexpr (detail::is_optional<T>) {
    if (!value) return sink.write("None");
    return debug_tuple(sink, "Some").field(*value).finish();
  } else if constexpr (detail::is_pair<T>) {
    return debug_tuple(sink, "").field(value.first).field(value.second).finish();
  } else if constexpr (detail::is_vector<T>) {
    return debug_list(sink).entries(value).finish();
  } else {
    static_assert(detail::no_form<T>, "this type has no debug form");
  }
}

// Feeds a sink into a {fmt} output: for the formatter below.
template <class Out>
class FmtOutputSink final : public DebugSink {
 public:
  explicit FmtOutputSink(Out out) : out_(out) {}
  Out out() const { return out_; }

 private:
  WriteResult take(std::string_view piece) override {
    out_ = std::copy(piece.begin(), piece.end(), out_);
    return {};
  }
  Out out_;
};

}  // namespace vessamar::text

// The one formatter of every type with a debug form. A form has a single
// shape, so any format option is refused (at compile time with a checked
// format string) rather than ignored.
template <vessamar::text::HasDebugForm T>
struct fmt::formatter<T, char> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    if (ctx.begin() != ctx.end() && *ctx.begin() != '}') {
      throw fmt::format_error("a debug form takes no format options");
    }
    return ctx.begin();
  }

  template <class Context>
  auto format(const T& value, Context& ctx) const {
    vessamar::text::FmtOutputSink<decltype(ctx.out())> sink(ctx.out());
    (void)value.fmt_debug(sink);
    return sink.out();
  }
};
