/*
 * Builds contours from formulas, has them sorted into circles, joined paths and polylines at eight
 * samples per curve, and compares the kind, the segment or point counts and the measurements.
 * Small builders supply the contours, so the expected centre, radius and sweep are known
 * beforehand. Contours turned into path steps have to give exactly the result of the same contour
 * held as segments. The start index and the hypotenuse are checked against a plain angle formula
 * and the standard library, first on chosen cases, then on 200000 random inputs each. Expected
 * kinds are often written as variant indexes, so these tests depend on the order of the
 * alternatives in Classification.
 */
#include "app/model/importers/svg_geometry.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace app::importers::svg_geometry {
namespace svg_geometry_tests {

using core::drawing::ArcSegment;
using core::drawing::LineSegment;

// Angles and radii stay in double until a Point is made, so that rounding to float happens once,
// in the coordinates.
constexpr double kPi = std::numbers::pi;

// The cubic that approximates the arc of the ellipse (radii rx, ry about c)
// from angle a to angle b (radians).
CubicTo elliptic_cubic(Point c, double rx, double ry, double a, double b) {
  // Handle length as a fraction of the radius. A quarter turn gives 4/3 · tan(22.5°) = 0.5523.
  // When b is less than a the factor is negative, which turns both handles round, so the same
  // formula draws clockwise arcs.
  const double k = 4.0 / 3.0 * std::tan((b - a) / 4.0);
  const auto at = [&](double t) {
    return Point{static_cast<float>(c.x + rx * std::cos(t)), static_cast<float>(c.y + ry * std::sin(t))};
  };
  const Point p0 = at(a);
  const Point p3 = at(b);
  // The tangent at angle t is (-rx · sin t, ry · cos t). The first control point goes forwards
  // along it from the start, the second backwards from the end, hence the opposite signs in the
  // two lines.
  return {{static_cast<float>(p0.x - k * rx * std::sin(a)), static_cast<float>(p0.y + k * ry * std::cos(a))},
          {static_cast<float>(p3.x + k * rx * std::sin(b)), static_cast<float>(p3.y - k * ry * std::cos(b))},
          p3};
}

// A closed contour of `pieces` cubic arcs round the ellipse from `start`.
SvgContour elliptic_ring(Point c, double rx, double ry, int pieces, double start = 0.0) {
  SvgContour contour;
  contour.start = {static_cast<float>(c.x + rx * std::cos(start)), static_cast<float>(c.y + ry * std::sin(start))};
  contour.closed = true;
  for (int i = 0; i < pieces; ++i) {
    // Each piece's angle is worked out from `start` and not added up, so rounding errors do not
    // grow round the ring.
    const double a = start + 2.0 * kPi * i / pieces;
    contour.segments.emplace_back(elliptic_cubic(c, rx, ry, a, a + 2.0 * kPi / pieces));
  }
  return contour;
}

// A 40 × 20 rectangle with corners of radius 5, from the start of its
// bottom side; with `to_start` the last side comes back to the start,
// otherwise the close command is left to draw it.
SvgContour rounded_rectangle(bool to_start) {
  SvgContour contour;
  contour.start = {5, 0};
  contour.closed = true;
  contour.segments.emplace_back(LineTo{{35, 0}});
  contour.segments.emplace_back(elliptic_cubic({35, 5}, 5, 5, -kPi / 2, 0));
  contour.segments.emplace_back(LineTo{{40, 15}});
  contour.segments.emplace_back(elliptic_cubic({35, 15}, 5, 5, 0, kPi / 2));
  contour.segments.emplace_back(LineTo{{5, 20}});
  contour.segments.emplace_back(elliptic_cubic({5, 15}, 5, 5, kPi / 2, kPi));
  contour.segments.emplace_back(LineTo{{0, 5}});
  contour.segments.emplace_back(elliptic_cubic({5, 5}, 5, 5, kPi, 3 * kPi / 2));
  // Both the last corner and the left side are taken off and the left side is put back, so the net
  // change is that the last corner is gone. The contour then stops at (0, 5), and the close
  // command has to draw the slanted line to (5, 0).
  if (!to_start) contour.segments.pop_back(), contour.segments.pop_back(),
      contour.segments.emplace_back(LineTo{{0, 5}});
  return contour;
}

struct Counts {
  int lines = 0;
  int arcs = 0;
};
Counts count(const JoinedPathResult& joined) {
  Counts c;
  // Whatever is not a line is counted as an arc, so a further kind of segment would be counted as
  // an arc here too.
  for (const auto& s : joined.segments) (std::holds_alternative<LineSegment>(s) ? c.lines : c.arcs)++;
  return c;
}

TEST(ClassifySvgContour, FourCubicQuarterCirclesAreACircleWithTheirStartIndex) {
  const auto right = classify_svg_contour(elliptic_ring({3, 4}, 10, 10, 4, 0.0), 8);
  ASSERT_TRUE(std::holds_alternative<CircleResult>(right));
  EXPECT_NEAR(std::get<CircleResult>(right).center.x, 3.0f, 1e-4);
  EXPECT_NEAR(std::get<CircleResult>(right).center.y, 4.0f, 1e-4);
  EXPECT_NEAR(std::get<CircleResult>(right).radius, 10.0f, 1e-4);
  // The outline starts at (13, 4), right of the centre (3, 4). That is a quarter turn
  // anticlockwise from below, or two eighths.
  EXPECT_EQ(std::get<CircleResult>(right).start_index, 2u);

  const auto top = classify_svg_contour(elliptic_ring({0, 0}, 10, 10, 4, kPi / 2), 8);
  ASSERT_TRUE(std::holds_alternative<CircleResult>(top));
  // Starting at the top is half a turn from below, so four eighths.
  EXPECT_EQ(std::get<CircleResult>(top).start_index, 4u);
}

// A closed contour of straight cubic curves through `corners`.
SvgContour straight_cubic_ring(const std::vector<Point>& corners) {
  SvgContour contour;
  // There has to be at least one corner, because front() of an empty vector is undefined.
  contour.start = corners.front();
  contour.closed = true;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point a = corners[i];
    // The modulo brings the last side back to the first corner, so the ring closes by its own
    // segments and the close command has no gap to fill.
    const Point b = corners[(i + 1) % corners.size()];
    // Control points at one and two thirds of the side make the cubic run along the straight line
    // at even speed.
    contour.segments.emplace_back(CubicTo{{a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3},
                                          {a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3},
                                          b});
  }
  return contour;
}

