// The debug text forms of the reply messages: one line each, written piece
// by piece to the sink as it is produced.

#include <cstdint>
#include <variant>

#include "protocol/response.hpp"

namespace vessamar::protocol {

// Open enumerations: the name of a known number, else the number.
text::WriteResult ContentType::fmt_debug(text::DebugSink& sink, std::int32_t value) {
  // Named values print bare, without quotes; any other number falls through to signed decimal, so
  // 2 prints Image and 7 prints 7.
  switch (value) {
    case Unknown: return sink.write("Unknown");
    case Audio: return sink.write("Audio");
    case Image: return sink.write("Image");
    case Video: return sink.write("Video");
    default: return text::write_integer(sink, value);
  }
}

// Only 0 and 1 have names here, so -1 prints as -1.
text::WriteResult ErrorCode::fmt_debug(text::DebugSink& sink, std::int32_t value) {
  switch (value) {
    case CorruptMedia: return sink.write("CorruptMedia");
    case InternalError: return sink.write("InternalError");
    default: return text::write_integer(sink, value);
  }
}

text::WriteResult ThumbnailInfo::fmt_debug(text::DebugSink& sink) const {
  return text::debug_struct(sink, "ThumbnailInfo").field("url", url).finish();
}

text::WriteResult MediaInfo::fmt_debug(text::DebugSink& sink) const {
  // content_type is a plain int32, so it is wrapped in a DebugWith whose callback prints a known
  // number by its name.
  const auto content = text::DebugWith{
      [this](text::DebugSink& s) { return ContentType::fmt_debug(s, content_type); }};
  // Fields print in declaration order, content_type by name through the wrapper above.
  return text::debug_struct(sink, "MediaInfo")
      .field("url", url)
      .field("width", width)
      .field("height", height)
      .field("fps", fps)
      .field("duration", duration)
      .field("num_audio_channels", num_audio_channels)
      .field("codec", codec)
      .field("artist", artist)
      .field("title", title)
      .field("rotation", rotation)
      .field("content_type", content)
      .field("has_alpha_channel", has_alpha_channel)
      .finish();
}

text::WriteResult MediaReferenceInfo::fmt_debug(text::DebugSink& sink) const {
  return text::debug_struct(sink, "MediaReferenceInfo")
      .field("media_info", media_info)
      .field("thumbnail_info", thumbnail_info)
      .finish();
}

text::WriteResult MediaError::fmt_debug(text::DebugSink& sink) const {
  const auto code =
      text::DebugWith{[this](text::DebugSink& s) { return ErrorCode::fmt_debug(s, error_code); }};
  // The struct is named Error, not MediaError, so inside a state it reads Error(Error {
  // error_code: CorruptMedia }).
  return text::debug_struct(sink, "Error").field("error_code", code).finish();
}

text::WriteResult Progress::fmt_debug(text::DebugSink& sink) const {
  // No fields, so only the name is written.
  return text::debug_struct(sink, "Progress").finish();
}

text::WriteResult MediaReferenceState::fmt_debug(text::DebugSink& sink) const {
  // Each alternative is wrapped in a tuple named for its one-of member, e.g.
  // Success(MediaReferenceInfo { media_info: ..., thumbnail_info: ... }).
  struct Visitor {
    text::DebugSink& sink;
    text::WriteResult operator()(const MediaReferenceInfo& v) const {
      return text::debug_tuple(sink, "Success").field(v).finish();
    }
    text::WriteResult operator()(const MediaError& v) const {
      return text::debug_tuple(sink, "Error").field(v).finish();
    }
    text::WriteResult operator()(const Progress& v) const {
      return text::debug_tuple(sink, "Progress").field(v).finish();
    }
  };
  // std::visit calls the overload for whichever alternative value holds.
  return std::visit(Visitor{sink}, value);
}

text::WriteResult MediaReference::fmt_debug(text::DebugSink& sink) const {
  // An empty state is the one-of holding nothing, distinct from any of its alternatives.
  return text::debug_struct(sink, "MediaReference")
      .field("uuid", uuid)
      .field("state", state)
      .finish();
}

text::WriteResult Response::fmt_debug(text::DebugSink& sink) const {
  return text::debug_struct(sink, "Response")
      .field("metadata", metadata)
      .field("snapshot", snapshot)
      .finish();
}

text::WriteResult ResponseError::fmt_debug(text::DebugSink& sink) const {
  // Also named Error, like MediaError, so an envelope with a worker error reads Error(Error {
  // message: "..." }).
  return text::debug_struct(sink, "Error").field("message", message).finish();
}

text::WriteResult ResponseEnvelopeResult::fmt_debug(text::DebugSink& sink) const {
  // Same tuple wrapping as MediaReferenceState: Response(Response { ... }) or Error(Error { ...
  // }).
  struct Visitor {
    text::DebugSink& sink;
    text::WriteResult operator()(const Response& v) const {
      return text::debug_tuple(sink, "Response").field(v).finish();
    }
    text::WriteResult operator()(const ResponseError& v) const {
      return text::debug_tuple(sink, "Error").field(v).finish();
    }
  };
  return std::visit(Visitor{sink}, value);
}

text::WriteResult ResponseEnvelope::fmt_debug(text::DebugSink& sink) const {
  // result is optional; empty means the envelope's one-of holds nothing.
  return text::debug_struct(sink, "ResponseEnvelope").field("result", result).finish();
}

text::WriteResult DecodeFailure::fmt_debug(text::DebugSink& sink) const {
  // stack prints in stored order, innermost first; decode_error in the supervisor walks it the
  // other way.
  return text::debug_struct(sink, "DecodeFailure")
      .field("description", description)
      .field("stack", stack)
      .finish();
}

}  // namespace vessamar::protocol
