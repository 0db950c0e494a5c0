/*
 * Tests the circular repeat from single turned copies up to the panel's apply. Most placement
 * checks put a rectangle at (10, 0), repeat it about the origin and read the polar angle of each
 * copy, so expected values are plain clockwise degrees. The remaining tests cover the copy limit
 * and undo, how particular shape kinds turn, and how the panel's texts are read, filled and
 * filtered. Each test builds its own drawing and undo manager, so no state passes between them.
 */
#include "app/model/drawing_ops/circular_repeat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/variable_text.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace circular_repeat_tests {

using core::drawing::Drawing;
using core::drawing::Point;
using core::drawing::Shape;
using core::drawing::testing::rectangle;
using core::undo_manager::UndoManager;
using IndexList = std::vector<std::size_t>;

// Coordinates pass through single-precision sines and cosines, so they are compared with this
// tolerance.
constexpr float kTol = 1e-3f;

// Setup goes through a throwaway undo manager, which lets a test treat its own undo stack as empty
// until the repeat runs.
Drawing drawing_of(std::vector<Shape> shapes) {
  Drawing drawing;
  UndoManager scratch;
  for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  return drawing;
}

Shape named(Shape shape, std::string name) {
  shape.name = std::move(name);
  return shape;
}

// The angle (degrees, counter-clockwise) of a shape's centre about the origin.
float polar_angle(const Shape& shape) {
  const auto [x, y] = shape.center();
  return std::atan2(y, x) * 57.29578f;
}

float square_rotation(const Shape& shape) { return std::get<core::drawing::Square>(shape.geometry).rotation; }

// Runs one repeat of a single rectangle and gives the angles of the added shapes. The loop starts
// at 1 because shape 0 is the source, so `items` items give `items - 1` angles in order of k.
std::vector<float> copy_angles(float total, std::uint64_t items, bool total_mode) {
  Drawing drawing = drawing_of({rectangle(10, 0, 2, 1)});
  UndoManager undo;
  const IndexList selection{0};
  EXPECT_TRUE(duplicate_shapes_in_circle(0, 0, total, drawing, selection, items, true, total_mode, std::nullopt, undo));
  std::vector<float> out;
  for (std::size_t i = 1; i < drawing.shapes().size(); ++i) out.push_back(polar_angle(drawing.shapes()[i]));
  return out;
}

void expect_angles(const std::vector<float>& actual, const std::vector<float>& expected) {
  // A fatal check, because the loop below indexes `expected` by the size of `actual`.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << i;
}

TEST(DuplicateShapesInCircle, AnglesStepClockwise) {
  std::vector<float> twelve;
  // `polar_angle` cannot go below −180, so steps past the half turn are shifted by a full one:
  // item 7 is −210 + 360 = 150.
  for (int k = 1; k <= 11; ++k) twelve.push_back(-30.0f * static_cast<float>(k) + (k > 6 ? 360.0f : 0.0f));
  // atan2 gives (−180, 180]: item 6 sits at 180.
  twelve[5] = 180.0f;
  expect_angles(copy_angles(360, 12, true), twelve);
  // Total mode divides by the items, 180 ÷ 4 = 45, so the last copy is at −135 and not at −180.
  expect_angles(copy_angles(180, 4, true), {-45, -90, -135});
  // Incremental: the panel passes the increment × (items − 1).
  expect_angles(copy_angles(45.0f * 3, 4, false), {-45, -90, -135});
}

