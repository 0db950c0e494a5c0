/*
 * Checks how shapes become export items and how items are scaled, sampled for bounds and grouped
 * by layer. The shape tests wrap one geometry in a default Shape, convert it with shape_items and
 * read the resulting variants. Segment counts are exact because the writers emit segments as
 * given, so a repeated point or a missing piece would show in the exported text.
 */
#include "app/model/vector_export/export_items.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace app::vector_export {
namespace export_items_tests {

using core::drawing::Shape;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

Shape shape_of(core::drawing::ShapeGeometry geometry) {
  Shape s;
  s.geometry = std::move(geometry);
  return s;
}

// Reports a wrong count without stopping the test. It returns an empty path when the first item is
// not a path, so std::get cannot throw here and the caller's own segment count fails instead.
PathItem only_path(const std::vector<ExportItem>& items) {
  EXPECT_EQ(items.size(), 1u);
  if (items.empty() || !std::holds_alternative<PathItem>(items[0])) return {};
  return std::get<PathItem>(items[0]);
}

TEST(ShapeItems, CirclesAndEllipses) {
  // A circle of radius 0, or an ellipse with just one zero radius, gives no item.
  EXPECT_TRUE(shape_items(shape_of(core::drawing::Circle{1, 1, 0, false, 0})).empty());
  EXPECT_TRUE(shape_items(shape_of(core::drawing::Ellipse{0, 0, 5, 0, 0, false, 0})).empty());
  // The radius of -5 comes out as 5, and 90 degrees as pi / 2 radians.
  const auto ellipse = shape_items(shape_of(core::drawing::Ellipse{1, 2, -5, 3, 90, false, 0}));
  ASSERT_EQ(ellipse.size(), 1u);
  const auto& e = std::get<EllipseItem>(ellipse[0]);
  EXPECT_EQ(e.radius_x, 5.0f);
  EXPECT_NEAR(e.rotation, std::numbers::pi / 2, 1e-6);
}

TEST(ShapeItems, AFullCircleArcIsThreePiecesTurningItsOwnWay) {
  for (const bool clockwise : {true, false}) {
    // Equal start and end angles mean a full turn, not an empty arc. Two pieces of at most
    // 3.138451 reach only 6.276902, short of 6.283185, so three of about 2.094 are needed. The
    // clockwise flag gives positive sweeps.
    const auto items = shape_items(shape_of(core::drawing::Arc{0, 0, 10, 1.0f, 1.0f, clockwise, 0}));
    const PathItem path = only_path(items);
    ASSERT_EQ(path.segments.size(), 3u);
    for (const ExportSegment& segment : path.segments) {
      const auto& arc = std::get<ArcSeg>(segment);
      EXPECT_NEAR(arc.sweep, (clockwise ? 1.0f : -1.0f) * kTwoPi / 3.0f, 1e-5);
      EXPECT_LT(std::fabs(arc.sweep), kMaxArcPieceSweep);
    }
    // The last end meets the start, yet the arc stays an open path.
    EXPECT_FALSE(path.closed);
  }
}

TEST(ShapeItems, AnArcOfRadiusZeroIsALineFromTheCentreToItself) {
  const PathItem path = only_path(shape_items(shape_of(core::drawing::Arc{2, 3, 0, 0, 1, true, 0})));
  ASSERT_EQ(path.segments.size(), 1u);
  EXPECT_EQ(std::get<LineSeg>(path.segments[0]).end, (Point{2, 3}));
}

TEST(ShapeItems, ClosedOutlinesDoNotRepeatTheirStart) {
  core::drawing::Polyline ring;
  // The last point equals the first, so two segments remain and the closed flag stands for the
  // edge from (10, 10) back to (0, 0).
  ring.points = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  const PathItem path = only_path(shape_items(shape_of(ring)));
  EXPECT_TRUE(path.closed);
  EXPECT_EQ(path.segments.size(), 2u);

  core::drawing::JoinedPath joined;
  joined.closed = true;
  joined.segments = {core::drawing::LineSegment{{0, 0}, {5, 0}}, core::drawing::LineSegment{{5, 0}, {5, 5}},
                     core::drawing::LineSegment{{5, 5}, {0, 0}}};
  EXPECT_EQ(only_path(shape_items(shape_of(joined))).segments.size(), 2u);
  // A lone segment is kept although it ends on its start, so the path is not left empty.
  joined.segments = {core::drawing::LineSegment{{0, 0}, {0, 0}}};
  EXPECT_EQ(only_path(shape_items(shape_of(joined))).segments.size(), 1u);
}

TEST(ShapeItems, RoundedRectangleKeepsItsCornersAsArcs) {
  core::drawing::Square square;
  square.width = 40;
  square.height = 20;
  square.corner_radius = {5, 5, 5, 5};
  const PathItem path = only_path(shape_items(shape_of(square)));
  int arcs = 0;
  for (const ExportSegment& segment : path.segments) arcs += std::holds_alternative<ArcSeg>(segment) ? 1 : 0;
  EXPECT_EQ(arcs, 4);
  EXPECT_TRUE(path.closed);
}

TEST(ShapeItems, RegionRingsAndNothingForPictures) {
  core::drawing::Region region;
  // One exterior and two holes; the hole of two points encloses nothing and is dropped.
  region.components = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{{2, 2}, {4, 2}, {4, 4}}, {{1, 1}, {2, 2}}}}};
  const auto items = shape_items(shape_of(region));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<PathItem>(items[0]).segments.size(), 3u);  // exterior first, repeat dropped
  EXPECT_EQ(std::get<PathItem>(items[1]).start, (Point{2, 2}));
  EXPECT_TRUE(shape_items(shape_of(core::drawing::RasterImage{})).empty());
}