// Four quarter curves about the origin from (r, 0), with control points
// `k` · r along the tangents at their ends (0.5523 for a circle).
SvgContour quarter_curves(float r, float k) {
  // Drawn anticlockwise from the right. The last curve ends at (r, 0) again, so the closed contour
  // needs no further line. With k other than 0.5523 the ends stay on the circle and the curves
  // between them leave it.
  return {{CubicTo{{r, k * r}, {k * r, r}, {0, r}}, CubicTo{{-k * r, r}, {-r, k * r}, {-r, 0}},
           CubicTo{{-r, -k * r}, {-k * r, -r}, {0, -r}}, CubicTo{{k * r, -r}, {r, -k * r}, {r, 0}}},
          {r, 0},
          true};
}

// Four equal cubic arcs about the origin from angle 0 to `sweep`, closed
// (the close command draws the chord back when `sweep` falls short of a turn).
SvgContour four_arcs(double r, double sweep) {
  SvgContour contour;
  contour.start = {static_cast<float>(r), 0};
  contour.closed = true;
  // The piece borders are fractions of the sweep. For 276 degrees each cubic covers 69 degrees and
  // the last ends well short of (r, 0).
  for (int i = 0; i < 4; ++i) contour.segments.emplace_back(elliptic_cubic({0, 0}, r, r, sweep * i / 4, sweep * (i + 1) / 4));
  return contour;
}

