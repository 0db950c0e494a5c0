/*
 * Checks the V-bit inlay from its arithmetic up to whole programs. Helpers build shapes, tools and
 * toolpaths, and a fake carve callback stands in for the driver, so that the number, order and
 * parameters of the carvings behind a plug can be compared exactly. Toolpath copies and the pocket
 * program follow, then runs through generate_vcarve_gcode that look at the depth reached and at
 * single program lines. The last group works on geometry alone. Depths relate as start = pocket −
 * glue gap and plug depth = start + proud.
 */
#include "core/gcode/vcarve/inlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace core::gcode::vcarve {
namespace inlay_tests {

using core::drawing::Shape;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::InlayRole;
using core::project_store::InlaySettings;
using core::project_store::InlayToolpath;
using core::project_store::ToolInfo;
using core::project_store::Toolpath;
using core::project_store::VCarveParams;

// The fake driver writes this height as a fixed "Z5.000", so the two must change together for the
// retract lines to match.
constexpr float kSafe = 5.0f;

PolygonF64 rect(double x0, double y0, double x1, double y1) {
  PolygonF64 p;
  p.exterior = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  return p;
}

// An L: its centroid lies left of and below the centre of its bounds.
PolygonF64 ell(double x, double y) {
  // Area 51 with its centroid at about (3.56, 3.56) from the corner, against a bounds centre of
  // (5, 5). That offset is what tells a mirrored L from one merely moved.
  PolygonF64 p;
  p.exterior = {{x, y}, {x + 10, y}, {x + 10, y + 3}, {x + 3, y + 3}, {x + 3, y + 10}, {x, y + 10}, {x, y}};
  return p;
}

// On failure an empty Shape is returned after the failure is recorded, so the test goes on instead
// of reading an empty optional.
Shape region(const PolygonF64& polygon, std::uint64_t layer = 0) {
  auto shape = region_shape("s", layer, polygon);
  EXPECT_TRUE(shape.has_value());
  return shape ? *shape : Shape{};
}

// At 90° the cone is as deep as half its width, which keeps expected depths simple. The clearance
// step-over of 0 means unset, so field passes fall back to 20 % of the diameter.
ToolInfo vbit(float step_down = 1.0f) {
  ToolInfo t;
  t.name = "V-bit 90";
  t.diameter = 6.35f;
  t.included_angle_deg = 90.0f;
  t.step_down = step_down;
  t.step_over = 0.5f;
  t.clearance_step_over = 0.0f;
  t.plunge_rate = 100.0f;
  t.feed_rate = 500.0f;
  return t;
}

// Step-down and step-over keep the defaults of ToolInfo.
ToolInfo end_mill(float diameter = 3.0f) {
  ToolInfo t;
  t.name = "End mill 3";
  t.diameter = diameter;
  t.plunge_rate = 100.0f;
  t.feed_rate = 800.0f;
  return t;
}

// With settings(3.5, 0.5, 1) the plug starts 3.5 − 0.5 = 3 deep and reaches 3 + 1 = 4.
InlaySettings settings(float pocket, float glue, float proud, float margin = 2.0f) {
  InlaySettings s;
  s.pocket_depth = pocket;
  s.glue_gap = glue;
  s.proud = proud;
  s.boundary_margin = margin;
  return s;
}

// Fills in values that a derived toolpath has to replace: a start depth of 0.5, a finish depth of
// −7, a rest diameter of 9, an allowance of 0.25 and an old body. One carried over by mistake then
// shows up in the comparisons. The mill sets both the clearance switch and the clearance tool.
Toolpath vcarve_toolpath(const ToolInfo& tool, std::optional<ToolInfo> mill, InlayRole role,
                         const InlaySettings& inlay) {
  Toolpath t;
  t.name = "Inlay";
  VCarveParams p;
  p.tool = tool;
  p.start_depth = 0.5f;
  p.finish_depth = -7.0f;
  p.restrict_depth_enabled = false;
  p.clearance_enabled = mill.has_value();
  p.clearance_tool = mill;
  p.emit_carve = true;
  p.rest_from_tool_diameter = 9.0f;
  p.pocket_finishing_allowance = 0.25f;
  t.params = p;
  t.shape_indices = {0};
  t.inlay = InlayToolpath{role, inlay};
  t.gcode = core_types::SharedText(std::string("old body"));
  return t;
}

// The reference points into t, so t must outlive it. std::get throws when the toolpath holds other
// parameters.
const VCarveParams& params(const Toolpath& t) { return std::get<VCarveParams>(t.params); }

// ---------------------------------------------------------------------------
// A stand-in for the V-carve driver that records what each carving was
// asked for and answers with a small program along y = 0 at the carve depth.

struct Carving {
  float finish = 0.0f;
  // Set for the clearance carving, which must stop at a given depth; V-bit carvings get none.
  std::optional<float> fixed_floor;
  bool emit_carve = true;
  bool has_clearance_tool = false;
  float step_down = 0.0f;
  float step_over = 0.0f;
  float rest = 0.0f;
  std::size_t shapes = 0;
  std::size_t selected = 0;
  bool has_inlay = false;
};

// Answers are chosen by step-down, since that is what sets the kinds of carving apart in the
// tests. With the defaults nothing fails: the note is unset and no tool here steps down by −1.
struct FakeDriver {
  std::vector<Carving> calls;
  std::optional<std::string> fail_on_depth_and_step;  // note returned by one carving
  float fail_step_down = -1.0f;
  float trial_step_down = -1.0f;  // carvings at this step-down cut off the cleared band
  bool throw_on_clearance = false;