TEST(ShapeItems, TextBecomesOnePathPerGlyphContour) {
  core::drawing::Text text;
  text.text = "O";
  text.font_size = 20;
  const auto items = shape_items(shape_of(text));
  ASSERT_EQ(items.size(), 2u);
  for (const ExportItem& item : items) EXPECT_TRUE(std::get<PathItem>(item).closed);
}

TEST(ScaleItem, ScalesPositionsAndLengthsButNotSweeps) {
  const auto circle = std::get<CircleItem>(scale_item(CircleItem{{1, 2}, 1}, 25.4f));
  EXPECT_FLOAT_EQ(circle.center.x, 25.4f);
  EXPECT_FLOAT_EQ(circle.center.y, 50.8f);
  EXPECT_FLOAT_EQ(circle.radius, 25.4f);
  PathItem path{{ArcSeg{1, 0.5f, {0, 0}, {1, 1}}, QuadSeg{{2, 2}, {3, 3}}}, {1, 0}, true};
  const auto scaled = std::get<PathItem>(scale_item(path, 2.0f));
  EXPECT_EQ(std::get<ArcSeg>(scaled.segments[0]).sweep, 0.5f);
  EXPECT_EQ(std::get<ArcSeg>(scaled.segments[0]).radius, 2.0f);
  EXPECT_EQ(std::get<QuadSeg>(scaled.segments[1]).control, (Point{4, 4}));
  EXPECT_EQ(scaled.start, (Point{2, 0}));
}

TEST(ItemBoundsPoints, SampleCounts) {
  struct Case {
    const char* name;
    ExportItem item;
    std::size_t count;
  };
  // Radius 50 with a tolerance of 0.01 gives a step near 0.04, or 157.08 steps per turn, hence 158
  // points. A path's count includes its start: the flat quad adds one sample, the strongly bent
  // one 256.
  const Case cases[] = {
      {"circle: its two corners", CircleItem{{0, 0}, 5}, 2},
      {"ellipse 50 / 20", EllipseItem{{0, 0}, 50, 20, 0}, 158},
      {"quad with its control on the chord", PathItem{{QuadSeg{{5, 0}, {10, 0}}}, {0, 0}, false}, 2},
      {"strongly bent quad", PathItem{{QuadSeg{{5, 100000}, {10, 0}}}, {0, 0}, false}, 257},
      {"line", PathItem{{LineSeg{{1, 1}}}, {0, 0}, false}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(item_bounds_points(c.item).size(), c.count) << c.name;
}

TEST(Layers, UsedInOrderAndNamed) {
  // The shape on layer 5 has no items and is passed over; the order is that of first use, not
  // numeric.
  std::vector<ExportShape> shapes{{{CircleItem{{0, 0}, 1}}, 2}, {{}, 5}, {{CircleItem{{0, 0}, 1}}, 0},
                                  {{CircleItem{{0, 0}, 1}}, 2}};
  EXPECT_EQ(used_layers(shapes), (std::vector<std::uint64_t>{2, 0}));
  const std::vector<std::string> names{"  Cut  ", "   "};
  EXPECT_EQ(layer_name(names, 0), "Cut");
  EXPECT_EQ(layer_name(names, 1), "Layer 2");
  EXPECT_EQ(layer_name(names, 2), "Layer 3");
}

}  // namespace export_items_tests
}  // namespace app::vector_export