// Four cubics whose ends share a circle are not enough to make one: the curves between the ends
// have to follow it, and together they have to make a full turn. Each row but the two true circles
// breaks one of these conditions.
TEST(ClassifySvgContour, FourCubicsAreACircleOnlyWhenTheCurvesFollowIt) {
  // The ends of all four lie on one circle; the kind each becomes instead.
  struct Case {
    const char* name;
    SvgContour contour;
    std::size_t kind;  // index in Classification
  };
  // The middle of a quarter curve lies at r · (4 + 3k) / 8 in both x and y. With k = 0.58 that is
  // 0.7175 r, so its distance from the centre is 1.0147 r, about 2.8 px too far out at r = 189.
  // The 30 by 40 rectangle is here because its corners all lie 25 from its centre.
  const Case cases[] = {
      {"circle, r 50 mm", quarter_curves(189, 0.5523f), 0},
      {"curves bulging 1.5 % beyond the circle", quarter_curves(189, 0.58f), 1},
      {"square of straight cubics", straight_cubic_ring({{0, 0}, {40, 0}, {40, 40}, {0, 40}}), 2},
      {"rectangle of straight cubics", straight_cubic_ring({{0, 0}, {30, 0}, {30, 40}, {0, 40}}), 2},
      // An arc that falls short of a turn, closed by its chord (as an SVG
      // arc command is cut into curves): the chord is part of the outline.
      {"three quarters of a circle and its chord", four_arcs(189, 1.5 * kPi), 1},
      {"arc of 276 degrees and its chord", four_arcs(57, 276.0 / 180.0 * kPi), 1},
      {"four curves round the whole circle", four_arcs(57, 2.0 * kPi), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_svg_contour(c.contour, 8).index(), c.kind) << c.name;
}

// How far an ellipse is from round decides what it becomes: with radii 10 and 12 each quarter
// still passes for a circular arc, with 10 and 14 it does not and the whole contour is sampled.
TEST(ClassifySvgContour, EllipsesBecomeArcsOrStayPolylines) {
  const auto near_circle = classify_svg_contour(elliptic_ring({0, 0}, 10, 12, 4), 8);
  ASSERT_TRUE(std::holds_alternative<JoinedPathResult>(near_circle));
  EXPECT_TRUE(std::get<JoinedPathResult>(near_circle).closed);
  EXPECT_EQ(count(std::get<JoinedPathResult>(near_circle)).arcs, 4);
  EXPECT_EQ(count(std::get<JoinedPathResult>(near_circle)).lines, 0);

  const auto flat = classify_svg_contour(elliptic_ring({0, 0}, 10, 14, 4), 8);
  ASSERT_TRUE(std::holds_alternative<PolylineResult>(flat));
  // The start and eight samples for each of the four curves: 1 + 4 · 8 = 33.
  EXPECT_EQ(std::get<PolylineResult>(flat).points.size(), 33u);
}

// The curves follow a true circle all the way round, but there are three of them, of 120 degrees
// each, and the whole-circle test is for four cubics. Each therefore becomes an arc of its own.
TEST(ClassifySvgContour, ThreeThirdsOfACircleAreAJoinedPathNotACircle) {
  const auto result = classify_svg_contour(elliptic_ring({0, 0}, 10, 10, 3), 8);
  ASSERT_TRUE(std::holds_alternative<JoinedPathResult>(result));
  EXPECT_EQ(count(std::get<JoinedPathResult>(result)).arcs, 3);
  EXPECT_FALSE(std::get<JoinedPathResult>(result).clockwise);  // drawn anticlockwise, y up
}

// Importer coordinates are CSS pixels, 96 to the inch.
constexpr double kPixelsPerMm = 96.0 / 25.4;

// A closed contour of lines through `corners` (importer coordinates).
SvgContour line_ring(const std::vector<Point>& corners) {
  SvgContour contour;
  contour.start = corners.front();
  contour.closed = true;
  // Corner 0 is already the contour's start, so the lines begin with corner 1. With the line back,
  // n corners give n segments and a polyline of n + 1 points.
  for (std::size_t i = 1; i < corners.size(); ++i) contour.segments.emplace_back(LineTo{corners[i]});
  contour.segments.emplace_back(LineTo{corners.front()});
  return contour;
}

// `count` points evenly round a circle of radius `r_mm` about (`r_mm`, `r_mm`)
// from `turn` (radians); point `pushed` (if any) moved `push_mm` outwards.
std::vector<Point> ring_points(int count, double r_mm, double turn = 0.0, int pushed = -1, double push_mm = 0.0) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    const double a = turn + 2.0 * kPi * i / count;
    // The default `pushed` of -1 matches no index, so the ring is even. The push is added in
    // millimetres before the conversion to pixels.
    const double r = (r_mm + (i == pushed ? push_mm : 0.0)) * kPixelsPerMm;
    // With the centre at (r, r) an even ring touches both axes and stays at coordinates of about
    // zero or more.
    points.push_back({static_cast<float>(r_mm * kPixelsPerMm + r * std::cos(a)),
                      static_cast<float>(r_mm * kPixelsPerMm + r * std::sin(a))});
  }
  return points;
}

