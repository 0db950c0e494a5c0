#include "core/gcode/text/body_warnings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gcode/saving/testing/hostile_names.hpp"

namespace core::gcode::body_warnings {
namespace body_warnings_tests {

TEST(BodyWarnings, ANameCannotEndTheLineOrHideTheWarning) {
  for (const std::string& name : testing::hostile_names()) {
    const std::string line = rest_machining_left_out_line(name, "No room.");
    // One line, closed once, found again whole.
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 1) << name;
    EXPECT_EQ(line.find(')'), line.size() - 2) << name;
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

}  // namespace body_warnings_tests
}  // namespace core::gcode::body_warnings