  // The callback holds a pointer to this driver, so the driver must outlive it. Calls add up over
  // several programs made with one driver.
  InlayCarve carve() {
    return [this](const Toolpath& t, std::span<const Shape> shapes, bool, VCarveEmitQuality,
                  std::optional<float> floor, float) -> std::string {
      const auto& p = params(t);
      // Recorded before any answer is chosen, so a carving that fails or throws is counted too.
      // The values follow the field order of Carving.
      calls.push_back({p.finish_depth, floor, p.emit_carve, p.clearance_tool.has_value(), p.tool.step_down,
                       p.tool.step_over, p.rest_from_tool_diameter, shapes.size(), t.shape_indices.size(),
                       t.inlay.has_value()});
      // The clearance carving is told by its switched-off carve. It cuts to the fixed floor and
      // not to the finish depth, which holds a different value in that call.
      if (!p.emit_carve) {
        // Brackets and a line feed in the message show how it is made fit for a one-line comment.
        if (throw_on_clearance) throw std::runtime_error("bad (thing)\nhere");
        return "(SIM_TOOL_DIAMETER=3)\nG0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-" + fixed(floor.value_or(0.0f)) +
               " F100\nG1 X10.000 Y0.000 F800\nG0 Z5.000\n";
      }
      if (fail_on_depth_and_step && p.tool.step_down == fail_step_down) return *fail_on_depth_and_step;
      // At y = 2 a trial leaves the groove the other carvings cut along y = 0 and so meets stock
      // they left standing.
      const std::string y = p.tool.step_down == trial_step_down ? "2.000" : "0.000";
      // The path runs out to x = 40 and back along the same line. The way back cuts nothing, which
      // gives the fine-quality clean-up an air cut to remove.
      return "(V-carve fake)\n(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\nG0 Z5.000\nG0 X0.000 Y" + y + "\nG1 Z-" +
             fixed(p.finish_depth) + " F100\nG1 X40.000 Y" + y + " F500\nG1 X0.000 Y" + y + " F500\nG0 Z5.000\n";
    };
  }

