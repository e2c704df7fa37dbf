// Reads one reply payload from standard input and prints its text form, or
// the decode failure, as one line on standard output.

#include <cstddef>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "platform/stdin_binary.hpp"
#include "protocol/response.hpp"

int main() {
  if (!vessamar::platform::set_stdin_binary()) {
    std::fputs("cannot put standard input in binary mode\n", stderr);
    return 2;
  }
  std::vector<std::byte> payload;
  std::byte chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
    payload.insert(payload.end(), chunk, chunk + n);
  }
  if (std::ferror(stdin)) {
    std::fputs("cannot read standard input\n", stderr);
    return 2;
  }

  const auto decoded = vessamar::protocol::ResponseEnvelope::decode(payload);
  fmt::memory_buffer line;
  if (decoded) {
    decoded.value().fmt_debug(fmt::appender(line));
  } else {
    decoded.error().fmt_debug(fmt::appender(line));
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