// The middle of an edge lies r · (1 - cos(180° / n)) inside the circle through its n corners. For
// 16 points that is 0.0192 r: 0.038 mm at r = 2 mm and 0.077 mm at r = 4 mm. In these cases a ring
// is a circle when this sag stays under 0.05 mm or under 0.5 % of the radius, so changing either
// limit can move rows from one side to the other.
TEST(ClassifySvgContour, RingsOfLinesAreCirclesOnlyWhereTheCircleFollowsEveryEdge) {
  // A square of side 100 px with its corners cut 1 px back: all eight
  // corners lie on one circle, but the sides lie 20 px inside it.
  const std::vector<Point> chamfered{{1, 0}, {99, 0}, {100, 1}, {100, 99}, {99, 100}, {1, 100}, {0, 99}, {0, 1}};
  struct Case {
    const char* name;
    std::vector<Point> corners;
    bool circle;
  };
  const Case cases[] = {
      {"regular octagon, r 10 px", ring_points(8, 10.0 / kPixelsPerMm), false},
      {"stop sign, flat on top, r 30 mm", ring_points(8, 30.0, kPi / 8.0), false},
      {"chamfered square", chamfered, false},
      {"heptagon (8 points with the repeated start)", ring_points(7, 10.0), false},
      {"64 points on r 20 mm (0.024 mm sag)", ring_points(64, 20.0), true},
      {"64 points on r 100 mm (0.12 mm sag, under 0.5 %)", ring_points(64, 100.0), true},
      {"16 points on r 2 mm (0.038 mm sag, under 0.05 mm)", ring_points(16, 2.0), true},
      {"16 points on r 4 mm (0.077 mm sag)", ring_points(16, 4.0), false},
      {"16 points on r 100 mm (1.9 mm sag)", ring_points(16, 100.0), false},
      {"64 points on r 20 mm, one 0.3 mm out", ring_points(64, 20.0, 0.0, 5, 0.3), false},
  };
  for (const Case& c : cases) {
    const auto result = classify_svg_contour(line_ring(c.corners), 8);
    if (!c.circle) {
      const auto* polyline = std::get_if<PolylineResult>(&result);
      // An expectation and not an assertion, so a wrong kind is reported under its name and the
      // remaining rows still run. The test for null below keeps the failed row from being read.
      EXPECT_NE(polyline, nullptr) << c.name;
      if (polyline != nullptr) {
        // The start is counted twice, once at each end: a heptagon gives 8 points.
        EXPECT_EQ(polyline->points.size(), c.corners.size() + 1) << c.name;
      }
      continue;
    }
    const auto* circle = std::get_if<CircleResult>(&result);
    EXPECT_NE(circle, nullptr) << c.name;
    if (circle == nullptr) continue;
    // The radius is measured from the centre that was found to a corner of the input. This works
    // because no ring expected to be a circle has a pushed point.
    const float r = std::hypot(c.corners[0].x - circle->center.x, c.corners[0].y - circle->center.y);
    // The tolerance grows with the radius, since the circles here range from about 7.6 to 378 px:
    // at r = 20 mm, or 75.6 px, it is about 0.0008 px.
    EXPECT_NEAR(circle->radius, r, r * 1e-5) << c.name;
  }
}

// The chain's start and its last end, and whether each segment starts where
// the one before it ends.
struct ChainEnds {
  Point start;
  Point end;
  bool joined = true;
};
// Needs at least one segment, as it reads both the first and the last.
ChainEnds chain_ends(const JoinedPathResult& joined) {
  const auto ends = [](const auto& s) -> std::pair<Point, Point> {
    if (const auto* line = std::get_if<LineSegment>(&s)) return {line->start, line->end};
    const auto& arc = std::get<ArcSegment>(s);
    // The ends follow from the two angles alone. The direction flag says which way round the arc
    // goes between them and does not move either end, so it is not read.
    return {{arc.center_x + arc.radius * std::cos(arc.start_angle), arc.center_y + arc.radius * std::sin(arc.start_angle)},
            {arc.center_x + arc.radius * std::cos(arc.end_angle), arc.center_y + arc.radius * std::sin(arc.end_angle)}};
  };
  ChainEnds c{ends(joined.segments.front()).first, ends(joined.segments.back()).second};
  for (std::size_t i = 1; i < joined.segments.size(); ++i) {
    const Point before = ends(joined.segments[i - 1]).second;
    const Point here = ends(joined.segments[i]).first;
    // Arc ends are computed again from float angles, so neighbours meet within a thousandth of a
    // pixel and not exactly.
    c.joined = c.joined && std::hypot(here.x - before.x, here.y - before.y) < 1e-3f;
  }
  return c;
}

