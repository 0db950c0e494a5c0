/*
 * Checks the joined simulator text against exact expected strings, from the choice of tool line to
 * the separators between bodies. Most tests fill a Pairs fixture, which derives the stored record
 * from the interface toolpath, and then join it. The later ones also check who owns the text:
 * untouched bodies must be views of the stored strings, while rewritten ones must survive the join
 * being returned from a function. One test runs the parser over both the pieces and the flat text
 * to show that they read alike.
 */
#include "app/model/sim/body_join.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/sim/body_reader.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core_types/shared_text.hpp"
#include "core_types/units.hpp"

namespace app::sim {
namespace body_join_tests {

using toolpath_model::Toolpath;
using toolpath_model::ToolType;
using Unit = core_types::units::Unit;

// Keeps the two lists in step: add() pushes to both, so index i is the same toolpath in each, as
// the join expects. The views of a join point into stored, so a Pairs must outlive it and must not
// grow meanwhile.
struct Pairs {
  std::vector<core::project_store::Toolpath> stored;
  std::vector<Toolpath> shown;
  void add(const Toolpath& toolpath, const std::string& body) {
    stored.push_back(toolpath_model::core_toolpath_from_sidebar_with_gcode(toolpath, core_types::SharedText(body)));
    shown.push_back(toolpath);
  }
  // Joins with an empty project in millimetres and a plunge height of 0.
  std::string join(bool router = true) const {
    core::project_store::Project project;
    return simulator_concat_toolpath_bodies_for_parse(stored, shown, project, false, router, 0.0f);
  }
};

Toolpath end_mill(const char* name, float diameter) {
  Toolpath t = Toolpath::new_for_unit(name, Unit::Millimeter);
  // The name stays the same for every diameter, so an expected value such as 3 can only have come
  // from the diameter field.
  t.tool.name = "6mm end mill";
  t.tool.tool_type = ToolType::end_mill;
  t.tool.diameter = diameter;
  return t;
}

TEST(SimBodyJoin, TwoRouterToolpaths) {
  Pairs pairs;
  pairs.add(end_mill("A", 6.35f), "  G1 X1\n");
  pairs.add(end_mill("B", 3.0f), "G1 X2");
  // The first body loses its leading blanks and its line feed, then gets one line feed back; the
  // second had none and gets one too. The empty line stands only between the two.
  EXPECT_EQ(pairs.join(),
            "(SIM_TOOL_DIAMETER=6.35)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\nG1 X1\n"
            "\n"
            "(SIM_TOOL_DIAMETER=3)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\nG1 X2\n");
}

TEST(SimBodyJoin, AnEmptyBodyAddsNothing) {
  Pairs pairs;
  pairs.add(end_mill("A", 6.0f), " \n\t");
  pairs.add(end_mill("B", 3.0f), "G1 X2");
  // The blank first toolpath leaves the join empty, so the second one starts the text without an
  // empty line before it.
  EXPECT_EQ(pairs.join(), "(SIM_TOOL_DIAMETER=3)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\nG1 X2\n");
}

TEST(SimBodyJoin, LaserLineAtFortyPercent) {
  struct Case {
    const char* operation;
    float power;
    const char* expected;
  };
  // The first case passes its power through and turns line mode on; the second is clamped from 140
  // to 100. Neither expects a tool line, as lasers get none.
  const std::vector<Case> cases = {
      {"Line", 40.0f, "(SIM_LASER_FILL_POWER=40)\n(SIM_LASER_LINE=1)\nG1 X1 S500\n"},
      {"Fill", 140.0f, "(SIM_LASER_FILL_POWER=100)\n(SIM_LASER_LINE=0)\nG1 X1 S500\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    Toolpath laser = Toolpath::new_laser("L", c.operation);
    laser.power = c.power;
    Pairs pairs;
    pairs.add(laser, "G1 X1 S500");
    EXPECT_EQ(pairs.join(false), c.expected);
  }
}

TEST(SimBodyJoin, ToolLines) {
  struct Case {
    const char* name;
    ToolType type;
    float angle;
    const char* expected;
  };
  // An angle of 0 counts as not set, so "V-bit 30deg" has to get its 30 from the name. "ball nose
  // 6" is typed as an end mill and becomes a ball through its name, while "Round" does so through
  // its type.
  const std::vector<Case> cases = {
      {"60 V-bit", ToolType::v_bit, 60.0f, "(SIM_VBIT_ANGLE=60 TIP=0.2 MAX=6)\n"},
      {"Tapered 60", ToolType::tapered_ball_nose, 60.0f, "(SIM_VBIT_ANGLE=60 TIP=0.2 MAX=6 BALL=1)\n"},
      {"V-bit 30deg", ToolType::v_bit, 0.0f, "(SIM_VBIT_ANGLE=30 TIP=0.2 MAX=6)\n"},
      {"Round", ToolType::ball_nose, 0.0f, "(SIM_BALL_NOSE=6)\n"},
      {"ball nose 6", ToolType::end_mill, 0.0f, "(SIM_BALL_NOSE=6)\n"},
      {"Flat", ToolType::end_mill, 0.0f, "(SIM_TOOL_DIAMETER=6)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toolpath t = Toolpath::new_for_unit("T", Unit::Millimeter);
    t.tool.name = c.name;
    t.tool.tool_type = c.type;
    t.tool.diameter = 6.0f;
    // Set in every case, but it shows only in the cone lines, which are the ones that write a tip.
    t.tool.tip_diameter = 0.2f;
    t.tool.included_angle_deg = c.angle;
    const core::project_store::Toolpath stored =
        toolpath_model::core_toolpath_from_sidebar_with_gcode(t, core_types::SharedText("G1 X1"));
    EXPECT_EQ(simulator_tool_line(stored, t), c.expected);
  }
}

TEST(SimBodyJoin, VcarvePairCarveAndClearance) {
  Toolpath carve = Toolpath::new_vcarve_for_unit("V", Unit::Millimeter);
  carve.tool.name = "60 V-bit";
  carve.tool.tool_type = ToolType::v_bit;
  carve.tool.diameter = 12.0f;
  carve.tool.included_angle_deg = 60.0f;
  carve.clearance_tool.name = "3mm end mill";
  carve.clearance_tool.tool_type = ToolType::end_mill;
  carve.clearance_tool.diameter = 3.0f;
  // Copied before the flags are set, so the two toolpaths differ in emit_carve alone.
  Toolpath clearance = carve;
  carve.emit_carve = true;
  clearance.emit_carve = false;
  const auto line = [](const Toolpath& t) {
    return simulator_tool_line(toolpath_model::core_toolpath_from_sidebar_with_gcode(t, core_types::SharedText("G1")), t);
  };
  EXPECT_EQ(line(carve), "(SIM_VBIT_ANGLE=60 TIP=0 MAX=12)\n");
  // The clearance tool's 3 replaces the 12 of the V-bit, and no cone is written although the main
  // tool is one.
  EXPECT_EQ(line(clearance), "(SIM_TOOL_DIAMETER=3)\n");
}

TEST(SimBodyJoin, PlungeHeightRewriteOnlyOnRouters) {
  const std::string body = "G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X10\n";
  Pairs pairs;
  pairs.add(end_mill("A", 3.0f), body);
  core::project_store::Project project;
  const std::string router = simulator_concat_toolpath_bodies_for_parse(pairs.stored, pairs.shown, project, false,
                                                                        true, 2.0f);
  // The same end mill toolpath again; only the machine flag differs, so that flag alone must hold
  // back the rewrite.
  const std::string laser = simulator_concat_toolpath_bodies_for_parse(pairs.stored, pairs.shown, project, false,
                                                                       false, 2.0f);
  EXPECT_NE(router.find("G0 Z2.000"), std::string::npos) << router;
  // The body's own height is Z5, so a Z2 could only come from the rewrite.
  EXPECT_EQ(laser.find("G0 Z2"), std::string::npos) << laser;
}

// The bodies are read where they lie, but the reader must see the same
// lines as in the joined text: a body without a final line feed or ending in
// a comment must not run on into the next toolpath's tool line.
TEST(SimBodyJoin, BodiesAreReadInPlaceWithTheSameBoundaries) {
  Pairs pairs;
  pairs.add(end_mill("A", 6.0f), "G1 X5 Y0");
  // Nothing of this toolpath may show: its diameter of 5 is missing below, and A and B are still
  // one empty line apart.
  pairs.add(end_mill("Blank", 5.0f), " \r\n");
  // Only the ends are trimmed; the carriage return between the two lines has to stay.
  pairs.add(end_mill("B", 3.0f), "\r\nG1 X5 Y5\r\n(Level 2 Hole)");
  pairs.add(end_mill("C", 4.0f), "G1 X0 Y5 ;end\n\n");
  core::project_store::Project project;
  // Joined as for a machine that is no router, since a rewritten body would be held by the join
  // and not viewed.
  const JoinedBodies joined = simulator_join_toolpath_bodies(pairs.stored, pairs.shown, project, false, false, 0.0f);
  EXPECT_EQ(joined.text(),
            "(SIM_TOOL_DIAMETER=6)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\nG1 X5 Y0\n"
            "\n"
            "(SIM_TOOL_DIAMETER=3)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\nG1 X5 Y5\r\n(Level 2 Hole)\n"
            "\n"
            "(SIM_TOOL_DIAMETER=4)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\nG1 X0 Y5 ;end\n");
  // The stored bodies are viewed, not copied.
  const std::string_view first_body = pairs.stored[0].gcode.view();
  // Equal addresses prove a view. The first body has no leading blanks, so trimming leaves its
  // start where it was.
  bool viewed = false;
  for (const std::string_view piece : joined.pieces()) viewed = viewed || piece.data() == first_body.data();
  EXPECT_TRUE(viewed);

  // A body and its closing line feed are separate pieces, so the reader has to put each last line
  // together across a piece boundary.
  const ParsedBody in_place = parse_simulator_segments(joined.pieces(), false, 3.175f);
  const ParsedBody as_text = parse_simulator_segments(joined.text(), false, 3.175f);
  EXPECT_EQ(in_place.segments, as_text.segments);
  // The moves go from 0,0 to 5,0 to 5,5 to 0,5, with a corner and a new tool at each join. A tool
  // line swallowed by the comment before it would show up as a wrong diameter below.
  ASSERT_EQ(in_place.segments.size(), 3u);
  EXPECT_EQ(in_place.segments[0].tool_diameter, 6.0f);
  EXPECT_EQ(in_place.segments[1].tool_diameter, 3.0f);
  EXPECT_EQ(in_place.segments[2].tool_diameter, 4.0f);
}

TEST(SimBodyJoin, RewrittenBodiesAreHeldByTheJoin) {
  Pairs pairs;
  pairs.add(end_mill("A", 3.0f), "G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X10\n");
  core::project_store::Project project;
  const JoinedBodies joined = [&] {
    JoinedBodies made = simulator_join_toolpath_bodies(pairs.stored, pairs.shown, project, false, true, 2.0f);
    return made;  // moved out: the held texts stay where the views point
  }();
  // Read after the function's local is gone, so a view left pointing into it would fail here. The
  // new G0 Z2.000 comes after the rapid to X0 Y0 and before the plunge, and G0 Z5 is kept.
  EXPECT_EQ(joined.text(),
            "(SIM_TOOL_DIAMETER=3)\n(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\n"
            "G0 Z5\nG0 X0 Y0\nG0 Z2.000\nG1 Z-1 F100\nG1 X10\n");
}

}  // namespace body_join_tests
}  // namespace app::sim
