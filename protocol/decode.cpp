// The decoder of the response envelope, written by hand: a failed decode
// reports an exact description and the path of known fields to the failure,
// and no Protocol Buffers library gives either in this form. It also keeps
// the reply's rules in one place: open enumerations, unknown fields dropped,
// a known field with the wrong wire type rejected, the nesting budget.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "protocol/response.hpp"
#include "text/utf8.hpp"

namespace vessamar::protocol {
namespace {

// The low three bits of each key. read_key rejects 6 and 7, so every Key that gets past it has a
// wire in 0..5.
enum WireType : std::uint32_t {
  varint = 0,
  sixty_four_bit = 1,
  length_delimited = 2,
  start_group = 3,
  end_group = 4,
  thirty_two_bit = 5,
};

// Indexed by WireType value in the same order; used for the wire-type mismatch message in expect.
constexpr const char* wire_type_names[] = {"Varint",     "SixtyFourBit", "LengthDelimited",
                                           "StartGroup", "EndGroup",     "ThirtyTwoBit"};

// The budget of the envelope's own fields; each nesting level takes one.
constexpr int envelope_budget = 100;

struct Key {
  std::uint32_t field;
  std::uint32_t wire;
};

// Every step returns false on failure, after recording it in `failure_`;
// the field steps add their pair on the way out.
class Decoder {
 public:
  // Reads the bytes in [begin, end) without owning them, so the buffer must outlive the decoder.
  Decoder(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}

  bool at_end() const { return p_ == end_; }
  // Leaves failure_ moved-from, so it is called once, after a step has returned false.
  DecodeFailure take_failure() { return std::move(failure_); }

  // Example: the byte 0x0A gives wire 2 (length-delimited) and field 1. A key over 32 bits, a wire
  // type of 6 or 7, or field 0 fails, so the largest field number is 2^29 - 1.
  bool read_key(Key& key) {
    std::uint64_t v;
    if (!read_varint(v)) return false;
    if (v > 0xFFFFFFFFu) return fail(fmt::format("invalid key value: {}", v));
    key.wire = static_cast<std::uint32_t>(v & 7);
    if (key.wire > thirty_two_bit) {
      return fail(fmt::format("invalid wire type value: {}", key.wire));
    }
    key.field = static_cast<std::uint32_t>(v >> 3);
    if (key.field == 0) return fail("invalid tag value: 0");
    return true;
  }

  // Fields 1 and 2 are members of one one-of, so both report the path "result". A field 2 after a
  // field 1 replaces the Response, while a repeated field 1 merges into it; other numbers are
  // skipped.
  bool merge_field(ResponseEnvelope& m, Key key, int budget) {
    switch (key.field) {
      case 1:
        return in(expect(key, length_delimited) && read_member<Response>(m.result, budget),
                  "ResponseEnvelope", "result");
      case 2:
        return in(expect(key, length_delimited) && read_member<ResponseError>(m.result, budget),
                  "ResponseEnvelope", "result");
      default: return skip(key, budget);
    }
  }

 private:
  // Repeated metadata merges into what is already present; each later snapshot replaces the bytes
  // of the one before.
  bool merge_field(Response& m, Key key, int budget) {
    switch (key.field) {
      case 1:
        return in(expect(key, length_delimited) && read_optional(m.metadata, budget), "Response",
                  "metadata");
      case 2:
        return in(expect(key, length_delimited) && read_bytes(m.snapshot), "Response", "snapshot");
      default: return skip(key, budget);
    }
  }

  bool merge_field(ResponseError& m, Key key, int budget) {
    if (key.field == 1) {
      return in(expect(key, length_delimited) && read_string(m.message), "Error", "message");
    }
    return skip(key, budget);
  }

  // Fields 2, 3 and 4 share the one-of state; whichever comes last decides which member it holds,
  // as read_member does.
  bool merge_field(MediaReference& m, Key key, int budget) {
    switch (key.field) {
      case 1:
        return in(expect(key, length_delimited) && read_string(m.uuid), "MediaReference", "uuid");
      case 2:
        return in(expect(key, length_delimited) && read_member<MediaReferenceInfo>(m.state, budget),
                  "MediaReference", "state");
      case 3:
        return in(expect(key, length_delimited) && read_member<MediaError>(m.state, budget),
                  "MediaReference", "state");
      case 4:
        return in(expect(key, length_delimited) && read_member<Progress>(m.state, budget),
                  "MediaReference", "state");
      default: return skip(key, budget);
    }
  }

  bool merge_field(MediaReferenceInfo& m, Key key, int budget) {
    switch (key.field) {
      case 1:
        return in(expect(key, length_delimited) && read_optional(m.media_info, budget),
                  "MediaReferenceInfo", "media_info");
      case 2:
        return in(expect(key, length_delimited) && read_optional(m.thumbnail_info, budget),
                  "MediaReferenceInfo", "thumbnail_info");
      default: return skip(key, budget);
    }
  }

