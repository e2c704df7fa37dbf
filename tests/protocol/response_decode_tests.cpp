// Decoding of reply payloads: what each payload decodes to, and the exact
// description and field path of each failure.

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "case_name.hpp"
#include "protocol/response.hpp"
#include "reply_wire.hpp"

namespace vessamar::protocol {
namespace {

using namespace test;
using test::text;  // not the namespace vessamar::text

// Unknown groups of field 3, `depth` deep, around `inside`.
Bytes nested_groups(int depth, const Bytes& inside) {
  // Start-group keys come first, then the same count of end-group keys; for field 3 these are 0x1B
  // and 0x1C, so depth 2 around nothing is 1B 1B 1C 1C.
  Bytes out;
  for (int i = 0; i < depth; ++i) out = out + key(3, 3);
  out = out + inside;
  for (int i = 0; i < depth; ++i) out = out + key(3, 4);
  return out;
}

// Uses the envelope's fmt formatter, so expected results are written as printed text.
std::string text_of(const ResponseEnvelope& envelope) { return fmt::format("{}", envelope); }

struct DecodeCase {
  const char* name;
  Bytes payload;
  std::string text;  // the decoded envelope's text form
};

// Each case must decode, and the whole printed envelope must match, so default fields are checked
// too.
class Decodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decodes, ToTheExpectedEnvelope) {
  const auto decoded = ResponseEnvelope::decode(GetParam().payload);
  ASSERT_TRUE(decoded) << fmt::format("{}", decoded.error());
  EXPECT_EQ(text_of(decoded.value()), GetParam().text);
}

// Field 1 of the envelope with an empty body: a response is present even though none of its fields
// are.
const std::string empty_response =
    "ResponseEnvelope { result: Some(Response(Response { metadata: None, "
    "snapshot: [] })) }";
// Field 2 of the envelope, with an empty body, gives the Error member of result.
const std::string empty_error = "ResponseEnvelope { result: Some(Error(Error { message: \"\" })) }";
const std::string empty_metadata =
    "ResponseEnvelope { result: Some(Response(Response { metadata: "
    "Some(MediaReference { uuid: \"\", state: None }), snapshot: [] })) }";

// Many cases differ only in the uuid and state, so the rest of the text is fixed here.
std::string with_state(const std::string& uuid, const std::string& state) {
  return "ResponseEnvelope { result: Some(Response(Response { metadata: "
         "Some(MediaReference { uuid: \"" +
         uuid + "\", state: " + state + " }), snapshot: [] })) }";
}

// The cases show the merge rules. A later member of result replaces an earlier one, and repeated
// occurrences of the same message merge field by field. The last string or scalar wins, and after
// a oneof switch the returning member starts fresh. Unknown fields of varint, 64-bit,
// length-delimited, 32-bit and group type are all skipped.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Decodes,
    testing::Values(
        DecodeCase{"Empty", {}, "ResponseEnvelope { result: None }"},
        DecodeCase{"EmptyResponse", bytes_of({0x0A, 0x00}), empty_response},
        DecodeCase{"EmptyError", bytes_of({0x12, 0x00}), empty_error},
        DecodeCase{"EmptyMetadata", bytes_of({0x0A, 0x02, 0x0A, 0x00}), empty_metadata},
        DecodeCase{"ErrorReplacesResponse", bytes_of({0x0A, 0x00, 0x12, 0x00}), empty_error},
        DecodeCase{"ResponseReplacesError", bytes_of({0x12, 0x00, 0x0A, 0x00}), empty_response},
        DecodeCase{"ResponseOccurrencesMerge",
                   in_response(message(1, text(1, "u"))) + in_response(message(2, bytes_of({7}))),
                   "ResponseEnvelope { result: Some(Response(Response { metadata: "
                   "Some(MediaReference { uuid: \"u\", state: None }), snapshot: [7] })) }"},
        DecodeCase{"LastStringWins", in_metadata(text(1, "first") + text(1, "second")),
                   with_state("second", "None")},
        DecodeCase{"OneOfMemberReplacedThenFresh",
                   in_metadata(message(2, message(2, text(1, "thumb"))) + message(3, number(1, 1)) +
                               message(2, message(1, {}))),
                   with_state("",
                              "Some(Success(MediaReferenceInfo { media_info: Some(MediaInfo { "
                              "url: \"\", width: 0, height: 0, fps: 0.0, duration: 0.0, "
                              "num_audio_channels: 0, codec: \"\", artist: \"\", title: "
                              "\"\", rotation: 0.0, content_type: Unknown, "
                              "has_alpha_channel: false }), thumbnail_info: None }))")},
        DecodeCase{"SameMemberMerges",
                   in_metadata(message(2, message(2, text(1, "t"))) + message(2, message(2, {}))),
                   with_state("",
                              "Some(Success(MediaReferenceInfo { media_info: None, "
                              "thumbnail_info: Some(ThumbnailInfo { url: \"t\" }) }))")},
        DecodeCase{"Progress", in_metadata(message(4, {})),
                   with_state("", "Some(Progress(Progress))")},
        DecodeCase{"UnknownFieldsInProgress",
                   in_metadata(message(4, number(1, 5) + text(2, "x") + fixed32(3, 1.0f) +
                                              key(9, 1) + bytes_of({1, 2, 3, 4, 5, 6, 7, 8}) +
                                              key(5, 3) + number(1, 1) + key(5, 4))),
                   with_state("", "Some(Progress(Progress))")},
        DecodeCase{"UnknownEnvelopeFieldsOfEveryWireType",
                   number(3, 300) + key(3, 1) + bytes_of({1, 2, 3, 4, 5, 6, 7, 8}) +
                       text(3, "abc") + fixed32(3, 2.0f) + key(3, 3) + text(1, "x") + key(3, 4) +
                       bytes_of({0x12, 0x00}),
                   empty_error},
        DecodeCase{"UnknownMediaInfoField",
                   in_media_info(number(13, 1) + text(13, "x") + number(2, 640)),
                   with_state("",
                              "Some(Success(MediaReferenceInfo { media_info: Some(MediaInfo { "
                              "url: \"\", width: 640, height: 0, fps: 0.0, duration: 0.0, "
                              "num_audio_channels: 0, codec: \"\", artist: \"\", title: "
                              "\"\", rotation: 0.0, content_type: Unknown, "
                              "has_alpha_channel: false }), thumbnail_info: None }))")},
        DecodeCase{"SnapshotTakesAnyByte", in_response(message(2, bytes_of({0xFF, 0x00}))),
                   "ResponseEnvelope { result: Some(Response(Response { metadata: None, "
                   "snapshot: [255, 0] })) }"},
        DecodeCase{"GroupsHundredDeep", nested_groups(100, {}),
                   "ResponseEnvelope { result: None }"}),
    test::CaseName{});

