#include "app/model/drawing_ops/mirror_shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/model/drawing_ops/shape_bounds.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace mirror_shapes_tests {

using core::drawing::FilletType;
using core::drawing::Point;
using core::drawing::Shape;
using core::drawing::testing::square;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

constexpr float kPi = std::numbers::pi_v<float>;

core::drawing::Drawing drawing_of(std::vector<Shape> shapes) {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager scratch;
  for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  return drawing;
}

Shape arc(float start, float end, float rotation = 0.0f) {
  core::drawing::Arc g;
  g.center_x = 3;
  g.center_y = 4;
  g.radius = 2;
  g.start_angle = start;
  g.end_angle = end;
  g.clockwise = true;
  g.rotation = rotation;
  return Shape("arc", 0, g);
}

Shape raster(std::uint8_t quarter_turns) {
  core::drawing::RasterImage g;
  g.min_x = 0;
  g.min_y = 0;
  g.width = 4;
  g.height = 2;
  g.quarter_turns = quarter_turns;
  return Shape("image", 0, g);
}

// The sheet point of an arc at angle t.
template <class A>
Point arc_point(const A& a, float t) {
  const float angle = t + a.rotation * 0.017453292f;
  return {a.center_x + a.radius * std::cos(angle), a.center_y + a.radius * std::sin(angle)};
}

// The mirrored geometry of one kind, kept by value.
template <class G>
G mirrored(const Shape& shape, MirrorDirection direction, float line_x, float line_y, bool copy = false) {
  return std::get<G>(create_mirrored_shape(shape, direction, copy, line_x, line_y).geometry);
}

