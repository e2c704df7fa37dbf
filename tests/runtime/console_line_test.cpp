// Console lines: one write for a short line, bounded pieces in order for a
// long one, never half a character in a piece, nothing after a failure.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "console_capture.hpp"
#include "runtime/console.hpp"
#include "platform/io_error.hpp"
#include "protocol/response.hpp"

namespace vessamar {
namespace {

// Keeps every piece; fails from the `fail_at`-th write on.
class PieceLog final : public ConsoleOutput {
 public:
  explicit PieceLog(std::size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}
  std::vector<std::string> pieces;
  std::size_t attempts = 0;

  text::WriteResult write(std::string_view bytes) override {
    if (++attempts >= fail_at_) return err(std::make_error_code(std::errc::broken_pipe));
    pieces.emplace_back(bytes);
    return {};
  }

 private:
  std::size_t fail_at_;
};

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

TEST(ConsoleLine, ShortLineLeavesInOneWrite) {
  test::ConsoleCapture console;
  print_line("Error: {}\n", IoError::from_kind(ErrorKind::Other));
  print_line("framewright crashed. Restarting...\n");
  EXPECT_EQ(console.text(), "Error: Kind(Other)\nframewright crashed. Restarting...\n");
  EXPECT_EQ(console.writes(), 2u);
}

TEST(ConsoleLine, LongLineLeavesInBoundedPiecesInOrder) {
  protocol::Response response;
  for (int i = 0; i < 100000; ++i) response.snapshot.push_back(static_cast<std::byte>(i * 31));
  text::StringSink whole;
  ASSERT_TRUE(response.fmt_debug(whole));

  PieceLog log;
  ConsoleLine line(log);
  ASSERT_TRUE(text::format_to(line, "Received response: {}\n", response));
  ASSERT_TRUE(line.finish());
  EXPECT_GT(log.pieces.size(), 1u);
  for (const auto& piece : log.pieces) EXPECT_LE(piece.size(), ConsoleLine::capacity);
  EXPECT_EQ(joined(log.pieces), "Received response: " + whole.text() + "\n");
}

TEST(ConsoleLine, PiecesEndOnWholeCharacters) {
  // "é" is two bytes, "€" three, "😀" four: with an odd start, some of them
  // straddle the buffer's end.
  for (const std::string character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    std::string text = "x";
    while (text.size() < 3 * ConsoleLine::capacity) text += character;
    PieceLog log;
    ConsoleLine line(log);
    ASSERT_TRUE(line.write(text));
    ASSERT_TRUE(line.finish());
    ASSERT_GT(log.pieces.size(), 2u);
    std::size_t end = 0;  // where each piece ends in `text`
    for (const auto& piece : log.pieces) {
      end += piece.size();
      EXPECT_EQ((end - 1) % character.size(), 0u) << "a piece ending at " << end;
    }
    EXPECT_EQ(joined(log.pieces), text);
  }
}

TEST(ConsoleLine, FirstFailedWriteEndsTheLine) {
  protocol::Response response;
  response.snapshot.assign(1 << 20, std::byte{7});
  PieceLog log(3);
  ConsoleLine line(log);
  const text::WriteResult result = text::format_to(line, "{}\n", response);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::make_error_code(std::errc::broken_pipe));
  EXPECT_EQ(log.attempts, 3u);
  EXPECT_FALSE(line.finish());
  EXPECT_EQ(log.attempts, 3u);
}

}  // namespace
}  // namespace vessamar
