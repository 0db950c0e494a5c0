/*
 * Checks the fillet hover searches on their own and then the whole frame step with clicks. The
 * hover tests place shapes in a view of one pixel per unit, so tolerances can be read directly as
 * world distances. The click tests use a Bench that keeps a drawing, its undo history and the
 * interface memory across clicks, because toggles and applied radii build on what earlier clicks
 * stored. Results are read from the geometry, the history and the memory keys.
 */
#include "app/model/canvas/fillet_pick.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/frame_overlays.hpp"
#include "app/model/drawing_ops/fillet_panel.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::fillet_pick {
namespace fillet_pick_tests {

namespace drawing = core::drawing;
using core::undo_manager::UndoManager;
using ui_memory::Id;

drawing::Shape shape(drawing::ShapeGeometry geometry) { return drawing::Shape("s", 0, std::move(geometry)); }

drawing::Shape square(float cx, float cy, float w, float h) {
  return shape(drawing::Square{.center_x = cx, .center_y = cy, .width = w, .height = h});
}

drawing::Shape polyline(drawing::Ring points) {
  drawing::Polyline line;
  line.points = std::move(points);
  return shape(line);
}

// One pixel per unit; the world origin at canvas pixel (1000, 1000), y up.
// The canvas starts at window (0, 0).
CoordinateTransformer view() {
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 2000, 2000};
  // 200 pixels cover 200 units in both directions, which makes the scale 1. The centre of this
  // rectangle is the canvas pixel of the world origin.
  t.material_rect = {900, 900, 1100, 1100};
  t.material_width = 200;
  t.material_height = 200;
  return t;
}

// The canvas pixel of a world point.
Point px(float x, float y) { return {1000.0f + x, 1000.0f - y}; }

// Starts from a new detection, so the default tolerance applies and no earlier hit can show
// through.
std::optional<HoveredCornerInfo> corner_at(const std::vector<drawing::Shape>& shapes, Point pointer) {
  GfxCornerDetection d;
  d.update_hovered_corner(shapes, view(), pointer.x, pointer.y);
  return d.hovered_corner;
}

std::optional<HoveredEdgeSideInfo> side_at(const std::vector<drawing::Shape>& shapes, Point pointer) {
  GfxCornerDetection d;
  d.update_hovered_edge_side(shapes, view(), pointer.x, pointer.y);
  return d.hovered_edge_side;
}

TEST(FilletCornerHover, CornersAndMidpointsWithinTwelvePixelsWithTiesToTheFirstMet) {
  // The first two squares coincide, which makes every one of their points an exact tie between
  // shapes. The third is small enough for a corner and a midpoint to lie within reach of the same
  // pointer.
  const std::vector<drawing::Shape> shapes{square(0, 0, 100, 100), square(0, 0, 100, 100), square(300, 0, 20, 20)};
  struct Case {
    const char* name;
    Point pointer;
    std::optional<std::size_t> shape;
    std::size_t corner;
    CornerPointKind kind;
  };
  // The top-left corner of the first square is at pixel (950, 950), so y = 961.9 is inside the
  // tolerance and y = 962 is exactly 12 away and refused. The point (295, 10) lies 5 pixels from
  // both the corner (290, 10) and the midpoint (300, 10) of the small square, and the vertex wins
  // because vertices are tried first.
  const Case cases[] = {
      {"11.9 px below the top-left corner", {950, 961.9f}, 0, 0, CornerPointKind::Vertex},
      {"12 px below it", {950, 962}, std::nullopt, 0, CornerPointKind::Vertex},
      {"equal corners of two shapes: the lower shape", px(-52, 52), 0, 0, CornerPointKind::Vertex},
      {"near the middle of the top edge", px(1, 53), 0, 0, CornerPointKind::EdgeMidpoint},
      {"near the middle of the left edge", px(-52, 0), 0, 3, CornerPointKind::EdgeMidpoint},
      {"between a corner and a midpoint: the vertex", px(295, 10), 2, 0, CornerPointKind::Vertex},
      {"the bottom-right corner", px(49, -49), 0, 2, CornerPointKind::Vertex},
  };
  for (const Case& c : cases) {
    const auto hit = corner_at(shapes, c.pointer);
    ASSERT_EQ(hit.has_value(), c.shape.has_value()) << c.name;
    // Cases that expect no hit have nothing more to compare; their corner and kind are only
    // fillers.
    if (!hit) continue;
    EXPECT_EQ(hit->shape_index, *c.shape) << c.name;
    EXPECT_EQ(hit->corner_index, c.corner) << c.name;
    EXPECT_EQ(hit->point_kind, c.kind) << c.name;
    EXPECT_EQ(hit->shape_class, CornerShapeClass::Rectangle) << c.name;
  }
}

