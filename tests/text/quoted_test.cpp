#include "text/quoted.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "utf8_encode.hpp"

namespace vessamar::text {
namespace {

using namespace std::string_view_literals;

// Gives the text between and including the quotes, expecting the write to succeed.
std::string quoted(std::string_view in, QuoteStyle style) {
  StringSink sink;
  EXPECT_TRUE(write_quoted(sink, in, style));
  return sink.text();
}

// Like quoted, but gives only the escaped body, without the quotes.
std::string escaped(std::string_view in, QuoteStyle style) {
  StringSink sink;
  EXPECT_TRUE(write_escaped(sink, in, style));
  return sink.text();
}

// Because an empty as_name means "same as as_string", a case whose name form is empty must have an
// empty string form too, as the "empty" case does.
struct EscapeCase {
  const char* what;
  std::string_view in;
  std::string_view as_string;  // escaped, without quotes
  std::string_view as_name;    // empty: same as as_string
};

// Inputs hold raw UTF-8 bytes; expectations are the printed text.
const EscapeCase cases[] = {
    {"empty", "", "", ""},
    {"plain ascii", "hello, world 42", "hello, world 42", ""},
    {"tab", "a\tb", R"(a\tb)", ""},
    {"lf and cr", "\r\n", R"(\r\n)", ""},
    {"quote", R"(say "hi")", R"(say \"hi\")", ""},
    {"backslash", R"(C:\clips)", R"(C:\\clips)", ""},
    {"apostrophe", "it's", "it's", R"(it\'s)"},
    {"nul", "a\0b"sv, R"(a\0b)", ""},
    {"bell", "\a", R"(\u{7})", ""},
    {"escape", "\x1b[0m", R"(\u{1b}[0m)", ""},
    {"del", "\x7f", R"(\u{7f})", ""},
    {"escapes at both ends", "\tx\t", R"(\tx\t)", ""},
    {"pipe path", "\\\\.\\pipe\\vessamar_bob.sock\0"sv, R"(\\\\.\\pipe\\vessamar_bob.sock\0)", ""},
    {"c1 control U+0080", "\xc2\x80", R"(\u{80})", ""},
    {"no-break space",
     "a\xc2\xa0"
     "b",
     R"(a\u{a0}b)", ""},
    {"soft hyphen (Cf)", "\xc2\xad", R"(\u{ad})", ""},
    {"combining acute", "e\xcc\x81", R"(e\u{301})", ""},
    {"zero width space", "\xe2\x80\x8b", R"(\u{200b})", ""},
    {"line separator", "\xe2\x80\xa8", R"(\u{2028})", ""},
    {"paragraph separator", "\xe2\x80\xa9", R"(\u{2029})", ""},
    {"ideographic space", "\xe3\x80\x80", R"(\u{3000})", ""},
    {"byte order mark", "\xef\xbb\xbf", R"(\u{feff})", ""},
    {"private use", "\xee\x80\x80", R"(\u{e000})", ""},
    {"unassigned U+0378", "\xcd\xb8", R"(\u{378})", ""},
    {"noncharacter U+10FFFF", "\xf4\x8f\xbf\xbf", R"(\u{10ffff})", ""},
    {"latin and greek", "caf\xc3\xa9 \xce\xbb", "caf\xc3\xa9 \xce\xbb", ""},
    {"cjk", "\xe6\xbc\xa2\xe5\xad\x97", "\xe6\xbc\xa2\xe5\xad\x97", ""},
    {"emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", ""},
    {"replacement character", "\xef\xbf\xbd", "\xef\xbf\xbd", ""},
    {"emoji with variation selector", "\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x9d\xa4\\u{fe0f}", ""},
    {"lone continuation",
     "a\x80"
     "b",
     R"(a\x{80}b)", ""},
    {"invalid lead bytes", "\xff\xfe\xc0\xc1\xf5", R"(\x{ff}\x{fe}\x{c0}\x{c1}\x{f5})", ""},
    {"overlong slash", "\xc0\xaf", R"(\x{c0}\x{af})", ""},
    {"overlong 3 bytes", "\xe0\x80\xaf", R"(\x{e0}\x{80}\x{af})", ""},
    {"overlong 4 bytes", "\xf0\x8f\xbf\xbf", R"(\x{f0}\x{8f}\x{bf}\x{bf})", ""},
    {"surrogate", "\xed\xa0\x80", R"(\x{ed}\x{a0}\x{80})", ""},
    {"above U+10FFFF", "\xf4\x90\x80\x80", R"(\x{f4}\x{90}\x{80}\x{80})", ""},
    {"truncated at end", "x\xe2\x82", R"(x\x{e2}\x{82})", ""},
    {"truncated before ascii",
     "\xe2\x82"
     "A\xf0\x9f\x98",
     R"(\x{e2}\x{82}A\x{f0}\x{9f}\x{98})", ""},
    {"valid after invalid", "\xff\xc3\xa9", "\\x{ff}\xc3\xa9", ""},
};

// Each case is checked four ways. The quoted form is always the escaped form inside plain double
// quotes, and in this table only the apostrophe depends on the style.
TEST(Quoted, EscapesEachCaseInBothStyles) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string_view as_name = c.as_name.empty() ? c.as_string : c.as_name;
    EXPECT_EQ(escaped(c.in, QuoteStyle::string), c.as_string);
    EXPECT_EQ(escaped(c.in, QuoteStyle::name), as_name);
    EXPECT_EQ(quoted(c.in, QuoteStyle::string), fmt::format("\"{}\"", c.as_string));
    EXPECT_EQ(quoted(c.in, QuoteStyle::name), fmt::format("\"{}\"", as_name));
  }
}

