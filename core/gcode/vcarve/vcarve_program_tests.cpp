/*
 * Drives the V-carve generator from a hand-built toolpath to G-code text and checks that text:
 * notes, headers, depths, refusals, clearance passes and clean-up. Small factories build the tools
 * and toolpaths, each test then changes the few fields it is about, and generate_vcarve_gcode or
 * emit_vcarve_program turns the result into a body. The latter is used where a test picks the
 * clearance floor and the quality itself. Small line scanners read depths and whole lines back out
 * of the body. The planning helpers are also called directly, so their numbers can be compared
 * with worked geometry.
 */
#include "core/gcode/vcarve/vcarve_program.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/vcarve_merge.hpp"
#include "core/gcode/vcarve/vcarve_progress.hpp"
#include "core/geometry/precision.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::vcarve {
namespace vcarve_program_tests {

using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::rectangle;
using core::project_store::InlayRole;
using core::project_store::InlaySettings;
using core::project_store::InlayToolpath;
using core::project_store::ToolInfo;
using core::project_store::Toolpath;
using core::project_store::VCarveParams;

// At the default 90 degrees the cone is as deep as it is wide from its axis, so expected depths
// equal half widths. The name stays "90 V-bit" whatever angle is passed, and the expected texts
// rely on that.
ToolInfo vbit(float angle = 90.0f, float diameter = 6.35f) {
  ToolInfo t;
  t.name = "90 V-bit";
  t.diameter = diameter;
  t.included_angle_deg = angle;
  t.feed_rate = 1000.0f;
  t.plunge_rate = 300.0f;
  t.step_down = 1.0f;
  return t;
}

ToolInfo end_mill(float diameter) {
  ToolInfo t;
  // The cast drops the fraction, so 6 gives "end mill 6" and 3.5 would give "end mill 3"; tests
  // that match names use whole diameters.
  t.name = "end mill " + std::to_string(static_cast<int>(diameter));
  t.diameter = diameter;
  t.feed_rate = 1200.0f;
  t.plunge_rate = 400.0f;
  t.step_over = diameter * 0.4f;
  t.step_down = 2.0f;
  t.spindle_speed = 18000.0f;
  return t;
}

// The indices are positions in the shape list that the test passes along with the toolpath. With
// the depth restriction off, the finish depth of -1 does not limit the carve; it only puts it
// below the surface.
Toolpath carve(std::vector<std::uint64_t> indices, ToolInfo tool = vbit()) {
  Toolpath p;
  p.name = "carve";
  VCarveParams v;
  v.tool = std::move(tool);
  v.start_depth = 0.0f;
  v.finish_depth = -1.0f;
  v.restrict_depth_enabled = false;
  v.milling_direction = "Conventional";
  p.params = v;
  p.shape_indices = std::move(indices);
  return p;
}

// The reference edits the toolpath in place. std::get throws if the toolpath holds another kind of
// parameters, so this must not be called after params is set to CncParams.
VCarveParams& params(Toolpath& p) { return std::get<VCarveParams>(p.params); }

// The lowest Z word of the body.
double deepest_z(const std::string& body) {
  // A body without any Z word returns infinity, so a check that the carve went below some depth
  // fails instead of passing on an empty program.
  double lowest = std::numeric_limits<double>::infinity();
  for (std::string_view line : split_body_lines(body)) {
    const auto at = line.find(" Z");
    // Only lines that begin with G count, which keeps a Z inside a comment from being read as a
    // depth. From "G1 X1 Z-2.000 F300" the number starts two characters after the match, and
    // std::stod stops at the space, giving -2.
    if (!line.starts_with("G") || at == std::string_view::npos) continue;
    lowest = std::min(lowest, std::stod(std::string(line.substr(at + 2))));
  }
  return lowest;
}

// Compares whole lines, so text that merely appears inside a longer comment does not match.
bool has_line(const std::string& body, std::string_view wanted) {
  for (std::string_view line : split_body_lines(body)) {
    if (line == wanted) return true;
  }
  return false;
}

// The strip is 4 wide, so its walls meet 2 from either side and a pointed 90 degree bit follows
// them to a depth of 2.
const std::vector<Shape> kStrip{rectangle(0, 0, 30, 4)};

TEST(VCarveProgram, NotesOfToolsAndSelections) {
  // Index 1 is an open arc, which has no fill, and index 9 in the cases below lies past the end of
  // the list; together they make a selection without regions.
  const std::vector<Shape> shapes{rectangle(0, 0, 30, 4), core::drawing::Shape("arc", 0, core::drawing::Arc{0, 0, 5})};
  struct Case {
    const char* name;
    Toolpath toolpath;
    std::string expected;
  };
  Toolpath other = carve({0});
  other.params = core::project_store::CncParams{};
  // Not a number compares false with everything, so a check written as angle >= 180 would let it
  // through; the case pins that it ends in the same note as 180 itself.
  const Case cases[] = {
      {"angle 0", carve({0}, vbit(0.0f)), std::string(kNoAngleNote)},
      {"angle 180", carve({0}, vbit(180.0f)), std::string(kAngleTooWideNote)},
      {"angle not a number", carve({0}, vbit(std::numeric_limits<float>::quiet_NaN())),
       std::string(kAngleTooWideNote)},
      {"empty selection", carve({}), ""},
      {"other parameters", other, ""},
      {"no fill", carve({1, 9}), std::string(kNoRegionsNote)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(emit_vcarve_program(c.toolpath, shapes, false, VCarveEmitQuality::Fine, ClearanceFloor::automatic(), 5.0f),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(kAngleTooWideNote, "(V-carve requires a V-bit included angle below 180\xC2\xB0)\n");
  // Just under the limit the bit is still accepted: 179.4 degrees yields a normal program that
  // opens with its header.
  const std::string wide = generate_vcarve_gcode(carve({0}, vbit(179.4f)), shapes, false, 5.0f);
  EXPECT_TRUE(wide.starts_with("(V-carve 90 V-bit \xE2\x80\x94 1 regions)\n")) << wide.substr(0, 200);
}

// A shape that can't be carved must not stop the others: it is reported by name and reason, while
// the rest of the selection is still cut.
TEST(VCarveProgram, EveryShapeLeftOutIsNamedWithItsReason) {
  using core::drawing::Polyline;
  const std::string open = "an open line encloses nothing to carve";
  const std::string flat = "the shape encloses no area to carve";
  // By index: the strip, an open line, an open arc, a circle of size 0, a rectangle of height 0,
  // and a small rectangle inside the strip.
  std::vector<Shape> shapes{rectangle(0, 0, 30, 4), Shape("line", 0, Polyline{{{0, 10}, {10, 10}}}),
                            Shape("arc", 0, core::drawing::Arc{0, 0, 5, 0.0f, 1.0f}), circle(50, 0, 0.0f),
                            rectangle(0, 30, 20, 0.0f), rectangle(0, 0, 10, 2)};
  shapes[3].name = "dot";
  shapes[4].name = "flat";
  shapes[5].name = "inside";  // nested in the first: carved raised with it
  struct Case {
    const char* what;
    std::vector<std::uint64_t> selection;
    std::vector<std::string> warnings;
  };
  // An index past the drawing, such as 9, is passed over without a warning, since there is no
  // shape to name.
  const Case cases[] = {
      {"all carved", {0}, {}},
      {"a nested shape is carved with its outer one", {0, 5}, {}},
      {"open lines",
       {1, 0, 2},
       {"Shape \"line\" skipped: " + open + ".", "Shape \"arc\" skipped: " + open + "."}},
      {"closed shapes without area", {3, 0, 4}, {"Shape \"dot\" skipped: " + flat + ".", "Shape \"flat\" skipped: " + flat + "."}},
      {"past the drawing", {0, 9}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = generate_vcarve_gcode(carve(c.selection), shapes, false, 5.0f);
    EXPECT_EQ(body_warnings::warnings_of(body), c.warnings) << body.substr(0, 400);
    // Counting the raw comments as well shows that each shape left out gets exactly one line, and
    // that no line is written which warnings_of fails to read. Searching on from at + 1 keeps the
    // loop from finding the same comment again.
    std::size_t comments = 0;
    for (std::size_t at = body.find("(V-carve skipped: "); at != std::string::npos;
         at = body.find("(V-carve skipped: ", at + 1)) {
      ++comments;
    }
    EXPECT_EQ(comments, c.warnings.size()) << body.substr(0, 400);
    EXPECT_NE(body.find("\nG1 "), std::string::npos) << body.substr(0, 400);
    // Told without carving: the same lines the program holds.
    const std::string told = vcarve_left_out_lines(carve(c.selection), shapes, false);
    EXPECT_EQ(body_warnings::warnings_of(told), c.warnings) << told;
    // The lines must stand in the program as one unbroken block. When nothing is left out, told is
    // empty and this search succeeds at once, so the comparison above is what covers that case.
    EXPECT_NE(body.find(told), std::string::npos) << told;
  }
  // A selection of nothing but flat shapes has no program to hold them, yet
  // they are still left out; a carve refused for its V-bit, or a toolpath of
  // another kind, plans nothing and leaves nothing out.
  EXPECT_EQ(body_warnings::warnings_of(vcarve_left_out_lines(carve({4}), shapes, false)),
            (std::vector<std::string>{"Shape \"flat\" skipped: " + flat + "."}));
  EXPECT_EQ(vcarve_left_out_lines(carve({4}, vbit(0.0f)), shapes, false), "");
  Toolpath other = carve({4});
  other.params = core::project_store::CncParams{};
  EXPECT_EQ(vcarve_left_out_lines(other, shapes, false), "");
}

// The simulator line must come directly after the header for the pointed bit. A ball tip adds
// BALL=1 and puts its diameter into TIP.
TEST(VCarveProgram, HeaderNamesTheToolAndTheSimulatorCutter) {
  const std::string sharp = generate_vcarve_gcode(carve({0}), kStrip, false, 5.0f);
  EXPECT_TRUE(sharp.starts_with("(V-carve 90 V-bit \xE2\x80\x94 1 regions)\n(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\n"))
      << sharp.substr(0, 200);
  ToolInfo ball = vbit();
  ball.ball_nose = true;
  ball.tip_diameter = 0.5f;
  const std::string tapered = generate_vcarve_gcode(carve({0}, ball), kStrip, false, 5.0f);
  EXPECT_NE(tapered.find("(SIM_VBIT_ANGLE=90 TIP=0.5 MAX=6.35 BALL=1)\n"), std::string::npos) << tapered.substr(0, 200);
  // A ball-nose mark on a tool named like an end mill is no tapered ball.
  ball.name = "end mill with cone";
  EXPECT_FALSE(is_tapered_ball(ball));
}

TEST(VCarveProgram, PlannedDepthOfAStrip) {
  const std::vector<std::uint64_t> all{0};
  const VBitDescription sharp = describe_vbit(vbit());
  // Half of 4 is 2, and the tangent of 45 degrees is 1, so the depth is 2. The 6.35 bit has a
  // radius of 3.175 and does not limit it.
  EXPECT_NEAR(*planned_depth(kStrip, all, false, sharp, false, 6.35f), 2.0f, 1e-3);
  // A 3 mm bit reaches its full width at 1.5; where the valleys meet is deeper.
  EXPECT_NEAR(*planned_depth(kStrip, all, false, sharp, false, 3.0f), 1.5f, 1e-3);
  EXPECT_NEAR(*planned_max_depth(kStrip, all, false, sharp, 3.0f), 2.0f, 1e-3);
  // With nothing selected, or with an angle of 180 degrees, there is no depth to plan and the
  // result is empty rather than 0.
  EXPECT_FALSE(planned_depth(kStrip, {}, false, sharp, false, 6.35f));
  EXPECT_FALSE(planned_depth(kStrip, all, false, describe_vbit(vbit(180.0f)), false, 6.35f));
  // A ball tip of radius 1: at r = 2 the cone part adds (2 − cos 45°) / tan 45°.
  const VBitDescription ball{1.0f, 90.0f, true};
  // The ball gives 1 - sin 45 = 0.293 down to where the cone takes over at radius 0.707; from
  // there to radius 2 the cone adds 1.293, about 1.586 in all.
  EXPECT_NEAR(*planned_depth(kStrip, all, false, ball, false, 6.35f), (1.0 - std::sin(M_PI / 4)) + 2.0 - std::cos(M_PI / 4),
              1e-3);
}

TEST(VCarveProgram, UnrestrictedRegionsWiderThanTheBitFollowTheirValleys) {
  // Planning the depth tells which regions can be wider than the bit; a
  // region that is must still be found, wherever it stands in the plan.
  const Shape square = rectangle(50, 0, 20, 20);
  // The strip's half width of 2 fits within the bit's radius of 3.175, while the square's half
  // width of 10 does not, so only selections with the square should carry the note.
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    bool follows;
  };
  for (const Case& k : {Case{"strip", {kStrip[0]}, false}, Case{"strip, then square", {kStrip[0], square}, true},
                        Case{"square, then strip", {square, kStrip[0]}, true}}) {
    // Selects every shape in list order, which makes the order of the shapes the order of the plan
    // under test.
    std::vector<std::uint64_t> all(k.shapes.size());
    std::iota(all.begin(), all.end(), std::uint64_t{0});
    const std::string body = generate_vcarve_gcode(carve(all), k.shapes, false, 5.0f);
    EXPECT_EQ(has_line(body, "(V-carve region — following the valleys until the walls meet)"), k.follows) << k.name;
  }
}

TEST(VCarveProgram, UnrestrictedFinishDepthFollowsTheStoredSide) {
  struct Case {
    float start;
    float finish;
    float expected;
  };
  // The strip adds 2 to the start depth. From -0.5 that gives -2.5; from 0.5 it gives 2.5 even
  // though the stored finish is -1, so a start depth other than 0 settles the side, and from 0 the
  // sign of the finish does.
  const Case cases[] = {{0.0f, -1.0f, -2.0f}, {0.0f, 1.0f, 2.0f}, {-0.5f, -1.0f, -2.5f}, {0.5f, -1.0f, 2.5f}};
  for (const Case& c : cases) {
    Toolpath p = carve({0});
    params(p).start_depth = c.start;
    params(p).finish_depth = c.finish;
    EXPECT_NEAR(vcarve_finish_depth(p, kStrip, false), c.expected, 1e-3) << c.start << " " << c.finish;
    // With the restriction on, the stored finish depth comes back untouched, hence the exact
    // comparison.
    params(p).restrict_depth_enabled = true;
    EXPECT_EQ(vcarve_finish_depth(p, kStrip, false), c.finish);
  }
  const std::string body = generate_vcarve_gcode(carve({0}), kStrip, false, 5.0f);
  EXPECT_NEAR(deepest_z(body), -2.0, 0.05) << body;
}

TEST(VCarveProgram, RampDistanceDefaults) {
  struct Case {
    float stored;
    bool inch;
    float expected;
  };
  // A stored 0 stands for the default, 10 mm or 0.4 in. In inches a stored 10 also gives 0.4,
  // while 10.5 and 0.25 are kept as they are.
  const Case cases[] = {{0.0f, false, 10.0f}, {4.0f, false, 4.0f}, {0.0f, true, 0.4f},
                        {10.0f, true, 0.4f},  {0.25f, true, 0.25f}, {10.5f, true, 10.5f}};
  for (const Case& c : cases) {
    Toolpath p = carve({0});
    params(p).ramp_distance = c.stored;
    EXPECT_FLOAT_EQ(vcarve_ramp_distance(p, c.inch), c.expected) << c.stored << (c.inch ? " in" : " mm");
  }
}

// Installs a progress sink that throws at the first report.
struct ThrowingProgress {
  // The hook outlives the test, so it is changed under its mutex; the lock is released when the
  // constructor ends, before any carving starts. The message holds parentheses and a line break,
  // which would end a G-code comment early if written out as they are.
  ThrowingProgress() {
    std::lock_guard lock(vcarve_progress_hook().mutex);
    vcarve_progress_hook().sink = [](std::string_view, float) { throw std::runtime_error("bad (state)\r\nhere"); };
  }
  // Removes the sink so that later tests carve without it. This clears the hook and does not bring
  // back a sink that was set before.
  ~ThrowingProgress() {
    std::lock_guard lock(vcarve_progress_hook().mutex);
    vcarve_progress_hook().sink.reset();
  }
};

TEST(VCarveProgram, AFaultBecomesTheFailureLineUnrampedWithTheMultiplierBack) {
  Toolpath p = carve({0});
  params(p).ramp_mode = "Smooth";
  // The fault strikes in the middle of a carve, so the multiplier must be put back on the way out
  // of the exception too. It is checked inside the callback because 7.0 is the value set for that
  // call. The ramp mode is on to show that the failure line is not sent through ramping.
  const std::string body = core::geometry::with_clipper_multiplier(7.0, [&] {
    ThrowingProgress progress;
    std::string text = generate_vcarve_gcode(p, kStrip, true, 0.2f);
    EXPECT_EQ(core::geometry::clipper_multiplier(), 7.0);
    return text;
  });
  // Each parenthesis, carriage return and newline becomes one space, and runs are not collapsed:
  // two spaces before "state" and three after it. The exact match also shows that no moves from
  // the broken carve remain.
  EXPECT_EQ(body, "(V-carve generation failed: bad  state   here)\n");
  EXPECT_TRUE(vcarve_generation_failed(body));
}

TEST(VCarveProgram, FailureMessages) {
  const std::string fault =
      "V-carve \"Sign\" could not be generated, so no G-code was made for it. This is a fault in Quarn, not in your "
      "settings. Changing its shapes, V-bit or depth may get round it. Please send us the project file so we can fix "
      "it.";
  struct Case {
    const char* text;
    bool failed;
    std::string message;
  };
  // Blank lines before the note are skipped and only the first line with text decides, so a note
  // after a move is no failure. The closing run of parentheses is dropped and the rest trimmed:
  // "x))" gives "x", but in "too wide ) )" the space ends the run and one parenthesis stays. A
  // text without a "Cannot cut" reason gets the general fault message.
  const Case cases[] = {
      {"(Cannot cut: x))", true, "\"Sign\" cannot be cut as set up. x"},
      {"  \n(Cannot cut:   too wide ) )\r\n(more)\n", true, "\"Sign\" cannot be cut as set up. too wide )"},
      {"(V-carve generation failed: boom)\n", true, fault},
      {"G0 Z5.000\n(Cannot cut: later)\n", false, fault},
      {"", false, fault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcarve_generation_failed(c.text), c.failed) << c.text;
    EXPECT_EQ(vcarve_generation_failed_message("Sign", c.text), c.message) << c.text;
  }
  // Here parentheses, tabs and line breaks go and runs of spaces shrink to one, unlike in the
  // failure line above, which keeps its spacing.
  EXPECT_EQ(cannot_cut_note("  The (6 mm)\tmill \n is  wide.  "), "(Cannot cut: The 6 mm mill is wide.)\n");
}

// A tip below 0, or as wide as the tool or wider, only comes from a
// hand-edited file; it is refused with a sentence naming the tool and the
// setting instead of running the carve into sizes past every bound or
// carving with a cone that has no flank.
TEST(VCarveProgram, ATipBelowZeroOrAsWideAsTheToolIsRefusedNamingTheTool) {
  const std::string vbit_reason =
      "V-bit \"90 V-bit\" has a tip diameter below 0. Tip diameter can't be below 0: set it in the tool's settings, "
      "0 for a pointed tip.";
  const std::string ball_reason =
      "Tool \"90 V-bit\" has a ball diameter below 0. Ball diameter must be more than 0: set it in the tool's "
      "settings.";
  const std::string wide_reason =
      "V-bit \"90 V-bit\" has a tip as wide as the tool or wider. Tip diameter must be less than the diameter: set "
      "it in the tool's settings.";
  const std::string wide_ball_reason =
      "Tool \"90 V-bit\" has a ball as wide as the tool or wider. Ball diameter must be less than the diameter: "
      "set it in the tool's settings.";
  struct Case {
    const char* name;
    float tip;
    bool ball;
    bool inlay;
    std::string reason;  // empty: the carve is made
  };
  // The limits are strict at the top and open at 0: a tip equal to the tool's 6.35 is refused,
  // while 0 and negative zero pass. Not a number is refused as below 0, which a check written as
  // tip < 0 would miss. A ball tip changes the wording, and an inlay half gets the same sentence
  // as a plain carve.
  const Case cases[] = {
      {"pointed", 0.0f, false, false, ""},
      {"flat tip", 0.5f, false, false, ""},
      {"negative zero", -0.0f, false, false, ""},
      {"below 0", -5.0f, false, false, vbit_reason},
      {"just below 0", -0.001f, false, false, vbit_reason},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false, false, vbit_reason},
      {"inlay half", -1.0f, false, true, vbit_reason},
      {"tapered ball", -0.5f, true, false, ball_reason},
      {"as wide as the tool", 6.35f, false, false, wide_reason},
      {"wider than the tool", 20.0f, false, false, wide_reason},
      {"infinitely wide", std::numeric_limits<float>::infinity(), false, false, wide_reason},
      {"inlay half wider than the tool", 20.0f, false, true, wide_reason},
      {"tapered ball wider than the tool", 20.0f, true, false, wide_ball_reason},
  };
  for (const Case& c : cases) {
    ToolInfo tool = vbit();
    tool.tip_diameter = c.tip;
    tool.ball_nose = c.ball;
    Toolpath p = carve({0}, tool);
    if (c.inlay) p.inlay = InlayToolpath{InlayRole::Pocket, InlaySettings{3.0f, 0.5f, 1.0f, 2.0f, 0.0f}};
    const std::string body = generate_vcarve_gcode(p, kStrip, false, 5.0f);
    if (c.reason.empty()) {
      EXPECT_FALSE(vcarve_generation_failed(body)) << c.name << "\n" << body;
      // Not failing isn't enough, as a body that never cuts would also pass that; the carve has to
      // go deeper than 0.5.
      EXPECT_LT(deepest_z(body), -0.5) << c.name;
    } else {
      EXPECT_EQ(body, cannot_cut_note(c.reason)) << c.name;
      EXPECT_EQ(vcarve_generation_failed_message("Sign", body), "\"Sign\" cannot be cut as set up. " + c.reason)
          << c.name;
    }
  }
}

// A tapered ball is accepted for a plain V-carve but refused for an inlay half.
TEST(VCarveProgram, InlayNotes) {
  Toolpath p = carve({0});
  InlaySettings settings{3.0f, 0.5f, 1.0f, 2.0f, 0.0f};
  p.inlay = InlayToolpath{InlayRole::Pocket, settings};
  ToolInfo ball = vbit();
  ball.ball_nose = true;
  ball.tip_diameter = 0.5f;
  params(p).tool = ball;
  EXPECT_EQ(generate_vcarve_gcode(p, kStrip, false, 5.0f), cannot_cut_note(kTaperedBallInlayReason));
  // The tool is still the tapered ball, yet the note now names the settings' problem, so the
  // settings are judged before the tool.
  p.inlay->settings.pocket_depth = 0.0f;
  EXPECT_EQ(generate_vcarve_gcode(p, kStrip, false, 5.0f),
            cannot_cut_note(*p.inlay->settings.problem()));
}

TEST(VCarveProgram, InlayHalvesGoThroughTheEntry) {
  const std::vector<Shape> shapes{rectangle(0, 0, 30, 4)};
  Toolpath pocket = carve({0});
  // The first setting is the pocket depth. At 1.5 it is shallower than the 2 the strip would reach
  // unrestricted, so the depth check below can tell whether the restriction took hold.
  pocket.inlay = InlayToolpath{InlayRole::Pocket, InlaySettings{1.5f, 0.5f, 1.0f, 2.0f, 0.0f}};
  const std::string pocket_body = generate_vcarve_gcode(pocket, shapes, false, 5.0f);
  EXPECT_TRUE(pocket_body.starts_with("(V-carve 90 V-bit \xE2\x80\x94 1 regions)\n")) << pocket_body.substr(0, 200);
  // Carved as an ordinary V-carve restricted to the pocket depth.
  EXPECT_NEAR(deepest_z(pocket_body), -1.5, 0.01);

  Toolpath plug = pocket;
  plug.inlay->role = InlayRole::Plug;
  const std::string plug_body = generate_vcarve_gcode(plug, shapes, false, 5.0f);
  EXPECT_FALSE(vcarve_generation_failed(plug_body)) << plug_body.substr(0, 200);
  EXPECT_NE(plug_body.find("G1"), std::string::npos);
  // The list has one shape, so index 4 selects nothing with a fill; the missing plug program must
  // surface as the no-regions note, not as an empty body.
  plug.shape_indices = {4};
  EXPECT_EQ(generate_vcarve_gcode(plug, shapes, false, 5.0f), kNoRegionsNote);
}

// A wide field with a clearance end mill, restricted to 3 mm.
Toolpath cleared(ToolInfo mill, std::vector<ToolInfo> prior, bool emit_carve) {
  // At 3 mm deep the 90 degree cone cuts 3 mm out from its axis, within the bit's radius of 6, so
  // the depth limit and not the bit's width sets the floor.
  Toolpath p = carve({0}, vbit(90.0f, 12.0f));
  VCarveParams& v = params(p);
  v.restrict_depth_enabled = true;
  v.finish_depth = -3.0f;
  v.clearance_enabled = true;
  v.clearance_tool = std::move(mill);
  v.clearance_prior_tools = std::move(prior);
  // False leaves the V-bit's part out, so the body holds the clearance work alone.
  v.emit_carve = emit_carve;
  v.pocket_finishing_pass = false;
  return p;
}

// With a half width of 12 against a depth of 3, the walls never meet and a flat floor is left for
// the end mill to clear.
const std::vector<Shape> kField{rectangle(0, 0, 40, 24)};

std::string program(const Toolpath& p, ClearanceFloor floor = ClearanceFloor::automatic(),
                    VCarveEmitQuality quality = VCarveEmitQuality::Fine) {
  return emit_vcarve_program(p, kField, false, quality, floor, 5.0f);
}

TEST(VCarveProgram, ClearanceOnlyTakesTheRestConfigurationOnlyAfterLargerMills) {
  const auto raw = ClearanceFloor::automatic_raw();
  // At least as large as every mill before: as if there were none.
  EXPECT_EQ(program(cleared(end_mill(6), {end_mill(3)}, false), raw), program(cleared(end_mill(6), {}, false), raw));
  // Smaller: only what the larger mill left.
  const std::string rest = program(cleared(end_mill(3), {end_mill(6)}, false), raw);
  const std::string plain = program(cleared(end_mill(3), {}, false), raw);
  EXPECT_NE(rest, plain);
  EXPECT_TRUE(rest.starts_with("(V-carve clearance pocket \xE2\x80\x94 end mill 3 \xE2\x80\x94 1 regions)\n")) << rest;

  // The larger mill's own program goes to the automatic floor only, so below
  // it a deeper pass finds what the rest pass took for cut.
  const Toolpath after_larger = cleared(end_mill(3), {end_mill(6)}, false);
  const std::string cleaned = program(after_larger, ClearanceFloor::fixed(5.0f));
  const std::size_t left = cleaned.find("(V-carve clearance \xE2\x80\x94 what the larger mills left)\n");
  // The checks below cut the body at this position, so the test stops here if the note is missing.
  ASSERT_NE(left, std::string::npos) << cleaned;
  // The tool must already be raised to the safe height when the extra pass begins, because that
  // pass starts somewhere else in the field.
  EXPECT_TRUE(cleaned.substr(0, left).ends_with("G0 Z5.000\n"));
  EXPECT_NE(cleaned.find("G1", left), std::string::npos);
  // Without clean-up nothing is appended.
  EXPECT_EQ(program(after_larger, ClearanceFloor::fixed(5.0f), VCarveEmitQuality::Coarse)
                .find("what the larger mills left"),
            std::string::npos);
}

TEST(VCarveProgram, RawAndCoarseBodiesKeepAirCutsAndUnmergedMoves) {
  // Two copies of one rectangle: the second carve cuts nothing but air.
  const std::vector<Shape> twice{rectangle(0, 0, 30, 4), rectangle(0, 0, 30, 4)};
  Toolpath p = carve({0, 1});
  params(p).restrict_depth_enabled = true;
  auto body = [&](ClearanceFloor floor, VCarveEmitQuality quality) {
    return emit_vcarve_program(p, twice, false, quality, floor, 5.0f);
  };
  // These values repeat what the program was made with: the safe height of 5 passed to it and the
  // V-bit's plunge rate of 300. If either side changes alone, the rebuilt body no longer equals
  // the fine one.
  CleanupParams cleanup;
  cleanup.decimals = 3;
  cleanup.mm = 1.0;
  cleanup.safe_z = 5.0f;
  cleanup.plunge_rate = 300.0f;
  const std::string raw = body(ClearanceFloor::automatic_raw(), VCarveEmitQuality::Fine);
  const std::string fine = body(ClearanceFloor::automatic(), VCarveEmitQuality::Fine);
  // Shows first that the raw body really holds air cuts; without them the comparison that follows
  // would prove little about the clean-up.
  EXPECT_NE(drop_air_cuts_from(0.05, std::nullopt, raw, cleanup), raw);
  // The automatic floor's body is the raw one cleaned.
  EXPECT_EQ(fine, merge_feed_moves(drop_air_cuts_from(0.05, std::nullopt, raw, cleanup), 1.0));
  const std::string coarse = body(ClearanceFloor::automatic(), VCarveEmitQuality::Coarse);
  // Coarse quality skips the clean-up even with the automatic floor, so dropping air cuts still
  // changes its body.
  EXPECT_NE(drop_air_cuts_from(0.05, std::nullopt, coarse, cleanup), coarse);
}

TEST(VCarveProgram, TheVbitFollowsTheClearanceMill) {
  const std::string fine = program(cleared(end_mill(6), {}, true));
  EXPECT_NE(fine.find("(SIM_TOOL_DIAMETER=6)\n"), std::string::npos);
  // The V-bit's simulator line must follow the tool change directly; MAX is 12 because the
  // toolpath carries the wider bit.
  EXPECT_NE(fine.find("(Tool change \xE2\x80\x94 V-bit: 90 V-bit)\n(SIM_VBIT_ANGLE=90 TIP=0 MAX=12)\n"),
            std::string::npos);
}

TEST(VCarveProgram, ToolNamesCannotEndTheirComments) {
  // Written out as it is, this name would close its comment, put a rapid move to Z-50 on a line of
  // its own and open a new comment.
  const std::string evil = "x)\nG0 Z-50\n(";
  ToolInfo bit = vbit(90.0f, 12.0f);
  bit.name = evil;
  ToolInfo mill = end_mill(6);
  mill.name = evil;
  // Both kinds of program are covered, since the clearance-only one has a header of its own that
  // names the mill instead of the V-bit.
  for (bool emit_carve : {true, false}) {
    Toolpath p = cleared(mill, {}, emit_carve);
    params(p).tool = bit;
    const std::string body = generate_vcarve_gcode(p, kField, false, 5.0f);
    EXPECT_FALSE(has_line(body, "G0 Z-50")) << body.substr(0, 300);
    // Parentheses turn into square brackets and newlines into spaces, so the whole name stays
    // readable inside a single comment.
    EXPECT_NE(body.find("x] G0 Z-50 ["), std::string::npos) << body.substr(0, 300);
  }
}

TEST(VCarveProgram, RaisedSelectionQuestions) {
  const std::vector<Shape> shapes{rectangle(0, 0, 40, 24), circle(0, 0, 4), circle(60, 0, 4)};
  struct Case {
    std::vector<std::uint64_t> selection;
    bool raised_only;
    bool has_raised;
  };
  // The first circle lies inside the field and makes it raised; the second stands apart. So {0, 1}
  // is raised only, adding 2 makes the selection mixed, and {1, 2} has no outer shape left to
  // raise anything from.
  const Case cases[] = {{{0}, false, false}, {{0, 1}, true, true}, {{0, 1, 2}, false, true}, {{1, 2}, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(selection_is_raised_only(shapes, c.selection, false), c.raised_only) << c.selection.size();
    // With a last argument of true, clearing in rows follows whether anything is raised; with
    // false it is off for each selection. For the time saving it is the other way round: true
    // settles the answer, false leaves it to the raised regions.
    EXPECT_EQ(vcarve_clears_in_rows(shapes, c.selection, false, true), c.has_raised);
    EXPECT_FALSE(vcarve_clears_in_rows(shapes, c.selection, false, false));
    EXPECT_EQ(clearance_mill_saves_time(shapes, c.selection, false, false), c.has_raised);
    EXPECT_TRUE(clearance_mill_saves_time(shapes, c.selection, false, true));
  }
  // The header counts the raised field as one region more.
  const std::string body = generate_vcarve_gcode(carve({0, 1, 2}), shapes, false, 5.0f);
  // Three shapes make two regions: the field with its circle is the raised one, and the separate
  // circle is the other.
  EXPECT_TRUE(body.starts_with("(V-carve 90 V-bit \xE2\x80\x94 2 regions)\n")) << body.substr(0, 100);
}

}  // namespace vcarve_program_tests
}  // namespace core::gcode::vcarve
