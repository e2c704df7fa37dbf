// Replies written by libprotobuf from proto/worker.proto must decode with our
// decoder to the values libprotobuf itself reads from the same bytes.

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "protocol/response.hpp"
#include "random_values.hpp"
#include "utf8_encode.hpp"
#include "worker.pb.h"

namespace vessamar::protocol {
namespace {

// ---- libprotobuf's view, in our types ------------------------------------

MediaInfo from_pb(const pb::MediaInfo& m) {
  // Copies each MediaInfo field across one by one, so the text comparison in expect_same covers
  // every field as libprotobuf decoded it.
  MediaInfo out;
  out.url = m.url();
  out.width = m.width();
  out.height = m.height();
  out.fps = m.fps();
  out.duration = m.duration();
  out.num_audio_channels = m.num_audio_channels();
  out.codec = m.codec();
  out.artist = m.artist();
  out.title = m.title();
  out.rotation = m.rotation();
  out.content_type = m.content_type();
  out.has_alpha_channel = m.has_alpha_channel();
  return out;
}

MediaReference from_pb(const pb::MediaReference& m) {
  MediaReference out;
  out.uuid = m.uuid();
  // state_case() reports which one-of member the bytes left set; STATE_NOT_SET leaves out.state
  // empty, which prints as None.
  switch (m.state_case()) {
    case pb::MediaReference::kSuccess: {
      MediaReferenceInfo info;
      // Each submessage stays empty unless it was present on the wire, so a present but empty
      // submessage becomes a value holding defaults rather than None.
      if (m.success().has_media_info()) info.media_info = from_pb(m.success().media_info());
      if (m.success().has_thumbnail_info()) {
        info.thumbnail_info = ThumbnailInfo{m.success().thumbnail_info().url()};
      }
      out.state = MediaReferenceState{info};
      break;
    }
    case pb::MediaReference::kError:
      // The code goes across as libprotobuf read it, including numbers with no ErrorCode name,
      // which int32() in the generator produces.
      out.state = MediaReferenceState{MediaError{m.error().error_code()}};
      break;
    case pb::MediaReference::kProgress: out.state = MediaReferenceState{Progress{}}; break;
    case pb::MediaReference::STATE_NOT_SET: break;
  }
  return out;
}

ResponseEnvelope from_pb(const pb::ResponseEnvelope& e) {
  ResponseEnvelope out;
  // An envelope with neither member set, as generator case 0 makes, keeps result empty.
  if (e.has_response()) {
    Response r;
    if (e.response().has_metadata()) r.metadata = from_pb(e.response().metadata());
    const auto& s = e.response().snapshot();
    // The snapshot's chars are reinterpreted as std::byte and copied in full, so zero bytes and
    // bytes above 127 survive.
    r.snapshot.assign(reinterpret_cast<const std::byte*>(s.data()),
                      reinterpret_cast<const std::byte*>(s.data()) + s.size());
    out.result = ResponseEnvelopeResult{std::move(r)};
  } else if (e.has_error()) {
    out.result = ResponseEnvelopeResult{ResponseError{e.error().message()}};
  }
  return out;
}

std::string text_of(const ResponseEnvelope& e) {
  text::StringSink sink;
  // A failing fmt_debug fails the test here instead of passing a partial string on to the
  // comparison.
  EXPECT_TRUE(e.fmt_debug(sink));
  return sink.text();
}

const MediaInfo* media_info_of(const ResponseEnvelope& e) {
  // Goes from envelope to Response, metadata, state, MediaReferenceInfo and media_info, and
  // returns null at the first step that is absent or holds another member.
  const auto* response = e.result ? e.result->get_if<Response>() : nullptr;
  if (!response || !response->metadata || !response->metadata->state) return nullptr;
  const auto* info = response->metadata->state->get_if<MediaReferenceInfo>();
  return info && info->media_info ? &*info->media_info : nullptr;
}

// The text form shows every field but not a NaN's bits; those are compared
// apart.
void expect_same(const ResponseEnvelope& got, const ResponseEnvelope& want) {
  EXPECT_EQ(text_of(got), text_of(want));
  const auto* g = media_info_of(got);
  const auto* w = media_info_of(want);
  // Both sides must agree on whether a MediaInfo exists; the ASSERT returns on a mismatch, so w is
  // never dereferenced when it is null.
  ASSERT_EQ(g == nullptr, w == nullptr);
  if (!g) return;
  // bit_cast compares the raw bits, so NaNs whose payloads differ but print alike are still told
  // apart.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(g->fps), std::bit_cast<std::uint32_t>(w->fps));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(g->duration), std::bit_cast<std::uint32_t>(w->duration));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(g->rotation), std::bit_cast<std::uint32_t>(w->rotation));
}

// ---- random replies ------------------------------------------------------

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  pb::ResponseEnvelope envelope() {
    pb::ResponseEnvelope e;
    // Of five equally likely picks, one leaves the envelope empty, one sets an error and three
    // fill a response.
    switch (pick(5)) {
      case 0: break;
      case 1: e.mutable_error()->set_message(text()); break;
      default: fill(*e.mutable_response()); break;
    }
    return e;
  }

  // Result lies in [0, n); n must be nonzero.
  std::uint64_t pick(std::uint64_t n) { return rng_() % n; }

