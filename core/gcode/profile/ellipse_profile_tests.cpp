/*
 * Checks the ellipse writer by parsing its G-code back into moves and comparing their geometry
 * with the ellipse computed separately in double precision. The biarc tests look at position,
 * tangency, direction of turn and the fallback to straight lines; the others compare written text
 * and polygon points directly. The trace needs the start point passed in, because the generated
 * text holds no move to it.
 */
#include "core/gcode/profile/ellipse_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::ellipse_profile {
namespace ellipse_profile_tests {

using core::gcode::gcode::GCodeConfig;
namespace ts = core::gcode::profile::test_support;

GCodeConfig config(std::uint64_t decimals) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = decimals;
  c.feed_rate = 1200.0f;
  return c;
}

// The vector must have a length, since its norm is the divisor.
ts::Vec unit(ts::Vec v) { return v * (1.0 / ts::norm(v)); }

// The direction of travel at the start (f = 0) or end (f = 1) of a move.
ts::Vec heading(const ts::Move& m, double f) {
  if (!m.is_arc()) return unit(m.to - m.from);
  // The heading on an arc is the radius turned by a quarter: to the left for G3, to the right for
  // G2.
  const ts::Vec r = m.at(f) - m.centre;
  return unit(m.g == 3 ? ts::Vec{-r.y, r.x} : ts::Vec{r.y, -r.x});
}

TEST(EllipseBiarc, ArcsJoinTangentiallyOnTheEllipse) {
  struct Case {
    const char* name;
    float a, b, rotation;
    std::uint64_t anchor;
    bool reversed;
  };
  // The cases mix both directions, three start anchors, turned and unturned axes, and a long axis
  // along x as well as along y.
  const Case cases[] = {
      {"flat-ish, forward from the top", 30, 10, 0, 0, false},
      {"turned 30°, reversed from the right end", 30, 12, 30, 2, true},
      {"tall, from the left end", 5, 25, -45, 6, false},
  };
  for (const Case& c : cases) {
    const float cx = 7, cy = -3;
    const std::string text = generate_ellipse_biarc(cx, cy, c.reversed, config(6), c.anchor, c.a, c.b, c.rotation);
    const double t0 = 1.5707963267948966 - c.anchor * 0.7853981633974483;
    const double rho = c.rotation * 0.017453292;
    auto on_ellipse = [&](double t) {
      const double x = c.a * std::cos(t), y = c.b * std::sin(t);
      return ts::Vec{cx + x * std::cos(rho) - y * std::sin(rho), cy + x * std::sin(rho) + y * std::cos(rho)};
    };
    const ts::Vec start = on_ellipse(t0);
    const std::vector<ts::Move> moves = ts::trace(text, start);
    // Sixteen steps of two arcs each; a step that fell back to a straight line would give one move
    // and lower the count.
    ASSERT_EQ(moves.size(), 32u) << c.name;
    // Scales with the larger semi-axis: 0.003 for a = 30.
    const double tolerance = 1e-4 * std::max(c.a, c.b);
    for (std::size_t k = 0; k < moves.size(); ++k) {
      const ts::Move& m = moves[k];
      ASSERT_TRUE(m.is_arc()) << c.name << " move " << k;
      EXPECT_TRUE(m.has_feed) << c.name;
      // The arc's circle reaches its end point, where the next arc starts.
      EXPECT_NEAR(ts::norm(m.to - m.centre), m.radius(), tolerance) << c.name << " move " << k;
      // Every second end is a knot on the ellipse.
      if (k % 2 == 1) {
        // Move 1 ends one step of π/8 from the start and move 31 ends sixteen steps on, a full
        // turn.
        const double t = t0 + (c.reversed ? -1.0 : 1.0) * (k + 1) / 2 * 0.39269908169872414;
        EXPECT_NEAR(ts::norm(m.to - on_ellipse(t)), 0.0, tolerance) << c.name << " knot " << k;
      }
      // Pieces meet without a kink.
      const ts::Move& next = moves[(k + 1) % moves.size()];
      const ts::Vec h0 = heading(m, 1), h1 = heading(next, 0);
      // The dot product of two unit headings: 1e-4 below 1 allows a kink of about 0.8°.
      EXPECT_NEAR(h0.x * h1.x + h0.y * h1.y, 1.0, 1e-4) << c.name << " joint " << k;
    }
    EXPECT_NEAR(ts::norm(moves.back().to - start), 0.0, tolerance) << c.name;
  }
}