// With no style given the apostrophe stays bare, as QuoteStyle::string leaves it.
TEST(Quoted, DefaultStyleIsString) {
  StringSink sink;
  EXPECT_TRUE(write_quoted(sink, "it's"));
  EXPECT_EQ(sink.text(), R"("it's")");
}

// write_quoted appends to the text already in the sink rather than replacing it.
TEST(Quoted, AppendsToWhatIsInTheSink) {
  StringSink sink;
  (void)sink.write("Name(");
  (void)write_quoted(sink, "a\tb", QuoteStyle::name);
  (void)sink.write(")");
  EXPECT_EQ(sink.text(), R"(Name("a\tb"))");
}

// Worked example: in has 1048576 bytes, with a tab at 0, a quote at 524288 and an LF at 1048575.
// The middle substring starts at byte 1, so the quote lands at 524287 there, where it is replaced
// by \". The result is then wrapped in \t and \n.
TEST(Quoted, LongTextKeepsEveryByteAroundEscapes) {
  std::string in(1 << 20, 'a');
  in[0] = '\t';
  in[in.size() / 2] = '"';
  in.back() = '\n';
  std::string expected = in.substr(1, in.size() - 2);
  expected.replace(in.size() / 2 - 1, 1, R"(\")");
  expected = "\\t" + expected + "\\n";
  EXPECT_EQ(escaped(in, QuoteStyle::string), expected);
}

// Every scalar value in one text, so that neighbours on either side of each
// table boundary follow one another, printed as each one alone prints.
TEST(Quoted, AllCodePointsInOneTextPrintAsEachAlone) {
  std::string in;
  std::string expected;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are skipped: they are not scalar values, and test::utf8 would give bytes that the
    // code under test prints as invalid \x{..} escapes.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string one = test::utf8(cp);
    in += one;
    expected += escaped(one, QuoteStyle::string);
  }
  const std::string got = escaped(in, QuoteStyle::string);
  // On a mismatch it reports the first differing offset and 40 bytes from each side, instead of
  // printing two texts of several megabytes.
  if (got != expected) {
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
        got.begin());
    FAIL() << "first difference at byte " << at << ": got \"" << got.substr(at, 40)
           << "\", expected \"" << expected.substr(at, 40) << '"';
  }
}

// Covers the ends of printable ASCII and the C0 controls and DEL on either side of it. It also
// covers a surrogate, the last code point 0x10FFFF (a noncharacter) and values beyond the Unicode
// range, which must all be escaped.
TEST(NeedsUnicodeEscape, EdgesOfTheTable) {
  EXPECT_TRUE(needs_unicode_escape(0x00));
  EXPECT_TRUE(needs_unicode_escape(0x1F));
  EXPECT_FALSE(needs_unicode_escape(0x20));
  EXPECT_FALSE(needs_unicode_escape(0x7E));
  EXPECT_TRUE(needs_unicode_escape(0x7F));
  EXPECT_FALSE(needs_unicode_escape(0xA1));
  EXPECT_FALSE(needs_unicode_escape(0x1F600));
  EXPECT_TRUE(needs_unicode_escape(0xD800));
  EXPECT_TRUE(needs_unicode_escape(0x10FFFF));
  EXPECT_TRUE(needs_unicode_escape(0x110000));
  EXPECT_TRUE(needs_unicode_escape(0xFFFFFFFF));
}

}  // namespace
}  // namespace vessamar::text
