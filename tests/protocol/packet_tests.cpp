/*
 * Tests write_packet and read_packet against the in-memory reader and writer, and checks the frame
 * they share: an 8-byte little-endian length, then the payload, then one flush. On the write side
 * it checks that short writes are continued, that a write accepting nothing stops the packet, and
 * that errors pass through. On the read side it checks that pieces are assembled without asking
 * past the packet, and that an end of stream inside the length differs from one inside the
 * payload. Lengths above max_packet_length are refused, yet their payload is still drained so the
 * next packet lines up. run_to_end drives each call to completion.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_stream.hpp"
#include "protocol/pipes/packet.hpp"
#include "request_cases.hpp"
#include "run_to_end.hpp"

namespace vessamar::protocol {
namespace {

using test::bytes_of;
using test::concat;
using test::MemoryReader;
using test::MemoryWriter;
using test::run_to_end;

// Byte i is i*7+1 cut to a byte; since 7 is odd, the first 256 bytes all differ, so a shifted or
// reordered payload never compares equal. For example, n=3 gives 1, 8, 15.
std::vector<std::byte> payload_of(std::size_t n) {
  std::vector<std::byte> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::byte>(i * 7 + 1);
  return out;
}

// Always 8 bytes, lowest first, matching the length prefix: 20 gives 0x14 and seven zeros, and
// UINT64_MAX gives eight 0xFF.
std::vector<std::byte> length_of(std::uint64_t len) {
  std::vector<std::byte> out;
  for (int i = 0; i < 8; ++i, len >>= 8) out.push_back(static_cast<std::byte>(len & 0xFF));
  return out;
}

// Both helpers run the coroutine to its end, so each test sees a finished Result.
Result<void, IoError> write(MemoryWriter& w, const std::vector<std::byte>& data) {
  return run_to_end(write_packet(w, std::span<const std::byte>(data)));
}

Result<std::vector<std::byte>, IoError> read(MemoryReader& r) { return run_to_end(read_packet(r)); }

void expect_error(const IoError& e, ErrorKind kind, std::string_view message) {
  EXPECT_EQ(e.kind(), kind);
  EXPECT_EQ(e.message(), message);
}

// ---- write_packet ---------------------------------------------------------

TEST(WritePacket, EmptyPayloadIsEightZeroBytesThenFlush) {
  MemoryWriter w;
  // An empty payload sends only the length, as one offer of 8 bytes with no zero-sized payload
  // write, but the flush still follows.
  ASSERT_TRUE(write(w, {}).ok());
  EXPECT_EQ(w.stream, std::vector<std::byte>(8));
  EXPECT_EQ(w.offered, std::vector<std::size_t>{8});
  EXPECT_EQ(w.flushes, 1);
}

TEST(WritePacket, LengthThenPayloadAsTwoWritesAndOneFlush) {
  MemoryWriter w;
  const auto payload = payload_of(40);
  ASSERT_TRUE(write(w, payload).ok());
  // 0x28 is 40, the payload size, in the lowest byte.
  EXPECT_EQ(w.stream, concat(bytes_of({0x28, 0, 0, 0, 0, 0, 0, 0}), payload));
  EXPECT_EQ(w.offered, (std::vector<std::size_t>{8, 40}));
  EXPECT_EQ(w.flushes, 1);
}

TEST(WritePacket, ShortWritesAreContinuedFromWhereTheyStopped) {
  MemoryWriter w;
  w.max_accept = 3;
  const auto payload = payload_of(10);
  ASSERT_TRUE(write(w, payload).ok());
  EXPECT_EQ(w.stream, concat(length_of(10), payload));
  // With 3 bytes accepted per write, the length goes out as offers of 8, 5 and 2 (3+3+2), then the
  // payload as 10, 7, 4 and 1 (3+3+3+1); each retry offers only what is still unsent.
  EXPECT_EQ(w.offered, (std::vector<std::size_t>{8, 5, 2, 10, 7, 4, 1}));
  EXPECT_EQ(w.flushes, 1);
}

TEST(WritePacket, SinkAcceptingNothingIsWriteZeroAndStops) {
  const struct {
    const char* name;
    std::size_t zero_at;
    std::size_t bytes_left_on_stream;
  } table[] = {
      {"length", 0, 0},
      {"payload", 1, 8},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    MemoryWriter w;
    // In case "length" the first write, of the length, accepts nothing, so the stream stays empty;
    // in case "payload" the 8 length bytes land and then the payload write accepts nothing.
    w.zero_at = c.zero_at;
    auto r = write(w, payload_of(4));
    ASSERT_FALSE(r.ok());
    // The WriteZero error carries an empty message, and neither failure is followed by a flush.
    expect_error(r.error(), ErrorKind::WriteZero, "");
    EXPECT_EQ(w.offered.size(), c.zero_at + 1);  // nothing written after it
    EXPECT_EQ(w.stream.size(), c.bytes_left_on_stream);
    EXPECT_EQ(w.flushes, 0);
  }
}

TEST(WritePacket, WriteAndFlushErrorsPassUnchanged) {
  // fail_at 0 fails the length write and 1 fails the payload write; the error reaches the caller
  // as given, and nothing further is tried, not even the flush.
  for (std::size_t fail_at : {0u, 1u}) {
    SCOPED_TRACE(fail_at);
    MemoryWriter w;
    w.fail_at = fail_at;
    w.error = IoError::custom(ErrorKind::BrokenPipe, "worker gone");
    auto r = write(w, payload_of(4));
    ASSERT_FALSE(r.ok());
    expect_error(r.error(), ErrorKind::BrokenPipe, "worker gone");
    EXPECT_EQ(w.offered.size(), fail_at + 1);
    EXPECT_EQ(w.flushes, 0);
  }
  MemoryWriter w;
  w.flush_error = IoError::with_message(ErrorKind::Other, "flush failed");
  auto r = write(w, payload_of(4));
  ASSERT_FALSE(r.ok());
  expect_error(r.error(), ErrorKind::Other, "flush failed");
  // The flush error comes after both writes succeeded, so all 12 bytes (8 of length, 4 of payload)
  // are already on the stream.
  EXPECT_EQ(w.stream.size(), 12u);
}

// ---- read_packet ----------------------------------------------------------

TEST(ReadPacket, AssemblesPiecesAndNeverAsksBeyondThePacket) {
  const auto payload = payload_of(20);
  const auto length = length_of(20);
  MemoryReader r;
  // The length arrives split 3+5 and the payload 1+10+9, and the last piece carries one extra byte
  // belonging to a following packet.
  r.pieces = {{length.begin(), length.begin() + 3},
              {length.begin() + 3, length.end()},
              {payload.begin(), payload.begin() + 1},
              {payload.begin() + 1, payload.begin() + 11},
              concat({payload.begin() + 11, payload.end()}, bytes_of({0xEE}))};
  auto got = read(r);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), payload);
  // Each ask is exactly what is still missing: 8 then 5 for the length, then 20, 19 and 9 for the
  // payload, so the last read stops just before 0xEE.
  EXPECT_EQ(r.asked, (std::vector<std::size_t>{8, 5, 20, 19, 9}));
  EXPECT_EQ(r.pieces.front(), bytes_of({0xEE}));  // the next packet's byte stays
}

TEST(ReadPacket, ZeroLengthThenEndOfStreamIsAnEmptyPayload) {
  MemoryReader r;
  r.pieces = {length_of(0)};
  auto got = read(r);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
  // A zero length ends the packet at once; the payload is not read, so the end of stream behind it
  // is never met.
  EXPECT_EQ(r.asked.size(), 1u);
}

TEST(ReadPacket, EndOfStreamInsideTheLengthHasNoMessage) {
  // A shortfall of 0 to 7 length bytes, including an empty stream, gives UnexpectedEof with an
  // empty message, the same result as a clean end between packets in the last test.
  for (std::size_t have = 0; have < 8; ++have) {
    SCOPED_TRACE(have);
    MemoryReader r;
    if (have > 0) r.pieces = {std::vector<std::byte>(have, std::byte{1})};
    auto got = read(r);
    ASSERT_FALSE(got.ok());
    expect_error(got.error(), ErrorKind::UnexpectedEof, "");
  }
}

TEST(ReadPacket, EndOfStreamInsideThePayloadIsEarlyEof) {
  const auto payload = payload_of(5);
  for (std::size_t have = 0; have < payload.size(); ++have) {
    SCOPED_TRACE(have);
    MemoryReader r;
    r.pieces = {concat(length_of(5), {payload.begin(), payload.begin() + have})};
    auto got = read(r);
    ASSERT_FALSE(got.ok());
    // Once the length is whole, a shortfall in the payload carries the message "early eof", which
    // tells it apart from an end at a packet boundary.
    expect_error(got.error(), ErrorKind::UnexpectedEof, "early eof");
  }
}

TEST(ReadPacket, SourceErrorsPassUnchanged) {
  // The error surfaces at 0 and 3 bytes into the length, at 8 right at the payload's start, and at
  // 10 inside the payload.
  for (std::size_t have : {0u, 3u, 8u, 10u}) {
    SCOPED_TRACE(have);
    MemoryReader r;
    auto stream = concat(length_of(4), payload_of(4));
    if (have > 0) r.pieces = {{stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(have)}};
    r.error = IoError::custom(ErrorKind::ConnectionReset, "reset");
    auto got = read(r);
    ASSERT_FALSE(got.ok());
    expect_error(got.error(), ErrorKind::ConnectionReset, "reset");
  }
}

// A refused payload is read through a small buffer; an end of stream or an
// error on the way leaves the refusal as the answer and meets the next read.
TEST(ReadPacket, LengthAboveTheLimitIsRefusedAndWhatFollowsMeetsTheNextRead) {
  // One above the limit, a length with the top bit set, and the largest value all get the same
  // refusal; the 16 bytes that follow are all the stream holds.
  for (std::uint64_t len : {max_packet_length + 1, std::uint64_t{1} << 63, UINT64_MAX}) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(fmt::format("{}, {}", len, fails ? "error" : "end of stream"));
      MemoryReader r;
      r.pieces = {concat(length_of(len), payload_of(16))};
      if (fails) r.error = IoError::custom(ErrorKind::ConnectionReset, "reset");
      auto got = read(r);
      ASSERT_FALSE(got.ok());
      expect_error(got.error(), ErrorKind::InvalidData,
                   fmt::format("packet length {} exceeds the limit of 67108864 bytes", len));
      // Draining never asks for more than 64 KiB at once, even for a length of UINT64_MAX.
      EXPECT_LE(*std::max_element(r.asked.begin(), r.asked.end()), 64u * 1024);
      // The reader's error stays set after its pieces run out, so with fails the next read meets
      // the same reset; without it, the next read ends inside a length and gets UnexpectedEof.
      auto next = read(r);
      ASSERT_FALSE(next.ok());
      if (fails) {
        expect_error(next.error(), ErrorKind::ConnectionReset, "reset");
      } else {
        expect_error(next.error(), ErrorKind::UnexpectedEof, "");
      }
    }
  }
}

TEST(ReadPacket, PacketAfterARefusedOneIsReadWhole) {
  // 64 MiB + 1 bytes in pipe-sized pieces; the last one also holds the next
  // packet, which the refused payload must not eat into.
  const std::size_t piece = 64 * 1024;
  const auto next = payload_of(40);
  MemoryReader r;
  r.pieces.push_back(length_of(max_packet_length + 1));
  // 1024 pieces of 64 KiB make exactly max_packet_length bytes; the extra 0x55 at the front of the
  // last piece is byte 67108865.
  for (std::size_t i = 0; i < max_packet_length / piece; ++i) {
    r.pieces.emplace_back(piece, std::byte{0x55});
  }
  r.pieces.push_back(concat(bytes_of({0x55}), concat(length_of(next.size()), next)));

  auto refused = read(r);
  ASSERT_FALSE(refused.ok());
  expect_error(refused.error(), ErrorKind::InvalidData,
               "packet length 67108865 exceeds the limit of 67108864 bytes");
  // Never more than a small buffer at a time: the payload is not held.
  EXPECT_LE(*std::max_element(r.asked.begin(), r.asked.end()), piece);

  auto got = read(r);
  ASSERT_TRUE(got.ok()) << fmt::format("{}", got.error());
  EXPECT_EQ(got.value(), next);
  // The refused read consumed exactly its declared length and the next packet took the rest, so no
  // pieces remain.
  EXPECT_TRUE(r.pieces.empty());
}

TEST(ReadPacket, LengthAtTheLimitIsRead) {
  MemoryReader r;
  // A length of exactly max_packet_length is accepted, so the limit is inclusive.
  r.pieces = {length_of(max_packet_length),
              std::vector<std::byte>(max_packet_length, std::byte{9})};
  auto got = read(r);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().size(), max_packet_length);
  EXPECT_EQ(got.value().back(), std::byte{9});
}

// ---- both -----------------------------------------------------------------

TEST(Packet, BackToBackPacketsReadBackOneByOne) {
  MemoryWriter w;
  const auto first = payload_of(3);
  ASSERT_TRUE(write(w, first).ok());
  ASSERT_TRUE(write(w, {}).ok());
  const auto third = payload_of(300);
  ASSERT_TRUE(write(w, third).ok());

  MemoryReader r;
  // The whole written stream is fed back as one piece, so each read must find its own boundary.
  r.pieces = {w.stream};
  for (const auto& expected : {first, std::vector<std::byte>{}, third}) {
    auto got = read(r);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), expected);
  }
  // After the third packet the stream ends at a boundary, which reads as UnexpectedEof with no
  // message.
  auto end = read(r);
  ASSERT_FALSE(end.ok());
  expect_error(end.error(), ErrorKind::UnexpectedEof, "");
}

}  // namespace
}  // namespace vessamar::protocol
