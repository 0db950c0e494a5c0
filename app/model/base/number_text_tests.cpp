/*
 * Checks reading and writing of numbers with tables of values and texts. Reading is tested for
 * what it must accept and what it must refuse, the rounded form for its trimming, and the shortest
 * form by reading its own output back.
 */
#include "app/model/base/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app::number_text {
namespace number_text_tests {

TEST(TrimNumber, TwoDecimalsWithoutTrailingZerosOrPoint) {
  // 2.999 rounds to "3.00" before trimming, hence "3"; -0.006 rounds to -0.01 and so keeps its
  // sign.
  const struct {
    float value;
    const char* text;
  } cases[] = {{100.0f, "100"}, {12.5f, "12.5"},  {0.004f, "0"},     {3.937008f, "3.94"},
               {2.999f, "3"},   {1000.1f, "1000.1"}, {-7.25f, "-7.25"}, {0.39370078f, "0.39"},
               // Rounding to zero leaves no sign; nothing stands for no number.
               {-0.004f, "0"},  {-0.0f, "0"},       {-0.006f, "-0.01"},
               {std::numeric_limits<float>::quiet_NaN(), ""}, {-std::numeric_limits<float>::infinity(), ""}};
  for (const auto& c : cases) EXPECT_EQ(trim_number(c.value), c.text) << c.value;
}

TEST(ReadNumber, OnlyAWholeDecimalNumberReads) {
  const float inf = std::numeric_limits<float>::infinity();
  // Empty braces mean that the text does not read. 1e39 lies above the largest 32-bit float, about
  // 3.4e38, and gives an infinity, which is still a reading.
  const struct {
    const char* text;
    std::optional<float> value;
  } cases[] = {
      {"100", 100.0f},  {"-5", -5.0f},      {"+2.5", 2.5f}, {"1e3", 1000.0f}, {".5", 0.5f},   {"5.", 5.0f},
      {"0", 0.0f},      {"1e39", inf},      {"-1e39", -inf}, {"1e-60", 0.0f}, {" 50", {}},    {"50 ", {}},
      {"", {}},         {"abc", {}},        {"12mm", {}},   {"inf", {}},      {"nan", {}},    {"1e", {}},
      {"--5", {}},      {"+-5", {}},        {"0x10", {}},   {".", {}},        {"1,5", {}},    {"e5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadNumber, TrimmedReadingDropsBlanksAroundOnly) {
  EXPECT_EQ(read_trimmed_number(" 50\t"), 50.0f);
  // The blank between the digits stays after trimming, so the text is not one number.
  EXPECT_EQ(read_trimmed_number(" 5 0 "), std::nullopt);
  EXPECT_EQ(read_trimmed_number("   "), std::nullopt);
}

TEST(ShortestText, ReadsBackAsTheSameFloatWithoutExponent) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{100.0f, "100"},          {3.937008f, "3.937008"}, {0.39370078f, "0.39370078"},
               {0.5f, "0.5"},             {1e20f, "100000002004087734272"}, {-12.25f, "-12.25"},
               {-0.0f, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shortest_text(c.value), c.text);
    // For -0 the text "0" reads back as plus zero, which compares equal to it.
    EXPECT_EQ(read_number(shortest_text(c.value)), c.value);
  }
}

}  // namespace number_text_tests
}  // namespace app::number_text
