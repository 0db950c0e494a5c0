/*
 * Pins down ASCII-only case handling at its edges. The tables and single checks use the bytes just
 * outside the letter ranges, UTF-8 letters that differ only in case, and texts of unequal length.
 */
#include "core_types/ascii_case.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace core_types::ascii_case {
namespace ascii_case_tests {

TEST(AsciiCase, OnlyAsciiLettersMatchAcrossCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"PNG", "png", true},
      {"Climb", "cLIMB", true},
      {"", "", true},
      {"3D", "3d", true},
      {"@", "`", false},                 // the bytes before 'A' and 'a'
      {"[", "{", false},                 // the bytes after 'Z' and 'z'
      {"\xC3\x89", "\xC3\xA9", false},   // E and e with acute accent: not ASCII
      {"ab", "abc", false},
      {"abc", "ab", false},
  };
  for (const Case& c : cases) {
    // The texts are printed on failure because the loop gives every row the same source line.
    EXPECT_EQ(equal(c.a, c.b), c.equal) << '"' << c.a << "\" and \"" << c.b << '"';
  }
}

TEST(AsciiCase, LoweringKeepsEveryOtherByte) {
  // The bytes beside both letter ranges and the two bytes of the accented capital must come out
  // unchanged.
  EXPECT_EQ(lowered("Zeta AZ az @[`{ \xC3\x89 09"), "zeta az az @[`{ \xC3\x89 09");
  EXPECT_EQ(to_upper('a'), 'A');
  EXPECT_EQ(to_upper('z'), 'Z');
  EXPECT_EQ(to_upper('`'), '`');
  EXPECT_EQ(to_upper('{'), '{');
}

TEST(AsciiCase, PrefixIsMatchedAcrossCaseAndNeverPastTheText) {
  EXPECT_TRUE(starts_with("HTTPS://example.org", "https://"));
  EXPECT_TRUE(starts_with("MailTo:someone", "mailto:"));
  EXPECT_TRUE(starts_with("abc", ""));
  // The text is shorter than the prefix, so the size test must fail before any substring is
  // compared.
  EXPECT_FALSE(starts_with("https:", "https://"));
  EXPECT_FALSE(starts_with("ftp://example.org", "https://"));
}

}  // namespace ascii_case_tests
}  // namespace core_types::ascii_case