TEST(ClassifySvgContour, ClosedChainsOfArcsAreJoinedPathsWhetherTheirSegmentsOrTheCloseCommandEndThem) {
  // A D: a 97 degree arc of radius 100 from (0, 0) to (150, 0), closed by
  // the command; a lens: two arcs, the second ending at the start.
  const double half = std::asin(0.75);
  // The angle falls from 138.59 to 41.41 degrees, so the arc goes over the top from left to right,
  // which is clockwise with y up.
  SvgContour d_shape{{elliptic_cubic({75, -66.1438}, 100, 100, kPi / 2 + half, kPi / 2 - half)}, {0, 0}, true};
  SvgContour d_drawn_back = d_shape;
  d_drawn_back.segments.emplace_back(LineTo{{0, 0}});
  // The second arc has its centre above the chord and runs from -41.41 to -138.59 degrees, back
  // from (150, 0) to (0, 0) along the bottom. Both arcs turn clockwise and leave no gap, so no
  // closing line is expected.
  SvgContour lens{{elliptic_cubic({75, -66.1438}, 100, 100, kPi / 2 + half, kPi / 2 - half),
                   elliptic_cubic({75, 66.1438}, 100, 100, -kPi / 2 + half, -kPi / 2 - half)},
                  {0, 0},
                  true};
  SvgContour open_d = d_shape;
  open_d.closed = false;
  struct Case {
    const char* name;
    SvgContour contour;
    int lines;
    int arcs;
    bool clockwise;
  };
  // A closing line is counted only where the last segment stops short of the start: the D has one
  // line whether the command or a drawn chord closes it, and the shortened rectangle has five
  // lines for its four.
  const Case cases[] = {
      {"rounded rectangle, last side drawn", rounded_rectangle(true), 4, 4, false},
      {"rounded rectangle, last corner left to the close", rounded_rectangle(false), 5, 3, false},
      {"arc closed by the command", d_shape, 1, 1, true},
      {"arc with the chord drawn back", d_drawn_back, 1, 1, true},
      {"lens of two arcs", lens, 0, 2, true},
      {"open arc: no closing line", open_d, 0, 1, true},
  };
  for (const Case& c : cases) {
    const auto result = classify_svg_contour(c.contour, 8);
    const auto* joined = std::get_if<JoinedPathResult>(&result);
    if (joined == nullptr) {
      ADD_FAILURE() << c.name << ": not a joined path";
      continue;
    }
    EXPECT_EQ(joined->closed, c.contour.closed) << c.name;
    EXPECT_EQ(count(*joined).lines, c.lines) << c.name;
    EXPECT_EQ(count(*joined).arcs, c.arcs) << c.name;
    // The orientation is compared for chains of two or more segments, so the value in the row of
    // the single open arc is not looked at.
    if (c.lines + c.arcs > 1) {
      EXPECT_EQ(joined->clockwise, c.clockwise) << c.name;
    }
    const ChainEnds ends = chain_ends(*joined);
    EXPECT_TRUE(ends.joined) << c.name;
    if (c.contour.closed) {
      EXPECT_NEAR(ends.end.x, ends.start.x, 1e-3) << c.name;
      EXPECT_NEAR(ends.end.y, ends.start.y, 1e-3) << c.name;
    }
  }
}

TEST(ClassifySvgContour, PlainShapesAndShortCurves) {
  struct Case {
    const char* name;
    SvgContour contour;
    std::size_t kind;  // index in Classification
    std::size_t points_or_segments;
  };
  // The four line ends and the start make 5 points. The last line already returns to (0, 0), so
  // the close command adds none.
  SvgContour rectangle{{LineTo{{10, 0}}, LineTo{{10, 5}}, LineTo{{0, 5}}, LineTo{{0, 0}}}, {0, 0}, true};
  SvgContour quarter{{elliptic_cubic({0, 0}, 10, 10, 0, kPi / 2)}, {10, 0}, false};
  const double two_degrees = 2.0 * kPi / 180.0;
  // One curve that is not an arc turns the whole contour into a polyline: the start, one point for
  // the line and eight samples for the curve make 10.
  SvgContour tiny{{LineTo{{10, 0}}, elliptic_cubic({0, 0}, 10, 10, 0, two_degrees)}, {0, 0}, false};
  SvgContour straight{{CubicTo{{1, 0}, {2, 0}, {3, 0}}}, {0, 0}, false};
  // With no segments there is still one point, the start, so the polyline is not empty.
  SvgContour lone{{}, {1, 1}, false};
  const Case cases[] = {
      {"closed rectangle of lines: 5 points", rectangle, 2, 5},
      {"open quarter circle: one arc", quarter, 1, 1},
      {"a 2 degree cubic is no arc", tiny, 2, 10},
      {"a straight cubic is no arc", straight, 2, 9},
      {"no segments: the start alone", lone, 2, 1},
  };
  for (const Case& c : cases) {
    const auto result = classify_svg_contour(c.contour, 8);
    ASSERT_EQ(result.index(), c.kind) << c.name;
    if (const auto* poly = std::get_if<PolylineResult>(&result)) {
      EXPECT_EQ(poly->points.size(), c.points_or_segments) << c.name;
    } else if (const auto* joined = std::get_if<JoinedPathResult>(&result)) {
      EXPECT_EQ(joined->segments.size(), c.points_or_segments) << c.name;
      EXPECT_FALSE(joined->closed) << c.name;
    }
  }
}

