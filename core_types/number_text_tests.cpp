/*
 * Checks append_fixed from two sides: tables of expected texts for chosen values, and a comparison
 * with std::to_chars, which the helper reference runs on the same value. append_fixed has a short
 * road for up to 15 decimals and moderate values and a general one for the rest, and the values
 * here reach both. The tables pin down signs, ties and carries; the random run looks for
 * disagreements that no table names.
 */
#include "core_types/number_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace core_types::number_text {
namespace number_text_tests {

TEST(NumberText, ZeroIsWrittenWithoutASign) {
  struct Case {
    const char* name;
    double value;
    std::uint64_t decimals;
    std::string text;
  };
  // The sign goes only when every digit written is zero. With 3 decimals -0.00049 scales to 0.49
  // and rounds to no units, while -0.0006 scales to 0.6, rounds to one unit and keeps its sign.
  // The case with 85 decimals is past the 80 that the stack buffer takes, so it runs through the
  // heap buffer.
  const Case cases[] = {
      {"negative zero", -0.0, 3, "0.000"},
      {"negative zero, no decimals", -0.0, 0, "0"},
      {"tiny negative", -0.0001, 3, "0.000"},
      {"just below half a unit", -0.00049, 3, "0.000"},
      {"half a unit, exactly a tie below zero", -0.5, 0, "0"},
      {"rounds away from zero", -0.0006, 3, "-0.001"},
      {"a tie to even that leaves a digit", -1.5, 0, "-2"},
      {"negative beyond one", -12.3456, 2, "-12.35"},
      {"positive zero", 0.0, 2, "0.00"},
      {"many decimals", -1e-90, 85, "0." + std::string(85, '0')},
      {"largest double without exponent", -1.7976931348623157e308, 0,
       std::string("-")
           + "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
           + "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
           + "8508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184"
           + "124858368"},
  };
  for (const Case& c : cases) {
    // The X must still be there afterwards: the function adds to the string and does not replace
    // it.
    std::string out = "X";
    EXPECT_TRUE(append_fixed(out, c.value, c.decimals)) << c.name;
    EXPECT_EQ(out, "X" + c.text) << c.name;
  }
}

// The general conversion of the standard library, which rounds the exact
// binary value with ties to even.
std::string reference(double value, int decimals) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string text(buf, r.ptr);
  // to_chars keeps the minus of a negative value that rounds to zero, as in "-0.000", so it is
  // dropped here to match append_fixed. Any other digit, as in "-0.100", keeps it.
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

TEST(NumberText, RoundsTheExactBinaryValue) {
  struct Case {
    const char* name;
    double value;
    std::uint64_t decimals;
    std::string text;
  };
  // 2.675 is stored slightly below its decimal form, yet its product with 100 rounds to exactly
  // 267.5. Ties to even alone would give 268; the negative fma error shows that the exact product
  // lies below the tie, so the text is "2.67". For 0.025 the product rounds to 2.5 and the
  // positive error lifts it to 3.
  const Case cases[] = {
      {"exact tie rounds to even, down", 0.125, 2, "0.12"},
      {"exact tie rounds to even, up", 0.375, 2, "0.38"},
      {"negative exact tie", -2.5, 0, "-2"},
      {"looks like a tie but lies below it", 1.005, 2, "1.00"},
      {"product rounds onto a tie, the value lies below it", 2.675, 2, "2.67"},
      {"product rounds onto a tie, the value lies below it, one decimal", 4.35, 1, "4.3"},
      {"product rounds onto a tie, the value lies above it", 0.025, 2, "0.03"},
      {"negative, lies above the tie", -0.05, 1, "-0.1"},
      {"carry into the integer part", 9.9996, 3, "10.000"},
      {"no decimals", 123.5, 0, "124"},
      {"fifteen decimals", 0.1, 15, "0.100000000000000"},
      {"sixteen decimals take the general road", 0.1, 16, "0.1000000000000000"},
      {"beyond the short range", 3.0e15, 3, "3000000000000000.000"},
      {"subnormal", -4.9e-324, 3, "0.000"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(append_fixed(out, c.value, c.decimals)) << c.name;
    EXPECT_EQ(out, c.text) << c.name;
    EXPECT_EQ(out, reference(c.value, static_cast<int>(c.decimals))) << c.name;
  }
}

TEST(NumberText, AgreesWithTheGeneralConversionOnCoordinates) {
  // Coordinates as generators make them, float values widened, halves of
  // the last digit and values from every magnitude up to the short range.
  std::mt19937_64 random(64);
  std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
  std::uniform_int_distribution<int> exponent(-30, 18);
  std::size_t differences = 0;
  std::string first_difference;
  for (int k = 0; k < 200000; ++k) {
    const int decimals = k % 16;
    double value = coordinate(random);
    switch (k % 4) {
      case 0: value = static_cast<float>(value); break;
      case 1: {
        const double unit = std::pow(10.0, -decimals);
        // Lands next to a tie, where rounding is hardest: with 1 decimal, 12.34 becomes 123 units,
        // then about 12.35.
        value = std::round(value / unit) * unit + 0.5 * unit;
        break;
      }
      // Scaling by a power of two is exact. An exponent of 18 turns 2000 into about 5.2e8, which
      // with 10 decimals leaves the short range, so both roads are compared.
      case 2: value = std::ldexp(value, exponent(random)); break;
      default: break;
    }
    std::string out;
    ASSERT_TRUE(append_fixed(out, value, static_cast<std::uint64_t>(decimals)));
    const std::string expected = reference(value, decimals);
    // The count rises only on a mismatch, and the text is kept for the first one alone, so a
    // broken conversion gives one message and not thousands.
    if (out != expected && differences++ == 0) {
      char bits[64];
      first_difference = std::string(bits, std::to_chars(bits, bits + sizeof bits, value).ptr) + " with " +
                         std::to_string(decimals) + " decimals: " + out + " instead of " + expected;
    }
  }
  EXPECT_EQ(differences, 0u) << first_difference;
}

TEST(NumberText, NonFiniteValuesHaveNoText) {
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    // A refused value must leave the string as it was, with no partial text.
    std::string out = "Z";
    EXPECT_FALSE(append_fixed(out, value, 3)) << value;
    EXPECT_EQ(out, "Z") << value;
  }
}

}  // namespace number_text_tests
}  // namespace core_types::number_text
