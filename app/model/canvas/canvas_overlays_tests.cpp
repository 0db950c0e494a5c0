/*
 * Checks the overlay functions with small hand-computed cases, without a window or any painting.
 * The cases sit on the limits where behaviour switches: a drag of exactly the minimum distance, a
 * pointer on the edge of the tab area, and corner numbers just past a shape's last point. The
 * corner tests also pin down the numbering, because stored picks depend on it.
 */
#include "app/model/canvas/canvas_overlays.hpp"

#include <gtest/gtest.h>

namespace app::canvas {
namespace canvas_overlays_tests {

namespace drawing = core::drawing;

TEST(BoxSelection, TheRectangleShowsOnlyBeyond5Pixels) {
  const Point start{100, 100};
  EXPECT_FALSE(box_selection_rect(true, true, start, Point{103, 104}));  // exactly 5 px
  EXPECT_FALSE(box_selection_rect(true, true, start, Point{105, 100}));
  // A level drag qualifies by its length alone, so the rectangle may have zero height.
  EXPECT_EQ(box_selection_rect(true, true, start, Point{106, 100}), (Rect{100, 100, 106, 100}));
  EXPECT_EQ(box_selection_rect(true, true, start, Point{40, 60}), (Rect{40, 60, 100, 100}));
  EXPECT_FALSE(box_selection_rect(false, true, start, Point{140, 160}));
  EXPECT_FALSE(box_selection_rect(true, false, start, Point{140, 160}));
  EXPECT_FALSE(box_selection_rect(true, true, std::nullopt, Point{140, 160}));
  EXPECT_FALSE(box_selection_rect(true, true, start, std::nullopt));
}

TEST(CursorCross, IsHiddenWhileThePanelIsOpenOnADrillPocketOrLaserToolpath) {
  const Rect tab{0, 0, 800, 600};
  struct Case {
    const char* name;
    bool on, drill_or_pocket, laser;
    std::optional<Point> hover;
    bool shown;
  };
  // Each hidden case differs from the first row in one condition, so a failure points at that
  // condition.
  const Case cases[] = {
      {"switch on", true, false, false, Point{10, 10}, true},
      {"on the tab area's edge", true, false, false, Point{800, 600}, true},
      {"switch off", false, false, false, Point{10, 10}, false},
      {"drill or pocket toolpath", true, true, false, Point{10, 10}, false},
      {"laser toolpath", true, false, true, Point{10, 10}, false},
      {"pointer outside the tab area", true, false, false, Point{801, 10}, false},
      {"no pointer", true, false, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure, since the loop shares one line among the rows.
    EXPECT_EQ(cursor_cross_shown(c.on, c.drill_or_pocket, c.laser, c.hover, tab), c.shown) << c.name;
  }
}

TEST(FilletCorners, SelectedCornersAreMarkedOnlyWhereTheShapeHasThem) {
  std::vector<drawing::Shape> shapes;
  shapes.emplace_back("triangle", 0, drawing::Polyline{{{0, 0}, {10, 0}, {0, 10}}});
  shapes.emplace_back("box", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 20, .height = 10});
  shapes.emplace_back("round", 0, drawing::Circle{.center_x = 0, .center_y = 0, .radius = 5});
  CoordinateTransformer t;  // world units are screen pixels, origin at (0, 0)
  t.material_rect = {-100, -100, 100, 100};
  t.material_width = 200;
  t.material_height = 200;
  // Shape 0 has corners 0 to 2, so 3 and 7 drop out; shape 1 has 0 to 3, so 4 drops out; the
  // circle has none, and there is no shape 9. Two marks remain.
  const SelectedCorners corners{{0, {1, 3, 7}}, {1, {2, 4}}, {2, {0}}, {9, {0}}};
  const std::vector<Point> marks = selected_corner_marks(shapes, corners, t);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (Point{10, 0}));  // triangle corner 1
  // Corner 2 is (10, -5) in the world, and the conversion flips the sign of y.
  EXPECT_EQ(marks[1], (Point{10, 5}));  // the box's lower right corner, y down on screen
}

TEST(FilletCorners, RectangleCornersAreNumberedFromTheTopLeftClockwise) {
  const drawing::Shape box("box", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 20, .height = 10});
  const std::vector<Point> points = fillet_corner_points(box);
  // An assertion rather than an expectation, because the loop below indexes four points.
  ASSERT_EQ(points.size(), 4u);
  // World y points up here, so the top corners have y = 5.
  const Point expected[] = {{-10, 5}, {10, 5}, {10, -5}, {-10, -5}};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(points[k], expected[k]) << "corner " << k;
}

TEST(FilletCorners, EllipsesHaveEightTurnedPointsStartingBelowTheCentre) {
  const drawing::Shape ellipse("e", 0, drawing::Ellipse{.center_x = 1, .center_y = 2, .radius_x = 4, .radius_y = 2,
                                                        .rotation = 90});
  const std::vector<Point> points = fillet_corner_points(ellipse);
  ASSERT_EQ(points.size(), 8u);
  // Before the quarter turn point 0 is (1, 0) below the centre; after it
  // lies to the right of the centre.
  EXPECT_NEAR(points[0].x, 3.0f, 1e-5);
  EXPECT_NEAR(points[0].y, 2.0f, 1e-5);
  // Point 2 starts at offset (4, 0); the quarter turn makes it (0, 4), which added to the centre
  // (1, 2) gives (1, 6).
  EXPECT_NEAR(points[2].x, 1.0f, 1e-5);
  EXPECT_NEAR(points[2].y, 6.0f, 1e-5);
}

TEST(CentreLines, CrossTheMaterialThroughItsCentreWithThePan) {
  // The pan moves the rectangle to left 110, top 180, right 310, bottom 280, whose centre is (210,
  // 230).
  const CentreLines lines = centre_lines({100, 200, 300, 300}, {10, -20});
  EXPECT_EQ(lines.horizontal_from, (Point{110, 230}));
  EXPECT_EQ(lines.horizontal_to, (Point{310, 230}));
  EXPECT_EQ(lines.vertical_from, (Point{210, 180}));
  EXPECT_EQ(lines.vertical_to, (Point{210, 280}));
}

}  // namespace canvas_overlays_tests
}  // namespace app::canvas
