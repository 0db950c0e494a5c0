#include "app/model/canvas/shape_selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace shape_selection_tests {

using app::canvas::CoordinateTransformer;
using namespace app::canvas::shape_selection;
using core::drawing::Shape;

// One pixel per unit, world origin at the bottom left of a 400 × 400 canvas:
// world (x, y) is canvas pixel (x, 400 − y).
CoordinateTransformer unit_view() {
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 400, 400};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

Shape shape_of(core::drawing::ShapeGeometry g) { return Shape("s", 0, std::move(g)); }

Shape square_at(float x, float y, float width, float height, float rotation = 0.0f) {
  core::drawing::Square s;
  s.center_x = x;
  s.center_y = y;
  s.width = width;
  s.height = height;
  s.rotation = rotation;
  return shape_of(s);
}

// A 100 × 100 square centred on world (200, 200): its right side is pixel
// column 250.
Shape square() { return square_at(200, 200, 100, 100); }

ShapeHitResult click(const std::vector<Shape>& shapes, Point p, std::optional<std::size_t> primary = std::nullopt) {
  return detect_shape_selection(shapes, unit_view(), p, true, primary, 10.0f);
}
ShapeHitResult hover(const std::vector<Shape>& shapes, Point p, std::optional<std::size_t> primary = std::nullopt) {
  return detect_shape_selection(shapes, unit_view(), p, false, primary, 10.0f);
}

TEST(ShapeHitTest, RectangleSideTolerancesForClickHoverAndNearPrimary) {
  const std::vector<Shape> shapes{square()};
  struct Case {
    float outside;  // pixels right of the right side
    bool clicked, hovered, near_primary;
  };
  for (const Case& c : {Case{4.9f, true, true, true}, Case{5.1f, false, true, true}, Case{9.9f, false, true, true},
                        Case{10.1f, false, false, true}, Case{11.9f, false, false, true},
                        Case{12.1f, false, false, false}}) {
    SCOPED_TRACE(c.outside);
    const Point p{250.0f + c.outside, 200.0f};
    EXPECT_EQ(click(shapes, p).click_hit.has_value(), c.clicked);
    EXPECT_EQ(hover(shapes, p).hover_hit.has_value(), c.hovered);
    EXPECT_EQ(hover(shapes, p, 0).near_primary, c.near_primary);
    EXPECT_EQ(click(shapes, p, 0).near_primary, c.near_primary);
  }
}

TEST(ShapeHitTest, ArcsReachTwelvePixelsAndJoinedPathsEight) {
  core::drawing::Arc arc;  // the upper half circle of radius 50 about (200, 200)
  arc.center_x = 200;
  arc.center_y = 200;
  arc.radius = 50;
  arc.start_angle = 0;
  arc.end_angle = std::numbers::pi_v<float>;
  arc.clockwise = true;
  core::drawing::JoinedPath path;
  path.segments.push_back(core::drawing::LineSegment{{100, 100}, {300, 100}});
  struct Case {
    Shape shape;
    Point on_line;  // canvas pixel on the outline
    Point away;     // unit direction off the outline
    float reach;
  };
  for (const Case& c : {Case{shape_of(arc), {200, 150}, {0, -1}, 12.0f}, Case{shape_of(path), {200, 300}, {0, 1}, 8.0f}}) {
    const std::vector<Shape> shapes{c.shape};
    for (const float off : {c.reach - 0.1f, c.reach + 0.1f}) {
      SCOPED_TRACE(off);
      const Point p{c.on_line.x + c.away.x * off, c.on_line.y + c.away.y * off};
      EXPECT_EQ(click(shapes, p).click_hit.has_value(), off < c.reach);
    }
  }
}

