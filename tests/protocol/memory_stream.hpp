#pragma once
// In-memory stand-ins for the worker's pipes, with scripted piece sizes,
// ends of stream and errors, and a record of what each call asked for. The
// operations on them end without waiting, so run_to_end() runs them.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include <asio/awaitable.hpp>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::test {

// Hands out its bytes in the given pieces, each read taking at most what is
// asked for; when the pieces are used up, ends the stream or reports `error`.
struct MemoryReader {
  std::deque<std::vector<std::byte>> pieces;
  std::optional<IoError> error;
  std::vector<std::size_t> asked;

  asio::awaitable<Result<std::size_t, IoError>> read_some(std::span<std::byte> buffer) {
    asked.push_back(buffer.size());
    if (pieces.empty()) {
      if (error) co_return err(*error);
      co_return std::size_t{0};
    }
    auto& front = pieces.front();
    const std::size_t n = std::min(front.size(), buffer.size());
    std::copy_n(front.begin(), n, buffer.begin());
    front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
    if (front.empty()) pieces.pop_front();
    co_return n;
  }
};

// Collects what it accepts in `stream`. Each write accepts at most
// `max_accept` bytes; the write numbered `zero_at` accepts none and the one
// numbered `fail_at` reports `error`.
struct MemoryWriter {
  std::vector<std::byte> stream;
  std::vector<std::size_t> offered;
  std::size_t max_accept = static_cast<std::size_t>(-1);
  std::optional<std::size_t> zero_at;
  std::optional<std::size_t> fail_at;
  std::optional<IoError> error;
  std::optional<IoError> flush_error;
  int flushes = 0;

  asio::awaitable<Result<std::size_t, IoError>> write_some(std::span<const std::byte> bytes) {
    const std::size_t call = offered.size();
    offered.push_back(bytes.size());
    if (fail_at == call) co_return err(*error);
    if (zero_at == call) co_return std::size_t{0};
    const std::size_t n = std::min(bytes.size(), max_accept);
    stream.insert(stream.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    co_return n;
  }

  asio::awaitable<Result<void, IoError>> flush() {
    ++flushes;
    if (flush_error) co_return err(*flush_error);
    co_return Result<void, IoError>{};
  }
};

}  // namespace vessamar::test