TEST(DuplicateShapesInCircle, NamesTurnsAndListLimit) {
  Drawing drawing = drawing_of({named(rectangle(10, 0, 2, 1), "Hole")});
  UndoManager undo;
  const IndexList selection{0};
  ASSERT_TRUE(duplicate_shapes_in_circle(0, 0, 360, drawing, selection, 4, true, true, std::nullopt, undo));
  ASSERT_EQ(drawing.shapes().size(), 4u);
  EXPECT_EQ(drawing.shapes()[1].name, "Hole_rot1");
  EXPECT_EQ(drawing.shapes()[3].name, "Hole_rot3");
  // The square's own rotation receives the same signed step as its position: −360 ÷ 4 = −90.
  EXPECT_NEAR(square_rotation(drawing.shapes()[1]), -90.0f, kTol);
  EXPECT_FALSE(drawing.shapes()[1].vector_group_id);

  core::drawing::Text g;
  // The results below show both fields at work: `{n}` counts items from 1 and `{1}` takes the
  // first column of the item's list row.
  g.text = "{n}:{1}";
  g.center_x = 5;
  Drawing texts = drawing_of({Shape("T", 0, g)});
  VariableTextPlan plan;
  plan.list = VariableList{{}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}};
  ASSERT_TRUE(duplicate_shapes_in_circle(0, 0, 360, texts, selection, 12, false, true, plan, undo));
  // Twelve items are asked for but the list has five rows, so the source and four copies remain.
  // The source itself is resolved with the first row.
  ASSERT_EQ(texts.shapes().size(), 5u);
  EXPECT_EQ(std::get<core::drawing::Text>(texts.shapes()[0].geometry).text, "1:a");
  EXPECT_EQ(std::get<core::drawing::Text>(texts.shapes()[4].geometry).text, "5:e");
}

TEST(DuplicateShapesInCircle, FewerThanTwoItemsOrNoShapesAddNothing) {
  Drawing drawing = drawing_of({rectangle(10, 0, 2, 1)});
  UndoManager undo;
  // `stale` points past the single shape in the drawing, so no source is left after the range
  // check.
  const IndexList selection{0}, stale{3};
  EXPECT_EQ(duplicate_shapes_in_circle(0, 0, 360, drawing, selection, 1, true, true, std::nullopt, undo).value(), 0u);
  EXPECT_EQ(duplicate_shapes_in_circle(0, 0, 360, drawing, stale, 6, true, true, std::nullopt, undo).value(), 0u);
  EXPECT_EQ(drawing.shapes().size(), 1u);
  // A repeat that adds nothing must not leave an empty undo step either.
  EXPECT_TRUE(undo.undo_stack.empty());
}

TEST(DuplicateShapesInCircle, RefusesMoreThanTheCopyLimitAndUndoesInOneStep) {
  Drawing drawing = drawing_of({rectangle(10, 0, 2, 1), rectangle(0, 10, 2, 1)});
  const std::vector<Shape> before = drawing.shapes();
  UndoManager undo;
  const IndexList both{0, 1};
  // With two sources, 5002 items mean 5001 × 2 = 10002 copies, just over the limit. The second
  // value would read as 0 if cut to 32 bits, and for the last one the number of copies does not
  // fit in 64 bits.
  for (std::uint64_t items : {std::uint64_t{5002}, std::uint64_t{4294967296u}, UINT64_MAX}) {
    const auto refused = duplicate_shapes_in_circle(0, 0, 360, drawing, both, items, true, true, std::nullopt, undo);
    ASSERT_FALSE(refused.ok()) << items;
    EXPECT_EQ(refused.error().message, "Too many copies (at most 10000).");
  }
  // Refusal must come before any change, so both the shapes and the undo stack are compared.
  EXPECT_EQ(drawing.shapes(), before);
  EXPECT_TRUE(undo.undo_stack.empty());

  ASSERT_TRUE(duplicate_shapes_in_circle(0, 0, 360, drawing, both, 6, true, true, std::nullopt, undo));
  // Two sources plus 5 × 2 copies make 12 shapes, all removed by a single undo.
  EXPECT_EQ(drawing.shapes().size(), 12u);
  ASSERT_EQ(undo.undo_stack.size(), 1u);
  ASSERT_TRUE(drawing.undo_last_action(undo));
  EXPECT_EQ(drawing.shapes(), before);
}

void expect_point(Point actual, Point expected) {
  EXPECT_NEAR(actual.x, expected.x, kTol);
  EXPECT_NEAR(actual.y, expected.y, kTol);
}

