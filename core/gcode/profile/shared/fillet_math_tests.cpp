#include "core/gcode/profile/shared/fillet_math.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/gcode/text/gcode.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::shared::fillet_math {
namespace fillet_math_tests {

using core::gcode::gcode::GCodeConfig;

GCodeConfig config(std::uint64_t decimals = 3) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = decimals;
  c.feed_rate = 1000.0f;
  return c;
}

void expect_near(PointF32 actual, PointF32 expected, const char* what, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

float distance(PointF32 a, PointF32 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A corner of a clockwise square: in along −x, out along +y.
const PointF32 kPrev{10, 0}, kCorner{0, 0}, kNext{0, 10};

TEST(TboneFillet, ReliefsAtARightAngledCornerOfAClockwiseSquare) {
  struct Case {
    const char* name;
    bool exit;
    PointF32 start, centre, end;
    bool corner_at_start;
    const char* text;
  };
  const Case cases[] = {
      {"exit", true, {0, 0}, {0, 1}, {0, 2}, true, "G1 X0.000 Y0.000 F1000\nG2 X0.000 Y2.000 I0.000 J1.000\n"},
      {"entry", false, {2, 0}, {1, 0}, {0, 0}, false, "G1 X2.000 Y0.000 F1000\nG2 X0.000 Y0.000 I-1.000 J0.000\n"},
  };
  for (const Case& c : cases) {
    // The contour's orientation does not change the relief.
    for (bool clockwise : {true, false}) {
      std::optional<TboneFillet> f = calculate_tbone_fillet(c.exit, clockwise, kPrev, kCorner, kNext, 1.0f, 1.0f);
      ASSERT_TRUE(f) << c.name;
      expect_near(f->start, c.start, c.name);
      expect_near(f->centre, c.centre, c.name);
      expect_near(f->end, c.end, c.name);
      EXPECT_EQ(f->radius, 1.0f) << c.name;
      EXPECT_EQ(f->corner_at_start, c.corner_at_start) << c.name;
      std::string out;
      generate_tbone_fillet_gcode(out, *f, config());
      EXPECT_EQ(out, c.text) << c.name << " clockwise " << clockwise;
    }
  }
}

TEST(TboneFillet, RefusedWhereTheReliefDoesNotFitOrTheCornerIsNotSquareEnough) {
  const float d60 = 1.0471976f;
  const float d179 = 3.1241393f;  // within 0.01 of straight: |cross| ≈ 0.0087
  struct Case {
    const char* name;
    PointF32 prev, corner, next;
    float radius, unit_scale;
  };
  const Case cases[] = {
      {"chord 10 above 80 % of the edge", kPrev, kCorner, kNext, 5.0f, 1.0f},
      {"acute 60 degree corner", kPrev, kCorner, {10 * std::cos(d60), 10 * std::sin(d60)}, 1.0f, 1.0f},
      {"nearly straight", kPrev, kCorner, {10 * std::cos(d179), 10 * std::sin(d179)}, 1.0f, 1.0f},
      {"radius below 0.1 mm in an inch project", kPrev, kCorner, kNext, 0.003f, 0.03937008f},
      {"zero radius", kPrev, kCorner, kNext, 0.0f, 1.0f},
      {"edge without length", kCorner, kCorner, kNext, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    for (bool exit : {true, false})
      EXPECT_FALSE(calculate_tbone_fillet(exit, true, c.prev, c.corner, c.next, c.radius, c.unit_scale)) << c.name;
  }
  // Obtuse corners are fine: 120°.
  const float d120 = 2.0943952f;
  EXPECT_TRUE(calculate_tbone_fillet(true, true, kPrev, kCorner, {10 * std::cos(d120), 10 * std::sin(d120)}, 1.0f,
                                     1.0f));
}

TEST(DogboneFillet, PassesThroughTheCornerWithItsCentreOnTheBisector) {
  std::optional<DogboneFillet> f = calculate_dogbone_fillet(kPrev, kCorner, kNext, 1.0f, 1.0f);
  ASSERT_TRUE(f);
  const float s = std::sqrt(2.0f);
  expect_near(f->start, {s, 0}, "start");
  expect_near(f->end, {0, s}, "end");
  const PointF32 centre{f->start.x + f->i, f->start.y + f->j};
  expect_near(centre, {s / 2, s / 2}, "centre");
  EXPECT_NEAR(distance(centre, kCorner), 1.0f, 1e-5f);
  EXPECT_TRUE(f->clockwise);
  std::string out;
  generate_dogbone_fillet_gcode(out, *f, config());
  EXPECT_EQ(out, "G1 X1.414 Y0.000 F1000\nG2 X0.000 Y1.414 I-0.707 J0.707\n");
}

TEST(DogboneFillet, ReducedToTheShorterEdgeAndRefusedBelowTenPercent) {
  // Radius 5 at a right angle with a shorter edge of 4: the crossing on that
  // edge reaches its far end at r = 4/√2.
  std::optional<DogboneFillet> f = calculate_dogbone_fillet({4, 0}, kCorner, kNext, 5.0f, 1.0f);
  ASSERT_TRUE(f);
  EXPECT_NEAR(std::hypot(f->i, f->j), 2.8284271f, 1e-5f);
  expect_near(f->start, {4, 0}, "start");
  // The same edge cannot hold a tenth of radius 100.
  EXPECT_FALSE(calculate_dogbone_fillet({4, 0}, kCorner, kNext, 100.0f, 1.0f));
  // Shorter edge 0.1: r = 0.0707 is below 0.1 mm.
  EXPECT_FALSE(calculate_dogbone_fillet({0.1f, 0}, kCorner, kNext, 1.0f, 1.0f));
  // A counter-clockwise turn runs the arc the other way.
  std::optional<DogboneFillet> mirrored = calculate_dogbone_fillet(kNext, kCorner, kPrev, 1.0f, 1.0f);
  ASSERT_TRUE(mirrored);
  EXPECT_FALSE(mirrored->clockwise);
}

TEST(TboneFilletWithOffset, RunsOnTheReliefCircleGrownOrShrunkByTheOffset) {
  // The plain exit relief of radius 2 has its centre at (0, 2). On a clockwise
  // contour a positive offset lies outside (lines y = −1 and x = −1), a
  // negative one inside (y = 1, x = 1).
  struct Case {
    const char* name;
    float offset;
    PointF32 start, end;
  };
  const Case cases[] = {
      {"outside", 1.0f, {0, -1}, {-1, 2 + std::sqrt(8.0f)}},
      {"inside", -1.0f, {0, 1}, {1, 2}},
  };
  for (const Case& c : cases) {
    std::optional<TboneFillet> f = calculate_tbone_fillet_with_offset(true, true, kPrev, kCorner, kNext, 2.0f, c.offset);
    ASSERT_TRUE(f) << c.name;
    expect_near(f->centre, {0, 2}, c.name);
    EXPECT_NEAR(f->radius, 2.0f + c.offset, 1e-5f) << c.name;
    expect_near(f->start, c.start, c.name);
    expect_near(f->end, c.end, c.name);
    EXPECT_TRUE(f->clockwise) << c.name;
    EXPECT_TRUE(f->corner_at_start) << c.name;
  }
  // The entry side mirrors it: centre (2, 0), ending on the outgoing offset line.
  std::optional<TboneFillet> entry = calculate_tbone_fillet_with_offset(false, true, kPrev, kCorner, kNext, 2.0f, -1.0f);
  ASSERT_TRUE(entry);
  expect_near(entry->centre, {2, 0}, "entry centre");
  expect_near(entry->start, {2, 1}, "entry start");
  expect_near(entry->end, {1, 0}, "entry end");
  EXPECT_FALSE(entry->corner_at_start);
}

TEST(TboneFilletWithOffset, OffsetBeyondTheRadiusUsesTheOuterCircle) {
  // Radius 1 offset inward by 2: the inner circle vanishes, so the relief is
  // the circle about (0, −1) of radius 3, turning the other way.
  std::optional<TboneFillet> f = calculate_tbone_fillet_with_offset(true, true, kPrev, kCorner, kNext, 1.0f, -2.0f);
  ASSERT_TRUE(f);
  expect_near(f->centre, {0, -1}, "centre");
  EXPECT_NEAR(f->radius, 3.0f, 1e-6f);
  expect_near(f->start, {0, 2}, "start");
  expect_near(f->end, {2, std::sqrt(5.0f) - 1}, "end");
  EXPECT_FALSE(f->clockwise);
  // Acute corners and zero radii get none.
  EXPECT_FALSE(calculate_tbone_fillet_with_offset(true, true, kPrev, kCorner, {10, 1}, 1.0f, 0.5f));
  EXPECT_FALSE(calculate_tbone_fillet_with_offset(true, true, kPrev, kCorner, kNext, 0.0f, 0.5f));
}

TEST(DogboneFilletWithOffset, CircleAtTheCrossingDistanceCrossingTheOffsetEdges) {
  // Radius 2: the centre lies 2·2·cos 45° = 2√2 along the bisector, at (2, 2),
  // and the path's circle has radius 2 + 1.5; it runs from the offset path's
  // incoming edge (y = −1) to its outgoing one (x = −1).
  std::optional<DogboneFillet> f =
      calculate_dogbone_fillet_with_offset(kPrev, kCorner, kNext, {-1, -1}, 2.0f, 1.5f, 1.0f);
  ASSERT_TRUE(f);
  const PointF32 centre{f->start.x + f->i, f->start.y + f->j};
  expect_near(centre, {2, 2}, "centre");
  const float reach = 3.0f + std::sqrt(3.5f * 3.5f - 9.0f);
  expect_near(f->start, {-1 + reach, -1}, "start", 1e-4f);
  expect_near(f->end, {-1, -1 + reach}, "end", 1e-4f);
  EXPECT_TRUE(f->clockwise);
  // Radius + offset at or below 0.1 mm gives none.
  EXPECT_FALSE(calculate_dogbone_fillet_with_offset(kPrev, kCorner, kNext, {0.9f, 0.9f}, 1.0f, -0.95f, 1.0f));
}

}  // namespace fillet_math_tests
}  // namespace core::gcode::profile::shared::fillet_math
