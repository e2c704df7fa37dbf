// The one-line text forms of the reply messages.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "protocol/response.hpp"
#include "reply_wire.hpp"

namespace vessamar::protocol {
namespace {

using namespace test;
using test::text;  // not the namespace vessamar::text

template <class T>
std::string text_of(const T& value) {
  // Named in full because the using-declaration above makes plain text mean test::text.
  vessamar::text::StringSink sink;
  EXPECT_TRUE(value.fmt_debug(sink));
  return sink.text();
}

// A fixed UUID, written out literally in the expected texts below.
constexpr const char* uuid = "3f2b8c1e-9a4d-4e7f-8b6a-2c5d1e0f9a7b";

TEST(TextForm, WorkedExample) {
  // Fields 8 (artist), 10 (rotation) and 12 (has_alpha_channel) are left out, so they print as "",
  // 0.0 and false; field 11 = 3 prints as Video.
  const Bytes media_info = text(1, "C:\\clips\\intro.mp4") + number(2, 1920) + number(3, 1080) +
                           fixed32(4, 29.97f) + fixed32(5, 12.5f) + number(6, 2) + text(7, "h264") +
                           text(9, "Say \"hi\"") + number(11, 3);
  // Field 1 of the success message is media_info and field 2 is thumbnail_info, which holds only
  // its url.
  const Bytes success = message(1, media_info) + message(2, text(1, "C:\\clips\\intro.png"));
  // The uuid goes in field 1 and the success state in field 2 of the metadata; field 2 of the
  // response carries the four snapshot bytes.
  const Bytes payload = in_response(message(1, text(1, uuid) + message(2, success)) +
                                    message(2, bytes_of({137, 80, 78, 71})));

  const auto decoded = ResponseEnvelope::decode(payload);
  ASSERT_TRUE(decoded) << fmt::format("{}", decoded.error());
  // Backslashes are doubled and quotes escaped in the text form, and floats print with the fewest
  // digits that read back the same, e.g. 29.97.
  EXPECT_EQ(
      fmt::format("{}", decoded.value()),
      "ResponseEnvelope { result: Some(Response(Response { metadata: Some(MediaReference { "
      "uuid: \"3f2b8c1e-9a4d-4e7f-8b6a-2c5d1e0f9a7b\", state: Some(Success(MediaReferenceInfo "
      "{ media_info: Some(MediaInfo { url: \"C:\\\\clips\\\\intro.mp4\", width: 1920, height: "
      "1080, fps: 29.97, duration: 12.5, num_audio_channels: 2, codec: \"h264\", artist: \"\", "
      "title: \"Say \\\"hi\\\"\", rotation: 0.0, content_type: Video, has_alpha_channel: false "
      "}), thumbnail_info: Some(ThumbnailInfo { url: \"C:\\\\clips\\\\intro.png\" }) })) }), "
      "snapshot: [137, 80, 78, 71] })) }");
}

TEST(TextForm, MembersAndAbsentValues) {
  ResponseEnvelope error_reply{ResponseEnvelopeResult{ResponseError{"file not found"}}};
  EXPECT_EQ(text_of(error_reply),
            "ResponseEnvelope { result: Some(Error(Error { message: \"file not found\" })) }");
  // A value-initialised MediaError prints its code as CorruptMedia.
  EXPECT_EQ(text_of(MediaReference{uuid, MediaReferenceState{MediaError{}}}),
            "MediaReference { uuid: \"3f2b8c1e-9a4d-4e7f-8b6a-2c5d1e0f9a7b\", state: "
            "Some(Error(Error { error_code: CorruptMedia })) }");
  // Progress has no fields, so it prints as its bare name inside Some(Progress(...)).
  EXPECT_EQ(text_of(MediaReference{"", MediaReferenceState{Progress{}}}),
            "MediaReference { uuid: \"\", state: Some(Progress(Progress)) }");
  // An empty state prints None, and an empty uuid still prints as "".
  EXPECT_EQ(text_of(MediaReference{}), "MediaReference { uuid: \"\", state: None }");
  EXPECT_EQ(text_of(ResponseEnvelope{}), "ResponseEnvelope { result: None }");
  EXPECT_EQ(text_of(Response{}), "Response { metadata: None, snapshot: [] }");
  EXPECT_EQ(text_of(MediaReferenceInfo{}),
            "MediaReferenceInfo { media_info: None, thumbnail_info: None }");
  EXPECT_EQ(text_of(Progress{}), "Progress");
}

TEST(TextForm, StringsEscaped) {
  // The literal is split so that "\x07" is not followed by "f", which C++ would take as part of
  // the hex escape; the NUL is appended separately because a char pointer would stop at it.
  EXPECT_EQ(text_of(ThumbnailInfo{"a\tb\"c\\d'e\x07"
                                  "f\n\r" +
                                  std::string(1, '\0')}),
            "ThumbnailInfo { url: \"a\\tb\\\"c\\\\d'e\\u{7}f\\n\\r\\0\" }");
}

struct FloatCase {
  float value;
  const char* text;
};

class Floats : public testing::TestWithParam<FloatCase> {};

TEST_P(Floats, PrintShortestDigits) {
  MediaInfo info;
  info.rotation = GetParam().value;
  const std::string printed = text_of(info);
  // "rotation: " is 10 characters; the float's text runs from there to the next comma.
  const auto start = printed.find("rotation: ") + 10;
  EXPECT_EQ(printed.substr(start, printed.find(',', start) - start), GetParam().text);
}

// Named after the expected text, '.' as '_' and '-' as "minus"; a NaN also
// after its bits, since every NaN prints alike.
std::string float_case_name(const testing::TestParamInfo<FloatCase>& info) {
  // '.' and '-' are replaced because gtest accepts only letters, digits and underscores in test
  // names, e.g. "3.4028235e38" becomes "3_4028235e38".
  std::string name;
  for (const char c : std::string(info.param.text)) {
    if (c == '.') {
      name += '_';
    } else if (c == '-') {
      name += "minus";
    } else {
      name += c;
    }
  }
  if (std::isnan(info.param.value)) {
    // Both NaN cases print "NaN", so the hex bits keep their names distinct, e.g. "NaN_7F800001".
    name += fmt::format("_{:08X}", std::bit_cast<std::uint32_t>(info.param.value));
  }
  return name;
}

// 1e15 still prints in positional form while 1e16 switches to an exponent; 1e-4 prints
// positionally while the float just below it uses an exponent; 123456789 rounds to the nearest
// float, 123456792, printed as 123456790.0.
INSTANTIATE_TEST_SUITE_P(
    Table, Floats,
    testing::Values(
        FloatCase{12.5f, "12.5"}, FloatCase{29.97f, "29.97"}, FloatCase{0.1f, "0.1"},
        FloatCase{1.0f / 3.0f, "0.33333334"}, FloatCase{123456789.0f, "123456790.0"},
        FloatCase{1e15f, "1000000000000000.0"}, FloatCase{1e16f, "1e16"},
        FloatCase{std::numeric_limits<float>::max(), "3.4028235e38"}, FloatCase{1e-4f, "0.0001"},
        FloatCase{std::nextafter(1e-4f, 0.0f), "9.999999e-5"}, FloatCase{1.5e-5f, "1.5e-5"},
        FloatCase{std::numeric_limits<float>::denorm_min(), "1e-45"}, FloatCase{-1.5f, "-1.5"},
        FloatCase{0.0f, "0.0"}, FloatCase{-0.0f, "-0.0"}, FloatCase{100.0f, "100.0"},
        FloatCase{0.00123f, "0.00123"}, FloatCase{-2.5e20f, "-2.5e20"},
        FloatCase{std::numeric_limits<float>::infinity(), "inf"},
        FloatCase{-std::numeric_limits<float>::infinity(), "-inf"},
        FloatCase{std::bit_cast<float>(0xFFC01234u), "NaN"},
        FloatCase{std::bit_cast<float>(0x7F800001u), "NaN"},
        // Two shortest strings equally near: the one farther from zero.
        FloatCase{2166688.25f, "2166688.3"}, FloatCase{-3674321.75f, "-3674321.8"},
        FloatCase{2097152.75f, "2097152.8"}, FloatCase{2166688.75f, "2166688.8"},
        FloatCase{0.5f, "0.5"}, FloatCase{-2.5e-5f, "-2.5e-5"}),
    float_case_name);

TEST(TextForm, EnumerationsNamedOrNumbered) {
  // fmt_debug takes a raw int32, so numbers with no name print as digits.
  const auto content = [](std::int32_t v) {
    vessamar::text::StringSink sink;
    EXPECT_TRUE(ContentType::fmt_debug(sink, v));
    return sink.text();
  };
  const auto error = [](std::int32_t v) {
    vessamar::text::StringSink sink;
    EXPECT_TRUE(ErrorCode::fmt_debug(sink, v));
    return sink.text();
  };
  EXPECT_EQ(content(ContentType::Unknown), "Unknown");
  EXPECT_EQ(content(ContentType::Audio), "Audio");
  EXPECT_EQ(content(ContentType::Image), "Image");
  EXPECT_EQ(content(ContentType::Video), "Video");
  EXPECT_EQ(content(4), "4");
  EXPECT_EQ(content(7), "7");
  EXPECT_EQ(content(-1), "-1");
  EXPECT_EQ(error(ErrorCode::CorruptMedia), "CorruptMedia");
  EXPECT_EQ(error(ErrorCode::InternalError), "InternalError");
  EXPECT_EQ(error(2), "2");
  EXPECT_EQ(error(-5), "-5");
  // The most negative int32 prints in full.
  EXPECT_EQ(error(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(TextForm, SnapshotPrintsEveryByte) {
  Response one;
  // A single zero byte prints as 0, not as an empty list.
  one.snapshot = {std::byte{0}};
  EXPECT_EQ(text_of(one), "Response { metadata: None, snapshot: [0] }");

  // 1 MiB running through every byte value, against a plain rendering.
  Response big;
  std::vector<int> values;
  for (std::size_t i = 0; i < (1u << 20); ++i) {
    // i*7 + i/256, truncated to a byte, moves the cycle along once every 256 bytes; e.g. i=256
    // gives 1793, whose low byte is 1.
    const auto b = static_cast<unsigned char>(i * 7 + i / 256);
    big.snapshot.push_back(static_cast<std::byte>(b));
    values.push_back(b);
  }
  // fmt::join renders the expected list with ", " between values; the doubled braces are literal.
  EXPECT_EQ(text_of(big),
            fmt::format("Response {{ metadata: None, snapshot: [{}] }}", fmt::join(values, ", ")));
}

TEST(TextForm, DecodeFailure) {
  // The stack holds (message, field) pairs, here with the innermost first.
  const DecodeFailure failure{"buffer underflow",
                              {{"Response", "snapshot"}, {"ResponseEnvelope", "result"}}};
  EXPECT_EQ(fmt::format("{}", failure),
            "DecodeFailure { description: \"buffer underflow\", stack: [(\"Response\", "
            "\"snapshot\"), (\"ResponseEnvelope\", \"result\")] }");
  // An empty stack prints as [].
  EXPECT_EQ(fmt::format("{}", DecodeFailure{"invalid tag value: 0", {}}),
            "DecodeFailure { description: \"invalid tag value: 0\", stack: [] }");
}

}  // namespace
}  // namespace vessamar::protocol
