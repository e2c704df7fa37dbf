/*
 * Checks needs_unicode_escape against ICU for every code point from 0 to 0x10FFFF. A version test
 * first checks that both come from the same Unicode version, since otherwise the comparison means
 * little.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "text/quoted.hpp"
#include "text/unicode_tables.hpp"

namespace vessamar::text {
namespace {

// Matches the table's rule as ICU states it. Controls, format characters, surrogates, private use,
// unassigned and line or paragraph separators are escaped, as are space separators other than
// U+0020. Anything else is escaped only when it has Grapheme_Extend, such as combining marks and
// variation selectors.
bool icu_needs_escape(UChar32 cp) {
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    case U_SPACE_SEPARATOR: return cp != 0x20;
    default: return u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

std::string icu_unicode_version() {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  char text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, text);
  return text;
}

// Compares only majors and minors: ICU prints 15.0, the data files 15.0.0.
std::string major_minor(std::string version) {
  // For "15.0.0" the dots are at 2 and 4, giving "15.0"; without a second dot, npos keeps the
  // whole string.
  const auto second_dot = version.find('.', version.find('.') + 1);
  return version.substr(0, second_dot);
}

TEST(UnicodeTables, SameUnicodeVersionAsIcu) {
  EXPECT_EQ(major_minor(std::string(detail::unicode_version())), major_minor(icu_unicode_version()))
      << "the tables and ICU come from different Unicode versions; "
         "the comparison below is not meaningful";
}

TEST(UnicodeTables, AgreesWithIcuOnEveryCodePoint) {
  std::vector<UChar32> mismatches;
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    if (needs_unicode_escape(static_cast<char32_t>(cp)) != icu_needs_escape(cp))
      mismatches.push_back(cp);
  }
  std::string first;
  // Only the first 20 differing code points are named, so the failure message stays short.
  for (std::size_t i = 0; i < mismatches.size() && i < 20; ++i)
    first += fmt::format(" U+{:04X}", mismatches[i]);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " code points differ from ICU "
                                  << icu_unicode_version() << ", first:" << first;
}

}  // namespace
}  // namespace vessamar::text
