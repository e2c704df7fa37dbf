// Our reply decoder against libprotobuf on the same bytes, and the text form
// of a large snapshot against a bare loop printing the same numbers.

#include <array>
#include <cstddef>
#include <cstring>
#include <random>
#include <span>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include "protocol/response.hpp"
#include "worker.pb.h"

namespace {

using vessamar::protocol::ResponseEnvelope;
namespace pb = vessamar::pb;

std::string random_bytes(std::size_t n) {
  std::mt19937_64 rng(42);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

// A media error for one identifier.
std::string small_reply() {
  pb::ResponseEnvelope e;
  auto& ref = *e.mutable_response()->mutable_metadata();
  ref.set_uuid("3f2b8c1e-9a4d-4e7f-8b6a-2c5d1e0f9a7b");
  ref.mutable_error()->set_error_code(pb::ERROR_CODE_INTERNAL_ERROR);
  return e.SerializeAsString();
}

// Success with media and thumbnail information and a four-byte snapshot.
std::string worked_example_reply() {
  pb::ResponseEnvelope e;
  auto& response = *e.mutable_response();
  auto& ref = *response.mutable_metadata();
  ref.set_uuid("3f2b8c1e-9a4d-4e7f-8b6a-2c5d1e0f9a7b");
  auto& media = *ref.mutable_success()->mutable_media_info();
  media.set_url("C:\\clips\\intro.mp4");
  media.set_width(1920);
  media.set_height(1080);
  media.set_fps(29.97f);
  media.set_duration(12.5f);
  media.set_num_audio_channels(2);
  media.set_codec("h264");
  media.set_title("Say \"hi\"");
  media.set_content_type(pb::CONTENT_TYPE_VIDEO);
  ref.mutable_success()->mutable_thumbnail_info()->set_url("C:\\clips\\intro.png");
  response.set_snapshot(std::string("\x89PNG", 4));
  return e.SerializeAsString();
}

std::string snapshot_reply() {
  pb::ResponseEnvelope e;
  e.mutable_response()->mutable_metadata()->mutable_progress();
  e.mutable_response()->set_snapshot(random_bytes(1 << 20));
  return e.SerializeAsString();
}

std::span<const std::byte> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

void decode_ours(benchmark::State& state, std::string (*make)()) {
  const std::string wire = make();
  for (auto _ : state) {
    auto decoded = ResponseEnvelope::decode(as_bytes(wire));
    if (!decoded) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}

void decode_libprotobuf(benchmark::State& state, std::string (*make)()) {
  const std::string wire = make();
  for (auto _ : state) {
    pb::ResponseEnvelope e;
    if (!e.ParseFromString(wire)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}

BENCHMARK_CAPTURE(decode_ours, small, small_reply);
BENCHMARK_CAPTURE(decode_libprotobuf, small, small_reply);
BENCHMARK_CAPTURE(decode_ours, worked_example, worked_example_reply);
BENCHMARK_CAPTURE(decode_libprotobuf, worked_example, worked_example_reply);
BENCHMARK_CAPTURE(decode_ours, snapshot_1mib, snapshot_reply);
BENCHMARK_CAPTURE(decode_libprotobuf, snapshot_1mib, snapshot_reply);

// Collects the text in a buffer that keeps its capacity, as the floors do.
class BufferSink final : public vessamar::text::DebugSink {
 public:
  fmt::memory_buffer out;

 private:
  vessamar::text::WriteResult take(std::string_view piece) override {
    out.append(piece);
    return {};
  }
};

void text_form_snapshot(benchmark::State& state) {
  const auto decoded = ResponseEnvelope::decode(as_bytes(snapshot_reply()));
  BufferSink sink;
  for (auto _ : state) {
    sink.out.clear();
    if (!decoded.value().fmt_debug(sink)) state.SkipWithError("text form failed");
    benchmark::DoNotOptimize(sink.out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 20);
}
BENCHMARK(text_form_snapshot);

// The floor: the same bytes as decimal numbers with separators, nothing else.
void bare_decimal_loop(benchmark::State& state) {
  const std::string bytes = random_bytes(1 << 20);
  fmt::memory_buffer out;
  for (auto _ : state) {
    out.clear();
    auto it = fmt::appender(out);
    for (char c : bytes) it = fmt::format_to(it, "{}, ", static_cast<unsigned char>(c));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 20);
}
BENCHMARK(bare_decimal_loop);

// The same with the format string parsed at compile time.
void bare_decimal_loop_compiled(benchmark::State& state) {
  const std::string bytes = random_bytes(1 << 20);
  fmt::memory_buffer out;
  for (auto _ : state) {
    out.clear();
    auto it = fmt::appender(out);
    for (char c : bytes)
      it = fmt::format_to(it, FMT_COMPILE("{}, "), static_cast<unsigned char>(c));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 20);
}
BENCHMARK(bare_decimal_loop_compiled);

// The hard floor: each byte's text "N, " copied from a table of all 256 made
// once, four bytes at a time, into a buffer sized once for the worst case;
// nothing does less work and still writes the same characters.
void table_decimal_loop(benchmark::State& state) {
  const std::string bytes = random_bytes(1 << 20);
  struct Entry {
    char text[5];
    unsigned char length;
  };
  std::array<Entry, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    auto end = fmt::format_to(table[value].text, "{}, ", value);
    table[value].length = static_cast<unsigned char>(end - table[value].text);
  }
  std::string out(bytes.size() * 5 + 8, '\0');
  for (auto _ : state) {
    char* next = out.data();
    for (char c : bytes) {
      const Entry& e = table[static_cast<unsigned char>(c)];
      std::memcpy(next, e.text, 4);  // "255," at most; the space follows
      next[4] = ' ';
      next += e.length;
    }
    benchmark::DoNotOptimize(next);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 20);
}
BENCHMARK(table_decimal_loop);

}  // namespace