  bool merge_field(MediaInfo& m, Key key, int budget) {
    constexpr const char* name = "MediaInfo";
    switch (key.field) {
      case 1: return in(expect(key, length_delimited) && read_string(m.url), name, "url");
      case 2: return in(expect(key, varint) && read_uint32(m.width), name, "width");
      case 3: return in(expect(key, varint) && read_uint32(m.height), name, "height");
      case 4: return in(expect(key, thirty_two_bit) && read_float(m.fps), name, "fps");
      case 5: return in(expect(key, thirty_two_bit) && read_float(m.duration), name, "duration");
      case 6:
        return in(expect(key, varint) && read_uint32(m.num_audio_channels), name,
                  "num_audio_channels");
      case 7: return in(expect(key, length_delimited) && read_string(m.codec), name, "codec");
      case 8: return in(expect(key, length_delimited) && read_string(m.artist), name, "artist");
      case 9: return in(expect(key, length_delimited) && read_string(m.title), name, "title");
      case 10: return in(expect(key, thirty_two_bit) && read_float(m.rotation), name, "rotation");
      case 11: return in(expect(key, varint) && read_enum(m.content_type), name, "content_type");
      case 12:
        return in(expect(key, varint) && read_bool(m.has_alpha_channel), name, "has_alpha_channel");
      default: return skip(key, budget);
    }
  }

  bool merge_field(ThumbnailInfo& m, Key key, int budget) {
    if (key.field == 1) {
      return in(expect(key, length_delimited) && read_string(m.url), "ThumbnailInfo", "url");
    }
    return skip(key, budget);
  }

  bool merge_field(MediaError& m, Key key, int budget) {
    if (key.field == 1) {
      return in(expect(key, varint) && read_enum(m.error_code), "Error", "error_code");
    }
    return skip(key, budget);
  }

  // No field of Progress is known: every key inside is still checked and skipped, and the message
  // still becomes the state.
  bool merge_field(Progress&, Key key, int budget) { return skip(key, budget); }

  // An optional message: made present with defaults, then merged into.
  template <class M>
  bool read_optional(std::optional<M>& field, int budget) {
    // A repeated occurrence merges into the message already present instead of starting over.
    if (!field) field.emplace();
    return read_message(*field, budget);
  }

  // A one-of member: merged into when the one-of holds it, else read into a
  // fresh default that replaces whatever the one-of held.
  template <class M, class OneOf>
  bool read_member(std::optional<OneOf>& oneof, int budget) {
    // After this branch the get_if below is never null: either the one-of was just made with M or
    // its value was switched to a default M.
    if (!oneof) {
      oneof.emplace(OneOf{M{}});
    } else if (!oneof->template get_if<M>()) {
      oneof->value.template emplace<M>();
    }
    return read_message(*oneof->template get_if<M>(), budget);
  }

  // The length bounds only which keys belong to the message; a field inside
  // may run past it (reads stop only at the payload's end), which is
  // reported once the loop is done.
  template <class M>
  bool read_message(M& m, int budget) {
    // Each nested message costs one unit and its fields get budget - 1, so 0 here means the
    // nesting went past envelope_budget levels.
    if (budget == 0) return fail("recursion limit reached");
    std::size_t length;
    if (!read_length(length)) return false;
    // read_length has checked that length fits before end_, so stop never points past the payload.
    const unsigned char* const stop = p_ + length;
    while (p_ < stop) {
      Key key;
      if (!read_key(key) || !merge_field(m, key, budget - 1)) return false;
    }
    // Example: a message of length 3 holding a string key, a length byte of 5 and five bytes ends
    // 4 bytes past stop. The string's own read succeeds and the overrun is caught here.
    if (p_ > stop) return fail("delimited length exceeded");
    return true;
  }

  // Steps over an unknown field's value. Nested groups also take from the budget, one unit per
  // level, so deep groups fail like deep messages.
  bool skip(Key key, int budget) {
    if (budget == 0) return fail("recursion limit reached");
    switch (key.wire) {
      case varint: {
        std::uint64_t ignored;
        return read_varint(ignored);
      }
      case sixty_four_bit: return pass(8);
      case length_delimited: {
        std::size_t length;
        if (!read_length(length)) return false;
        // read_length bounds length by the bytes left, so this advance stays within the payload.
        p_ += length;
        return true;
      }
      // Steps over keys up to the end-group key with the same field number, recursing with budget
      // - 1. Running out of bytes first fails inside read_key.
      case start_group:
        for (;;) {
          Key inner;
          if (!read_key(inner)) return false;
          if (inner.wire == end_group) {
            if (inner.field != key.field) return fail("unexpected end group tag");
            return true;
          }
          if (!skip(inner, budget - 1)) return false;
        }
      case thirty_two_bit: return pass(4);
      // Only wire 4 can reach here, since read_key rejects 6 and 7.
      default:  // an end-group key outside any group
        return fail("unexpected end group tag");
    }
  }