// The steps a path reader leaves for `contour` in a document `height`
// high (y down), with the contour read back from them (y up).
struct ReadSteps {
  // The step form and the contour read back from it are kept together because they have to hold
  // the same rounded numbers to be compared exactly.
  std::vector<svg_document::PathStep> steps;
  SvgContour contour;
};
ReadSteps as_steps(const SvgContour& contour, double height) {
  // Flipping y to and fro does not always give back the same float. For y = 0.1 and height 100.5
  // the step holds about 100.4, where floats are some 0.000008 apart, so the last digits of 0.1
  // are lost. The comparison therefore uses the contour read back and not the one passed in.
  const auto down = [&](Point p) { return Point{p.x, static_cast<float>(height - p.y)}; };
  const auto up = [&](Point p) { return Point{p.x, static_cast<float>(height - p.y)}; };
  ReadSteps read;
  // The start is copied unflipped, because a StepContour takes its start in importer coordinates
  // while its steps are y down.
  read.contour.start = contour.start;
  read.contour.closed = contour.closed;
  for (const ContourSegment& segment : contour.segments) {
    svg_document::PathStep step;
    if (const auto* line = std::get_if<LineTo>(&segment)) {
      // A line step fills one point, a quadratic two and a cubic three, with the end point last.
      step = {svg_document::StepKind::line, {down(line->end)}};
      read.contour.segments.emplace_back(LineTo{up(step.points[0])});
    } else if (const auto* quad = std::get_if<QuadTo>(&segment)) {
      step = {svg_document::StepKind::quad, {down(quad->control), down(quad->end)}};
      read.contour.segments.emplace_back(QuadTo{up(step.points[0]), up(step.points[1])});
    } else {
      const auto& cubic = std::get<CubicTo>(segment);
      step = {svg_document::StepKind::cubic, {down(cubic.control1), down(cubic.control2), down(cubic.end)}};
      read.contour.segments.emplace_back(CubicTo{up(step.points[0]), up(step.points[1]), up(step.points[2])});
    }
    read.steps.push_back(step);
  }
  return read;
}

// Compares without a tolerance: both forms of a contour have to go through the same arithmetic, so
// even a difference in the last digit counts.
bool same_classification(const Classification& a, const Classification& b) {
  if (a.index() != b.index()) return false;
  if (const auto* circle = std::get_if<CircleResult>(&a)) {
    const auto& other = std::get<CircleResult>(b);
    return circle->center == other.center && circle->radius == other.radius &&
           circle->start_index == other.start_index;
  }
  if (const auto* joined = std::get_if<JoinedPathResult>(&a)) {
    // The kinds were found equal above, so std::get on the other value cannot throw.
    const auto& other = std::get<JoinedPathResult>(b);
    return joined->segments == other.segments && joined->closed == other.closed &&
           joined->clockwise == other.clockwise;
  }
  return std::get<PolylineResult>(a).points == std::get<PolylineResult>(b).points;
}

