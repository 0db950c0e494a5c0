// Fillet arcs, turned moves, V-bit cones, angles read from tool names and
// the cleaning of user texts for comment lines.

#include <gtest/gtest.h>

#include <cmath>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/motion/fillet_arc.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/motion/rotation_transform.hpp"
#include "core/gcode/motion/vbit.hpp"

namespace core::gcode {
namespace setting_geometry_tests {

using fillet::calculate_fillet_arc;
using fillet::FilletArc;
using geometry::PointF32;

TEST(FilletArc, RightAngleCorner) {
  // Corner at the origin between the edges to (10, 0) and (0, 10).
  auto arc = calculate_fillet_arc({10, 0}, {0, 0}, {0, 10}, 2);
  ASSERT_TRUE(arc.has_value());
  // At a right angle the tangent points lie radius / tan 45° = 2 from the corner along each edge.
  EXPECT_NEAR(arc->start.x, 2, 1e-5f);
  EXPECT_NEAR(arc->start.y, 0, 1e-5f);
  EXPECT_NEAR(arc->end.x, 0, 1e-5f);
  EXPECT_NEAR(arc->end.y, 2, 1e-5f);
  // The centre is 2 away from both edges, at (2, 2), hence 2√2 from the corner.
  EXPECT_NEAR(std::hypot(arc->center.x, arc->center.y), 2 * std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(arc->center.x, arc->center.y, 1e-6f);  // on the bisector
  EXPECT_TRUE(arc->clockwise);                       // travelling -x, then +y: a right turn
  // The same corner walked the other way is a left turn, so only the direction flips.
  EXPECT_FALSE(calculate_fillet_arc({0, 10}, {0, 0}, {10, 0}, 2)->clockwise);
}

TEST(FilletArc, ArcLine) {
  gcode::GCodeConfig config;
  config.decimals = 3;
  config.feed_rate = 600;
  FilletArc arc{{2, 2}, {0, 2}, {2, 0}, 2, false};
  std::string out;
  fillet::generate_fillet_arc_gcode(out, arc, config);
  arc.clockwise = true;
  arc.start = {2, 0};
  arc.end = {0, 2};
  // Appends to the same string, so the final check also shows that the first line is left in
  // place. Swapping start and end gives I0 J2.
  fillet::generate_fillet_arc_gcode(out, arc, config);
  EXPECT_EQ(out, "G3 X2.000 Y0.000 I2.000 J0.000 F600\nG2 X0.000 Y2.000 I0.000 J2.000 F600\n");
}

TEST(FilletArc, CornersWithoutARound) {
  struct Case {
    const char* name;
    PointF32 previous, corner, next;
  };
  // Half a degree short of straight. The tangent length would be only about 0.009, far less than
  // the edges of 10, so this case is not refused for lack of room.
  const float a = 179.5f * 0.017453292f;
  const Case cases[] = {
      {"edges shorter than the tangent length", {1.5f, 0}, {0, 0}, {0, 1.5f}},
      {"nearly straight (179.5°)", {10, 0}, {0, 0}, {10 * std::cos(a), 10 * std::sin(a)}},
      {"folded back", {10, 0}, {0, 0}, {10, 0}},
      {"edge of no length", {0, 0}, {0, 0}, {0, 10}},
  };
  // In the first case the tangent length is 2 at a right angle, more than the 1.5 that each edge
  // offers.
  for (const Case& c : cases) EXPECT_FALSE(calculate_fillet_arc(c.previous, c.corner, c.next, 2)) << c.name;
}

TEST(RotatePoint, TurnsTargetsAndArcVectors) {
  using rotation_transform::MoveTarget;
  using rotation_transform::rotate_point;
  // Without a centre the turn is about the origin, so (1, 0) goes to (0, 1).
  MoveTarget turned = rotate_point({1.0f, 0.0f, std::nullopt, std::nullopt}, std::nullopt, std::nullopt, 90);
  EXPECT_NEAR(*turned.x, 0, 1e-6f);
  EXPECT_NEAR(*turned.y, 1, 1e-6f);
  EXPECT_FALSE(turned.i || turned.j);

  // The offset from the centre (2, 2) is (1, 0), which turns to (0, 1) and lands on (2, 3). The
  // arc vector (1, 0) turns to (0, 1) with no centre added.
  MoveTarget arc = rotate_point({3.0f, 2.0f, 1.0f, std::nullopt}, 2.0f, 2.0f, 90);
  EXPECT_NEAR(*arc.x, 2, 1e-6f);
  EXPECT_NEAR(*arc.y, 3, 1e-6f);
  // Must stop the test on failure, because the next lines dereference both values.
  ASSERT_TRUE(arc.i && arc.j);  // J became present with I
  EXPECT_NEAR(*arc.i, 0, 1e-6f);
  EXPECT_NEAR(*arc.j, 1, 1e-6f);

  const MoveTarget only_y{std::nullopt, 5.0f, 1.0f, 1.0f};
  EXPECT_EQ(rotate_point(only_y, 0.0f, 0.0f, 45), only_y);
}

TEST(VbitCone, RadiusDepthAndProfileDiameter) {
  const vbit::Cone flat90{0, 90, false};
  // Half of 90° has a tangent of 1, so with a pointed tip radius and depth are equal.
  EXPECT_NEAR(flat90.radius_at_depth(2), 2, 1e-6f);
  EXPECT_NEAR(*flat90.depth_for_radius(3), 3, 1e-6f);
  EXPECT_NEAR(flat90.radius_at_depth(-1), -1, 1e-6f);  // not clamped
  const vbit::Cone flat_tip{0.5f, 90, false};
  EXPECT_FALSE(flat_tip.depth_for_radius(0.4f));  // below the flat

  // Ball tip of radius 1 on a 60° cone: the sphere until 1 − sin 30° = 0.5.
  const vbit::Cone ball{1, 60, true};
  EXPECT_EQ(ball.radius_at_depth(0), 0);
  // Still on the sphere: 2 · 1 · 0.25 - 0.25² = 0.4375 under the root.
  EXPECT_NEAR(ball.radius_at_depth(0.25f), std::sqrt(0.4375f), 1e-6f);
  // Past the sphere: cos 30° is the radius where the cone begins at depth 0.5, and the remaining
  // depth of 1 adds tan 30°.
  EXPECT_NEAR(ball.radius_at_depth(1.5f), std::cos(30 * 0.017453292f) + std::tan(30 * 0.017453292f), 1e-5f);
  EXPECT_NEAR(*ball.depth_for_radius(std::sqrt(0.4375f)), 0.25f, 1e-5f);
  // Round trip on the cone part; the line before does the same on the sphere part, so both
  // branches of the inverse are covered.
  EXPECT_NEAR(*ball.depth_for_radius(ball.radius_at_depth(1.5f)), 1.5f, 1e-5f);
  EXPECT_FALSE(ball.depth_for_radius(-0.1f));

  const vbit::Cone v60{0, 60, false};
  // Twice the span of 2 times tan 30° is about 2.31, below the tool diameter of 6 and so not
  // capped.
  EXPECT_NEAR(v60.profile_cutter_diameter(6, 0, -2), 4 * std::tan(30 * 0.017453292f), 1e-5f);
  // Depths count by magnitude: from 1 to 3 is again a span of 2, not 4.
  EXPECT_NEAR(v60.profile_cutter_diameter(6, -1, 3), 4 * std::tan(30 * 0.017453292f), 1e-5f);  // signs ignored
  // A span of 10 would give about 11.5, so the tool diameter caps it.
  EXPECT_EQ(v60.profile_cutter_diameter(6, 0, -10), 6);
  EXPECT_EQ((vbit::Cone{0, 0, false}.profile_cutter_diameter(-3, 0, -10)), -3);  // flat tool: unclamped
}

TEST(VbitCone, IncludedAngleFromName) {
  struct Case {
    const char* name;
    std::optional<float> angle;
  };
  // 1 and 180 lie outside the accepted range, and white space may stand between number and mark.
  // The name with two dots must be refused whole rather than read as 1.2 or 2.3.
  const Case cases[] = {
      {"60\xC2\xB0 V-bit", 60},
      {"V Bit 90 DEG", 90},
      {"V-bit 1\xC2\xB0", std::nullopt},
      {"Engraver 30.5deg", 30.5f},
      {"V-bit 180\xC2\xB0", std::nullopt},
      {"60 \xC2\xB0", 60},
      {"1\xC2\xB0 then 45deg", 45},  // the sign gives nothing, "deg" does
      {"v-bit 1.2.3\xC2\xB0", std::nullopt},
      {"Ball nose 6mm", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(vbit::included_angle_from_name(c.name), c.angle) << c.name;
}

TEST(CommentText, UserTextCannotEndTheComment) {
  using post_processor::types::CommentStyle;
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::string_view parentheses;  // also what a definition without comments gets
    std::string_view semicolon;
  };
  // Each control character becomes its own space, so CR LF leaves two, while a multi-byte line
  // separator leaves one. The sv suffix keeps the text after the embedded NUL, which a plain
  // literal would cut off. Brackets are replaced in both styles, but a semicolon only outside the
  // semicolon style.
  const Case cases[] = {
      {"Plain name", "Plain name", "Plain name"},
      {"x)\nG0 Z-50\n(", "x] G0 Z-50 [", "x] G0 Z-50 ["},
      {"tab\there\r", "tab here ", "tab here "},
      {"cr lf\r\nG0", "cr lf  G0", "cr lf  G0"},
      {"nul\0G0"sv, "nul G0", "nul G0"},
      {"del\x7f", "del ", "del "},
      {"c1 \xC2\x85 next line", "c1   next line", "c1   next line"},
      {"ls\xE2\x80\xA8ps\xE2\x80\xA9" "end", "ls ps end", "ls ps end"},
      {"100% oak", "100pct oak", "100pct oak"},
      {"a;b", "a,b", "a;b"},
      {"\xE2\x80\xA6 \xE2\x80", "\xE2\x80\xA6 \xE2\x80", "\xE2\x80\xA6 \xE2\x80"},  // "…", a cut-off character
      {"\xC3\xA9t\xC3\xA9 \xC2\xB0", "\xC3\xA9t\xC3\xA9 \xC2\xB0", "\xC3\xA9t\xC3\xA9 \xC2\xB0"},  // été °
  };
  for (const Case& c : cases) {
    // Leaving out the style must give the same result as Parentheses and None.
    EXPECT_EQ(gcode::clean_comment_text(c.text), c.parentheses) << c.text;
    EXPECT_EQ(gcode::clean_comment_text(c.text, CommentStyle::Parentheses), c.parentheses) << c.text;
    EXPECT_EQ(gcode::clean_comment_text(c.text, CommentStyle::None), c.parentheses) << c.text;
    EXPECT_EQ(gcode::clean_comment_text(c.text, CommentStyle::Semicolon), c.semicolon) << c.text;
  }
}

}  // namespace setting_geometry_tests
}  // namespace core::gcode