 private:
  void fill(pb::Response& r) {
    if (pick(4) != 0) fill(*r.mutable_metadata());
    // One snapshot in four is 0 to 299 bytes long, the rest 0 to 7, so lengths of 128 and more,
    // whose length prefix takes two varint bytes, still turn up.
    std::string snapshot(pick(4) == 0 ? pick(300) : pick(8), '\0');
    // Each byte is the low 8 bits of a fresh draw, so any of the 256 values can appear.
    for (auto& c : snapshot) c = static_cast<char>(rng_());
    r.set_snapshot(snapshot);
  }

  void fill(pb::MediaReference& m) {
    m.set_uuid(text());
    // Of five equally likely picks: state unset, error, progress, or (two of five) success.
    switch (pick(5)) {
      case 0: break;
      case 1: m.mutable_error()->set_error_code(static_cast<pb::ErrorCode>(int32())); break;
      // Calling mutable_progress() alone sets the one-of to an empty Progress, which must decode
      // as Progress rather than None.
      case 2: m.mutable_progress(); break;
      default: {
        auto& info = *m.mutable_success();
        if (pick(4) != 0) fill(*info.mutable_media_info());
        if (pick(2) != 0) info.mutable_thumbnail_info()->set_url(text());
        break;
      }
    }
  }

  void fill(pb::MediaInfo& m) {
    m.set_url(text());
    m.set_width(uint32());
    m.set_height(uint32());
    m.set_fps(test::random_float(rng_));
    m.set_duration(test::random_float(rng_));
    m.set_num_audio_channels(uint32());
    m.set_codec(text());
    m.set_artist(text());
    m.set_title(text());
    m.set_rotation(test::random_float(rng_));
    m.set_content_type(static_cast<pb::ContentType>(int32()));
    m.set_has_alpha_channel(pick(2) == 0);
  }

  std::uint32_t uint32() {
    // One value in three is zero.
    return pick(3) == 0 ? 0u : static_cast<std::uint32_t>(rng_() >> pick(33));
  }

  std::int32_t int32() {
    switch (pick(3)) {
      // Cases: 0 to 4, which covers named values and numbers just past them; 0 to -99, negatives
      // that libprotobuf writes as ten-byte varints; and any 32-bit pattern.
      case 0: return static_cast<std::int32_t>(pick(5));
      case 1: return -static_cast<std::int32_t>(pick(100));
      default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(rng_()));
    }
  }

  // Valid UTF-8 with characters of every length, and the ones that print
  // escaped.
  std::string text() {
    // Control characters, quotes and backslash, which print escaped, plus code points needing two,
    // three and four UTF-8 bytes, up to the largest, 0x10FFFF.
    static constexpr std::uint32_t specials[] = {0,     '\t',   '\n',   '\r',    '"',
                                                 '\\',  '\'',   0x7,    0x7F,    0xA0,
                                                 0x301, 0x2028, 0xFEFF, 0x1F600, 0x10FFFF};
    std::string out;
    // One string in four is empty; the rest have 0 to 19 characters.
    for (auto n = pick(4) == 0 ? 0 : pick(20); n > 0; --n) {
      std::uint32_t cp;
      switch (pick(4)) {
        case 0: cp = specials[pick(std::size(specials))]; break;
        // Printable ASCII, 0x20 to 0x7E.
        case 1: cp = static_cast<std::uint32_t>(0x20 + pick(0x5F)); break;
        // Any code point from 0 to 0x10FFFF.
        default: cp = static_cast<std::uint32_t>(pick(0x110000)); break;
      }
      // Surrogates 0xD800 to 0xDFFF cannot appear in valid UTF-8, so they are replaced by U+FFFD.
      if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
      test::append_utf8(out, cp);
    }
    return out;
  }

  std::mt19937_64 rng_;
};

std::span<const std::byte> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

void expect_decodes_like_libprotobuf(const std::string& wire) {
  pb::ResponseEnvelope reference;
  // libprotobuf must accept the bytes, since its parse is the reference that decode is held to.
  ASSERT_TRUE(reference.ParseFromString(wire));
  auto decoded = ResponseEnvelope::decode(bytes_of(wire));
  // On failure the decoder's error text is shown with the assertion.
  ASSERT_TRUE(decoded.ok()) << fmt::format("{}", decoded.error());
  expect_same(decoded.value(), from_pb(reference));
}

TEST(ResponseProtobuf, RandomRepliesDecodeToLibprotobufsValues) {
  // A fixed seed makes the failing index reported by SCOPED_TRACE reproducible.
  Generator gen(0x5EED'0103);
  for (int i = 0; i < 5000; ++i) {
    SCOPED_TRACE(i);
    expect_decodes_like_libprotobuf(gen.envelope().SerializeAsString());
    // Stops at the first failing iteration, so one fault yields one report and not thousands.
    if (HasFailure()) break;
  }
}

// Concatenated messages merge: later scalars win, the same one-of member
// merges, another member replaces it. An unknown field is skipped by both.
TEST(ResponseProtobuf, ConcatenatedRepliesMergeLikeLibprotobuf) {
  Generator gen(0x5EED'0104);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    std::string wire = gen.envelope().SerializeAsString();
    // Tag byte 0x18 is field 3 with varint wire type; 0x96 0x01 is 0x16 + 1·128 = 150.
    if (gen.pick(3) == 0) wire += std::string("\x18\x96\x01", 3);  // field 3, varint 150
    // Concatenating a second serialization asks for a merge; ParseFromString applies the same
    // merge to the reference.
    wire += gen.envelope().SerializeAsString();
    expect_decodes_like_libprotobuf(wire);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace vessamar::protocol
