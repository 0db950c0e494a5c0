/*
 * Pins the three text readings with tables of input and expected result. The rows are mostly edge
 * cases: line ends, blanks, comments, lower case and words that look like numbers but are not.
 */
#include "core/gcode/saving/program_text.hpp"

#include <gtest/gtest.h>

namespace core::gcode::format_toolpaths_for_saving {
namespace program_text_tests {

TEST(ProgramText, StripCommentsTable) {
  // Rows without a parenthesis or a carriage return take the shortcut, the others the walk over
  // lines; the first row and "G0 X1\nG1 X2\n" must end in the same text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(start)\r\nG0 X1\nG1 X2\n", "G0 X1\nG1 X2"},
      {"G0 X1\n\nG1 X2", "G0 X1\n\nG1 X2"},
      {"G0 X1 (inline)\n  (indented)  \n", "G0 X1 (inline)"},
      {"(a) G0 X1 (b)\nG1 X2\n", "G1 X2"},
      {"G1 X2\r\r\n", "G1 X2"},
      {"", ""},
      {"G0 X1\nG1 X2\n", "G0 X1\nG1 X2"},
      {"G0 X1\n\n", "G0 X1\n"},
      {"\n", ""},
      {"  G0 X1  \n\tG1 X2", "  G0 X1  \n\tG1 X2"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_gcode_comments(in), out) << in;
}

TEST(ProgramText, FirstCutXyTable) {
  using XY = std::optional<std::pair<float, float>>;
  // Both words must stand on one line outside comments, in either order: "Y7 X+8" gives 8 and 7.
  const std::vector<std::pair<std::string, XY>> cases = {
      {"G0 Z5\nG0 X1.5 Y-2\n", XY{{1.5f, -2.0f}}},
      {"G0 X1 (Y2)\nG1 Z-1\n", std::nullopt},
      {"G0 X1 ; Y2\n", std::nullopt},
      {"G1 x1 y2\nG1 X3 Y4\n", XY{{1.0f, 2.0f}}},  // lower case, as a controller reads it
      {"G1 Xa X3 Y4\n", XY{{3.0f, 4.0f}}},
      {"G1 X3(c)Y4\n", XY{{3.0f, 4.0f}}},
      {"N10 G0 Y7 X+8\r\n", XY{{8.0f, 7.0f}}},
      // Words of no finite value are not numbers.
      {"G0 Xnan Y1\nG0 X2 Y3\n", XY{{2.0f, 3.0f}}},
      {"G0 Xinf X4 Y5\n", XY{{4.0f, 5.0f}}},
      {"G0 X1 Y-INFINITY\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(first_cut_xy(text), expected) << text;
}

TEST(ProgramText, DedupPayloadTable) {
  // Only a whole number after N is cut off, so "N1.5 G1" stays, and a line of nothing but a number
  // leaves an empty key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"N120  G1 X1 Y2\r\n", "G1 X1 Y2"},
      {"N G1 X1\n", "N G1 X1"},
      {"n5 M5", "M5"},
      {"N10G1 X1", "G1 X1"},
      {"N1.5 G1", "N1.5 G1"},
      {"  G0 Z5  ", "G0 Z5"},
      {"N42", ""},
  };
  for (const auto& [line, key] : cases) EXPECT_EQ(gcode_line_payload_for_dedup(line), key) << line;
}

}  // namespace program_text_tests
}  // namespace core::gcode::format_toolpaths_for_saving