  static std::string fixed(float v) {
    std::string out;
    append_fixed(out, v, 3);
    return out;
  }
};

// The fake's carving of depth d moved down by h, as the plug writes it.
std::string layer_text(float d, float h) {
  // Only the plunge depth depends on the arguments: layer_text(1, 2) plunges to Z-3.000, while the
  // retracts at Z5.000 stay, as they lie above the surface.
  return "(V-carve fake)\n(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\nG0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-" +
         FakeDriver::fixed(d + h) + " F100\nG1 X40.000 Y0.000 F500\nG1 X0.000 Y0.000 F500\nG0 Z5.000\n";
}

// ---------------------------------------------------------------------------
// Depth passes and the Z shift

TEST(InlayStandoff, ConeWidthOverThePlugDepthPlusTheMargin) {
  struct Row {
    const char* name;
    float angle, pocket, glue, proud, margin;
    double expected;
  };
  const Row rows[] = {
      {"90 degrees", 90.0f, 3.0f, 0.5f, 1.0f, 2.0f, 5.5},
      {"60 degrees, no margin", 60.0f, 4.0f, 1.0f, 2.0f, 0.0f, std::tan(30.0 * 0.017453292519943295) * 5.0},
      {"flat angle gives the margin", 0.0f, 3.0f, 0.5f, 1.0f, 1.5f, 1.5},
  };
  // In the first row the plug depth is 3 − 0.5 + 1 = 3.5; tan 45° = 1 makes the cone's half width
  // 3.5 too, and the margin of 2 brings it to 5.5. A flat tool has no cone, so the margin alone
  // remains.
  for (const Row& r : rows) {
    EXPECT_NEAR(inlay_boundary_standoff(settings(r.pocket, r.glue, r.proud, r.margin), r.angle), r.expected, 1e-9)
        << r.name;
  }
}

TEST(InlayPlugPasses, StepIsTheStepDownsMagnitudeAtLeastOneThousandth) {
  struct Row {
    const char* name;
    float start, step;
    std::uint64_t n;
    float q;
  };
  const Row rows[] = {
      {"three whole steps", 3.0f, 1.0f, 3, 1.0f},  {"uneven split", 3.0f, 1.25f, 3, 1.0f},
      {"negative step", 3.0f, -1.0f, 3, 1.0f},
      {"start at the face", 0.0f, 1.0f, 0, 0.0f},  {"start above the face", -2.0f, 1.0f, 0, 0.0f},
  };
  // The count is start over step rounded up, and the depth is the start divided evenly by it: 3 /
  // 1.25 = 2.4 gives 3 passes of 1.0, not two of 1.25 and a thin last one.
  for (const Row& r : rows) {
    const auto p = detail::plug_passes(r.start, r.step);
    EXPECT_EQ(p.count, r.n) << r.name;
    EXPECT_FLOAT_EQ(p.depth, r.q) << r.name;
  }
  // A step of 0 would divide by zero; the lower limit of 0.001 turns it into 3 / 0.001 = 3000
  // passes.
  const auto zero_step = detail::plug_passes(3.0f, 0.0f);
  EXPECT_EQ(zero_step.count, detail::plug_passes(3.0f, 0.001f).count);
  EXPECT_EQ(zero_step.count, 3000u);
}

TEST(InlayZShift, OnlyZWordsAtOrBelowTheSurfaceMoveDown) {
  struct Row {
    const char* name;
    const char* in;
    float h;
    const char* out;
  };
  const Row rows[] = {
      {"cut depth", "G1 X1.5 Y2 Z-0.5 F100\n", 1.0f, "G1 X1.5 Y2 Z-1.500 F100\n"},
      {"surface", "G1 Z0 F50\n", 2.0f, "G1 Z-2.000 F50\n"},
      {"minus zero", "G1 Z-0 F50\n", 0.5f, "G1 Z-0.500 F50\n"},
      {"retract stays", "G0 Z5.000\n", 3.0f, "G0 Z5.000\n"},
      {"comment stays", "(SIM Z-1   two  blanks)\n", 1.0f, "(SIM Z-1   two  blanks)\n"},
      {"other words keep their text", "G1 X-0.50 Y-0 F100.0\n", 1.0f, "G1 X-0.50 Y-0 F100.0\n"},
      {"white space joined", "  G1\tX1   Z-1 \r\n", 1.0f, "G1 X1 Z-2.000\n"},
      {"unreadable Z word", "G1 Zfoo Z Z-1x\n", 1.0f, "G1 Zfoo Z Z-1x\n"},
      {"last line gets its line feed", "G1 Z-1", 0.0f, "G1 Z-1.000\n"},
      {"empty line", "G0 Z5\n\nG1 Z-1\n", 1.0f, "G0 Z5\n\nG1 Z-2.000\n"},
  };
  // A moved Z word is written anew with the given number of decimals, while other words keep their
  // text, even "-0.50" or "-0". The surface counts as cut, so Z0 moves down; a positive Z is a
  // retract and must not, or the tool would travel lower than planned.
  for (const Row& r : rows) EXPECT_EQ(detail::shift_z_words(r.in, r.h, 3), r.out) << r.name;
  // The number of decimals comes from the caller: −0.1 − 0.25 is written −0.3500 with four.
  EXPECT_EQ(detail::shift_z_words("G1 Z-0.1\n", 0.25f, 4), "G1 Z-0.3500\n");
}

TEST(InlayFinalLayer, StepsOnlyWithAMillAndWhenFewerLevelsResult) {
  struct Row {
    const char* name;
    bool mill;
    detail::PlugPasses passes;
    float proud, step;
    bool expected;
  };
  const Row rows[] = {
      {"no mill", false, {3, 1.0f}, 2.0f, 1.0f, false},
      {"no passes", true, {0, 0.0f}, 2.0f, 1.0f, false},
      {"layer as thick as proud", true, {3, 1.0f}, 1.0f, 1.0f, false},
      {"rest as many levels", true, {3, 1.0f}, 2.0f, 1.0f, true},
      {"rest needs more levels", true, {3, 1.0f}, 1.5f, 1.0f, false},
  };
  // Stepping uses proud − q as the final layer's step-down. With q = 1 and a step of 1, proud 2
  // leaves 1.0 and takes 2 levels either way, so it steps; proud 1.5 leaves 0.5 and would take 3
  // levels against 2, so it does not; proud 1 leaves nothing to step by.
  for (const Row& r : rows) {
    EXPECT_EQ(detail::final_layer_steps(r.mill, r.passes, r.proud, r.step), r.expected) << r.name;
  }
}

// ---------------------------------------------------------------------------
// The plug program

struct PlugCase {
  // One 20 × 10 rectangle at index 0, the index that vcarve_toolpath selects.
  std::vector<Shape> shapes{region(rect(0, 0, 20, 10))};
};

TEST(InlayPlug, WithoutMillPassesAtEachShiftThenTheFinalLayer) {
  PlugCase c;
  FakeDriver driver;
  // Start depth 3 at a step-down of 1 gives three passes with q = 1, then a final layer of proud =
  // 1.
  const auto s = settings(3.5f, 0.5f, 1.0f);
  const Toolpath t = vcarve_toolpath(vbit(1.0f), std::nullopt, InlayRole::Plug, s);
  const auto program = plug_program(t, c.shapes, false, s, VCarveEmitQuality::Coarse, kSafe, driver.carve());
  ASSERT_TRUE(program.has_value());
  const std::string retract = "G0 Z5.000\n";
  // The passes sit at shifts 0, 1 and 2, and the final layer at the start depth of 3, so its
  // plunge ends at the plug depth of 4. Retracts stand between the layers, with none added after
  // the last.
  EXPECT_EQ(*program, layer_text(1, 0) + retract + layer_text(1, 1) + retract + layer_text(1, 2) + retract +
                          layer_text(1, 3));

  // Final layer first, then the passes; every carving sees the plug drawing
  // (boundary and shape) as an ordinary V-carve.
  ASSERT_EQ(driver.calls.size(), 4u);
  for (const Carving& call : driver.calls) {
    EXPECT_EQ(call.shapes, 2u);
    EXPECT_EQ(call.selected, 2u);
    EXPECT_FALSE(call.has_inlay);
    EXPECT_FALSE(call.fixed_floor.has_value());
    EXPECT_FALSE(call.has_clearance_tool);
    EXPECT_EQ(call.rest, 0.0f);
    EXPECT_EQ(call.step_down, 1.0f);
  }
  EXPECT_EQ(driver.calls[0].step_over, 0.5f);  // the final layer keeps the V-bit's own step-over
  EXPECT_FLOAT_EQ(driver.calls[1].step_over, 6.35f * 0.2f);  // field passes: 20 % of the diameter
}

TEST(InlayPlug, FieldPassesUseTheClearanceStepOverWhenSet) {
  PlugCase c;
  FakeDriver driver;
  // Start depth 2 gives two passes, so three carvings with the final layer, which is carved first
  // and therefore is calls[0].
  const auto s = settings(2.5f, 0.5f, 1.0f);
  ToolInfo tool = vbit(1.0f);
  tool.clearance_step_over = 1.25f;
  const Toolpath t = vcarve_toolpath(tool, std::nullopt, InlayRole::Plug, s);
  ASSERT_TRUE(plug_program(t, c.shapes, false, s, VCarveEmitQuality::Coarse, kSafe, driver.carve()));
  ASSERT_EQ(driver.calls.size(), 3u);
  EXPECT_EQ(driver.calls[1].step_over, 1.25f);
  EXPECT_EQ(driver.calls[2].step_over, 1.25f);
}

TEST(InlayPlug, WithMillTheProgramBeginsWithTheClearanceAndAToolChange) {
  PlugCase c;
  FakeDriver driver;
  const auto s = settings(3.5f, 0.5f, 1.0f);
  const Toolpath t = vcarve_toolpath(vbit(1.0f), end_mill(3.0f), InlayRole::Plug, s);
  const auto program = plug_program(t, c.shapes, false, s, VCarveEmitQuality::Coarse, kSafe, driver.carve());
  ASSERT_TRUE(program.has_value());
  // The clearance text enters the program as the driver wrote it: its floor is already the full
  // plug depth of 4, so no Z shift applies to it.
  const std::string clearance =
      "(SIM_TOOL_DIAMETER=3)\nG0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-4.000 F100\nG1 X10.000 Y0.000 F800\nG0 Z5.000\n";
  EXPECT_TRUE(program->starts_with(clearance + "G0 Z5.000\n(Tool change — V-bit: V-bit 90)\n(V-carve fake)\n"))
      << *program;

  ASSERT_FALSE(driver.calls.empty());
  const Carving& first = driver.calls[0];
  EXPECT_FALSE(first.emit_carve);
  EXPECT_TRUE(first.has_clearance_tool);
  EXPECT_EQ(first.fixed_floor, std::optional<float>(4.0f));  // the plug depth
  EXPECT_EQ(first.finish, 1.0f);                             // proud
  // The V-bit carvings are told the mill's diameter of 3 in place of the 9 set in the toolpath.
  // The final layer is among them, since the clearance alone comes before it.
  for (std::size_t i = 1; i < driver.calls.size(); ++i) EXPECT_EQ(driver.calls[i].rest, 3.0f) << i;
}

TEST(InlayPlug, ToolNamesCannotEndTheToolChangeComment) {
  PlugCase c;
  FakeDriver driver;
  const auto s = settings(3.5f, 0.5f, 1.0f);
  ToolInfo tool = vbit(1.0f);
  // The bracket would close the comment early and the line feeds would put a rapid move to Z-50 on
  // a line of its own, where a controller would carry it out.
  tool.name = "x)\nG0 Z-50\n(";
  ToolInfo mill = end_mill();
  mill.name = tool.name;
  const Toolpath t = vcarve_toolpath(tool, mill, InlayRole::Plug, s);
  for (const auto quality : {VCarveEmitQuality::Coarse, VCarveEmitQuality::Fine}) {
    const auto program = plug_program(t, c.shapes, false, s, quality, kSafe, driver.carve());
    ASSERT_TRUE(program.has_value());
    // Whole lines are compared, since the same words may well remain inside a comment, where they
    // move nothing.
    for (const auto line : split_body_lines(*program)) EXPECT_NE(line, "G0 Z-50");
  }
}

TEST(InlayPlug, TrialPassesInOneLevelOnlyWithMillFineQualityAndTwoPasses) {
  struct Row {
    const char* name;
    bool mill;
    VCarveEmitQuality quality;
    float pocket;        // start depth is pocket − 0.5
    bool trial_cuts_off;  // the one-level trial cuts stock the passes above left
    std::vector<float> step_downs;
  };
  // Step-down 1, proud 1.5: with a mill every layer is 1.5 thick, so a trial
  // asks for step-down 1.5. The first call is the clearance, the second the
  // final layer.
  const Row rows[] = {
      {"accepted trials", true, VCarveEmitQuality::Fine, 3.5f, false, {0, 1, 1, 1.5f, 1.5f}},
      {"rejected trial gives up the stock", true, VCarveEmitQuality::Fine, 3.5f, true, {0, 1, 1, 1.5f, 1, 1}},
      {"coarse", true, VCarveEmitQuality::Coarse, 3.5f, false, {0, 1, 1, 1, 1}},
      {"one pass", true, VCarveEmitQuality::Fine, 1.5f, false, {0, 1, 1}},
      {"no mill", false, VCarveEmitQuality::Fine, 3.5f, false, {1, 1, 1, 1}},
  };
  // Start depth 3 gives three passes. The first is carved at step-down 1 without a trial, as no
  // pass above it has removed stock; the second and third may try one level of 1.5. When the
  // second's trial is rejected, it is carved again at 1 and the third goes straight to 1, which
  // explains the six calls of that row.
  for (const Row& r : rows) {
    PlugCase c;
    FakeDriver driver;
    // Moves just the trial carvings off the groove, since no other carving here has a step-down of
    // 1.5.
    if (r.trial_cuts_off) driver.trial_step_down = 1.5f;
    const auto s = settings(r.pocket, 0.5f, 1.5f);
    ToolInfo mill = end_mill(3.0f);
    mill.step_down = 0.0f;
    const Toolpath t =
        vcarve_toolpath(vbit(1.0f), r.mill ? std::optional<ToolInfo>(mill) : std::nullopt, InlayRole::Plug, s);
    ASSERT_TRUE(plug_program(t, c.shapes, false, s, r.quality, kSafe, driver.carve())) << r.name;
    std::vector<float> steps;
    // The clearance is listed as 0, although the fake recorded the V-bit's step-down for it, so
    // that its place in the order shows.
    for (const Carving& call : driver.calls) steps.push_back(call.emit_carve ? call.step_down : 0.0f);
    EXPECT_EQ(steps, r.step_downs) << r.name;
  }
}

TEST(InlayPlug, AFailureNoteFromAnyCarvingIsTheWholeProgram) {
  const std::string note = "  (Cannot cut: the V-bit)\n";
  struct Row {
    const char* name;
    float fail_step_down;  // the carving that fails, told by its step-down
    bool clearance_throws;
  };
  // Start depth 3, step-down 1, proud 2.5 with a mill: the final layer steps
  // by proud − q = 1.5, the passes by 1, the one-level trials by 2.5.
  const Row rows[] = {
      {"clearance fault", -1.0f, true},
      {"final layer", 1.5f, false},
      {"first pass", 1.0f, false},
      {"trial pass", 2.5f, false},
  };
  // Each row stops a different stage. No part of the layers already carved may be kept, since a
  // program cut short would leave a plug that does not fit.
  for (const Row& r : rows) {
    PlugCase c;
    FakeDriver driver;
    driver.fail_on_depth_and_step = note;
    driver.fail_step_down = r.fail_step_down;
    driver.throw_on_clearance = r.clearance_throws;
    const auto s = settings(3.5f, 0.5f, 2.5f);
    const Toolpath t = vcarve_toolpath(vbit(1.0f), end_mill(3.0f), InlayRole::Plug, s);
    const auto program = plug_program(t, c.shapes, false, s, VCarveEmitQuality::Fine, kSafe, driver.carve());
    ASSERT_TRUE(program.has_value()) << r.name;
    // A driver's note comes back unchanged, leading blanks included. An exception is turned into a
    // note instead: in "bad (thing)\nhere" each bracket and the line feed becomes a blank, which
    // gives the double blanks.
    EXPECT_EQ(*program, r.clearance_throws ? "(V-carve generation failed: bad  thing  here)\n" : note) << r.name;
  }
}

TEST(InlayPlug, NoneWithoutFill) {
  FakeDriver driver;
  const auto s = settings(3.5f, 0.5f, 1.0f);
  Toolpath t = vcarve_toolpath(vbit(), std::nullopt, InlayRole::Plug, s);
  t.shape_indices = {4};  // past the shape list
  const std::vector<Shape> shapes{region(rect(0, 0, 1, 1))};
  EXPECT_FALSE(plug_program(t, shapes, false, s, VCarveEmitQuality::Fine, kSafe, driver.carve()).has_value());
  // The missing fill is noticed before any carving, so no driver time is spent on it.
  EXPECT_TRUE(driver.calls.empty());
}

TEST(InlayPlug, FineQualityCleansTheCombinedProgram) {
  PlugCase c;
  FakeDriver driver;
  const auto s = settings(3.5f, 0.5f, 1.0f);
  const Toolpath t = vcarve_toolpath(vbit(1.0f), std::nullopt, InlayRole::Plug, s);
  // Without a mill fine quality tries no one-level passes, so both runs ask for the same carvings
  // and differ in the clean-up alone. With a mill the two programs could not be compared this way.
  const auto coarse = plug_program(t, c.shapes, false, s, VCarveEmitQuality::Coarse, kSafe, driver.carve());
  const auto fine = plug_program(t, c.shapes, false, s, VCarveEmitQuality::Fine, kSafe, driver.carve());
  ASSERT_TRUE(coarse && fine);
  // The clean-up gets the program's unit and decimals, the safe height and the V-bit's plunge rate
  // of 100.
  EXPECT_EQ(*fine, clean_plug_program(*coarse, "mm", 3, kSafe, 100.0f));
  EXPECT_NE(*fine, *coarse);  // each layer's way back runs in its own groove: an air cut
}

// ---------------------------------------------------------------------------
// Toolpath copies, the pocket program and the entry

TEST(InlayCopies, RestrictedCarveIsAnOrdinaryVCarveToTheDepth) {
  const Toolpath t = vcarve_toolpath(vbit(), end_mill(), InlayRole::Pocket, settings(3, 0.5f, 1));
  // Unsorted and different from the toolpath's own {0}, so the copy must take this selection and
  // keep its order.
  const std::vector<std::uint64_t> selection{2, 0, 1};
  const Toolpath r = restricted_carve(t, selection, 2.5f);
  EXPECT_FALSE(r.inlay.has_value());
  EXPECT_EQ(r.shape_indices, selection);
  EXPECT_TRUE(r.gcode.str().empty());
  const auto& p = params(r);
  // The source's start depth of 0.5 must not survive: the carve is measured from the surface.
  EXPECT_EQ(p.start_depth, 0.0f);
  EXPECT_EQ(p.finish_depth, 2.5f);
  EXPECT_TRUE(p.restrict_depth_enabled);
  EXPECT_FALSE(p.clearance_enabled);
  EXPECT_FALSE(p.clearance_tool.has_value());
  EXPECT_TRUE(p.emit_clearance && p.emit_carve);
  EXPECT_EQ(p.pocket_finishing_allowance, 0.0f);
  EXPECT_EQ(p.rest_from_tool_diameter, 0.0f);
  EXPECT_EQ(params(t).finish_depth, -7.0f);  // the original is untouched
  EXPECT_EQ(t.gcode.str(), "old body");

  // Adding the mill is a separate step on a copy that has none, so the pocket and the plug can
  // each decide whether to use one.
  const Toolpath m = with_clearance_mill(r, end_mill(4.0f));
  EXPECT_TRUE(params(m).clearance_enabled);
  EXPECT_EQ(params(m).clearance_tool, end_mill(4.0f));
}

TEST(InlayCopies, ClearanceMillNeedsSwitchAndDiameter) {
  // A diameter of 0.001 still counts as no mill, while 0.002 is enough. The switch is tested last
  // with a usable tool in place, so that it alone decides.
  Toolpath t = vcarve_toolpath(vbit(), end_mill(0.001f), InlayRole::Plug, settings(3, 0.5f, 1));
  EXPECT_FALSE(inlay_clearance_mill(t).has_value());
  std::get<VCarveParams>(t.params).clearance_tool = end_mill(0.002f);
  EXPECT_TRUE(inlay_clearance_mill(t).has_value());
  std::get<VCarveParams>(t.params).clearance_enabled = false;
  EXPECT_FALSE(inlay_clearance_mill(t).has_value());
}

TEST(InlayPocket, AnOrdinaryVCarveToThePocketDepthWithTheMill) {
  const std::vector<Shape> shapes{region(rect(0, 0, 20, 10))};
  for (const bool with_mill : {false, true}) {
    const Toolpath t = vcarve_toolpath(vbit(), with_mill ? std::optional(end_mill()) : std::nullopt,
                                       InlayRole::Pocket, settings(3, 0.5f, 1));
    // Kept as a copy, because the callback gets a reference that need not outlive the call.
    std::optional<Toolpath> seen;
    const auto body = pocket_program(t, shapes, false, VCarveEmitQuality::Fine, kSafe, 3.0f,
                                     [&](const Toolpath& carve, std::span<const Shape>, bool, VCarveEmitQuality,
                                         float) {
                                       seen = carve;
                                       return std::string("body");
                                     });
    EXPECT_EQ(body, "body");
    ASSERT_TRUE(seen.has_value());
    EXPECT_FALSE(seen->inlay.has_value());
    EXPECT_EQ(params(*seen).finish_depth, 3.0f);
    // The pocket is cut from the shapes as selected; no boundary is added around them as it is for
    // the plug.
    EXPECT_EQ(seen->shape_indices, t.shape_indices);
    EXPECT_EQ(params(*seen).clearance_tool.has_value(), with_mill);
    EXPECT_EQ(params(*seen).clearance_enabled, with_mill);
  }
}

// ---------------------------------------------------------------------------
// Through the V-carve driver

// The lowest Z word outside comment lines.
float deepest_z(const std::string& program) {
  // Starting at 0 means that a program which stays above the surface gives 0 and not its lowest
  // retract.
  float deepest = 0.0f;
  for (const auto line : split_body_lines(program)) {
    // Comments can hold a Z as well, in a tool name for example, and must not count as depth.
    if (line.starts_with("(")) continue;
    for (std::size_t at = line.find('Z'); at != std::string_view::npos; at = line.find('Z', at + 1)) {
      // std::stof reads the number and stops at the first character that is not part of it, so the
      // rest of the line does no harm; it throws when no number follows the Z.
      deepest = std::min(deepest, std::stof(std::string(line.substr(at + 1))));
    }
  }
  return deepest;
}

Toolpath driven(InlayRole role, std::optional<ToolInfo> mill, const InlaySettings& s) {
  Toolpath t = vcarve_toolpath(vbit(1.0f), std::move(mill), role, s);
  std::get<VCarveParams>(t.params).ramp_mode = "None";
  return t;
}

TEST(InlayDriven, PlugReachesStartDepthPlusProudAndPocketItsDepth) {
  const std::vector<Shape> shapes{region(rect(0, 0, 20, 10))};
  const auto s = settings(3.5f, 0.5f, 1.0f);
  const std::string plug = generate_vcarve_gcode(driven(InlayRole::Plug, std::nullopt, s), shapes, false, kSafe);
  EXPECT_FALSE(vcarve_generation_failed(plug)) << plug.substr(0, 300);
  // Start depth 3.5 − 0.5 = 3 plus proud 1 gives 4. The tolerance of 0.05 leaves room for the real
  // driver's geometry, unlike the fake's exact depths.
  EXPECT_NEAR(deepest_z(plug), -4.0f, 0.05f);

  // A 4 mm strip meets the 90° cone's walls 2 mm down, above the pocket
  // depth of 3: the pocket is the ordinary carving of the strip.
  const std::vector<Shape> strip{region(rect(0, 0, 30, 4))};
  const std::string pocket = generate_vcarve_gcode(driven(InlayRole::Pocket, std::nullopt, s), strip, false, kSafe);
  EXPECT_FALSE(vcarve_generation_failed(pocket)) << pocket.substr(0, 300);
  EXPECT_NEAR(deepest_z(pocket), -2.0f, 0.05f);
}

TEST(InlayDriven, ToolNamesLeaveNoMotionLines) {
  const std::vector<Shape> shapes{region(rect(0, 0, 20, 10))};
  const auto s = settings(3.5f, 0.5f, 1.0f);
  const std::string name = "x)\nG0 Z-50\n(";
  for (const InlayRole role : {InlayRole::Plug, InlayRole::Pocket}) {
    ToolInfo mill = end_mill(3.0f);
    mill.name = name;
    Toolpath t = driven(role, mill, s);
    std::get<VCarveParams>(t.params).tool.name = name;
    const std::string program = generate_vcarve_gcode(t, shapes, false, kSafe);
    EXPECT_FALSE(vcarve_generation_failed(program)) << program.substr(0, 300);
    // Brackets become square ones and line feeds become blanks, so the whole name stays readable
    // inside the tool-change comment.
    EXPECT_NE(program.find("V-bit: x] G0 Z-50 ["), std::string::npos);
    for (const auto line : split_body_lines(program)) EXPECT_NE(line, "G0 Z-50");
  }
}

// ---------------------------------------------------------------------------
// Geometry

TEST(InlayGeometry, BoundsOfSkipEmptyExteriorsAndGrowOrdered) {
  EXPECT_FALSE(bounds_of({}).has_value());
  EXPECT_FALSE(bounds_of({PolygonF64{}}).has_value());
  // The empty exterior adds no point; were it counted as (0, 0), the lowest y would be 0 instead
  // of 2.
  EXPECT_EQ(bounds_of({PolygonF64{}, rect(1, 2, 3, 4), rect(-1, 3, 2, 9)}), (InlayBounds{-1, 2, 3, 9}));

  const std::vector<Shape> shapes{region(rect(0, 0, 10, 4))};
  const std::vector<std::uint64_t> sel{0, 5};
  // Index 5 is past the list and is passed over; the shape at index 0 alone sets the box.
  EXPECT_EQ(inlay_plug_boundary(shapes, sel, false, 1.0), (InlayBounds{-1, -1, 11, 5}));
  // Shrinking a box 10 wide by 6 on each side makes its edges cross: x from 6 to 4 and y from 6 to
  // −2. They are put back in order, so callers can rely on the lower bound coming first.
  const auto inside_out = inlay_plug_boundary(shapes, sel, false, -6.0);
  ASSERT_TRUE(inside_out.has_value());
  EXPECT_EQ(*inside_out, (InlayBounds{4, -2, 6, 6}));
  EXPECT_FALSE(inlay_plug_boundary(shapes, std::vector<std::uint64_t>{3}, false, 1.0).has_value());
}

TEST(InlayGeometry, RegionShapeNeedsARingedExterior) {
  PolygonF64 two;
  two.exterior = {{0, 0}, {1, 0}};
  EXPECT_FALSE(region_shape("n", 0, two).has_value());

  PolygonF64 with_holes = rect(0, 0, 10, 10);
  with_holes.holes = {{{2, 2}, {2, 3}}, {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}}};
  const auto shape = region_shape("n", 3, with_holes);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->name, "n");
  EXPECT_EQ(shape->layer_index, 3u);
  const auto& r = std::get<core::drawing::Region>(shape->geometry);
  ASSERT_EQ(r.components.size(), 1u);
  // Five points: the closing point is kept.
  EXPECT_EQ(r.components[0].exterior.size(), 5u);
  EXPECT_EQ(r.components[0].holes.size(), 1u);  // the two-point hole is left out
}

