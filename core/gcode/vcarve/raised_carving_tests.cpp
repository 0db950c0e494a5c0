/*
 * Checks raised carving on plain rectangles, where the expected branch and step-overs can be
 * worked out by hand. The tests look at the heading line that each branch writes and at the fields
 * of the pocket settings, instead of comparing whole programs. With a 90 degree bit the carve
 * radius equals the depth, which is what makes the numbers in the cases easy to follow.
 */
#include "core/gcode/vcarve/raised_carving.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/vcarve/clearance_pocket.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/gcode/vcarve/testing/body_cuts.hpp"
#include "core/geometry/precision.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace raised_carving_tests {

using core::gcode::gcode::GCodeConfig;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;

// Five points with the first repeated, counter-clockwise, so the ring is already closed.
RingF64 square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The clearance step-over is not set here; tests that depend on it assign it themselves.
ToolInfo vbit(float angle, float diameter) {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = angle;
  t.diameter = diameter;
  t.step_over = 0.3f;
  return t;
}

// The last argument is the step-down of 0.5. The settings refer to the given tool and do not copy
// it, so the tool must outlive them, and later changes to it show through.
VCarveEmitConfig settings(const ToolInfo& tool, float finish) {
  return testing::carve_settings(tool, finish, 0.5f);
}

using testing::body_lines;
using testing::line_word;

// Both headings are spelled out here without a line feed, since they are compared with single
// lines of the body.
const std::string kRestStart =
    "(V-carve raised \xe2\x80\x94 letter bevel and mill rest; end mill zigzagged the outer field)";
const std::string kVBitStart = "(V-carve raised \xe2\x80\x94 V-bit pocket field + variable-depth gaps)";

TEST(RaisedCarve, StartLineOrNothingAtAll) {
  const std::vector<PolygonF64> field{{square(0, 0, 30, 20), {square(10, 5, 20, 15)}}};
  // An angle of exactly 0.001 lies on the limit, and the code asks for more than that, so it
  // counts as having no cone. The same string is then reused to show that an empty list of regions
  // appends nothing either.
  const ToolInfo flat = vbit(0.001f, 6.0f);
  std::string none;
  emit_raised_vcarve(none, field, settings(flat, -1.0f));
  EXPECT_EQ(none, "");
  const ToolInfo bit = vbit(90.0f, 6.0f);
  emit_raised_vcarve(none, {}, settings(bit, -1.0f));
  EXPECT_EQ(none, "");

  for (const bool rest : {false, true}) {
    VCarveEmitConfig c = settings(bit, -1.0f);
    c.end_mill_cleared = rest;
    c.rest_diameter = 3.0f;
    std::string out;
    emit_raised_vcarve(out, field, c);
    EXPECT_EQ(body_lines(out).at(0), rest ? kRestStart : kVBitStart);
    EXPECT_EQ(out.back(), '\n');
  }
}

// A depth of 2 with a 90 degree bit gives a carve radius of 2 mm, above the 1.25 mm that the
// exception for milled counters needs.
TEST(RaisedCarve, FieldPocketsOfTheVBit) {
  ToolInfo bit = vbit(90.0f, 6.0f);
  bit.clearance_step_over = 1.0f;
  const PolygonF64 region{square(0, 0, 80, 20), {}};
  struct Case {
    VBitPocketKind kind;
    bool zigzag;
    bool level;
    bool separate;
  } const cases[] = {
      {VBitPocketKind::Counter, true, false, true},
      {VBitPocketKind::Field, true, false, false},
      {VBitPocketKind::WideFloor, false, true, false},
  };
  for (const Case& k : cases) {
    const GCodeConfig p = raised_field_pocket_settings(region, settings(bit, -2.0f), k.kind);
    const int kind = static_cast<int>(k.kind);
    EXPECT_EQ(p.zigzag, k.zigzag) << kind;
    EXPECT_EQ(p.vbit_level, k.level) << kind;
    EXPECT_EQ(p.separate_centre_regions, k.separate) << kind;
    EXPECT_TRUE(p.shaped_cutter);
    EXPECT_FALSE(p.vbit_pocket_valleys);
    EXPECT_FLOAT_EQ(p.finish_depth, 2.0f);
    EXPECT_FLOAT_EQ(p.step_down, 0.5f);
  }
  // A wide counter the end mill cleared, with a carve radius of 1.25 mm or
  // more, is not split into centre regions.
  VCarveEmitConfig rest = settings(bit, -2.0f);
  rest.end_mill_cleared = true;
  EXPECT_FALSE(raised_field_pocket_settings(region, rest, VBitPocketKind::Counter).separate_centre_regions);
  // One millimetre below the 60 mm limit on the longer side; everything else matches the region
  // that is not split.
  const PolygonF64 short_one{square(0, 0, 59, 20), {}};
  EXPECT_TRUE(raised_field_pocket_settings(short_one, rest, VBitPocketKind::Counter).separate_centre_regions);

  // Coarse: the whole depth at once, step-overs at least 0.15 mm (fields)
  // or 0.35 carve radii (counters).
  VCarveEmitConfig coarse = settings(bit, -2.0f);
  coarse.quality = VCarveEmitQuality::Coarse;
  const GCodeConfig counter = raised_field_pocket_settings(region, coarse, VBitPocketKind::Counter);
  EXPECT_FLOAT_EQ(counter.step_down, 2.0f);
  EXPECT_FLOAT_EQ(counter.finish_step_over, 0.0f);
  // The largest of the step 1.0, 0.35 * 2 = 0.7 and 0.35 mm, so the tool's own step-over wins.
  EXPECT_FLOAT_EQ(counter.step_over, 1.0f);
  // Changing the bit now also changes `coarse`, which points to it. With a step of 0.05 the lower
  // bounds take over: 0.15 for the field and 0.35 * 2 = 0.7 for the counter.
  bit.clearance_step_over = 0.05f;
  EXPECT_FLOAT_EQ(raised_field_pocket_settings(region, coarse, VBitPocketKind::Field).step_over, 0.15f);
  EXPECT_FLOAT_EQ(raised_field_pocket_settings(region, coarse, VBitPocketKind::Counter).step_over, 0.7f);
}