TEST(ShapeHitTest, InsidesOfOpenAndFilledKinds) {
  core::drawing::RasterImage image;
  image.min_x = 150;
  image.min_y = 150;
  image.width = 100;
  image.height = 100;
  core::drawing::Region region;
  core::drawing::RegionComponent component;
  component.exterior = {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}};
  component.holes.push_back({{150, 150}, {250, 150}, {250, 250}, {150, 250}, {150, 150}});
  region.components.push_back(component);
  const Point middle{200, 200};       // world (200, 200)
  const Point region_band{120, 200};  // inside the exterior, outside the hole
  EXPECT_FALSE(click({square()}, middle).click_hit);
  EXPECT_FALSE(hover({square()}, middle).hover_hit);
  EXPECT_EQ(click({shape_of(image)}, middle).click_hit, 0u);
  EXPECT_EQ(hover({shape_of(image)}, middle).hover_distance, 0.0f);
  // In the hole the region is neither under the pointer nor near enough.
  EXPECT_FALSE(hover({shape_of(region)}, middle).hover_hit);
  EXPECT_FALSE(hover({shape_of(region)}, middle, 0).near_primary);
  EXPECT_EQ(hover({shape_of(region)}, region_band).hover_distance, 0.0f);
  EXPECT_TRUE(hover({shape_of(region)}, region_band, 0).near_primary);
  // A region is clicked on its rings only.
  EXPECT_FALSE(click({shape_of(region)}, region_band).click_hit);
  EXPECT_EQ(click({shape_of(region)}, {102, 200}).click_hit, 0u);
}

TEST(ShapeHitTest, TiesGoToTheLowerRankingValueThenTheLowerIndex) {
  // Two equal squares on top of each other: the same ranking value.
  EXPECT_EQ(click({square(), square()}, {252, 200}).click_hit, 0u);
  // A smaller square sharing the right side has its centre closer.
  core::drawing::Square small;
  small.center_x = 230;
  small.center_y = 200;
  small.width = 40;
  small.height = 40;
  EXPECT_EQ(click({square(), shape_of(small)}, {252, 200}).click_hit, 1u);
  EXPECT_EQ(click({shape_of(small), square()}, {252, 200}).click_hit, 0u);
  // Hover ties go to the lower index too.
  EXPECT_EQ(hover({square(), square()}, {255, 200}).hover_hit, 0u);
}

TEST(ShapeHitTest, PrimaryShapeTakesItsOwnSlot) {
  const ShapeHitResult r = click({square(), square()}, {252, 200}, 1);
  EXPECT_EQ(r.primary_hit, 1u);
  EXPECT_EQ(r.click_hit, 0u);
  EXPECT_EQ(r.primary_hit_distance_sq, 52.0f * 52.0f);
  EXPECT_FALSE(r.hover_hit);
}

TEST(ShapeHitTest, NoPointerOrNoShapesGivesTheEmptyResult) {
  EXPECT_EQ(detect_shape_selection({}, unit_view(), Point{250, 200}, true, std::nullopt, 1.0f), ShapeHitResult{});
  const std::vector<Shape> shapes{square()};
  EXPECT_EQ(detect_shape_selection(shapes, unit_view(), std::nullopt, true, 0, 1.0f), ShapeHitResult{});
}

TEST(ShapeHitTest, ModelsAreCoveredWhenTheProbeHitsOrCannotTell) {
  core::drawing::Model3d model;
  model.model->center = {200, 200};
  model.model->size = {100, 100, 10};
  const std::vector<Shape> shapes{shape_of(model)};
  for (const ModelCover answer : {ModelCover::miss, ModelCover::hit, ModelCover::cannot_tell}) {
    const ModelCovers covers = [answer](const core::drawing::Model3d&, float, Point, float) { return answer; };
    const ShapeHitResult r = detect_shape_selection(shapes, unit_view(), Point{200, 200}, true, std::nullopt, 1.0f,
                                                    covers);
    EXPECT_EQ(r.click_hit.has_value(), answer != ModelCover::miss);
  }
  // Without a probe the model counts as covered.
  EXPECT_EQ(click(shapes, {200, 200}).click_hit, 0u);
}

TEST(ShapeHitTest, LongPolylinesAreSkippedFarOutsideTheirSampledBounds) {
  core::drawing::Polyline line;
  for (int i = 0; i < 20000; ++i) line.points.push_back({100.0f + float(i) * 0.01f, 100.0f});
  const std::vector<Shape> shapes{shape_of(line)};
  EXPECT_EQ(click(shapes, {150, 302}).click_hit, 0u);
  const ShapeHitResult far = hover(shapes, {150, 330}, 0);
  EXPECT_EQ(far, ShapeHitResult{});
}

// A view of 400 × 400 pixels onto material `width` × `height`: each axis
// at its own scale.
CoordinateTransformer view_of(float width, float height) {
  CoordinateTransformer t = unit_view();
  t.material_width = width;
  t.material_height = height;
  return t;
}