TEST(FilletCornerHover, OpenPolylinesOfferNoClosingMidpointOrEdgesPastTheirEnds) {
  const drawing::Ring open{{0, 0}, {40, 0}, {40, 40}};
  drawing::Ring closed = open;
  closed.push_back({0.0f, 0.0000005f});  // repeats the first point within 1e-6
  // Halfway between (40, 40) and (0, 0). All three vertices are about 28.3 pixels away, so only a
  // midpoint on the closing edge can answer here.
  const Point closing_mid = px(20, 20);
  EXPECT_FALSE(corner_at({polyline(open)}, closing_mid)) << "no midpoint past the ends";
  const auto hit = corner_at({polyline(closed)}, closing_mid);
  ASSERT_TRUE(hit);
  // The closing edge starts at the third point, hence index 2. The repeated end point does not
  // count as a corner of its own.
  EXPECT_EQ(hit->corner_index, 2u);
  EXPECT_EQ(hit->point_kind, CornerPointKind::EdgeMidpoint);
  EXPECT_EQ(hit->shape_class, CornerShapeClass::Polyline);

  // Beside the closing edge near point 0.
  EXPECT_FALSE(side_at({polyline(open)}, px(10, 20)));
  // The nearest point on the closing edge is (10, 10), about 7.1 pixels from the pointer and 14.1
  // from point 0. The bottom edge is 15 away, so the closing edge wins, and for point 0 it is the
  // arriving one.
  const auto side = side_at({polyline(closed)}, px(5, 15));
  ASSERT_TRUE(side);
  EXPECT_EQ(side->corner_index, 0u);
  EXPECT_EQ(side->side, EdgeSide::Entry);
}

TEST(FilletEdgeHover, AnEdgeCountsNearItsCornerOnly) {
  const std::vector<drawing::Shape> shapes{square(0, 0, 200, 200)};
  struct Case {
    const char* name;
    Point pointer;
    std::optional<std::size_t> corner;
    EdgeSide side;
  };
  // The corners lie at 100 units from the origin on both axes. At (-70, 85) the top edge is 15
  // away and the left edge 30, so only the top one is in reach, and it leaves corner 0. Seen from
  // corner 1 the same edge is the arriving one, which is why (70, 85) gives Entry.
  const Case cases[] = {
      {"15 px from the top edge, 30 px along from the top-left corner", px(-70, 85), 0, EdgeSide::Exit},
      {"15 px from the left edge, 30 px down from the top-left corner", px(-85, 70), 0, EdgeSide::Entry},
      {"30 px along the top edge from the top-right corner", px(70, 85), 1, EdgeSide::Entry},
      {"45 px along from every corner", px(-55, 85), std::nullopt, EdgeSide::Exit},
      {"21 px from every edge", px(-79, 79), std::nullopt, EdgeSide::Exit},
  };
  for (const Case& c : cases) {
    const auto hit = side_at(shapes, c.pointer);
    ASSERT_EQ(hit.has_value(), c.corner.has_value()) << c.name;
    if (!hit) continue;
    EXPECT_EQ(hit->corner_index, *c.corner) << c.name;
    EXPECT_EQ(hit->side, c.side) << c.name;
  }
}