TEST(TurnedCopy, PointShapesTurnEvenWithoutRotatingCopies) {
  // A quarter turn clockwise about (1, 1).
  const core::drawing::Polyline line{{{1, 1}, {3, 1}, {3, 2}}, {{1, 0.5f}}, {}, false, 0.0f, 2, true};
  // `rotate_copies` is false here, yet the points still turn: (3, 2) lies 2 right and 1 up from
  // the centre, so it lands 1 right and 2 down, at (2, −1).
  const Shape poly = turned_copy(Shape("p", 0, line), 1, 1, -90, false);
  const auto& turned = std::get<core::drawing::Polyline>(poly.geometry);
  ASSERT_EQ(turned.points.size(), 3u);
  expect_point(turned.points[1], {1, -1});
  expect_point(turned.points[2], {2, -1});
  EXPECT_FALSE(turned.start_point_index);
  EXPECT_TRUE(turned.corner_fillets.empty());

  const Shape region = turned_copy(core::drawing::testing::region_shape(core::drawing::testing::square_ring(3, 1, 1)),
                                   1, 1, -90, false);
  const auto& ring = std::get<core::drawing::Region>(region.geometry).components.at(0).exterior;
  float sum_x = 0, sum_y = 0;
  // The last point of the closed ring repeats the first. Counting it would pull the mean towards
  // that corner, so both the loop and the divisor leave it out.
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum_x += ring[i].x;
    sum_y += ring[i].y;
  }
  expect_point({sum_x / static_cast<float>(ring.size() - 1), sum_y / static_cast<float>(ring.size() - 1)}, {1, -1});
  EXPECT_EQ(std::get<core::drawing::Region>(region.geometry).rotation, 0.0f);

  const Shape square = turned_copy(rectangle(3, 1, 2, 1), 1, 1, -90, false);
  // In contrast to the polyline, the square only changes place: its centre goes from (3, 1) to (1,
  // −1) while its rotation stays 0.
  EXPECT_EQ(square_rotation(square), 0.0f);
  expect_point({square.center().first, square.center().second}, {1, -1});
}

TEST(TurnedCopy, ArcEndsFollowTheTurn) {
  core::drawing::Arc g;
  g.center_x = 5;
  g.center_y = 0;
  g.radius = 2;
  g.start_angle = 0.0f;
  g.end_angle = 1.5707964f;
  g.clockwise = true;
  // A rotation other than zero checks that the midpoint calculation includes it along with the end
  // angles.
  g.rotation = 10.0f;
  const Shape source("a", 0, g);
  // Compares where the ends really lie instead of the stored fields, since a turn may be held in
  // the end angles or in the rotation and draw the same arc.
  const auto ends = [](const Shape& s) {
    const auto& a = std::get<core::drawing::Arc>(s.geometry);
    const float r = a.rotation * 0.017453292f;
    return std::pair<Point, Point>{
        {a.center_x + a.radius * std::cos(a.start_angle + r), a.center_y + a.radius * std::sin(a.start_angle + r)},
        {a.center_x + a.radius * std::cos(a.end_angle + r), a.center_y + a.radius * std::sin(a.end_angle + r)}};
  };
  const float turn = -60.0f;
  const float c = std::cos(turn * 0.017453292f), s = std::sin(turn * 0.017453292f);
  const auto turn_point = [&](Point p) { return Point{p.x * c - p.y * s, p.x * s + p.y * c}; };

  const auto [start, end] = ends(source);
  const auto [turned_start, turned_end] = ends(turned_copy(source, 0, 0, turn, true));
  expect_point(turned_start, turn_point(start));
  expect_point(turned_end, turn_point(end));

  // Without turning copies the arc only moves: its ends keep their offsets.
  const auto [moved_start, moved_end] = ends(turned_copy(source, 0, 0, turn, false));
  // Only the offset between the two ends is compared, which shows that the orientation is kept;
  // where the arc lands is not checked here.
  expect_point({moved_end.x - moved_start.x, moved_end.y - moved_start.y}, {end.x - start.x, end.y - start.y});
}

TEST(TurnedCopy, RasterQuarterTurnsFoldAway) {
  core::drawing::RasterImage g;
  g.min_x = 9;
  // With a size of 2 × 2 the image's middle is at (10, 0), so a quarter turn clockwise takes it to
  // (0, −10). Adding 1 to the minimum corner below gives that middle.
  g.min_y = -1;
  g.width = 2;
  g.height = 2;
  const Shape turned = turned_copy(Shape("img", 0, g), 0, 0, -90, true);
  const auto& image = std::get<core::drawing::RasterImage>(turned.geometry);
  EXPECT_NEAR(image.min_x + 1, 0.0f, kTol);
  EXPECT_NEAR(image.min_y + 1, -10.0f, kTol);
  EXPECT_NEAR(image.rotation, 0.0f, kTol);
  // −90° is the same as 270°, three quarter turns, so nothing is left over for the free rotation.
  EXPECT_EQ(image.quarter_turns, 3);
}