// Scalar values, checked as they print inside the decoded envelope.
struct ScalarCase {
  const char* name;
  Bytes payload;
  const char* shows;
};

class Scalars : public testing::TestWithParam<ScalarCase> {};

TEST_P(Scalars, HoldTheExpectedValue) {
  const auto decoded = ResponseEnvelope::decode(GetParam().payload);
  ASSERT_TRUE(decoded) << fmt::format("{}", decoded.error());
  // A substring check, so each case names only the field it is about; the trailing comma or brace
  // keeps "width: 1" from matching 1280.
  EXPECT_NE(text_of(decoded.value()).find(GetParam().shows), std::string::npos)
      << text_of(decoded.value());
}

// Width keeps only its low 32 bits, so 2^32+1 gives 1. A bool is true for any nonzero varint, even
// when only bits above 32 are set. An unnamed content_type prints as its number, and a ten-byte
// all-ones varint reads as error_code -1.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Scalars,
    testing::Values(
        ScalarCase{"LastWidthWins", in_media_info(number(2, 640) + number(2, 1280)),
                   "width: 1280,"},
        ScalarCase{"WidthKeepsLow32Bits", in_media_info(number(2, 4294967297u)), "width: 1,"},
        ScalarCase{"BoolTwo", in_media_info(number(12, 2)), "has_alpha_channel: true"},
        ScalarCase{"BoolHighBitsOnly", in_media_info(number(12, 4294967296u)),
                   "has_alpha_channel: true"},
        ScalarCase{"UnnamedContentType", in_media_info(number(11, 7)), "content_type: 7,"},
        ScalarCase{"NegativeErrorCode", in_media_error(number(1, static_cast<std::uint64_t>(-1))),
                   "error_code: -1 }"},
        ScalarCase{"FloatLittleEndian", in_media_info(fixed32(4, 29.97f)), "fps: 29.97,"},
        ScalarCase{"MultiByteUtf8", in_media_info(text(1, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
                   "url: \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        ScalarCase{"MediaInfoMerges",
                   in_success(message(1, number(2, 1)) + message(1, number(3, 2))),
                   "width: 1, height: 2,"}),
    test::CaseName{});

TEST(DecodeFloats, KeepEveryBitPattern) {
  // A NaN with sign and payload bits set survives decoding unchanged; it is compared as bits since
  // NaN never equals itself.
  const std::uint32_t nan_bits = 0xFFC01234u;
  const auto decoded =
      ResponseEnvelope::decode(in_media_info(fixed32(5, std::bit_cast<float>(nan_bits))));
  ASSERT_TRUE(decoded);
  // Walks from result to the Response alternative, then metadata, then state's MediaReferenceInfo,
  // then media_info; field 5 of MediaInfo lands in duration.
  const auto& info = *std::get<Response>(decoded.value().result->value)
                          .metadata->state->get_if<MediaReferenceInfo>()
                          ->media_info;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(info.duration), nan_bits);
}