TEST(ClassifySvgContour, StepsOfAPathAreClassifiedAsTheContourTheyDraw) {
  // Every kind of step, and each way a contour can end: a circle of cubics,
  // lines and arcs, quadratic curves sampled, lines alone.
  const SvgContour quadratic{{LineTo{{10, 0}}, QuadTo{{20, 10}, {10, 20}}, QuadTo{{0, 25}, {-5, 10}}}, {0, 0}, false};
  const SvgContour lines{{LineTo{{10, 0}}, LineTo{{10, 5}}, LineTo{{0, 5}}}, {0, 0}, true};
  const struct {
    const char* name;
    SvgContour contour;
    std::size_t kind;
  } cases[] = {
      {"circle", elliptic_ring({3, 4}, 10, 10, 4, 0.3), 0},
      {"rounded rectangle", rounded_rectangle(true), 1},
      {"quadratic curves", quadratic, 2},
      {"lines", lines, 2},
  };
  for (const auto& c : cases) {
    // Both settings are tried, so the two forms also have to agree when the orientation is left
    // unset.
    for (const bool orient : {false, true}) {
      const ReadSteps read = as_steps(c.contour, 100.5);
      // The steps are only viewed through a span, so `read` has to outlive `steps`. The height has
      // to be the one given to as_steps, or the y coordinates would be shifted.
      const StepContour steps{read.steps, read.contour.start, read.contour.closed, 100.5};
      const Classification from_steps = classify_svg_contour(steps, 8, orient);
      EXPECT_EQ(from_steps.index(), c.kind) << c.name;
      EXPECT_TRUE(same_classification(from_steps, classify_svg_contour(read.contour, 8, orient))) << c.name;
    }
  }
}

// An ArcSegment's `clockwise` is true when its angle increases, which is anticlockwise with y up.
// The flag of a joined path is the other way round: the three thirds of a circle above, drawn with
// increasing angles, have it false.
TEST(TryCubicAsArc, GivesTheArcAndItsDirection) {
  const CubicTo ccw = elliptic_cubic({0, 0}, 10, 10, 0, kPi / 2);
  const auto arc = try_cubic_as_arc({10, 0}, ccw.control1, ccw.control2, ccw.end);
  ASSERT_TRUE(arc.has_value());
  EXPECT_NEAR(arc->radius, 10.0f, 1e-3);
  EXPECT_NEAR(arc->start_angle, 0.0f, 1e-4);
  EXPECT_NEAR(arc->end_angle, kPi / 2, 1e-4);
  EXPECT_TRUE(arc->clockwise);  // the increasing-angle direction

  // The same curve drawn backwards: swapping the ends and the two control points keeps the shape
  // and reverses the direction.
  const auto back = try_cubic_as_arc(ccw.end, ccw.control2, ccw.control1, {10, 0});
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->clockwise);
}