TEST(CircularRepeatTexts, ReadersAndDefaults) {
  struct Count {
    const char* text;
    std::uint64_t items;
  };
  // Counts below 3 and unreadable texts all end at 2, and 3 is the first count read as written.
  for (const Count& c : {Count{"1", 2}, Count{"abc", 2}, Count{"", 2}, Count{"3", 3}, Count{"+12", 12}})
    EXPECT_EQ(read_item_count(c.text), c.items) << c.text;
  EXPECT_EQ(read_increment_angle("x"), 30.0f);
  EXPECT_EQ(read_total_angle("x"), 360.0f);
  EXPECT_EQ(read_centre_coordinate("q"), 0.0f);

  CircularRepeatTexts texts;
  texts.items = "7";
  fill_empty_circular_texts(texts);
  EXPECT_EQ(texts.items, "7");
  EXPECT_EQ(texts.increment_angle, "45.0");
  EXPECT_EQ(texts.total_angle, "360.0");
  EXPECT_EQ(texts.centre_x, "0.0");
}

TEST(CircularRepeatTexts, CentreFollowsTheSelectionOnlyFromZero) {
  const std::vector<Shape> shapes = {rectangle(1, 2, 1, 1), rectangle(2, -1, 1, 1)};
  // Index 8 is past the end and must not count towards the mean: (1 + 2) ÷ 2 = 1.50 and (2 − 1) ÷
  // 2 = 0.50.
  const IndexList selection{0, 1, 8};
  CircularRepeatTexts texts;
  fill_empty_circular_texts(texts);
  refresh_centre_texts(texts, shapes, selection);
  EXPECT_EQ(texts.centre_x, "1.50");
  EXPECT_EQ(texts.centre_y, "0.50");

  texts.centre_x = "0.0";  // only one reads "0.0": a typed centre stays
  refresh_centre_texts(texts, shapes, selection);
  EXPECT_EQ(texts.centre_x, "0.0");
  EXPECT_EQ(texts.centre_y, "0.50");

  CircularRepeatTexts empty{"0.0", "0.0", "", "", ""};
  refresh_centre_texts(empty, shapes, IndexList{});
  // An empty selection still rewrites the text, and "0.00" no longer matches the "0.0" that allows
  // a refresh.
  EXPECT_EQ(empty.centre_x, "0.00");
}

TEST(CircularRepeatTexts, CentreFilter) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  // The cases cover, in turn, a fourth decimal, a minus after a digit, a doubled minus, a second
  // point, and letters.
  const Case cases[] = {{"-12.3456", "-12.345"}, {"1-2", "12"}, {"--3", "-3"}, {"1.2.3", "1.23"}, {"a1b", "1"}};
  for (const Case& c : cases) EXPECT_EQ(filter_centre_text(c.typed), c.kept) << c.typed;
}

TEST(ApplyCircularRepeat, ReadsTheAngleOfTheMode) {
  struct Case {
    const char* items;
    bool total_mode;
    const char* total;
    const char* increment;
    std::vector<float> angles;
  };
  // The first two cases reach the same angles by different routes: 180 ÷ 4 in total mode, and 45 ×
  // 3 ÷ 3 in incremental mode, where the total text is ignored.
  const Case cases[] = {
      {"4", true, "180", "45.0", {-45, -90, -135}},
      {"4", false, "180", "45.0", {-45, -90, -135}},
      {"3", false, "", "junk", {-30, -60}},  // unreadable increment: 30
      {"abc", true, "q", "", {180}},          // 2 items over 360
  };
  for (const Case& c : cases) {
    Drawing drawing = drawing_of({rectangle(10, 0, 2, 1)});
    UndoManager undo;
    CircularRepeatTexts texts{"0", "0", c.items, c.total, c.increment};
    const IndexList selection{0};
    ASSERT_TRUE(apply_circular_repeat(drawing, selection, texts, {true, c.total_mode}, std::nullopt, undo));
    std::vector<float> angles;
    for (std::size_t i = 1; i < drawing.shapes().size(); ++i) angles.push_back(polar_angle(drawing.shapes()[i]));
    expect_angles(angles, c.angles);
  }
}

}  // namespace circular_repeat_tests
}  // namespace app::drawing_ops