void expect_near(Point a, Point b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

TEST(MirrorShapes, RightInPlaceAndAsACopy) {
  Shape source = square(5, 5, 10);
  source.name = "Box";
  source.vector_group_id = 3;
  {
    core::drawing::Drawing drawing = drawing_of({source});
    core::undo_manager::UndoManager undo;
    ASSERT_TRUE(mirror_shapes(drawing, IndexList{0}, MirrorDirection::right, false, undo));
    const ShapeBounds box = get_shape_bounds(drawing.shapes()[0]);
    EXPECT_FLOAT_EQ(box.min_x, 10.0f);
    EXPECT_FLOAT_EQ(box.max_x, 20.0f);
    EXPECT_EQ(drawing.shapes()[0].name, "Box");
    EXPECT_EQ(undo.undo_stack.size(), 1u);
  }
  core::drawing::Drawing drawing = drawing_of({source});
  core::undo_manager::UndoManager undo;
  ASSERT_TRUE(mirror_shapes(drawing, IndexList{0, 5}, MirrorDirection::right, true, undo));
  ASSERT_EQ(drawing.shapes().size(), 2u);
  EXPECT_EQ(get_shape_bounds(drawing.shapes()[0]), get_shape_bounds(source));
  const Shape& copy = drawing.shapes()[1];
  EXPECT_EQ(copy.name, "Box_mirrored");
  EXPECT_FALSE(copy.vector_group_id.has_value());
  EXPECT_FLOAT_EQ(get_shape_bounds(copy).min_x, 10.0f);
  EXPECT_FLOAT_EQ(get_shape_bounds(copy).max_x, 20.0f);
  ASSERT_EQ(undo.undo_stack.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::undo_manager::ShapesRepeated>(undo.undo_stack[0].kind));
  ASSERT_TRUE(drawing.undo_last_action(undo));
  EXPECT_EQ(drawing.shapes().size(), 1u);
}

TEST(MirrorShapes, NothingWithinTheDrawingChangesNothing) {
  core::drawing::Drawing drawing = drawing_of({square(5, 5, 10)});
  core::undo_manager::UndoManager undo;
  EXPECT_FALSE(mirror_shapes(drawing, IndexList{4}, MirrorDirection::up, true, undo));
  EXPECT_FALSE(mirror_shapes(drawing, IndexList{}, MirrorDirection::up, false, undo));
  EXPECT_TRUE(mirrored_copies(drawing.shapes(), IndexList{1, 9}, MirrorDirection::left).empty());
  EXPECT_EQ(drawing.shapes().size(), 1u);
  EXPECT_TRUE(undo.undo_stack.empty());
}

TEST(MirrorShapes, TwoShapesMirroredUpKeepTheirDistance) {
  core::drawing::Drawing drawing = drawing_of({square(5, 5, 2), square(8, 10, 2)});
  core::undo_manager::UndoManager undo;
  ASSERT_TRUE(mirror_shapes(drawing, IndexList{1, 0}, MirrorDirection::up, false, undo));
  // Both reflect across y = 11, the top of their common box.
  const ShapeBounds low = get_shape_bounds(drawing.shapes()[0]);
  const ShapeBounds high = get_shape_bounds(drawing.shapes()[1]);
  EXPECT_FLOAT_EQ(low.min_y, 16.0f);
  EXPECT_FLOAT_EQ(low.max_y, 18.0f);
  EXPECT_FLOAT_EQ(high.min_y, 11.0f);
  EXPECT_FLOAT_EQ(high.max_y, 13.0f);
  EXPECT_FLOAT_EQ(low.min_x, 4.0f);
  EXPECT_FLOAT_EQ(high.min_x, 7.0f);
  EXPECT_EQ(undo.undo_stack.size(), 2u);
}

TEST(MirrorShapes, EachKindAcrossBothAxes) {
  core::drawing::Square rounded = std::get<core::drawing::Square>(square(0, 0, 10).geometry);
  rounded.corner_radius[0] = 3.0f;
  rounded.fillet_type[0] = FilletType::DogBone;
  rounded.internal_corners[0] = true;
  rounded.rotation = 20.0f;
  const Shape rect("r", 0, rounded);

  struct SquareCase {
    MirrorDirection direction;
    std::size_t corner;
  };
  for (const SquareCase c : {SquareCase{MirrorDirection::left, 1}, SquareCase{MirrorDirection::down, 3}}) {
    const auto g = mirrored<core::drawing::Square>(rect, c.direction, 0, 0);
    for (std::size_t i = 0; i < 4; ++i) {
      const bool moved_here = i == c.corner;
      EXPECT_EQ(g.corner_radius[i], moved_here ? 3.0f : 0.0f) << i;
      EXPECT_EQ(g.fillet_type[i], moved_here ? FilletType::DogBone : FilletType::Regular) << i;
      EXPECT_EQ(g.internal_corners[i], moved_here) << i;
    }
    // Rotations keep their sign when they wrap.
    EXPECT_FLOAT_EQ(g.rotation, -20.0f);
  }

  struct RasterCase {
    MirrorDirection direction;
    std::uint8_t before;
    std::uint8_t after;
  };
  const RasterCase rasters[] = {{MirrorDirection::left, 1, 3}, {MirrorDirection::up, 1, 1},
                                {MirrorDirection::right, 0, 0}, {MirrorDirection::down, 0, 2},
                                {MirrorDirection::left, 2, 2},  {MirrorDirection::up, 3, 3}};
  for (const RasterCase& c : rasters) {
    const auto g = mirrored<core::drawing::RasterImage>(raster(c.before), c.direction, 10, 10);
    EXPECT_EQ(g.quarter_turns, c.after) << int(c.before);
    EXPECT_TRUE(g.mirrored);
  }
  const auto image = mirrored<core::drawing::RasterImage>(raster(0), MirrorDirection::left, 10, 0);
  EXPECT_FLOAT_EQ(image.min_x, 16.0f);
  EXPECT_FLOAT_EQ(image.min_y, 0.0f);

  struct ArcCase {
    MirrorDirection direction;
    float start;
    float end;
  };
  for (const ArcCase c : {ArcCase{MirrorDirection::left, kPi / 2, kPi}, ArcCase{MirrorDirection::down, -kPi / 2, 0}}) {
    const auto g = mirrored<core::drawing::Arc>(arc(0, kPi / 2), c.direction, 0, 0);
    EXPECT_FLOAT_EQ(g.start_angle, c.start);
    EXPECT_FLOAT_EQ(g.end_angle, c.end);
  }

  core::drawing::Polyline line;
  line.points = {{0, 0}, {4, 0}, {4, 3}};
  line.corner_fillets = {{1, 1.0f}};
  line.fillet_type = {{1, FilletType::DogBone}};
  line.start_point_index = 2;
  line.start_point_mid_edge = true;
  const auto mirrored_line = mirrored<core::drawing::Polyline>(Shape("p", 0, line), MirrorDirection::right, 4, 0, true);
  EXPECT_EQ(mirrored_line.points, (std::vector<Point>{{8, 0}, {4, 0}, {4, 3}}));
  EXPECT_TRUE(mirrored_line.corner_fillets.empty());
  EXPECT_EQ(mirrored_line.fillet_type, line.fillet_type);
  EXPECT_EQ(mirrored_line.rotation, 0.0f);
  EXPECT_FALSE(mirrored_line.start_point_index.has_value());
  EXPECT_FALSE(mirrored_line.start_point_mid_edge);
}

TEST(MirrorShapes, TurnedShapesReflectOnTheSheet) {
  // A turned polyline: its sheet points reflect, whatever the turn.
  core::drawing::Polyline line;
  line.points = {{0, 0}, {6, 0}, {6, 2}};
  line.rotation = 30.0f;
  const std::vector<Point> before = core::drawing::polyline_world_points(line.points, line.rotation);
  const auto turned_line = mirrored<core::drawing::Polyline>(Shape("p", 0, line), MirrorDirection::left, -1, 0);
  const std::vector<Point> after = core::drawing::polyline_world_points(turned_line.points, turned_line.rotation);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) expect_near(after[i], {-2.0f - before[i].x, before[i].y}, "point");

  // A turned arc: its end points reflect.
  const Shape turned = arc(0.2f, 1.3f, 25.0f);
  const auto& a = std::get<core::drawing::Arc>(turned.geometry);
  for (const MirrorDirection d : {MirrorDirection::right, MirrorDirection::up}) {
    const auto m = mirrored<core::drawing::Arc>(turned, d, 7, 7);
    auto reflect = [&](Point p) { return d == MirrorDirection::right ? Point{14 - p.x, p.y} : Point{p.x, 14 - p.y}; };
    expect_near(arc_point(m, m.end_angle), reflect(arc_point(a, a.start_angle)), "arc start");
    expect_near(arc_point(m, m.start_angle), reflect(arc_point(a, a.end_angle)), "arc end");
  }

  // A polygon's rounded vertex stays on the same corner of the outline.
  core::drawing::Polygon hexagon;
  hexagon.radius = 5;
  hexagon.sides = 6;
  hexagon.rotation = 10;
  hexagon.corner_fillets = {{1, 1.5f}};
  hexagon.fillet_type = {{1, FilletType::DogBone}};
  const Shape poly("h", 0, hexagon);
  auto vertex = [](const core::drawing::Polygon& g, std::size_t i) {
    const float angle = (90.0f - static_cast<float>(i) * 60.0f + g.rotation) * 0.017453292f;
    return Point{g.center_x + g.radius * std::cos(angle), g.center_y + g.radius * std::sin(angle)};
  };
  for (const MirrorDirection d : {MirrorDirection::left, MirrorDirection::down}) {
    const auto m = mirrored<core::drawing::Polygon>(poly, d, 0, 0);
    ASSERT_EQ(m.corner_fillets.size(), 1u);
    const std::size_t moved_to = m.corner_fillets.begin()->first;
    EXPECT_EQ(m.fillet_type.at(moved_to), FilletType::DogBone);
    const Point old_corner = vertex(hexagon, 1);
    const Point reflected = d == MirrorDirection::left ? Point{-old_corner.x, old_corner.y}
                                                       : Point{old_corner.x, -old_corner.y};
    expect_near(vertex(m, moved_to), reflected, "rounded vertex");
  }
}

