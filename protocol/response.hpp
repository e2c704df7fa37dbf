#pragma once
// The worker's reply: the response envelope and the messages it holds, the
// decoder that reads one packet payload into them, and their debug text forms
// (written piece by piece into a sink; a write failure stops them).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "text/debug_form.hpp"

namespace vessamar::protocol {

// Open enumerations: a field holds any 32-bit number, named here or not.
struct ContentType {
  static constexpr std::int32_t Unknown = 0;
  static constexpr std::int32_t Audio = 1;
  static constexpr std::int32_t Image = 2;
  static constexpr std::int32_t Video = 3;
  // The name of a known number, else the number in signed decimal.
  static text::WriteResult fmt_debug(text::DebugSink& sink, std::int32_t value);
};

struct ErrorCode {
  static constexpr std::int32_t CorruptMedia = 0;
  static constexpr std::int32_t InternalError = 1;
  static text::WriteResult fmt_debug(text::DebugSink& sink, std::int32_t value);
};

struct ThumbnailInfo {
  std::string url;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const ThumbnailInfo&, const ThumbnailInfo&) = default;
};

struct MediaInfo {
  std::string url;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float fps = 0.0f;
  float duration = 0.0f;
  std::uint32_t num_audio_channels = 0;
  std::string codec;
  std::string artist;
  std::string title;
  float rotation = 0.0f;
  std::int32_t content_type = ContentType::Unknown;
  bool has_alpha_channel = false;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

struct MediaReferenceInfo {
  std::optional<MediaInfo> media_info;
  std::optional<ThumbnailInfo> thumbnail_info;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const MediaReferenceInfo&, const MediaReferenceInfo&) = default;
};

// Printed as "Error", like ResponseError.
struct MediaError {
  std::int32_t error_code = ErrorCode::CorruptMedia;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const MediaError&, const MediaError&) = default;
};

// Carries nothing but its presence.
struct Progress {
  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const Progress&, const Progress&) = default;
};

// The one-of `state` of MediaReference when it holds a member: Success,
// Error or Progress, in that order of alternatives.
struct MediaReferenceState {
  std::variant<MediaReferenceInfo, MediaError, Progress> value;

  template <class T>
  T* get_if() {
    return std::get_if<T>(&value);
  }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const MediaReferenceState&, const MediaReferenceState&) = default;
};

struct MediaReference {
  std::string uuid;
  std::optional<MediaReferenceState> state;  // empty: the one-of holds nothing

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const MediaReference&, const MediaReference&) = default;
};

struct Response {
  std::optional<MediaReference> metadata;
  std::vector<std::byte> snapshot;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const Response&, const Response&) = default;
};

// The worker's error text; printed as "Error".
struct ResponseError {
  std::string message;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const ResponseError&, const ResponseError&) = default;
};

// The one-of `result` of ResponseEnvelope when it holds a member: Response
// or Error.
struct ResponseEnvelopeResult {
  std::variant<Response, ResponseError> value;

  template <class T>
  T* get_if() {
    return std::get_if<T>(&value);
  }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const ResponseEnvelopeResult&, const ResponseEnvelopeResult&) = default;
};

// Why a payload could not be decoded.
struct DecodeFailure {
  std::string description;
  // (message name, field name) of each known field that encloses the
  // failure, innermost first. Both are string literals.
  std::vector<std::pair<const char*, const char*>> stack;

  // DecodeFailure { description: "...", stack: [("Response", "snapshot")] }
  text::WriteResult fmt_debug(text::DebugSink& sink) const;
};

struct ResponseEnvelope {
  std::optional<ResponseEnvelopeResult> result;  // empty: holds nothing

  // Decodes one whole packet payload. The envelope owns all it holds and
  // refers to nothing in `payload`.
  static Result<ResponseEnvelope, DecodeFailure> decode(std::span<const std::byte> payload);

  text::WriteResult fmt_debug(text::DebugSink& sink) const;
  friend bool operator==(const ResponseEnvelope&, const ResponseEnvelope&) = default;
};

}  // namespace vessamar::protocol
