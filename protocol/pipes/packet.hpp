#pragma once
// Packets on the worker's standard input and output: an 8-byte little-endian
// payload length, then the payload. Works on any stream with the members of
// platform::PipeWriter / platform::PipeReader.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <fmt/format.h>

#include "common/result.hpp"
#include "platform/io_error.hpp"

namespace vessamar::protocol {

// The format sets no bound; a reply longer than this is refused before any
// memory is reserved for it, so a corrupt length cannot exhaust the process.
// Its payload is still read, in pieces of at most packet_skip_piece bytes
// that are dropped, so the stream stays in step for the next packet.
inline constexpr std::uint64_t max_packet_length = 64 * 1024 * 1024;
inline constexpr std::size_t packet_skip_piece = 16 * 1024;

inline constexpr std::size_t packet_length_size = 8;

namespace detail {

// Writes every byte; a write that accepts nothing is WriteZero.
template <class Writer>
asio::awaitable<Result<void, IoError>> write_all(Writer& writer, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    auto written = co_await writer.write_some(bytes);
    if (!written) co_return err(std::move(written).error());
    if (*written == 0) co_return err(IoError::from_kind(ErrorKind::WriteZero));
    bytes = bytes.subspan(std::min(*written, bytes.size()));
  }
  co_return Result<void, IoError>{};
}

// Fills `buffer` exactly, never asking for more than it still lacks.
// `eof` is the error for an end of stream before it is full.
template <class Reader>
asio::awaitable<Result<void, IoError>> read_exact(Reader& reader, std::span<std::byte> buffer,
                                                  IoError eof) {
  while (!buffer.empty()) {
    auto got = co_await reader.read_some(buffer);
    if (!got) co_return err(std::move(got).error());
    if (*got == 0) co_return err(std::move(eof));
    buffer = buffer.subspan(std::min(*got, buffer.size()));
  }
  co_return Result<void, IoError>{};
}

// Reads and drops `count` bytes, never asking for more than remain. An end
// of stream or a read error ends it quietly: the caller reports its own
// error, and the next read meets the stream as it then is.
template <class Reader>
asio::awaitable<void> skip(Reader& reader, std::uint64_t count) {
  std::array<std::byte, packet_skip_piece> scratch{};
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
    auto got = co_await reader.read_some(std::span(scratch).first(want));
    if (!got || *got == 0) co_return;
    count -= std::min(*got, want);
  }
}

}  // namespace detail

// Writes one packet: the length, the payload, then one flush. Bytes already
// accepted when an error occurs stay on the stream.
template <class Writer>
asio::awaitable<Result<void, IoError>> write_packet(Writer& writer,
                                                    std::span<const std::byte> data) {
  std::array<std::byte, packet_length_size> length{};
  auto len = static_cast<std::uint64_t>(data.size());
  for (auto& b : length) {
    b = static_cast<std::byte>(len & 0xFF);
    len >>= 8;
  }
  if (auto r = co_await detail::write_all(writer, length); !r) co_return std::move(r);
  if (auto r = co_await detail::write_all(writer, data); !r) co_return std::move(r);
  co_return co_await writer.flush();
}

// Reads exactly one packet and returns its payload; whatever follows it on
// the stream stays unread.
template <class Reader>
asio::awaitable<Result<std::vector<std::byte>, IoError>> read_packet(Reader& reader) {
  std::array<std::byte, packet_length_size> length{};
  if (auto r =
          co_await detail::read_exact(reader, length, IoError::from_kind(ErrorKind::UnexpectedEof));
      !r) {
    co_return err(std::move(r).error());
  }
  std::uint64_t len = 0;
  for (std::size_t i = packet_length_size; i-- > 0;) {
    len = (len << 8) | std::to_integer<std::uint64_t>(length[i]);
  }
  if (len > max_packet_length) {
    // The payload still goes, so that the next read starts at the next length.
    co_await detail::skip(reader, len);
    co_return err(IoError::custom(
        ErrorKind::InvalidData,
        fmt::format("packet length {} exceeds the limit of {} bytes", len, max_packet_length)));
  }

  std::vector<std::byte> payload(static_cast<std::size_t>(len));
  if (auto r = co_await detail::read_exact(
          reader, payload, IoError::with_message(ErrorKind::UnexpectedEof, "early eof"));
      !r) {
    co_return err(std::move(r).error());
  }
  co_return std::move(payload);
}

}  // namespace vessamar::protocol