// A drawing, its history and the interface memory of one fillet session.
struct Bench {
  drawing::Drawing d;
  UndoManager undo;
  ui_memory::UiMemory memory;
  std::optional<std::size_t> primary;
  bool tbone = false;
  FilletType type = FilletType::Regular;

  explicit Bench(std::vector<drawing::Shape> shapes) {
    // The shapes are added under a separate history, so that the Bench's own undo stack holds only
    // what the clicks caused.
    UndoManager setup;
    for (drawing::Shape& s : shapes) d.add_shape(std::move(s), setup);
  }
  void radius(std::string text) { memory.set(slots::fillet_radius_value, std::move(text)); }
  // The detection is new for each click while memory, drawing and primary carry over, so state
  // passes from click to click only through those.
  bool click(Point pointer) {
    GfxCornerDetection detection;
    const FilletModeInput in{.active = true, .tbone = tbone, .fillet_type = type, .pointer_local = pointer,
                             .primary_clicked = true};
    return handle_fillet_mode(in, detection, memory, d, undo, view(), primary);
  }
  drawing_ops::SelectedCorners corners() const {
    return memory.get_or<drawing_ops::SelectedCorners>(slots::selected_corners, {});
  }
  const drawing::Square& square0() const { return std::get<drawing::Square>(d.shapes()[0].geometry); }
};

TEST(FilletClick, ARadiusTooLargeForTheCornerIsLimitedAndReported) {
  Bench b({square(0, 0, 10, 10)});
  b.radius("8");
  b.type = FilletType::DogBone;
  EXPECT_TRUE(b.click(px(-5, 5)));
  // The expected limit is 10 * 0.7071 / 1.7071, about 4.142, well below the 8 that was typed.
  EXPECT_NEAR(b.square0().corner_radius[0], 10.0 * std::sin(M_PI / 4) / (1 + std::sin(M_PI / 4)), 1e-3);
  EXPECT_EQ(b.square0().fillet_type[0], FilletType::DogBone);
  EXPECT_EQ(b.memory.get<std::string>(slots::fillet_error_message),
            "Requested 8.000 mm was limited to 4.142 mm for that corner.");
  // One click makes one undo step, even when the radius was limited.
  EXPECT_EQ(b.undo.undo_stack.size(), 1u);
  EXPECT_EQ(b.primary, 0u);
}

TEST(FilletClick, ARadiusOnAMidpointFilletsItsCornerAndClearsTheInternalFlag) {
  drawing::Square sq{.center_x = 0, .center_y = 0, .width = 100, .height = 100};
  sq.internal_corners[0] = true;
  Bench b({shape(sq)});
  b.radius("2.5");
  // Two pixels above the middle of the top edge. That midpoint has index 0, so the fillet lands on
  // corner 0, the one whose internal flag was set above.
  b.click(px(0, 52));
  EXPECT_EQ(b.square0().corner_radius[0], 2.5f);
  EXPECT_FALSE(b.square0().internal_corners[0]);
  // 2.5 fits the corner, so nothing was limited and no message may appear.
  EXPECT_FALSE(b.memory.get<std::string>(slots::fillet_error_message));
}

TEST(FilletClick, WithoutAUsableRadiusAClickTogglesTheCorner) {
  // Zero and -1 read as numbers but are not positive; "abc" does not read as one, and " 2" is
  // refused for its leading space.
  for (const char* text : {"0", "abc", " 2", "-1"}) {
    Bench b({square(0, 0, 100, 100), square(300, 0, 100, 100)});
    // Shape 1 is in the list beforehand, to show that clicking shape 0 adds to the list and keeps
    // it in order instead of replacing it.
    b.memory.set(slots::fillet_selected_indices, std::vector<std::size_t>{1});
    b.radius(text);
    // The top-right corner, index 1. False is expected because a toggle changes only the memory,
    // not the drawing.
    EXPECT_FALSE(b.click(px(50, 50))) << text;
    EXPECT_EQ(b.corners(), (drawing_ops::SelectedCorners{{0, {1}}})) << text;
    b.click(px(50, 50));
    EXPECT_EQ(b.corners(), (drawing_ops::SelectedCorners{{0, {}}})) << text << ": the empty set stays";
    EXPECT_TRUE(b.undo.undo_stack.empty()) << text;
    EXPECT_EQ(b.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices),
              (std::vector<std::size_t>{0}))
        << text;
    EXPECT_EQ(b.memory.get<std::vector<std::size_t>>(slots::fillet_selected_indices),
              (std::vector<std::size_t>{0, 1}))
        << text;
  }
}