TEST(MirrorShapes, JoinedPathArcsStayJoined) {
  core::drawing::JoinedPath path;
  core::drawing::ArcSegment bend;
  bend.center_x = 10;
  bend.center_y = 5;
  bend.radius = 5;
  bend.start_angle = -kPi / 2;
  bend.end_angle = kPi / 2;
  bend.clockwise = true;
  path.segments = {core::drawing::LineSegment{{0, 0}, {10, 0}}, bend, core::drawing::LineSegment{{10, 10}, {0, 10}}};
  for (const MirrorDirection d : {MirrorDirection::left, MirrorDirection::up}) {
    const auto m = mirrored<core::drawing::JoinedPath>(Shape("j", 0, path), d, 0, 10);
    const auto& first = std::get<core::drawing::LineSegment>(m.segments[0]);
    const auto& middle = std::get<core::drawing::ArcSegment>(m.segments[1]);
    const auto& last = std::get<core::drawing::LineSegment>(m.segments[2]);
    expect_near(arc_point(middle, middle.start_angle), first.end, "arc joins the line before it");
    expect_near(arc_point(middle, middle.end_angle), last.start, "arc joins the line after it");
    // Halfway along its travel the arc passes the reflection of the old
    // bend's far point.
    const float mid = middle.start_angle + (middle.clockwise ? 1.0f : -1.0f) * kPi / 2;
    const Point far_point = d == MirrorDirection::left ? Point{-15, 5} : Point{15, 15};
    expect_near(arc_point(middle, mid), far_point, "arc bulges the mirrored way");
  }
}