TEST(InlayGeometry, MirroredShapesMatchThePocketAndUnmirroredOnesDoNot) {
  // Pocket: an L with a square hole beside a small square, on layer 2.
  PolygonF64 holed = ell(0, 0);
  holed.holes = {{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}};
  std::vector<Shape> shapes{region(holed, 2), region(rect(12, 0, 14, 2), 1)};
  const std::vector<std::uint64_t> pocket{0, 1};

  // Results follow the order of the selection, each on its own source's layer, which is why the
  // two shapes start on different layers.
  const auto mirrored = inlay_mirrored_shapes(shapes, pocket, false, "Plug", 100.0, 50.0);
  ASSERT_EQ(mirrored.size(), 2u);
  EXPECT_EQ(mirrored[0].name, "Plug");
  EXPECT_EQ(mirrored[0].layer_index, 2u);
  EXPECT_EQ(mirrored[1].layer_index, 1u);
  // The bounds (0, 0)–(14, 10) move to centre (100, 50) mirrored: x → 107 − x.
  const auto& moved = std::get<core::drawing::Region>(mirrored[1].geometry).components[0];
  // The small square spans x 12 to 14, so 107 − x puts it at 93 to 95, left of the L instead of
  // right. Its y of 0 to 2 just moves up by 45, as only x is mirrored.
  for (const auto& p : moved.exterior) {
    EXPECT_GE(p.x, 93.0f);
    EXPECT_LE(p.x, 95.0f);
    EXPECT_GE(p.y, 45.0f);
    EXPECT_LE(p.y, 47.0f);
  }
  const auto& l = std::get<core::drawing::Region>(mirrored[0].geometry).components[0];
  // Mirroring makes a ring turn the other way unless its points are reversed. The signs require an
  // exterior that runs counter-clockwise and a hole that runs clockwise after the move.
  EXPECT_GT(core::geometry::ring_shoelace_signed_area(core::geometry::points_to_polygon(l.exterior).exterior), 0.0);
  ASSERT_EQ(l.holes.size(), 1u);
  EXPECT_LT(core::geometry::ring_shoelace_signed_area(core::geometry::points_to_polygon(l.holes[0]).exterior), 0.0);

  // Appended behind the pocket's two shapes, the mirrored ones become indexes 2 and 3.
  for (auto& s : mirrored) shapes.push_back(s);
  EXPECT_TRUE(inlay_plug_matches_pocket(shapes, pocket, std::vector<std::uint64_t>{2, 3}, false));

  // The same shapes moved but not mirrored: the centroid sits on the wrong side.
  shapes.push_back(shapes[0].offset(100, 0));
  shapes.push_back(shapes[1].offset(100, 0));
  // Count, area and size all agree here, so the side on which the centroid lies is the one thing
  // that can tell a moved copy from a mirrored one.
  EXPECT_FALSE(inlay_plug_matches_pocket(shapes, pocket, std::vector<std::uint64_t>{4, 5}, false));
  EXPECT_FALSE(inlay_plug_matches_pocket(shapes, pocket, std::vector<std::uint64_t>{2}, false));  // one missing
  EXPECT_FALSE(inlay_plug_matches_pocket(shapes, pocket, std::vector<std::uint64_t>{9}, false));  // no fill
}

