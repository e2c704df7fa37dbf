// Any bytes the worker sends must decode to an envelope or to a failure with
// one of the known descriptions, and either prints as a single line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "protocol/response.hpp"

namespace {

using vessamar::protocol::ResponseEnvelope;

// Prefixes that a failure description must start with to count as known. The entries ending in ":
// " are followed by a value, which only a prefix match allows.
constexpr std::string_view known_failures[] = {
    "invalid varint",
    "invalid key value: ",
    "invalid wire type value: ",
    "invalid tag value: 0",
    "invalid wire type: ",
    "buffer underflow",
    "delimited length exceeded",
    "recursion limit reached",
    "unexpected end group tag",
    "invalid string value: data is not UTF-8 encoded",
};

bool is_known_failure(std::string_view description) {
  for (auto known : known_failures) {
    // substr clips to the description's length. A description shorter than the entry never matches
    // it; for example, "buffer" does not match "buffer underflow".
    if (description.substr(0, known.size()) == known) return true;
  }
  return false;
}

void require(bool condition, const char* what) {
  if (!condition) {
    fmt::print(stderr, "broken invariant: {}\n", what);
    // The abort makes the fuzzer keep this input as a crash.
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is viewed as bytes, without copying, for the decoder.
  const std::span payload(reinterpret_cast<const std::byte*>(data), size);
  const auto decoded = ResponseEnvelope::decode(payload);

  // Both branches write into this one sink, so the single-line check below covers the envelope and
  // the failure alike.
  vessamar::text::StringSink text;
  if (decoded) {
    require(decoded.value().fmt_debug(text).ok(), "text form written");
    const std::string_view line = text.text();
    require(line.starts_with("ResponseEnvelope { result: ") && line.ends_with(" }"),
            "envelope text form");
  } else {
    require(is_known_failure(decoded.error().description), "failure description");
    require(decoded.error().fmt_debug(text).ok(), "failure text written");
  }
  const std::string_view line = text.text();
  require(line.find('\n') == std::string_view::npos && line.find('\r') == std::string_view::npos,
          "single line");
  return 0;
}