  bool expect(Key key, std::uint32_t wire) {
    if (key.wire == wire) return true;
    // Both indices lie in 0..5: key.wire by read_key's check, wire by the constants the callers
    // pass.
    return fail(fmt::format("invalid wire type: {} (expected {})", wire_type_names[key.wire],
                            wire_type_names[wire]));
  }

  // Adds the pair of the field that holds a failure.
  bool in(bool ok, const char* message, const char* field) {
    // Pairs are appended as calls return, so the stack runs from the innermost field outward to
    // the envelope's.
    if (!ok) failure_.stack.emplace_back(message, field);
    return ok;
  }

  bool read_varint(std::uint64_t& value) {
    // A one-byte varint, the usual case for keys and short lengths, skips the loop.
    if (p_ != end_ && *p_ < 0x80) {
      value = *p_++;
      return true;
    }
    return read_long_varint(value);
  }

  bool read_long_varint(std::uint64_t& value) {
    std::uint64_t result = 0;
    // At most ten bytes: nine give 63 bits, so the tenth may add only bit 63 and must be 0 or 1. A
    // longer or truncated varint fails. Example: 0x96 0x01 gives 0x16 | 1 << 7 = 150.
    for (int i = 0; i < 10; ++i) {
      if (p_ == end_) break;
      const std::uint64_t byte = *p_++;
      if (i == 9 && byte > 1) break;
      result |= (byte & 0x7f) << (7 * i);
      if (byte < 0x80) {
        value = result;
        return true;
      }
    }
    return fail("invalid varint");
  }

  bool read_length(std::size_t& length) {
    std::uint64_t v;
    if (!read_varint(v)) return false;
    // The comparison with the bytes left comes before the conversion, so a huge length can neither
    // overflow size_t nor reach past the end.
    if (v > static_cast<std::uint64_t>(end_ - p_)) return fail("buffer underflow");
    length = static_cast<std::size_t>(v);
    return true;
  }

  bool pass(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) return fail("buffer underflow");
    p_ += n;
    return true;
  }

  bool read_uint32(std::uint32_t& field) {
    std::uint64_t v;
    if (!read_varint(v)) return false;
    // Keeps the low 32 bits of any 64-bit varint without reporting an error.
    field = static_cast<std::uint32_t>(v);
    return true;
  }

  bool read_enum(std::int32_t& field) {
    std::uint32_t low;
    if (!read_uint32(low)) return false;
    // A negative int32 arrives sign-extended in ten bytes, and its low 32 bits give the value
    // back: -1 arrives as 0xFFFFFFFFFFFFFFFF, becomes 0xFFFFFFFF, then -1. Any value is stored,
    // listed or not.
    field = static_cast<std::int32_t>(low);
    return true;
  }

  bool read_bool(bool& field) {
    std::uint64_t v;
    if (!read_varint(v)) return false;
    // Any non-zero varint reads as true.
    field = v != 0;
    return true;
  }

  bool read_float(float& field) {
    if (end_ - p_ < 4) return fail("buffer underflow");
    // The four bytes are little-endian float bits; assembling them with shifts gives the same
    // value whatever the host's byte order.
    const std::uint32_t bits =
        static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
        static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    field = std::bit_cast<float>(bits);
    p_ += 4;
    return true;
  }

  bool read_string(std::string& field) {
    std::size_t length;
    if (!read_length(length)) return false;
    // Checked before assignment, so a failing string leaves the field as it was.
    if (!text::is_valid_utf8(p_, length)) {
      return fail("invalid string value: data is not UTF-8 encoded");
    }
    // A later occurrence replaces the earlier string.
    field.assign(reinterpret_cast<const char*>(p_), length);
    p_ += length;
    return true;
  }

  bool read_bytes(std::vector<std::byte>& field) {
    std::size_t length;
    if (!read_length(length)) return false;
    const auto* first = reinterpret_cast<const std::byte*>(p_);
    field.assign(first, first + length);
    p_ += length;
    return true;
  }

  // Each step stops at its first failure, so the description kept is the one where decoding
  // stopped.
  bool fail(const char* description) {
    failure_.description = description;
    return false;
  }
  bool fail(std::string description) {
    failure_.description = std::move(description);
    return false;
  }

  const unsigned char* p_;
  const unsigned char* const end_;
  DecodeFailure failure_;
};

}  // namespace

Result<ResponseEnvelope, DecodeFailure> ResponseEnvelope::decode(
    std::span<const std::byte> payload) {
  const auto* begin = reinterpret_cast<const unsigned char*>(payload.data());
  Decoder decoder(begin, begin + payload.size());
  ResponseEnvelope envelope;
  // The envelope has no length prefix: its keys run to the payload's end, and an empty payload
  // yields an envelope with no result.
  while (!decoder.at_end()) {
    Key key;
    // The envelope's own fields start with the full budget. The failure taken here carries both
    // the description and the field path.
    if (!decoder.read_key(key) || !decoder.merge_field(envelope, key, envelope_budget)) {
      return err(decoder.take_failure());
    }
  }
  return envelope;
}

}  // namespace vessamar::protocol