// Short lines in a grid 8 units apart, with kinds no box holds (an image,
// a text-free region) and a square too big for the cells, among them.
std::vector<Shape> crowded_sheet() {
  std::vector<Shape> shapes;
  for (int row = 0; row < 50; ++row) {
    for (int column = 0; column < 50; ++column) {
      core::drawing::Polyline line;
      const float x = 2.0f + 8.0f * float(column);
      const float y = 2.0f + 8.0f * float(row);
      line.points = {{x, y}, {x + 5.0f, y + 3.0f}};
      line.rotation = (row + column) % 7 == 0 ? 30.0f : 0.0f;
      shapes.push_back(shape_of(line));
    }
  }
  core::drawing::RasterImage image;
  image.min_x = 150;
  image.min_y = 150;
  image.width = 40;
  image.height = 40;
  shapes.push_back(shape_of(image));
  shapes.push_back(square_at(200, 200, 300, 260, 20));
  shapes.push_back(square_at(97, 301, 6, 4, 45));
  return shapes;
}

// With the index the test visits the shapes near the pointer, not every
// shape, and answers exactly as without it, wherever the pointer is.
TEST(ShapeHitIndex, VisitsTheShapesNearThePointerAndAnswersTheSame) {
  const std::vector<Shape> shapes = crowded_sheet();
  ShapeHitIndex index;
  index.update(shapes, 1);
  for (const CoordinateTransformer& view : {unit_view(), view_of(200, 800)}) {
    std::size_t most_visited = 0;
    for (float x = -20.0f; x < 420.0f; x += 13.0f) {
      for (float y = -20.0f; y < 420.0f; y += 11.0f) {
        for (const bool clicked : {false, true}) {
          const Point p{x, y};
          std::size_t visited = 0;
          const ShapeHitResult with = detect_shape_selection(shapes, view, p, clicked, 5, 1.0f, {}, &index, &visited);
          const ShapeHitResult without = detect_shape_selection(shapes, view, p, clicked, 5, 1.0f);
          ASSERT_EQ(with, without) << x << ", " << y << (clicked ? " click" : " hover");
          most_visited = std::max(most_visited, visited);
        }
      }
    }
    EXPECT_LT(most_visited, 60u) << "of " << shapes.size();
  }
}

TEST(ShapeHitIndex, IsMadeAgainWhenAShapeOrTheKeyChanges) {
  std::vector<Shape> shapes = crowded_sheet();
  ShapeHitIndex index;
  index.update(shapes, 1);
  index.update(shapes, 1);
  EXPECT_EQ(index.builds(), 1u);
  // Line 0 moves far to the right: the pointer finds it there.
  std::get<core::drawing::Polyline>(shapes[0].geometry).points = {{390, 10}, {398, 10}};
  shapes[0].geometry_revision = 77;
  index.update(shapes, 1);
  EXPECT_EQ(index.builds(), 2u);
  const ShapeHitResult r = detect_shape_selection(shapes, unit_view(), Point{394, 390}, true, std::nullopt, 1.0f, {},
                                                  &index);
  EXPECT_EQ(r.click_hit, 0u);
  index.update(shapes, 2);
  EXPECT_EQ(index.builds(), 3u);
  // An index made for other shapes is not used.
  shapes.pop_back();
  std::size_t visited = 0;
  (void)detect_shape_selection(shapes, unit_view(), Point{10, 390}, false, std::nullopt, 1.0f, {}, &index, &visited);
  EXPECT_EQ(visited, shapes.size());
}

// Given the drawing's stamp, the revisions are looked at only when it
// moved: a stamp that stays keeps the index; a new one with the same
// revisions keeps it too, and one with other revisions makes it again.
TEST(ShapeHitIndex, LooksAtTheRevisionsOnlyWhenTheStampMoved) {
  std::vector<Shape> shapes = crowded_sheet();
  ShapeHitIndex index;
  index.update(shapes, 1, 10);
  shapes[0].geometry_revision = 77;
  index.update(shapes, 1, 10);
  EXPECT_EQ(index.builds(), 1u);
  index.update(shapes, 1, 11);
  EXPECT_EQ(index.builds(), 2u);
  index.update(shapes, 1, 12);
  EXPECT_EQ(index.builds(), 2u);
}

