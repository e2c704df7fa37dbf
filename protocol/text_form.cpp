// The debug text forms of the reply messages: one line each, written piece
// by piece to the sink.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "protocol/response.hpp"
#include "text/quoted.hpp"

namespace vessamar::protocol {
namespace {

fmt::appender put(fmt::appender out, std::string_view piece) {
  for (char c : piece) *out++ = c;
  return out;
}

fmt::appender put_string(fmt::appender out, const std::string& s) {
  return text::write_quoted(out, s, text::QuoteStyle::string);
}

fmt::appender put_bool(fmt::appender out, bool b) {
  return put(out, b ? "true" : "false");
}

fmt::appender put_uint(fmt::appender out, std::uint32_t v) {
  return fmt::format_to(out, "{}", v);
}

// Shortest round-trip digits, in exponent form for magnitudes from 1e16 up
// or below 1e-4, else in decimal form with at least one digit after the
// point.
fmt::appender put_float(fmt::appender out, float v) {
  if (std::isnan(v)) return put(out, "NaN");
  if (std::signbit(v)) *out++ = '-';
  const float magnitude = std::fabs(v);
  if (std::isinf(magnitude)) return put(out, "inf");
  if (magnitude == 0.0f) return put(out, "0.0");

  // Scientific form: d[.ddd]e±xx, the digits being the shortest that read
  // back as the same float.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer,
                                       magnitude, std::chars_format::scientific);
  char digits[16];
  int n = 0;
  const char* p = buffer;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  ++p;  // 'e'
  const bool negative_exponent = *p++ == '-';
  int exponent = 0;
  for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative_exponent) exponent = -exponent;
  const std::string_view all(digits, static_cast<std::size_t>(n));

  if (magnitude >= 1e16f || magnitude < 1e-4f) {
    *out++ = all[0];
    if (n > 1) {
      *out++ = '.';
      out = put(out, all.substr(1));
    }
    return fmt::format_to(out, "e{}", exponent);
  }
  const int k = exponent + 1;  // the value is 0.d1d2...dn × 10^k
  if (k <= 0) {
    out = put(out, "0.");
    for (int i = 0; i < -k; ++i) *out++ = '0';
    return put(out, all);
  }
  if (k < n) {
    out = put(out, all.substr(0, static_cast<std::size_t>(k)));
    *out++ = '.';
    return put(out, all.substr(static_cast<std::size_t>(k)));
  }
  out = put(out, all);
  for (int i = 0; i < k - n; ++i) *out++ = '0';
  return put(out, ".0");
}

// "0, " to "255, ": each byte's text with the separator that follows it.
struct ByteTexts {
  std::array<std::array<char, 5>, 256> text{};
  std::array<std::uint8_t, 256> size{};
  constexpr ByteTexts() {
    for (int b = 0; b < 256; ++b) {
      int n = 0;
      if (b >= 100) text[b][n++] = static_cast<char>('0' + b / 100);
      if (b >= 10) text[b][n++] = static_cast<char>('0' + b / 10 % 10);
      text[b][n++] = static_cast<char>('0' + b % 10);
      text[b][n++] = ',';
      text[b][n++] = ' ';
      size[b] = static_cast<std::uint8_t>(n);
    }
  }
};
constexpr ByteTexts kByteTexts;

// Snapshots run to megabytes: the text is gathered in blocks and each block
// goes to the sink in one append.
fmt::appender put_bytes(fmt::appender out, const std::vector<std::byte>& bytes) {
  *out++ = '[';
  constexpr std::size_t kBlock = 4096;
  char block[kBlock];
  std::size_t used = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (used > kBlock - 5) {
      out = fmt::format_to(out, "{}", std::string_view(block, used));
      used = 0;
    }
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const auto& t = kByteTexts.text[b];
    // Copying all five is cheaper than copying the exact count.
    for (std::size_t j = 0; j < 5; ++j) block[used + j] = t[j];
    used += kByteTexts.size[b];
  }
  if (used > 0) used -= 2;  // no separator after the last byte
  out = fmt::format_to(out, "{}", std::string_view(block, used));
  *out++ = ']';
  return out;
}

template <class T>
fmt::appender put_optional(fmt::appender out, const std::optional<T>& value) {
  if (!value) return put(out, "None");
  out = put(out, "Some(");
  out = value->fmt_debug(out);
  *out++ = ')';
  return out;
}

template <class T>
fmt::appender put_member(fmt::appender out, std::string_view name,
                         const T& value) {
  out = put(out, name);
  *out++ = '(';
  out = value.fmt_debug(out);
  *out++ = ')';
  return out;
}

}  // namespace