TEST(RaisedCarve, CountersByTheirWidth) {
  const ToolInfo bit = vbit(90.0f, 6.0f);
  const VCarveEmitConfig c = settings(bit, -1.0f);  // carve radius 1
  const std::string seams = "(V-carve region \xe2\x80\x94 floor seams)";
  struct Case {
    const char* what;
    RingF64 outline;
    bool rest;
    bool seams;
    const char* first;
  } const cases[] = {
      {"narrow: its axis", square(0, 0, 40, 5), false, false, "(V-carve raised \xe2\x80\x94 counter leftover)"},
      {"wide: floor seams", square(0, 0, 40, 8), false, true, "(V-carve raised \xe2\x80\x94 counter leftover)"},
      {"wide, milled: no seams", square(0, 0, 40, 8), true, false,
       "(V-carve raised \xe2\x80\x94 island bevel; mill cleared the counter)"},
      {"milled, mill too wide", square(0, 0, 40, 5), true, false,
       "(V-carve raised \xe2\x80\x94 mill cannot sit; V-bit leftover)"},
  };
  for (const Case& k : cases) {
    VCarveEmitConfig s = c;
    s.end_mill_cleared = k.rest;
    s.rest_diameter = 3.0f;
    const std::string out = emit_raised_leftover({k.outline, {}}, s, 1.0);
    EXPECT_NE(out.find(k.first), std::string::npos) << k.what << "\n" << out;
    EXPECT_EQ(out.find(seams) != std::string::npos, k.seams) << k.what;
    // Every Z within the carve.
    for (const std::string& l : body_lines(out)) {
      if (l.rfind("G", 0) != 0) continue;
      const double z = line_word(l, 'Z');
      // Lines without a Z give a value that is not a number and are skipped, as are heights above
      // the surface. The small allowance covers rounding in the written text.
      if (!std::isnan(z) && z < 0) { EXPECT_GE(z, -1.0 - 1e-3) << k.what << ": " << l; }
    }
  }
}

TEST(RaisedCarve, LeftoverTextBeforeTheLinkedPasses) {
  const ToolInfo bit = vbit(90.0f, 6.0f);
  VCarveEmitConfig c = settings(bit, -1.0f);
  c.end_mill_cleared = true;
  // The two islands are 4 apart. Less a carve radius of 1 on each side that leaves 2, far too
  // little for a 6 mm mill, so a leftover is certain to be written.
  c.rest_diameter = 6.0f;
  c.quality = VCarveEmitQuality::Coarse;  // the mill's plan, no comparison
  const PolygonF64 field{square(0, 0, 60, 40), {square(10, 10, 20, 30), square(24, 10, 34, 30)}};
  const std::string out = emit_field_passes(field, c, 1.0);
  const std::vector<std::string> lines = body_lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "(V-carve raised \xe2\x80\x94 mill rest leftover the end mill did not sit in)");
  // With Coarse quality the time comparison is skipped, so the region function has to hand back
  // the field passes unchanged.
  EXPECT_EQ(emit_raised_leftover(field, c, 1.0), out);
}

}  // namespace raised_carving_tests
}  // namespace core::gcode::vcarve