// A few shapes an update: until the index is made the test visits every
// shape and answers as without one; a change midway starts it again; once
// made it finds what an index made at once finds.
TEST(ShapeHitIndex, IsMadeOverSeveralUpdatesAndNotUsedUntilMade) {
  std::vector<Shape> shapes = crowded_sheet();
  ShapeHitIndex index;
  index.shapes_per_step = 97;
  const auto update_until_made = [&](std::size_t& updates) {
    updates = 0;
    while (!index.ready_for(shapes.size())) {
      index.update(shapes, 1);
      ++updates;
      ASSERT_LT(updates, 1000u);
      if (index.ready_for(shapes.size())) break;
      for (const Point p : {Point{394, 10}, Point{10, 10}, Point{200, 390}}) {
        std::size_t visited = 0;
        const ShapeHitResult with =
            detect_shape_selection(shapes, unit_view(), p, true, std::nullopt, 1.0f, {}, &index, &visited);
        ASSERT_EQ(with, detect_shape_selection(shapes, unit_view(), p, true, std::nullopt, 1.0f));
        EXPECT_EQ(visited, shapes.size()) << "a part-made index is not used";
      }
    }
  };
  std::size_t updates = 0;
  update_until_made(updates);
  // Three passes over the shapes, 97 shapes an update.
  EXPECT_EQ(updates, (3 * shapes.size() + 96) / 97);
  EXPECT_EQ(index.builds(), 1u);

  // Line 0 moves far to the right, and again while the next index is
  // being made.
  std::get<core::drawing::Polyline>(shapes[0].geometry).points = {{380, 10}, {388, 10}};
  shapes[0].geometry_revision = 77;
  index.update(shapes, 1);
  EXPECT_FALSE(index.ready_for(shapes.size()));
  std::get<core::drawing::Polyline>(shapes[0].geometry).points = {{390, 10}, {398, 10}};
  shapes[0].geometry_revision = 78;
  update_until_made(updates);
  EXPECT_EQ(updates, (3 * shapes.size() + 96) / 97) << "made again from the start";
  EXPECT_EQ(index.builds(), 2u);

  ShapeHitIndex at_once;
  at_once.update(shapes, 1);
  ASSERT_TRUE(at_once.ready_for(shapes.size()));
  std::vector<std::size_t> near, near_at_once;
  for (float x = -20.0f; x < 420.0f; x += 23.0f) {
    for (float y = -20.0f; y < 420.0f; y += 19.0f) {
      index.shapes_near({x, y}, {x + 9.0f, y + 9.0f}, near);
      at_once.shapes_near({x, y}, {x + 9.0f, y + 9.0f}, near_at_once);
      ASSERT_EQ(near, near_at_once) << x << ", " << y;
    }
  }
  const ShapeHitResult r =
      detect_shape_selection(shapes, unit_view(), Point{394, 390}, true, std::nullopt, 1.0f, {}, &index);
  EXPECT_EQ(r.click_hit, 0u);
}

class TextHitTest : public core::fonts::test::FontFixture {};

TEST_F(TextHitTest, PrimaryTextClickedInsideCompetesAndNearItsSideIsPrimary) {
  core::drawing::Text text;
  text.text = "Hello";
  text.font_type = core::fonts::OpenSansRegular{};
  text.font_size = 40;
  text.line_height = 1;
  text.center_x = 200;
  text.center_y = 200;
  const std::vector<Shape> shapes{shape_of(text)};
  const app::drawing_ops::TextLocalBox box = app::drawing_ops::text_local_aligned_bounds_and_pivot(text);
  ASSERT_GT(box.max.x - box.min.x, 20.0f);
  ASSERT_GT(box.max.y - box.min.y, 20.0f);
  // The box's middle in canvas pixels.
  const float mx = 200.0f + (box.min.x + box.max.x) * 0.5f;
  const float my = 400.0f - (200.0f + (box.min.y + box.max.y) * 0.5f);
  const ShapeHitResult inside = click(shapes, {mx, my}, 0);
  EXPECT_EQ(inside.click_hit, 0u);
  EXPECT_FALSE(inside.primary_hit);
  // Scan right along the middle line to the first column outside the box,
  // then step back 2 pixels: within 5 of the right side.
  const float right = 200.0f + box.max.x;
  const ShapeHitResult edge = click(shapes, {right - 2.0f, my}, 0);
  EXPECT_EQ(edge.primary_hit, 0u);
  EXPECT_FALSE(edge.click_hit);
}

// ---- filleted outlines ------------------------------------------------------------------

