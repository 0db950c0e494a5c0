/*
 * Pins the exact texts and numbers of the details_text functions, from cleaning and reading what
 * is typed to the problem line. The expected strings are compared character by character, so a
 * change in decimals or spacing shows up here.
 */
#include "app/model/tool_library/details_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace details_text_tests {

using namespace app::tool_library;

TEST(ToolNumberEntry, TypedTextIsCleanedAsTyped) {
  struct Case {
    const char* typed;
    int decimals;
    const char* kept;
  };
  // "18000.5" with no decimals keeps its point, so the field doesn't swallow it while the user
  // types. In "-5e3" the sign and the letter vanish, leaving 53.
  for (const Case& c : {Case{"12.3456", 3, "12.345"}, Case{"12.3456", 4, "12.3456"}, Case{"1.2.3", 3, "1.23"},
                        Case{"18000.5", 0, "18000."}, Case{"-5e3", 3, "53"}, Case{"1,000.25", 1, "1000.2"},
                        Case{"abc", 3, ""}}) {
    EXPECT_EQ(clean_number_text(c.typed, c.decimals), c.kept) << c.typed;
  }
}

TEST(ToolNumberEntry, CleanedTextsRead) {
  EXPECT_EQ(read_number_text("18000."), 18000.0);
  EXPECT_EQ(read_number_text(".5"), 0.5);
  EXPECT_EQ(read_number_text("12.345"), 12.345);
  EXPECT_EQ(read_number_text(""), std::nullopt);
  EXPECT_EQ(read_number_text("."), std::nullopt);

  std::string number = "T12";
  EXPECT_EQ(read_tool_number_text(number), 12u);
  EXPECT_EQ(number, "12");
  // One more than the largest 32-bit value, 4294967295.
  std::string huge = "4294967296";
  EXPECT_EQ(read_tool_number_text(huge), std::nullopt);
}

TEST(ToolNumberEntry, ShownValuesFollowTheToolsUnit) {
  EXPECT_EQ(fixed_text(6, length_decimals(false)), "6.000");
  EXPECT_EQ(fixed_text(0.25, length_decimals(true)), "0.2500");
  EXPECT_EQ(percent_text(2.4, 6), "40.0");
  EXPECT_EQ(percent_text(2.4, 0), "");
  EXPECT_EQ(stored_angle(200), 179.0);
  EXPECT_EQ(stored_angle(0), 1.0);
  EXPECT_EQ(stored_angle(60), 60.0);
}

TEST(ToolProblemLine, RefusedChangesSayNotSaved) {
  // The step-over message is in both lists and must appear once, in the place the refused list
  // gives it.
  const std::vector<std::string> refused{"Step over can't be more than the diameter."};
  const std::vector<std::string> current{"Feed rate must be more than 0.", "Step over can't be more than the diameter."};
  EXPECT_EQ(problem_line(refused, current),
            "\xE2\x9A\xA0 Not saved:  Step over can't be more than the diameter. Feed rate must be more than 0.");
  EXPECT_EQ(problem_line({}, current),
            "\xE2\x9A\xA0 Feed rate must be more than 0. Step over can't be more than the diameter.");
  EXPECT_EQ(problem_line({}, {}), "");
}

}  // namespace details_text_tests
