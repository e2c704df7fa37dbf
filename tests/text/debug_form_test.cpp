// The sink, the struct/tuple/list builders and the streaming of a format
// string into a sink.

#include "text/debug_form.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "text/format_sink.hpp"

namespace vessamar::text {
namespace {

// Takes `room` pieces, then fails every write with `code`.
class FailingSink final : public DebugSink {
 public:
  // `room` is the number of takes that succeed; the take after them, and every later one, returns
  // `code` as an error.
  FailingSink(std::size_t room, std::errc code) : room_(room), code_(std::make_error_code(code)) {}
  const std::string& text() const { return text_; }
  std::size_t takes() const { return takes_; }

 private:
  // Counts every call, the failing ones too, so takes() is the number of pieces offered: with room
  // 2, the third call fails and takes() gives 3.
  WriteResult take(std::string_view piece) override {
    ++takes_;
    if (room_ == 0) return err(code_);
    --room_;
    text_.append(piece);
    return {};
  }
  std::size_t room_;
  std::error_code code_;
  std::string text_;
  std::size_t takes_ = 0;
};

// A user type printed through its own fmt_debug; the tests expect the optional field as Some("…")
// with its string quoted and escaped, or as None.
struct Point {
  int x;
  std::optional<std::string> label;
  WriteResult fmt_debug(DebugSink& sink) const {
    return debug_struct(sink, "Point").field("x", x).field("label", label).finish();
  }
};

// Writes `value` through write_debug into a fresh StringSink, expects success and gives the text.
template <class T>
std::string text_of(const T& value) {
  StringSink sink;
  EXPECT_TRUE(write_debug(sink, value));
  return sink.text();
}

// A struct with no fields and a tuple with no fields both print only their name; bytes print as
// decimal numbers, not characters.
TEST(DebugForm, Shapes) {
  StringSink sink;
  EXPECT_TRUE(debug_struct(sink, "Empty").finish());
  EXPECT_EQ(sink.text(), "Empty");

  StringSink tuple;
  EXPECT_TRUE(debug_tuple(tuple, "Bare").finish());
  EXPECT_TRUE(tuple.write(" "));
  EXPECT_TRUE(debug_tuple(tuple, "Pair").field(1u).field(Verbatim{"x"}).finish());
  EXPECT_EQ(tuple.text(), "Bare Pair(1, x)");

  EXPECT_EQ(text_of(Point{-3, "a\"b"}), "Point { x: -3, label: Some(\"a\\\"b\") }");
  EXPECT_EQ(text_of(Point{0, std::nullopt}), "Point { x: 0, label: None }");
  EXPECT_EQ(text_of(std::vector<std::pair<const char*, int>>{{"a", 1}, {"b", 2}}),
            "[(\"a\", 1), (\"b\", 2)]");
  EXPECT_EQ(text_of(std::vector<int>{}), "[]");
  EXPECT_EQ(text_of(std::vector<std::byte>{std::byte{0}, std::byte{255}}), "[0, 255]");
  EXPECT_EQ(text_of(true), "true");
}

// fmt::runtime defers the check of "{:>40}" to run time, where the formatter must throw because it
// takes no options at all.
TEST(DebugForm, FormatterGivesTheSameTextAndRefusesOptions) {
  EXPECT_EQ(fmt::format("<{}>", Point{7, "p"}), "<Point { x: 7, label: Some(\"p\") }>");
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:>40}"), Point{7, "p"}), fmt::format_error);
}

TEST(DebugForm, FirstFailureStopsTheTextAndIsPassedUp) {
  // Every cut point: the text written is a prefix of the whole, nothing is
  // taken after the failing write, and the failure comes back unchanged.
  const Point point{12, "label"};
  const std::string whole = text_of(point);
  // Every room from 0 to 7 must fail, so printing this point must need at least eight pieces.
  for (std::size_t room = 0; room < 8; ++room) {
    FailingSink sink(room, std::errc::no_space_on_device);
    const WriteResult result = point.fmt_debug(sink);
    ASSERT_FALSE(result) << room;
    EXPECT_EQ(result.error(), std::make_error_code(std::errc::no_space_on_device));
    // room pieces were taken and then one more take failed, so the sink was called exactly room +
    // 1 times.
    EXPECT_EQ(sink.takes(), room + 1);
    EXPECT_EQ(whole.substr(0, sink.text().size()), sink.text());
    // After the first failure the sink refuses further writes without calling take again, so the
    // count stays the same.
    EXPECT_FALSE(sink.write("more"));
    EXPECT_EQ(sink.takes(), room + 1);
  }
}

TEST(DebugForm, ByteListsEndingAtAndAroundABlockBoundary) {
  // A byte list is gathered in 4 KiB blocks: 819 texts "255, " or 1365
  // texts "0, " fill one to its last byte, so the last separator is dropped
  // right at, before and after a block's end.
  for (const int value : {0, 9, 99, 255}) {
    // 2731 texts "0, " come to 8193 bytes, so that list runs just past the end of a second block.
    for (const std::size_t count : {818u, 819u, 820u, 1364u, 1365u, 1366u, 2731u}) {
      const std::vector<std::byte> bytes(count, static_cast<std::byte>(value));
      const std::vector<int> values(count, value);
      // The expected text comes from fmt::join, so the test does not check the byte printing
      // against itself.
      EXPECT_EQ(text_of(bytes), fmt::format("[{}]", fmt::join(values, ", ")))
          << value << " x " << count;
    }
  }
}

// The list is 1 MiB; three takes succeed and the fourth fails, so takes() of 4 shows the gathering
// stops at the failure rather than printing all the bytes. The text then holds at most three
// blocks of 4096 bytes.
TEST(DebugForm, LargeByteListStopsAtTheFailure) {
  const std::vector<std::byte> bytes(1 << 20, std::byte{200});
  FailingSink sink(3, std::errc::broken_pipe);
  const WriteResult result = write_debug(sink, bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::make_error_code(std::errc::broken_pipe));
  EXPECT_EQ(sink.takes(), 4u);
  EXPECT_LE(sink.text().size(), 3 * 4096u);
}

// Streams the format string and its arguments into a StringSink through format_to, expecting
// success.
template <class... Args>
std::string formatted(fmt::format_string<Args...> format, Args&&... args) {
  StringSink sink;
  EXPECT_TRUE(format_to(sink, format, std::forward<Args>(args)...));
  return sink.text();
}

// A Point is printed through fmt_debug, while a plain string is printed as it is, not quoted.
// Standard options such as ">4" and "x" still apply to integers, and "{{" and "}}" print single
// braces.
TEST(FormatToSink, LiteralsFieldsAndEscapedBraces) {
  EXPECT_EQ(
      formatted("{{{}}} and {} at {}:{}\n", Point{1, std::nullopt}, std::string("file"), 10u, -2),
      "{Point { x: 1, label: None }} and file at 10:-2\n");
  EXPECT_EQ(formatted("{:>4}|{:x}|{}", 7, 255, "raw text, not quoted"),
            "   7|ff|raw text, not quoted");
  EXPECT_EQ(formatted("no fields }}"), "no fields }");
}

// With room 2, "a" and the name "Point" are taken and the third take fails. This shows the
// struct's name goes to the sink as a piece of its own, and nothing after "b" is written.
TEST(FormatToSink, StopsAtTheFirstFailure) {
  FailingSink sink(2, std::errc::io_error);
  const WriteResult result = format_to(sink, "a{}b{}c", Point{1, "x"}, 5);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::make_error_code(std::errc::io_error));
  EXPECT_EQ(sink.takes(), 3u);
  EXPECT_EQ(sink.text(), "aPoint");
}

}  // namespace
}  // namespace vessamar::text