TEST(MirrorPicker, ClicksChooseByTheLargerOffsetOutsideTheDiamond) {
  struct Case {
    float dx;
    float dy;
    std::optional<MirrorDirection> expected;
  };
  const Case cases[] = {
      {0, 0, std::nullopt},
      {12, -13, std::nullopt},
      {-25, 0, std::nullopt},
      {-26, 0, MirrorDirection::left},
      {30, 10, MirrorDirection::right},
      {10, -30, MirrorDirection::up},
      {-5, 40, MirrorDirection::down},
      {20, 20, MirrorDirection::down},
  };
  for (const Case& c : cases) EXPECT_EQ(mirror_picker_direction(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

TEST(MirrorPanelModel, ListComesFromThePickSetAndApplyCloses) {
  ui_memory::UiMemory memory;
  state::MirrorPanel panel;
  panel.picks = state::ShapeIndexSet{1, 0};
  EXPECT_EQ(sync_mirror_list(memory, panel), (IndexList{0, 1}));
  memory.set<IndexList>(Id(keys::mirror_selected_indices), IndexList{1, 1});
  EXPECT_EQ(sync_mirror_list(memory, panel), (IndexList{1}));
  EXPECT_EQ(*panel.picks, (state::ShapeIndexSet{1}));

  core::drawing::Drawing drawing = drawing_of({square(0, 0, 2), square(5, 5, 10)});
  core::undo_manager::UndoManager undo;
  panel.direction = static_cast<std::uint8_t>(MirrorDirection::right);
  panel.copy = true;
  ASSERT_TRUE(apply_mirror_panel(memory, panel, drawing, undo, nullptr));
  ASSERT_EQ(drawing.shapes().size(), 3u);
  EXPECT_EQ(drawing.shapes()[2].name, "square_mirrored");
  EXPECT_FALSE(panel.picks.has_value());
  EXPECT_FALSE(memory.contains(Id(keys::mirror_selected_indices)));
}

TEST(MirrorPanelModel, RasterCopiesAreNamedAsDuplicatesAndHandedOn) {
  ui_memory::UiMemory memory;
  state::MirrorPanel panel;
  Shape image = raster(0);
  image.name = "photo";
  Shape taken = square(40, 0, 2);
  taken.name = "photo copy";
  core::drawing::Drawing drawing = drawing_of({image, square(0, 0, 2), taken});
  core::undo_manager::UndoManager undo;
  panel.picks = state::ShapeIndexSet{0, 1};
  panel.copy = true;
  std::vector<std::pair<std::string, std::string>> handed;
  ASSERT_TRUE(apply_mirror_panel(memory, panel, drawing, undo, [&](const std::string& source, Shape copy) {
    handed.emplace_back(source, copy.name);
  }));
  EXPECT_EQ(handed, (std::vector<std::pair<std::string, std::string>>{{"photo", "photo copy 2"}}));
  ASSERT_EQ(drawing.shapes().size(), 4u);
  EXPECT_EQ(drawing.shapes()[3].name, "square_mirrored");
  EXPECT_EQ(undo.undo_stack.size(), 1u);
}

TEST(MirrorPanelModel, DuplicateNames) {
  const std::vector<Shape> none;
  EXPECT_EQ(unique_duplicate_shape_name(none, ""), "Vector copy");
  Shape a = square(0, 0, 1);
  a.name = "A copy";
  Shape b = square(0, 0, 1);
  b.name = "A copy 2";
  const std::vector<Shape> taken{b, a};
  EXPECT_EQ(unique_duplicate_shape_name(taken, "A"), "A copy 3");
  EXPECT_EQ(unique_duplicate_shape_name(taken, "B"), "B copy");
}

}  // namespace mirror_shapes_tests
}  // namespace app::drawing_ops