fmt::appender ContentType::fmt_debug(fmt::appender out, std::int32_t value) {
  switch (value) {
    case Unknown: return put(out, "Unknown");
    case Audio: return put(out, "Audio");
    case Image: return put(out, "Image");
    case Video: return put(out, "Video");
    default: return fmt::format_to(out, "{}", value);
  }
}

fmt::appender ErrorCode::fmt_debug(fmt::appender out, std::int32_t value) {
  switch (value) {
    case CorruptMedia: return put(out, "CorruptMedia");
    case InternalError: return put(out, "InternalError");
    default: return fmt::format_to(out, "{}", value);
  }
}

fmt::appender ThumbnailInfo::fmt_debug(fmt::appender out) const {
  out = put(out, "ThumbnailInfo { url: ");
  out = put_string(out, url);
  return put(out, " }");
}

fmt::appender MediaInfo::fmt_debug(fmt::appender out) const {
  out = put(out, "MediaInfo { url: ");
  out = put_string(out, url);
  out = put(out, ", width: ");
  out = put_uint(out, width);
  out = put(out, ", height: ");
  out = put_uint(out, height);
  out = put(out, ", fps: ");
  out = put_float(out, fps);
  out = put(out, ", duration: ");
  out = put_float(out, duration);
  out = put(out, ", num_audio_channels: ");
  out = put_uint(out, num_audio_channels);
  out = put(out, ", codec: ");
  out = put_string(out, codec);
  out = put(out, ", artist: ");
  out = put_string(out, artist);
  out = put(out, ", title: ");
  out = put_string(out, title);
  out = put(out, ", rotation: ");
  out = put_float(out, rotation);
  out = put(out, ", content_type: ");
  out = ContentType::fmt_debug(out, content_type);
  out = put(out, ", has_alpha_channel: ");
  out = put_bool(out, has_alpha_channel);
  return put(out, " }");
}

fmt::appender MediaReferenceInfo::fmt_debug(fmt::appender out) const {
  out = put(out, "MediaReferenceInfo { media_info: ");
  out = put_optional(out, media_info);
  out = put(out, ", thumbnail_info: ");
  out = put_optional(out, thumbnail_info);
  return put(out, " }");
}

fmt::appender MediaError::fmt_debug(fmt::appender out) const {
  out = put(out, "Error { error_code: ");
  out = ErrorCode::fmt_debug(out, error_code);
  return put(out, " }");
}

fmt::appender Progress::fmt_debug(fmt::appender out) const {
  return put(out, "Progress");
}

fmt::appender MediaReferenceState::fmt_debug(fmt::appender out) const {
  if (const auto* success = get_if<MediaReferenceInfo>()) {
    return put_member(out, "Success", *success);
  }
  if (const auto* error = get_if<MediaError>()) {
    return put_member(out, "Error", *error);
  }
  return put_member(out, "Progress", std::get<Progress>(value));
}

fmt::appender MediaReference::fmt_debug(fmt::appender out) const {
  out = put(out, "MediaReference { uuid: ");
  out = put_string(out, uuid);
  out = put(out, ", state: ");
  out = put_optional(out, state);
  return put(out, " }");
}

fmt::appender Response::fmt_debug(fmt::appender out) const {
  out = put(out, "Response { metadata: ");
  out = put_optional(out, metadata);
  out = put(out, ", snapshot: ");
  out = put_bytes(out, snapshot);
  return put(out, " }");
}

fmt::appender ResponseError::fmt_debug(fmt::appender out) const {
  out = put(out, "Error { message: ");
  out = put_string(out, message);
  return put(out, " }");
}

fmt::appender ResponseEnvelopeResult::fmt_debug(fmt::appender out) const {
  if (const auto* response = get_if<Response>()) {
    return put_member(out, "Response", *response);
  }
  return put_member(out, "Error", std::get<ResponseError>(value));
}

fmt::appender ResponseEnvelope::fmt_debug(fmt::appender out) const {
  out = put(out, "ResponseEnvelope { result: ");
  out = put_optional(out, result);
  return put(out, " }");
}

fmt::appender DecodeFailure::fmt_debug(fmt::appender out) const {
  out = put(out, "DecodeFailure { description: ");
  out = text::write_quoted(out, description, text::QuoteStyle::string);
  out = put(out, ", stack: [");
  for (std::size_t i = 0; i < stack.size(); ++i) {
    out = put(out, i == 0 ? "(" : ", (");
    out = text::write_quoted(out, stack[i].first, text::QuoteStyle::string);
    out = put(out, ", ");
    out = text::write_quoted(out, stack[i].second, text::QuoteStyle::string);
    *out++ = ')';
  }
  return put(out, "] }");
}

}  // namespace vessamar::protocol
