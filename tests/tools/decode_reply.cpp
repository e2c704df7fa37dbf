// Reads one reply payload from standard input and prints its text form, or
// the decode failure, as one line on standard output, through the same
// bounded console line as the supervisor's.

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "runtime/console.hpp"
#include "platform/stdin_binary.hpp"
#include "protocol/response.hpp"

namespace {

class StdoutOutput final : public vessamar::ConsoleOutput {
 public:
  vessamar::text::WriteResult write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return {};
    return vessamar::err(std::make_error_code(std::errc::io_error));
  }
};

}  // namespace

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
  StdoutOutput output;
  vessamar::ConsoleLine line(output);
  (void)(decoded ? decoded.value().fmt_debug(line) : decoded.error().fmt_debug(line));
  (void)line.write("\n");
  const bool written = line.finish().ok();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}
