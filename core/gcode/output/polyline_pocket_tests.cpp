/*
 * Checks the clearing of polylines as pockets, mostly by comparing whole program texts. The
 * expected text comes from the general pocket generator, run on a ring closed by hand at a stated
 * integer precision, so a change in closing or scaling shows up as a text difference. The tests
 * also fix which outlines count as closed, which gives the fillet variant its refusal. The last
 * test goes in through the pocket entry instead, where a shaped cutter is handled depth level by
 * depth level.
 */
#include "core/gcode/pocket/polyline_pocket.hpp"

#include <gtest/gtest.h>

#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {
namespace polyline_pocket_tests {

using core::gcode::gcode::GCodeConfig;
using core::geometry::kInchClipperMultiplier;
using core::geometry::kMillimeterClipperMultiplier;

// The lengths are given in millimetres and scaled by 1/25.4 for inches, so both units describe the
// same physical cut: a 3 mm cutter going 2 mm deep in two steps of 1 mm. The feed rates are not
// scaled. Inch output gets 5 decimals instead of 3.
GCodeConfig pocket_config(const char* units = "mm") {
  const double u = std::string(units) == "in" ? 1.0 / 25.4 : 1.0;
  GCodeConfig c;
  c.unit = core::gcode::gcode::unit_of_text(units);
  c.decimals = u == 1.0 ? 3 : 5;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = static_cast<float>(5 * u);
  c.finish_depth = static_cast<float>(2 * u);
  c.step_down = static_cast<float>(1 * u);
  c.cutter_diameter = static_cast<float>(3 * u);
  c.tool_diameter = c.cutter_diameter;
  c.step_over = static_cast<float>(1.2 * u);
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  return c;
}

// Takes an open list of points and repeats the first at the end without looking whether it is
// there already. The list must hold at least one point, since front() is read.
PolygonF64 closed_polygon(std::vector<PointF32> points) {
  RingF64 ring;
  for (const PointF32& p : points) ring.push_back({p.x, p.y});
  ring.push_back(ring.front());
  return {ring, {}};
}

const std::vector<PointF32> kTriangle{{0, 0}, {40, 0}, {20, 30}};

TEST(PolylinePocket, OpenTriangleIsClosedAndPocketed) {
  const GCodeConfig config = pocket_config();
  const std::string body = generate_polyline_pocket(kTriangle, config);
  // The equality below would also hold for two empty texts, so a cutting move is asked for first.
  EXPECT_NE(body.find("G1 "), std::string::npos);
  EXPECT_EQ(body, generate_pocket_gcode_at_precision(kMillimeterClipperMultiplier, config, closed_polygon(kTriangle)));
  // Two points enclose no area, and the result is empty text, not a comment.
  EXPECT_EQ(generate_polyline_pocket({{0, 0}, {40, 0}}, config), "");
}

TEST(PolylinePocket, FilletVariantPocketsOnlyClosedPolylines) {
  const GCodeConfig config = pocket_config();
  const std::string refused = "(Polyline not closed, cannot generate pocket)\n";
  std::vector<PointF32> closed = kTriangle;
  closed.push_back(closed.front());
  std::vector<PointF32> gap = kTriangle;
  // This point lies 0.0005 from the first corner, near enough to tell the two closing rules apart.
  gap.push_back({0.0005f, 0.0f});

  EXPECT_EQ(generate_polyline_pocket_with_fillets_at_contact(kTriangle, {}, {}, config), refused);
  EXPECT_EQ(generate_polyline_pocket_with_fillets_at_contact(closed, {}, {}, config),
            generate_polyline_pocket(closed, config));
  EXPECT_NE(generate_polyline_pocket(closed, config).find("G1 "), std::string::npos);

  // 0.0005 apart: closed for the plain pocket (the ring is joined, no
  // point added), open for the fillet variant.
  RingF64 gap_ring{{0, 0}, {40, 0}, {20, 30}, {0.0005f, 0}, {0, 0}};
  EXPECT_EQ(generate_polyline_pocket(gap, config),
            generate_pocket_gcode_at_precision(kMillimeterClipperMultiplier, config, {gap_ring, {}}));
  EXPECT_EQ(generate_polyline_pocket_with_fillets_at_contact(gap, {}, {}, config), refused);
  // Two separate points are not closed either, yet the answer is empty text and not the refusal:
  // too short an outline takes precedence over an open one.
  EXPECT_EQ(generate_polyline_pocket_with_fillets_at_contact({{0, 0}, {1, 1}}, {}, {}, config), "");
}

TEST(PolylinePocket, InchPocketRunsAtTheInchPrecision) {
  const GCodeConfig config = pocket_config("in");
  // Corners on whole inches: 1 in × 2539.9999618530273 truncates to 2539
  // units where 2540 would keep 2540. The references differ from the
  // pocket only in the spindle speed, which keeps them out of its cache
  // entry without changing the text.
  const std::vector<PointF32> square{{1, 1}, {3, 1}, {3, 2}, {1, 2}};
  const std::string body = generate_polyline_pocket(square, config);
  // The inch multiplier must not stay in force once the pocket is made, or later millimetre work
  // would be scaled by it.
  EXPECT_EQ(core::geometry::clipper_multiplier(), kMillimeterClipperMultiplier);
  GCodeConfig inch_reference = config;
  inch_reference.spindle_speed = 1;
  GCodeConfig rounded_reference = config;
  rounded_reference.spindle_speed = 2;
  EXPECT_EQ(body, generate_pocket_gcode_at_precision(kInchClipperMultiplier, inch_reference, closed_polygon(square)));
  // Guards the comparison above: if both multipliers gave the same text, it would not show which
  // of them was used.
  EXPECT_NE(body, generate_pocket_gcode_at_precision(2540.0, rounded_reference, closed_polygon(square)));
}

TEST(PolylinePocket, ShapedCutterPolylineIsCutLevelByLevelOnce) {
  namespace entry = core::gcode::output::pocket_entry;
  // A 90° bit is as wide as twice its depth: at 3 deep it cuts 2 × 3 × tan 45° = 6, its full
  // diameter. The fixture's step of 1 makes three levels of the 3 mm depth.
  GCodeConfig config = pocket_config();
  config.vbit_angle = 90.0f;
  config.shaped_cutter = true;
  config.cutter_diameter = 6.0f;
  config.tool_diameter = 6.0f;
  config.finish_depth = 3.0f;
  std::vector<PointF32> closed{{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}};
  const std::string polyline = entry::pocket_body(config, entry::PolylineSource{closed, {}, {}});
  const std::string joined = entry::pocket_body(config, entry::JoinedPathSource{closed});
  for (const std::string* body : {&polyline, &joined}) {
    std::size_t comments = 0;
    // Counts the level comments, moving on one character after each hit so that the same one is
    // not found again.
    for (std::size_t at = body->find("(Shaped cutter pocket"); at != std::string::npos;
         at = body->find("(Shaped cutter pocket", at + 1)) {
      ++comments;
    }
    // One comment for each of the levels at 1, 2 and 3. A larger count would mean that some level
    // was cut more than once.
    EXPECT_EQ(comments, 3u) << *body;
    EXPECT_NE(body->find("contact width 6.000 at depth 3.000"), std::string::npos);
  }
  // Without fillets the two sources describe the same rectangle, so the entry has to give the same
  // text for both.
  EXPECT_EQ(polyline, joined);
  // An open polyline reaching the entry is refused at every level.
  const std::string open = entry::pocket_body(config, entry::PolylineSource{kTriangle, {}, {}});
  EXPECT_EQ(open.find("G1 "), std::string::npos);
  EXPECT_NE(open.find("(Polyline not closed, cannot generate pocket)"), std::string::npos);
}

}  // namespace polyline_pocket_tests
}  // namespace core::gcode::pocket