TEST(CircleStartIndex, CountsEighthsAnticlockwiseFromBelow) {
  struct Case {
    Point start;
    std::uint64_t index;
  };
  const Case cases[] = {{{0, -1}, 0}, {{1, 0}, 2}, {{0, 1}, 4}, {{-1, 0}, 6}, {{0.7071f, -0.7071f}, 1},
                        {{-0.7071f, -0.7071f}, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(circle_start_index({0, 0}, c.start), c.index) << c.start.x << "," << c.start.y;
  }
}

// The index as the angle of the start point rounded to eighths gives it.
std::uint64_t index_from_angle(Point center, Point start) {
  const float theta = std::atan2(start.y - center.y, start.x - center.x);
  // Adding a quarter turn puts zero below the centre. A start to the right has angle 0 and gives
  // (π / 2) / (π / 4) = 2.
  const long k = std::lround((theta + 3.1415927f / 2.0f) / (3.1415927f / 4.0f));
  // The remainder of a negative number is negative in C++, so 8 is added before the second modulo.
  // Just left of the centre the angle is π or -π depending on the sign of the zero in y, giving k
  // = 6 or k = -2, and both end as 6.
  return static_cast<std::uint64_t>(((k % 8) + 8) % 8);
}

TEST(CircleStartIndex, IsTheAngleRoundedToEighthsAlsoNearTheHalfwayLines) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The point r away from `from` in the direction of the angle.
  const auto at = [](double degrees, double r, Point from = {0, 0}) {
    // The offset is rounded to float and then added to the centre, so the point can lie slightly
    // off the angle asked for. Both sides of the comparison get this rounded point, so that does
    // no harm.
    return Point{from.x + static_cast<float>(r * std::cos(degrees * kPi / 180.0)),
                 from.y + static_cast<float>(r * std::sin(degrees * kPi / 180.0))};
  };
  struct Case {
    const char* name;
    Point center;
    Point start;
  };
  // The halfway lines have a slope of tan(22.5°) = 0.4142 or its inverse, up to sign. The tiny
  // point with y / x = 0.42 is just past one of them, and the far point has coordinates whose
  // squares would overflow a float.
  const Case cases[] = {
      {"on the centre", {0, 0}, {0, 0}},
      {"on the centre, signed zeros", {0, 0}, {-0.0f, -0.0f}},
      {"just left of the centre on the axis", {0, 0}, {-1, -0.0f}},
      {"just left of the centre, +0", {0, 0}, {-1, 0.0f}},
      {"below the centre, x = -0", {0, 0}, {-0.0f, -5}},
      {"smallest step off the centre", {0, 0}, {1e-45f, 0}},
      {"tiny but at the slope's limit", {0, 0}, {1e-30f, 4.2e-31f}},
      {"below the slope's limit", {0, 0}, {9e-31f, 9e-31f}},
      {"far out", {0, 0}, {3e38f, -1e38f}},
      {"not a number", {0, 0}, {kNaN, 1}},
      {"infinite", {0, 0}, {kInf, 1}},
      {"halfway at 22.5°", {0, 0}, at(22.5, 1)},
      {"a hair past 22.5°", {0, 0}, at(22.5 + 1e-5, 1)},
      {"clear of 22.5° by 0.01°", {0, 0}, at(22.5 + 0.01, 1)},
      {"short of 22.5° by 0.01°", {0, 0}, at(22.5 - 0.01, 1)},
      {"halfway at -157.5°, far out", {30000, -30000}, at(-157.5, 0.5, {30000, -30000})},
      {"halfway at 112.5°", {3, 4}, at(112.5, 2, {3, 4})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(circle_start_index(c.center, c.start), index_from_angle(c.center, c.start)) << c.name;
  }

  // Start points all round, many of them within a hair of a halfway line.
  std::mt19937 random(22);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const double halfway = 22.5 + 45.0 * static_cast<double>(i % 8);
    // The spread in degrees to either side of the halfway line. As line and spread both come from
    // i, they go together: 22.5, 112.5, 202.5 and 292.5 get a millionth of a degree, 67.5 and
    // 247.5 get 0.05, and 157.5 and 337.5 get 30.
    const double near = i % 2 == 0 ? 1e-6 : (i % 4 == 1 ? 0.05 : 30.0);
    // Distances run from 0.0001 to 10000. Near a coordinate of 1000 floats are about 0.00006
    // apart, so the shortest ones land on a coarse grid round the centre.
    const double r = std::pow(10.0, 4.0 * unit(random));
    const Point center{static_cast<float>(1000.0 * unit(random)), static_cast<float>(1000.0 * unit(random))};
    const Point start = at(halfway + near * unit(random), r, center);
    // Mismatches are counted and checked once at the end, which keeps a systematic error from
    // printing thousands of failures.
    if (circle_start_index(center, start) != index_from_angle(center, start)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ContourHypot, IsTheLibrarysHypot) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    float x;
    float y;
  };
  // The rows cover zeros of either sign, values whose squares leave float's range but fit in
  // double, such as 1e20 with a square of 1e40, and inputs that are not finite, where infinity
  // beside not a number has to come out as the library gives it.
  const Case cases[] = {
      {"zero", 0, 0},
      {"signed zeros", -0.0f, -0.0f},
      {"3, 4", 3, -4},
      {"smallest steps", 1e-45f, 1e-45f},
      {"squares below float's range", 3e-30f, 1e-25f},
      {"squares beyond float's range", 1e20f, -3e19f},
      {"sum beyond float's range", kMax, kMax},
      {"largest and a unit", kMax, 1},
      {"digits far apart", 16777215.0f, 1.0f},
      {"one infinite", kInf, 1},
      {"infinite and not a number", kNaN, -kInf},
      {"not a number", kNaN, 2},
  };
  // Comparing bits lets a result that is not a number equal itself, which == would not, and tells
  // 0 from -0. It also ties the test to the rounding of the standard library it is built with.
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(contour_hypot(c.x, c.y)), bits(std::hypot(c.x, c.y))) << c.name;
  }
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 40);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const float x = std::ldexp(unit(random), exponent(random));
    // A third of the pairs have unrelated sizes, where one square often swamps the other. The rest
    // have y within 0.1 % of x, so both squares count in the sum and its rounding is put to the
    // test.
    const float y = i % 3 == 0 ? std::ldexp(unit(random), exponent(random)) : x * (1.0f + 1e-3f * unit(random));
    if (bits(contour_hypot(x, y)) != bits(std::hypot(x, y))) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace svg_geometry_tests
}  // namespace app::importers::svg_geometry
