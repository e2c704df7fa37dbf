/*
 * Sends console lines to standard error by default, through an atomic output pointer that can be
 * swapped for another output. ConsoleLine buffers each line; take fills the buffer, and whenever
 * it is full it writes the prefix that ends on a whole UTF-8 character and slides the remaining
 * bytes to the front. finish writes whatever is left, or gives back the first failure.
 */
#include "runtime/console.hpp"

#include "platform/stderr.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vessamar {

namespace {

class StderrOutput final : public ConsoleOutput {
 public:
  text::WriteResult write(std::string_view bytes) override { return platform::write_stderr(bytes); }
};

StderrOutput stderr_output;
std::atomic<ConsoleOutput*> current_output{&stderr_output};

// Where a full buffer may be cut: before a UTF-8 sequence that the buffer
// does not hold whole. Bytes that are no valid sequence cut anywhere.
std::size_t whole_characters(const char* bytes, std::size_t size) {
  // Only the last three bytes are checked, since a sequence is at most four bytes long; e.g. a
  // buffer ending E2 82: back 1 is a continuation, back 2 is lead E2 of length 3 > 2, so the cut
  // leaves those two bytes for the next write.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto b = static_cast<unsigned char>(bytes[size - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

}  // namespace

ConsoleOutput& console_output() { return *current_output.load(std::memory_order_acquire); }

ConsoleOutput& replace_console_output(ConsoleOutput& output) {
  return *current_output.exchange(&output, std::memory_order_acq_rel);
}

text::WriteResult ConsoleLine::take(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t n = std::min(piece.size(), capacity - used_);
    std::memcpy(buffer_ + used_, piece.data(), n);
    used_ += n;
    piece.remove_prefix(n);
    // The piece is used up without filling the buffer, so nothing is written yet.
    if (used_ < capacity) break;
    const std::size_t cut = whole_characters(buffer_, used_);
    if (auto written = output_.write(std::string_view(buffer_, cut)); !written) return written;
    std::memmove(buffer_, buffer_ + cut, used_ - cut);
    used_ -= cut;
  }
  return {};
}

text::WriteResult ConsoleLine::finish() {
  if (failed() || used_ == 0) return status();
  auto written = output_.write(std::string_view(buffer_, used_));
  used_ = 0;
  return keep(std::move(written));
}

}  // namespace vessamar