TEST(HitFilletedOutline, DogBoneCornerEndsLieTwoBOverRootTwoFromTheCorner) {
  core::drawing::Square s = std::get<core::drawing::Square>(square().geometry);
  s.corner_radius[0] = 10;
  s.fillet_type[0] = core::drawing::FilletType::DogBone;
  const std::vector<Point> outline = generate_square_outline_with_fillets(s, unit_view());
  const Point corner{150, 150};  // world top left (150, 250)
  const float expected = 2.0f * 10.0f / std::sqrt(2.0f);
  // The outline starts at the corner's end and ends with its arc.
  EXPECT_NEAR(std::hypot(outline.front().x - corner.x, outline.front().y - corner.y), expected, 1e-3f);
  EXPECT_NEAR(outline.front().y, corner.y, 1e-3f);
  ASSERT_GE(outline.size(), 33u);
  const Point start = outline[outline.size() - 33];
  EXPECT_NEAR(std::hypot(start.x - corner.x, start.y - corner.y), expected, 1e-3f);
  EXPECT_NEAR(start.x, corner.x, 1e-3f);
  EXPECT_NEAR(outline.back().x, outline.front().x, 1e-3f);
  EXPECT_NEAR(outline.back().y, outline.front().y, 1e-3f);
  // The arc passes through the corner.
  float closest = 1e9f;
  for (std::size_t i = outline.size() - 33; i < outline.size(); ++i)
    closest = std::min(closest, std::hypot(outline[i].x - corner.x, outline[i].y - corner.y));
  EXPECT_LT(closest, 0.5f);
}

TEST(HitFilletedOutline, RegularCornerFollowsItsQuarterCircle) {
  core::drawing::Square s = std::get<core::drawing::Square>(square().geometry);
  s.corner_radius[1] = 20;  // top right: pixel (250, 150)
  for (const bool internal : {false, true}) {
    SCOPED_TRACE(internal);
    s.internal_corners[1] = internal;
    const std::vector<Point> outline = generate_square_outline_with_fillets(s, unit_view());
    ASSERT_EQ(outline.size(), 1u + 17u + 1u + 1u + 1u + 1u);  // corner 0, corner 1's piece, corners 2, 3, 0
    const Point centre = internal ? Point{250, 150} : Point{230, 170};
    for (std::size_t i = 2; i < 19; ++i)
      EXPECT_NEAR(std::hypot(outline[i].x - centre.x, outline[i].y - centre.y), 20.0f, 1e-3f);
  }
}

TEST(HitFilletedOutline, SquaresUseTheFilletedOutlineAboveOneThousandth) {
  core::drawing::Square s = std::get<core::drawing::Square>(square().geometry);
  s.corner_radius = {0.001f, 0.001f, 0.001f, 0.001f};
  EXPECT_FALSE(click({shape_of(s)}, {150, 150}).click_hit == std::nullopt);
  s.corner_radius[0] = 40;
  // Pointer at the sharp corner, well outside the 40-unit round.
  EXPECT_FALSE(click({shape_of(s)}, {150, 150}).click_hit);
  EXPECT_EQ(click({shape_of(s)}, {250, 150}).click_hit, 0u);
}

TEST(HitFilletedOutline, OpenPolylineNeverFilletsItsEnds) {
  const std::vector<Point> q{{0, 0}, {100, 0}, {100, 100}};
  const core::drawing::CornerMap<float> fillets{{0, 10.0f}, {1, 10.0f}, {2, 10.0f}};
  const std::vector<Point> open = generate_polyline_outline_with_fillets(q, false, fillets, 1.0f);
  EXPECT_EQ(open.front(), q.front());
  EXPECT_EQ(open.back(), q.back());
  EXPECT_EQ(open.size(), 1u + 1u + 17u + 1u);
  // Only the first point's fillet: nothing changes.
  const std::vector<Point> ends_only =
      generate_polyline_outline_with_fillets(q, false, core::drawing::CornerMap<float>{{0, 10.0f}, {2, 10.0f}}, 1.0f);
  EXPECT_EQ(ends_only, q);
}

TEST(HitFilletedOutline, ClosedPolylineFilletsCornerZeroAndEndsWhereItBegan) {
  const std::vector<Point> q{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  const std::vector<Point> closed =
      generate_polyline_outline_with_fillets(q, true, core::drawing::CornerMap<float>{{0, 10.0f}}, 1.0f);
  EXPECT_NE(closed.front(), q.front());
  EXPECT_NEAR(closed.back().x, closed.front().x, 1e-3f);
  EXPECT_NEAR(closed.back().y, closed.front().y, 1e-3f);
}

}  // namespace shape_selection_tests