// On a circle both arcs of every biarc must fall on the circle itself, so each centre and radius
// is known beforehand.
TEST(EllipseBiarc, CircleIsCutAsArcsAboutItsCentre) {
  const float cx = 5, cy = 2;
  for (bool reversed : {false, true}) {
    const std::string text = generate_ellipse_biarc(cx, cy, reversed, config(4), 0, 10, 10, 0);
    EXPECT_EQ(text.substr(0, 2), reversed ? "G2" : "G3");
    const std::vector<ts::Move> moves = ts::trace(text, {cx, cy + 10});
    ASSERT_EQ(moves.size(), 32u);
    for (const ts::Move& m : moves) {
      EXPECT_EQ(m.g, reversed ? 2 : 3);
      EXPECT_NEAR(m.centre.x, cx, 1e-3);
      EXPECT_NEAR(m.centre.y, cy, 1e-3);
      EXPECT_NEAR(m.radius(), 10.0, 1e-3);
    }
    // Forward heads left from the top, reversed toward the right end.
    EXPECT_EQ(moves.front().to.x < cx, !reversed);
  }
}

// With b = 0 every point and tangent lies on the x axis, so the cross products that would make an
// arc are zero. The number of moves is left open; only their kind, their height and the return to
// the start count.
TEST(EllipseBiarc, FlatEllipseIsCutWithStraightMoves) {
  const std::string text = generate_ellipse_biarc(0, 0, false, config(3), 2, 10, 0, 0);
  const std::vector<ts::Move> moves = ts::trace(text, {10, 0});
  ASSERT_FALSE(moves.empty());
  for (const ts::Move& m : moves) {
    EXPECT_EQ(m.g, 1);
    EXPECT_NEAR(m.to.y, 0.0, 1e-9);
  }
  EXPECT_NEAR(moves.back().to.x, 10.0, 1e-3);
}

TEST(EllipseBiarc, PieceWriter) {
  std::string out;
  // A clockwise quarter from (1,2) about (1,1): the centre lies one below the start, hence I0 J-1.
  emit_arc(out, BiarcPiece{true, {1, 1}, {2, 1}, true}, config(2), {1, 2});
  emit_arc(out, BiarcPiece{false, {}, {3, 1}, false}, config(2), {2, 1});
  emit_arc(out, BiarcPiece{false, {}, {3, 1}, false}, config(2), {3, 1});  // no length: nothing
  EXPECT_EQ(out, "G2 X2.00 Y1.00 I0.00 J-1.00 F1200\nG1 X3.00 Y1.00 F1200\n");
}

TEST(EllipsePolygon, AtLeastEightPointsClosed) {
  // A request for 3 points is raised to 8, and the repeated first point makes 9.
  const std::vector<PointF32> p = ellipse_to_world_polygon(3, 1, 2, 4, 2, 0);
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p.front(), p.back());
  EXPECT_NEAR(p[0].x, 5.0f, 1e-6f);  // the end of the a-axis
  EXPECT_NEAR(p[0].y, 2.0f, 1e-6f);
  // Index 2 of 8 is a quarter of the parameter range, the end of the b-axis at 2 + 2 = 4.
  EXPECT_NEAR(p[2].x, 1.0f, 1e-5f);  // a quarter turn on, counter-clockwise
  EXPECT_NEAR(p[2].y, 4.0f, 1e-5f);
  EXPECT_EQ(ellipse_to_world_polygon(20, 0, 0, 1, 1, 0).size(), 21u);
  // Turning by 90° carries the end of the a-axis from (4,0) to (0,4).
  const std::vector<PointF32> turned = ellipse_to_world_polygon(8, 0, 0, 4, 2, 90);
  EXPECT_NEAR(turned[0].x, 0.0f, 1e-5f);
  EXPECT_NEAR(turned[0].y, 4.0f, 1e-5f);
}

}  // namespace ellipse_profile_tests
}  // namespace core::gcode::profile::ellipse_profile