TEST(FilletClick, TBoneClicksPickASideSwitchItAndRemoveIt) {
  Bench b({square(0, 0, 200, 200)});
  b.tbone = true;
  b.type = FilletType::TBoneEntry;
  // Both points lie near corner 0: this one beside the left edge, which arrives there, the next
  // beside the top edge, which leaves it.
  const Point entry = px(-85, 70);
  const Point exit = px(-70, 85);
  const auto sides = [&] { return b.memory.get_or<drawing_ops::TboneSides>(slots::selected_tbone_sides, {}); };
  b.click(entry);
  EXPECT_EQ(b.corners(), (drawing_ops::SelectedCorners{{0, {0}}}));
  // The key is the shape and corner pair, and the value 1 stands for Entry; after the switch below
  // it becomes 0 for Exit.
  EXPECT_EQ(sides(), (drawing_ops::TboneSides{{{0, 0}, std::uint8_t{1}}}));
  b.click(exit);
  EXPECT_EQ(sides(), (drawing_ops::TboneSides{{{0, 0}, std::uint8_t{0}}}));
  // The same side a second time takes the corner away. Both maps end up empty, with no leftover
  // entry for the shape.
  b.click(exit);
  EXPECT_TRUE(b.corners().empty());
  EXPECT_TRUE(sides().empty());

  // Leaves a pending pick behind first, so that the checks after the applied radius can show that
  // it was cleared.
  b.click(entry);
  b.radius("3");
  EXPECT_TRUE(b.click(exit));
  EXPECT_EQ(b.square0().corner_radius[0], 3.0f);
  // The Bench's type is still TBoneEntry, so this value can only come from the side that was
  // clicked.
  EXPECT_EQ(b.square0().fillet_type[0], FilletType::TBoneExit);
  EXPECT_FALSE(b.memory.get<drawing_ops::TboneSides>(slots::selected_tbone_sides));
  EXPECT_TRUE(b.corners().empty());
}

TEST(FilletHoverKeys, TheFrameStepPublishesWhatTheCanvasAndPanelRead) {
  Bench b({square(0, 0, 100, 100)});
  // One detection serves all the frames below, unlike in Bench::click, so the second frame also
  // shows that an old hit is dropped.
  GfxCornerDetection detection;
  FilletModeInput in{.active = true, .pointer_local = px(50, 50)};
  handle_fillet_mode(in, detection, b.memory, b.d, b.undo, view(), b.primary);
  EXPECT_EQ(b.memory.get<HoveredFilletCorner>(slots::fillet_hovered_corner_info), (HoveredFilletCorner{0, 1}));
  EXPECT_EQ(detection.hovered_corner->position, px(50, 50)) << "window pixels";
  // The centre of the square is 50 pixels from the nearest midpoint, so there is no hit and the
  // key must be removed, not left at its old value.
  in.pointer_local = px(0, 0);
  handle_fillet_mode(in, detection, b.memory, b.d, b.undo, view(), b.primary);
  EXPECT_FALSE(b.memory.contains(slots::fillet_hovered_corner_info));
  // Without a pointer the keys keep their values.
  b.memory.set(slots::fillet_hovered_corner_info, HoveredFilletCorner{0, 3});
  in.pointer_local.reset();
  handle_fillet_mode(in, detection, b.memory, b.d, b.undo, view(), b.primary);
  EXPECT_EQ(b.memory.get<HoveredFilletCorner>(slots::fillet_hovered_corner_info), (HoveredFilletCorner{0, 3}));
}

}  // namespace fillet_pick_tests
}  // namespace app::canvas::fillet_pick
