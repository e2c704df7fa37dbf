// What printing a reply with a 60 MiB snapshot costs beyond decoding it: the
// reply is decoded, then printed through the console line into an output
// that discards it. Prints one JSON object: the heap and resident memory
// that printing added on top of what decoding left, and its time.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "runtime/console.hpp"
#include "protocol/response.hpp"

namespace {

// Heap bytes in use and their peak, counted in a header before each block.
std::atomic<std::size_t> heap_in_use{0};
std::atomic<std::size_t> heap_peak{0};
constexpr std::size_t header_size = alignof(std::max_align_t);

void* counted_alloc(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + header_size));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t now = heap_in_use += size;
  std::size_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
  return block + header_size;
}

void counted_free(void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - header_size;
  heap_in_use -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM").
long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

void append_varint(std::vector<std::byte>& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::byte>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::byte>(v));
}

// ResponseEnvelope { response: Response { snapshot: <size random bytes> } }.
std::vector<std::byte> snapshot_reply(std::size_t size) {
  std::vector<std::byte> snapshot_field;
  snapshot_field.reserve(size + 16);
  snapshot_field.push_back(std::byte{0x12});
  append_varint(snapshot_field, size);
  std::mt19937_64 rng(42);
  for (std::size_t i = 0; i < size; ++i) snapshot_field.push_back(static_cast<std::byte>(rng()));
  std::vector<std::byte> payload;
  payload.reserve(snapshot_field.size() + 16);
  payload.push_back(std::byte{0x0A});
  append_varint(payload, snapshot_field.size());
  payload.insert(payload.end(), snapshot_field.begin(), snapshot_field.end());
  return payload;
}

class DiscardingOutput final : public vessamar::ConsoleOutput {
 public:
  std::size_t bytes = 0;
  std::size_t writes = 0;
  vessamar::text::WriteResult write(std::string_view piece) override {
    bytes += piece.size();
    ++writes;
    return {};
  }
};

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size);
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

int main() {
  constexpr std::size_t snapshot_size = 60u << 20;
  std::vector<std::byte> payload = snapshot_reply(snapshot_size);
  auto decoded = vessamar::protocol::ResponseEnvelope::decode(payload);
  if (!decoded) return 1;
  payload = {};  // only the decoded reply stays, as in the supervisor
  payload.shrink_to_fit();

  // Resets VmHWM to the current VmRSS (Linux 4.0 on).
  std::ofstream("/proc/self/clear_refs") << "5";
  const long rss_before = status_kib("VmRSS");
  const std::size_t heap_before = heap_in_use.load();
  heap_peak.store(heap_before);

  DiscardingOutput output;
  const auto began = std::chrono::steady_clock::now();
  vessamar::ConsoleLine line(output);
  const bool written =
      vessamar::text::format_to(line, "Received response: {}\n", decoded.value()).ok() &&
      line.finish().ok();
  const auto took = std::chrono::steady_clock::now() - began;

  const std::size_t heap_added = heap_peak.load() - heap_before;
  const long hwm = status_kib("VmHWM");
  std::printf(
      "{\"written\": %s, \"text_bytes\": %zu, \"writes\": %zu, \"heap_added_bytes\": %zu, "
      "\"rss_added_kib\": %ld, \"print_ms\": %.1f}\n",
      written ? "true" : "false", output.bytes, output.writes, heap_added, hwm - rss_before,
      std::chrono::duration<double, std::milli>(took).count());
  return written ? 0 : 1;
}