using Stack = std::vector<std::pair<std::string, std::string>>;

// Holds a payload that must fail, the exact description expected, and the expected stack of
// (message, field) pairs.
struct FailureCase {
  const char* name;
  Bytes payload;
  std::string description;
  Stack stack;
};

// A declared length past the end of the whole payload reads as buffer underflow. A field running
// past its enclosing message's length, as 0x12 0x00 does inside a one-byte response, reads as
// delimited length exceeded.
class Fails : public testing::TestWithParam<FailureCase> {};

TEST_P(Fails, WithDescriptionAndStack) {
  const auto decoded = ResponseEnvelope::decode(GetParam().payload);
  // The streamed text is built only when the assertion fails, that is when decoding succeeded, so
  // value() is there to print.
  ASSERT_FALSE(decoded) << text_of(decoded.value());
  EXPECT_EQ(decoded.error().description, GetParam().description);
  Stack stack;
  // The error's stack runs from the innermost field out to the envelope and is copied into plain
  // string pairs for comparison.
  for (const auto& [message_name, field] : decoded.error().stack) {
    stack.emplace_back(message_name, field);
  }
  EXPECT_EQ(stack, GetParam().stack);
}

// Each entry names the message and the field being decoded when the error arose.
const std::pair<std::string, std::string> result_field{"ResponseEnvelope", "result"};
const std::pair<std::string, std::string> metadata_field{"Response", "metadata"};
const std::pair<std::string, std::string> state_field{"MediaReference", "state"};
const std::pair<std::string, std::string> media_info_field{"MediaReferenceInfo", "media_info"};
// The path from MediaInfo's parent field out to the envelope, innermost first.
const Stack to_media_info{media_info_field, state_field, metadata_field, result_field};
// Shared by string fields whose bytes break UTF-8 rules: an overlong form, a surrogate, a code
// above U+10FFFF and a cut-off sequence all give it.
const char* const not_utf8 = "invalid string value: data is not UTF-8 encoded";

// Puts the failing MediaInfo field in front of that path.
Stack in_media_info_field(const char* field) {
  Stack stack{{"MediaInfo", field}};
  stack.insert(stack.end(), to_media_info.begin(), to_media_info.end());
  return stack;
}