TEST(InlayGeometry, MirroredShapesLeaveOutPolygonsThatFormNoRing) {
  // Built by hand, because region_shape returns nothing for a two-point exterior.
  core::drawing::Region whole;
  whole.components.push_back({{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {}});
  core::drawing::Region short_ring;
  short_ring.components.push_back({{{9, 9}, {9, 10}}, {}});
  const std::vector<Shape> shapes{Shape("whole", 0, whole), Shape("short", 0, short_ring)};
  // The result can be shorter than the selection, so its entries must not be paired with the
  // selected shapes by position.
  EXPECT_EQ(inlay_mirrored_shapes(shapes, std::vector<std::uint64_t>{0, 1}, false, "m", 0, 0).size(), 1u);
  EXPECT_TRUE(inlay_mirrored_shapes(shapes, std::vector<std::uint64_t>{1}, false, "m", 0, 0).empty());
}

TEST(InlayGeometry, PlugGoesRightUnlessOnlyTheLeftHasRoom) {
  const InlayBounds pocket{0, 0, 10, 4};
  // w 6, b 1, c 2: room 10; right centre 10 + 2 + 1 + 3 = 16, left −6.
  struct Row {
    const char* name;
    double left_limit, right_limit, x;
  };
  const Row rows[] = {
      {"room on both sides", -100, 100, 16},
      {"room on the right only", 0, 100, 16},
      {"room on the left only", -10, 19.9, -6},
      {"room on neither side", -9.9, 19.9, 16},
      {"exactly enough on the right", -100, 20, 16},
  };
  // The plug with its margin takes 6 + 2 · 1 = 8 beyond the gap of 2. On the right it therefore
  // ends at 20, which a limit of 20 just allows and 19.9 does not; on the left it ends at −10.
  // With no room on either side the plug still goes right. Its y is the pocket's own centre.
  for (const Row& r : rows) {
    const auto [x, y] = inlay_plug_centre_beside(pocket, 6, 1, 2, r.left_limit, r.right_limit);
    EXPECT_EQ(x, r.x) << r.name;
    EXPECT_EQ(y, 2.0) << r.name;
  }
}

TEST(InlayGeometry, BoundaryReachesPocketWhenItTouchesOrOverlapsTheFill) {
  PolygonF64 ring = rect(0, 0, 10, 10);
  ring.holes = {{{3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}};
  const std::vector<Shape> shapes{region(ring)};
  const std::vector<std::uint64_t> sel{0};
  struct Row {
    const char* name;
    InlayBounds box;
    bool expected;
  };
  const Row rows[] = {
      {"overlapping an edge", {8, 2, 12, 4}, true},
      {"touching an edge", {10, 2, 12, 4}, true},
      {"inside the filled band", {0.5, 0.5, 2, 2}, true},
      {"holding the whole polygon", {-1, -1, 11, 11}, true},
      {"inside the hole", {4, 4, 6, 6}, false},
      {"apart", {11, 0, 12, 1}, false},
  };
  // Crossing edges are not enough as a test: a box inside the filled band and one around the whole
  // polygon cross none, yet both reach the fill. A box within the hole, 3 to 7, lies inside the
  // outline but touches no fill.
  for (const Row& r : rows) EXPECT_EQ(inlay_boundary_reaches_pocket(r.box, shapes, sel, false), r.expected) << r.name;
  // This box would overlap the fill if shape 0 were selected; an empty selection leaves nothing to
  // reach.
  EXPECT_FALSE(inlay_boundary_reaches_pocket({0, 0, 1, 1}, shapes, std::vector<std::uint64_t>{}, false));
}

TEST(InlayGeometry, FillSummaryWeighsCentroidsByArea) {
  EXPECT_FALSE(fill_summary({}).has_value());
  // Two squares of areas 4 and 1: centroid x = (4·1 + 1·5.5) / 5 = 1.9;
  // bounds 0–6, so dx = 1.9 − 3.
  const auto s = fill_summary({rect(0, 0, 2, 2), rect(5, 0, 6, 1)});
  // dx and dy run from the centre of the bounds to the centroid, so they do not change when the
  // shapes are moved, and mirroring in x flips the sign of dx alone.
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->count, 2u);
  EXPECT_DOUBLE_EQ(s->area, 5.0);
  EXPECT_DOUBLE_EQ(s->width, 6.0);
  EXPECT_DOUBLE_EQ(s->height, 2.0);
  EXPECT_NEAR(s->dx, -1.1, 1e-12);
  // The squares' centres lie at y = 1 and y = 0.5, so the centroid is at (4 + 0.5) / 5 = 0.9 and
  // dy is −0.1.
  EXPECT_NEAR(s->dy, (4 * 1.0 + 0.5) / 5 - 1.0, 1e-12);
}

}  // namespace inlay_tests
}  // namespace core::gcode::vcarve
