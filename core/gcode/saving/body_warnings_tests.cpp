/*
 * Checks how warnings travel inside a program body as comment lines: they are written from a shape
 * or toolpath name and a reason, read back as plain messages, and stripped out again. The tests
 * lean on that round trip, feeding what one function writes to the ones that read and remove it.
 * Names and comments that could break the line format get cases of their own.
 */
#include "core/gcode/text/body_warnings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gcode/saving/testing/hostile_names.hpp"

namespace core::gcode::body_warnings {
namespace body_warnings_tests {

// The name goes inside a parenthesised comment, so a line break or a closing parenthesis in it
// would end the comment early and leave the rest to be read as program text.
TEST(BodyWarnings, ANameCannotEndTheLineOrHideTheWarning) {
  for (const std::string& name : testing::hostile_names()) {
    const std::string line = rest_machining_left_out_line(name, "No room.");
    // One line, closed once, found again whole.
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 1) << name;
    // The first closing parenthesis must sit just before the newline; one let through from the
    // name would be found earlier.
    EXPECT_EQ(line.find(')'), line.size() - 2) << name;
    // Moves on both sides show that the warning is picked out of a body and does not run into its
    // neighbours.
    const std::vector<std::string> found = warnings_of("G0 Z5\n" + line + "G1 X1\n");
    ASSERT_EQ(found.size(), 1u) << name;
    EXPECT_TRUE(found[0].starts_with("Rest machining of \"")) << found[0];
    EXPECT_TRUE(found[0].ends_with("\" was left out. No room.")) << found[0];
  }
}

TEST(BodyWarnings, OnlyWarningLinesAreTakenOut) {
  struct Case {
    const char* body;
    std::vector<std::string> warnings;
    const char* rest;
  };
  // A warning counts only when it has the line to itself, with blanks around it allowed and the
  // final newline optional. One that follows a move, one left unclosed and a comment with another
  // prefix all stay in the body unchanged.
  const Case cases[] = {
      {"G0 Z5\n(Warning: a)\nG1 X1\n", {"a"}, "G0 Z5\nG1 X1\n"},
      {"  (Warning: a)  \n(Warning: b)", {"a", "b"}, ""},
      {"G1 X1 (Warning: in a move)\n", {}, "G1 X1 (Warning: in a move)\n"},
      {"(Warning: unclosed\n(Skipped: x)\n", {}, "(Warning: unclosed\n(Skipped: x)\n"},
      {"G1 X1", {}, "G1 X1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(warnings_of(c.body), c.warnings) << c.body;
    EXPECT_EQ(without_warning_lines(c.body), c.rest) << c.body;
  }
}

TEST(BodyWarnings, ShapesLeftOutAreNamedOncePerReason) {
  // Written as escaped bytes, so the comparison does not depend on the encoding of the source
  // file.
  const std::string dash = "\xE2\x80\x94";
  struct Case {
    const char* what;
    std::string body;
    std::string name;
    std::vector<std::string> warnings;
  };
  // Some reasons are carried over from the comment and others reworded, as for the open polyline.
  // Repeats collapse: two "too large for this arc" comments give one warning, and two skipped
  // characters give one for the whole text. Parentheses in a name become square brackets, so "a)
  // G0 Z-5 (" reads "a] G0 Z-5 [". Unclosed comments and skips that share a line with a move give
  // nothing.
  const Case cases[] = {
      {"a profile", "(Profile skipped " + dash + " tool too large for this circle)\n", "Small",
       {"Shape \"Small\" skipped: tool too large for this circle."}},
      {"a pocket", "(Pocket)\n  (Pocket skipped " + dash + " tool diameter too large for this opening)\n", "P",
       {"Shape \"P\" skipped: tool diameter too large for this opening."}},
      {"a circle pocket", "(Tool diameter: 6)\n(Circle too small for pocket with current tool)\n", "C",
       {"Shape \"C\" skipped: circle too small for pocket with current tool."}},
      {"an open polyline pocket", "(Polyline not closed, cannot generate pocket)\n", "Line",
       {"Shape \"Line\" skipped: the polyline is not closed, so it has no inside to pocket."}},
      {"an ellipse without width", "(Ellipse degenerate " + dash + " skipped: E)\n", "E",
       {"Shape \"E\" skipped: the ellipse has no width or no height."}},
      {"a carve", "(V-carve skipped: tool has no included angle)\n", "V",
       {"Shape \"V\" skipped: tool has no included angle."}},
      {"the same reason twice, another once",
       "(Profile skipped " + dash + " tool too large for this arc)\nG1 X1\n(Profile skipped " + dash +
           " tool too large for this arc)\n(Profile skipped " + dash + " tool too large for this part of the region)\n",
       "R",
       {"Shape \"R\" skipped: tool too large for this arc.",
        "Shape \"R\" skipped: tool too large for this part of the region."}},
      {"a shape without a name", "(Profile skipped " + dash + " tool too large for this ellipse)\n", "",
       {"A shape without a name skipped: tool too large for this ellipse."}},
      {"a name that would close the comment", "(Profile skipped " + dash + " tool too large for this circle)\n",
       "a) G0 Z-5 (", {"Shape \"a] G0 Z-5 [\" skipped: tool too large for this circle."}},
      {"letters the tool does not fit",
       "(Text: 'L' - \"AB\")\n(Character 0 - Skipped: tool too large to fit inside)\n"
       "(Character 1 - Skipped: tool too large to fit inside)\n",
       "L", {"Shape \"L\" skipped: tool too large to fit inside a character."}},
      {"a counter left out of a letter",
       "(Character 2 - Contour 1 - Level 1 - Skipped: Too small or overlapping)\n", "O",
       {"Shape \"O\" skipped: a character outline too small or overlapping for the tool."}},
      {"letters cut whole", "(Character 0 - Contour 0 - Level 0 - OnLine)\nG1 X1\n", "W", {}},
      {"cut whole", "(Circle pocket)\nG1 X1 Y2 Z-1\n", "Whole", {}},
      {"an unclosed comment", "(Profile skipped " + dash + " tool too large\n", "U", {}},
      {"a skip inside a move", "G1 X1 (Profile skipped " + dash + " tool too large for this circle)\n", "M", {}},
  };
  for (const Case& c : cases) {
    const std::string lines = skipped_shape_lines(c.body, c.name);
    // Reading the lines back with warnings_of also proves that they have the form the reader
    // recognises.
    EXPECT_EQ(warnings_of(lines), c.warnings) << c.what;
    // Nothing may remain once the warnings are removed, so the output holds warning lines only; a
    // body without skips must give no text at all.
    EXPECT_EQ(without_warning_lines(lines), "") << c.what;
  }
}

}  // namespace body_warnings_tests
}  // namespace core::gcode::body_warnings