// An error in a key itself adds no entry for any field, so at top level the stack is empty; this
// covers tag 0, wire types 6 and 7, keys above 32 bits and bad varints. The same holds for unknown
// fields and groups. An error in a known field pushes that field and each message around it. For
// example, 0x80 0x80 0x80 0x80 0x10 is 2^32, and 0x1B opens a group of field 3 that 0x24 tries to
// close as field 4. 100 nested groups pass, but a 101st group or a field inside the hundredth
// reaches the limit.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Fails,
    testing::Values(
        FailureCase{"WrongWireTypeOfMember",
                    bytes_of({0x0D, 0, 0, 0, 0}),
                    "invalid wire type: ThirtyTwoBit (expected LengthDelimited)",
                    {result_field}},
        FailureCase{"EndGroupWireTypeOfMember",
                    bytes_of({0x0C}),
                    "invalid wire type: EndGroup (expected LengthDelimited)",
                    {result_field}},
        FailureCase{"WrongWireTypeOfUuid",
                    in_metadata(number(1, 0)),
                    "invalid wire type: Varint (expected LengthDelimited)",
                    {{"MediaReference", "uuid"}, metadata_field, result_field}},
        FailureCase{"WrongWireTypeOfErrorCode",
                    in_media_error(fixed32(1, 0.0f)),
                    "invalid wire type: ThirtyTwoBit (expected Varint)",
                    {{"Error", "error_code"}, state_field, metadata_field, result_field}},
        FailureCase{"WrongWireTypeOfFps", in_media_info(number(4, 1)),
                    "invalid wire type: Varint (expected ThirtyTwoBit)",
                    in_media_info_field("fps")},
        FailureCase{"TagZero", bytes_of({0x00}), "invalid tag value: 0", {}},
        FailureCase{"WireTypeSix", bytes_of({0x0E}), "invalid wire type value: 6", {}},
        FailureCase{"WireTypeSeven", bytes_of({0x0F}), "invalid wire type value: 7", {}},
        FailureCase{"KeyAbove32Bits",
                    bytes_of({0x80, 0x80, 0x80, 0x80, 0x10}),
                    "invalid key value: 4294967296",
                    {}},
        FailureCase{"KeyOfTenBytes",
                    bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
                    "invalid key value: 18446744073709551615",
                    {}},
        FailureCase{"LoneContinuationByte", bytes_of({0x80}), "invalid varint", {}},
        FailureCase{"TenthVarintByteAboveOne",
                    bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
                    "invalid varint",
                    {}},
        FailureCase{"VarintValueCutShort", in_media_info(bytes_of({0x10})), "invalid varint",
                    in_media_info_field("width")},
        FailureCase{"ResponseLongerThanPayload",
                    bytes_of({0x0A, 0x05, 0x0A, 0x00}),
                    "buffer underflow",
                    {result_field}},
        FailureCase{"SnapshotLongerThanPayload",
                    bytes_of({0x0A, 0x02, 0x12, 0x05}),
                    "buffer underflow",
                    {{"Response", "snapshot"}, result_field}},
        FailureCase{"FieldRunsPastResponse",
                    bytes_of({0x0A, 0x01, 0x12, 0x00}),
                    "delimited length exceeded",
                    {result_field}},
        FailureCase{"TagZeroInResponse",
                    bytes_of({0x0A, 0x01, 0x00}),
                    "invalid tag value: 0",
                    {result_field}},
        FailureCase{"MessageNotUtf8",
                    bytes_of({0x12, 0x03, 0x0A, 0x01, 0xFF}),
                    not_utf8,
                    {{"Error", "message"}, result_field}},
        FailureCase{"FpsCutShort",
                    // media_info's length covers the key and three bytes
                    in_success(bytes_of({0x0A, 0x04, 0x25, 0, 0, 0})), "buffer underflow",
                    in_media_info_field("fps")},
        FailureCase{"UrlNotUtf8", in_media_info(text(1, "\xC0\x80")), not_utf8,
                    in_media_info_field("url")},
        FailureCase{"ThumbnailUrlNotUtf8",
                    in_success(message(2, text(1, "\xED\xA0\x80"))),
                    not_utf8,
                    {{"ThumbnailInfo", "url"},
                     {"MediaReferenceInfo", "thumbnail_info"},
                     state_field,
                     metadata_field,
                     result_field}},
        FailureCase{"CodeAbovePlane16", in_media_info(text(7, "\xF4\x90\x80\x80")), not_utf8,
                    in_media_info_field("codec")},
        FailureCase{"TruncatedSequence", in_media_info(text(9, "a\xE2\x82")), not_utf8,
                    in_media_info_field("title")},
        FailureCase{"UnknownFieldCutShort", bytes_of({0x19, 0x00}), "buffer underflow", {}},
        FailureCase{"UnknownFieldCutShortInProgress",
                    in_metadata(message(4, bytes_of({0x0D, 0}))),
                    "buffer underflow",
                    {state_field, metadata_field, result_field}},
        FailureCase{"EndGroupOutsideGroup", bytes_of({0x1C}), "unexpected end group tag", {}},
        FailureCase{
            "GroupClosedByOtherField", bytes_of({0x1B, 0x24}), "unexpected end group tag", {}},
        FailureCase{"GroupNeverClosed", bytes_of({0x1B}), "invalid varint", {}},
        FailureCase{
            "GroupsHundredAndOneDeep", nested_groups(101, {}), "recursion limit reached", {}},
        FailureCase{"FieldInsideHundredthGroup",
                    nested_groups(100, number(3, 1)),
                    "recursion limit reached",
                    {}}),
    test::CaseName{});

}  // namespace
}  // namespace vessamar::protocol
