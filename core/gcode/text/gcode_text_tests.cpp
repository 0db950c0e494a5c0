/*
 * Holds the G-code number readers to the results of std::from_chars, which serves as the
 * reference. One test walks through chosen edge cases, the other through many generated
 * coordinates. Both matter because the readers try a quick plain-decimal path first and fall back
 * to the general reading, and the two must not differ.
 */
#include "core/gcode/text/gcode_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>

namespace core::gcode::text {
namespace gcode_text_tests {

// The general reading of the standard library.
template <class T>
std::optional<T> general(std::string_view text) {
  // Takes no leading '+' but does accept "nan", so callers must allow for both.
  T value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

TEST(GcodeText, NumbersReadAsTheGeneralReadingReadsThem) {
  struct Case {
    const char* name;
    const char* text;
  };
  // 16777217 lies halfway between the floats 16777216 and 16777218, so the plain float reader
  // declines it and the general reading picks the even one. "tiny" has 16 digits counting its
  // leading zero, one too many for the plain reader.
  const Case cases[] = {
      {"whole", "12"},
      {"decimals", "123.456787"},
      {"negative", "-0.125"},
      {"negative zero", "-0.000"},
      {"leading point", ".5"},
      {"trailing point", "5."},
      {"fifteen digits", "123456789.012345"},
      {"sixteen digits", "1234567890.123456"},
      {"float halfway, ties to even", "16777217"},
      {"float halfway, ties to even upwards", "16777219"},
      {"just above a float halfway", "16777217.0000001"},
      {"exponent", "1e3"},
      {"leading plus", "+2.5"},
      {"twice the sign", "--1"},
      {"two points", "1.2.3"},
      {"point alone", "."},
      {"sign alone", "-"},
      {"empty", ""},
      {"not a number", "nan"},
      {"tiny", "0.000000000000001"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    const auto expected_double = text.starts_with('+') ? general<double>(text.substr(1)) : general<double>(text);
    const auto expected_float = text.starts_with('+') ? general<float>(text.substr(1)) : general<float>(text);
    // The readers refuse non-finite values that from_chars accepts.
    const bool finite_word = expected_double && std::isfinite(*expected_double) && text != "+" && !text.starts_with("++");
    EXPECT_EQ(read_double(text), finite_word ? expected_double : std::nullopt) << c.name;
    EXPECT_EQ(read_float(text), finite_word ? expected_float : std::nullopt) << c.name;
    // The plain reader may decline a text, but a value it does give must match.
    if (const auto plain = read_plain_decimal(text)) {
      EXPECT_EQ(plain, expected_double) << c.name;
    }
    if (const auto plain = read_plain_decimal_float(text)) {
      EXPECT_EQ(plain, expected_float) << c.name;
    }
  }
  // -0.0 equals 0.0, so the comparisons above cannot see a lost sign.
  EXPECT_TRUE(std::signbit(*read_double("-0.000")));
}

TEST(GcodeText, PlainDecimalsAgreeWithTheGeneralReading) {
  // Coordinates with every count of decimals, and floats written with more
  // digits than they hold, as older bodies have them.
  std::mt19937_64 random(64);
  std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
  std::size_t differences = 0;
  std::string first_difference;
  for (int k = 0; k < 200000; ++k) {
    char text[64];
    // At most 11 decimals after four whole digits makes 15, the plain reader's limit.
    const int decimals = k % 12;
    const double value = k % 3 == 0 ? static_cast<double>(static_cast<float>(coordinate(random))) : coordinate(random);
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    const std::string_view word(text, static_cast<std::size_t>(r.ptr - text));
    // Compares optionals, so refusing a word the reference reads also counts as a difference.
    const bool same = read_double(word) == general<double>(word) && read_float(word) == general<float>(word);
    if (!same && differences++ == 0) first_difference = std::string(word);
  }
  EXPECT_EQ(differences, 0u) << first_difference;
}

}  // namespace gcode_text_tests
}  // namespace core::gcode::text
