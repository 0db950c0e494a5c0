/*
 * Tests the node-edit tool from its single steps up to whole gestures. The first groups call
 * writing back, picking, key remapping and placing directly on hand-made sessions and points. The
 * tool tests drive update_node_edit_tool frame by frame through Bench, which keeps drawing, undo
 * stack and draft state between frames as the canvas would. View and world share one scale, so
 * pixel distances can be read straight from world coordinates, and the size of the undo stack
 * shows how many steps a gesture recorded.
 */
#include "app/model/canvas/node_edit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::node_edit {
namespace node_edit_tests {

namespace drawing = core::drawing;
using core::undo_manager::UndoManager;

drawing::Shape shape(drawing::ShapeGeometry geometry) { return drawing::Shape("s", 0, std::move(geometry)); }

// One pixel per unit, the world origin at window (0, 0), y up.
CoordinateTransformer unit_view() {
  CoordinateTransformer t;
  // The material is 200 units wide on a rectangle of 200 pixels, which makes the scale 1 and the
  // pick radius of 12 pixels equal to 12 units.
  t.canvas_rect = {-1000, -1000, 1000, 1000};
  t.material_rect = {-100, -100, 100, 100};
  t.material_width = 200;
  t.material_height = 200;
  return t;
}

void expect_near(PointF32 a, PointF32 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

// Gets the session the way the tool does, through sync_session on a temporary drawing. The result
// is a copy, so it outlives that drawing, and a failed build yields an empty session after the
// failed check instead of reading an empty optional.
NodeEditSession session_of(const drawing::Shape& s) {
  drawing::Drawing d;
  UndoManager undo;
  d.add_shape(s, undo);
  state::NodeEditDraftState state;
  sync_session(state, d, 0);
  EXPECT_TRUE(state.session);
  return state.session.value_or(NodeEditSession{});
}

// A drawing with one shape and the tool switched on, driven frame by frame.
struct Bench {
  drawing::Drawing d;
  UndoManager undo;
  std::optional<state::NodeEditDraftState> tool = state::NodeEditDraftState{};
  CoordinateTransformer view = unit_view();
  SnapChoice snap;

  explicit Bench(drawing::Shape s) {
    // Adding the shape goes to a separate manager, so `undo` starts empty and the tests can count
    // gesture steps from zero.
    UndoManager setup;
    d.add_shape(std::move(s), setup);
  }

  // The world point on screen.
  static Point at(float x, float y) { return {x, -y}; }

  // Passes no primary shape, so the tool falls back to the front of the selection, shape 0. The
  // scale of 1.0 has to match unit_view.
  NodeEditFrame frame(NodeEditInput in) {
    in.pointer_inside = true;
    const std::vector<std::size_t> selection{0};
    return update_node_edit_tool(in, tool, d, std::nullopt, selection, view, snap, undo, 1.0f);
  }
  NodeEditFrame idle(Point p) { return frame({.pointer = p}); }
  // Pressed and held are set together, so the drag starts and moves the knot to the pointer within
  // this one frame.
  NodeEditFrame press(Point p) { return frame({.pointer = p, .pressed = true, .held = true}); }
  NodeEditFrame hold(Point p, bool shift = false) { return frame({.pointer = p, .held = true, .shift_held = shift}); }
  NodeEditFrame release(Point p) { return frame({.pointer = p, .released = true}); }
  // The toolkit reports a click at the release that ends a short press.
  NodeEditFrame click(Point p) {
    // Two frames, as the press may already start a drag that the second frame ends before it tests
    // the click. A change made in the first frame is carried into the result.
    const NodeEditFrame down = press(p);
    NodeEditFrame up = frame({.pointer = p, .released = true, .clicked = true});
    up.changed = up.changed || down.changed;
    return up;
  }

  const drawing::Shape& shape0() const { return d.shapes()[0]; }
};

TEST(NodeEditCommit, ACircleBecomesAClosedCounterClockwisePolylineThatGivesBackItsKnots) {
  const NodeEditSession session = session_of(shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 10}));
  // Starts from a default circle, so the polyline checked below can only come from the session.
  drawing::Shape written = shape(drawing::Circle{});
  apply_session_to_shape(written, session);
  const auto* line = std::get_if<drawing::Polyline>(&written.geometry);
  ASSERT_TRUE(line);
  // 8 knots on a ring give 8 segments of 16 samples, 128 points, and the repeated first point
  // makes 129.
  ASSERT_EQ(line->points.size(), 129u);
  EXPECT_EQ(line->points.back(), line->points.front());
  EXPECT_FALSE(line->clockwise);
  EXPECT_EQ(written.node_edit_smooth, 8u);
  // The round trip depends on the stored knot count: with it the 129 points are read back as 8
  // smooth knots rather than as 129 corners.
  const auto again = build_node_edit_points(written);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->smooth);
  ASSERT_EQ(again->knots.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) expect_near(again->knots[i], session.knots[i], "knot " + std::to_string(i));
}

TEST(NodeEditCommit, AnArcBecomesAnOpenPolylineWoundAsTheMetaSaysWhateverItsFlag) {
  for (const bool flag : {true, false}) {
    const NodeEditSession session = session_of(
        shape(drawing::Arc{.center_x = 0, .center_y = 0, .radius = 5, .start_angle = 0, .end_angle = 1, .clockwise = flag}));
    drawing::Shape written = shape(drawing::Circle{});
    apply_session_to_shape(written, session);
    const auto* line = std::get_if<drawing::Polyline>(&written.geometry);
    ASSERT_TRUE(line) << flag;
    // An open line has one segment fewer than knots: 7 segments of 16 samples plus the end point
    // make 113.
    EXPECT_EQ(line->points.size(), 113u) << flag;
    // No area is computed for an open session; the winding is copied from the meta, which is not
    // clockwise for either flag of the arc.
    EXPECT_FALSE(line->clockwise) << flag;
  }
}

TEST(NodeEditCommit, ASharpClosedSessionTakesTheWindingOfItsArea) {
  NodeEditSession session;
  session.closed = true;
  // The meta says the opposite of what is expected, so a clockwise result can only come from the
  // area, here -100. The stale smooth count set below must be gone afterwards, because the session
  // is sharp.
  session.meta.clockwise = false;
  session.meta.corner_fillets[1] = 2.0f;
  session.knots = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};  // clockwise, y up
  drawing::Shape written = shape(drawing::Circle{});
  written.node_edit_smooth = 4;
  apply_session_to_shape(written, session);
  const auto& line = std::get<drawing::Polyline>(written.geometry);
  EXPECT_EQ(line.points.size(), 5u);
  EXPECT_TRUE(line.clockwise);
  EXPECT_EQ(line.corner_fillets.at(1), 2.0f);
  EXPECT_FALSE(written.node_edit_smooth);
}

TEST(NodeEditPicking, HandlesAreFoundStrictlyWithinTheRadiusAndCornersWinTies) {
  const std::vector<Point> corners{{0, 0}, {20, 0}};
  const std::vector<Point> mids{{10, 0}};
  struct Case {
    const char* name;
    Point pointer;
    HandleHit hit;
  };
  // At (5,0) corner and midpoint are both 5 px away and the corner is kept; at (6,0) the midpoint
  // is nearer, 4 px against 6. A distance of exactly 12 is already outside.
  const Case cases[] = {
      {"between corner and midpoint at equal distance", {5, 0}, {0, HandleKind::corner}},
      {"nearer the midpoint", {6, 0}, {0, HandleKind::mid_edge}},
      {"equally near two corners: the first", {10, 30}, {}},
      {"11.9 px from a corner", {0, 11.9f}, {0, HandleKind::corner}},
      {"12 px from a corner", {0, -12}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_test_handles(c.pointer, 12.0f, corners, mids), c.hit) << c.name;
  EXPECT_EQ(hit_test_handles({0, 0}, 12.0f, {}, mids), HandleHit{}) << "no knots";
}

TEST(NodeEditPicking, SegmentsGiveWayToHandlesAndSkipDegenerateOnes) {
  // Knots 1 and 2 coincide, so segment 1 has no length, yet it still counts: the vertical side
  // stays segment 2.
  const std::vector<Point> knots{{0, 0}, {100, 0}, {100, 0}, {100, 100}};
  const std::vector<Point> mids{{50, 0}, {100, 0}, {100, 50}};
  EXPECT_EQ(hit_test_segment(knots, mids, false, true, {25, 5}, 12.0f), 0u);
  EXPECT_EQ(hit_test_segment(knots, mids, false, true, {10, 5}, 12.0f), std::nullopt) << "a corner 11.2 px away";
  EXPECT_EQ(hit_test_segment(knots, mids, false, false, {10, 5}, 12.0f), 0u);
  EXPECT_EQ(hit_test_segment(knots, mids, false, true, {105, 75}, 12.0f), 2u) << "segment 1 is degenerate";
  EXPECT_EQ(hit_test_segment(knots, mids, false, true, {50, 70}, 12.0f), std::nullopt) << "open: no closing side";
  // The midpoint of the closing side, (50,50), is not in `mids`. It would be 7.1 px from the
  // pointer and would make the segment give way.
  EXPECT_EQ(hit_test_segment(knots, mids, true, true, {45, 45}, 12.0f), 3u) << "closed: the closing side";
}

TEST(NodeEditMeta, InsertingAKnotMovesTheKeysBehindIt) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> expected_start;
  };
  const Case cases[] = {{"start 2 moves", 2, 3}, {"start 1 stays", 1, 1}, {"no start", std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    NodeEditSession session;
    session.meta.start_point_index = c.start;
    for (std::uint64_t k : {0u, 2u, 3u}) {
      // Each value is its old key plus one, so the check below shows that values travel with their
      // keys: 3.0 moves from key 2 to key 3.
      session.meta.corner_fillets[k] = static_cast<float>(k) + 1.0f;
      session.meta.fillet_type[k] = drawing::FilletType::DogBone;
    }
    // The new knot sits at index 2, so keys from 2 up move and a start at knot 1, in front of it,
    // stays.
    remap_meta_after_insert(session, 1);
    EXPECT_EQ(session.meta.corner_fillets, (CornerMap<float>{{0, 1.0f}, {3, 3.0f}, {4, 4.0f}})) << c.name;
    EXPECT_EQ(session.meta.fillet_type.count(3) + session.meta.fillet_type.count(4) + session.meta.fillet_type.count(0),
              3u)
        << c.name;
    EXPECT_EQ(session.meta.start_point_index, c.expected_start) << c.name;
  }
}

TEST(NodeEditPlacing, ShiftKeepsADraggedKnotOnTheLineThroughItsStart) {
  NodeEditSession session;
  session.knots = {{10, 10}};
  // Only the drag's start matters here. The default snap choice has both kinds of snapping off, so
  // any change to the point comes from Shift.
  session.drag = KnotDrag{0, {10, 10}};
  struct Case {
    Point to;
    PointF32 expected;
  };
  // (13,11) is off by 3 across and 1 up, so y goes back to 10; (11,13) is the reverse and keeps x
  // at 10. (12,12) is a tie and goes to the horizontal line.
  const Case cases[] = {{{13, 11}, {13, 10}}, {{11, 13}, {10, 13}}, {{12, 12}, {12, 10}}};
  const CoordinateTransformer view = unit_view();
  for (const Case& c : cases) {
    const PointF32 got = screen_to_world_snapped(view, Bench::at(c.to.x, c.to.y), {}, {}, session, true, 1.0f);
    expect_near(got, c.expected, "to (" + std::to_string(c.to.x) + ", " + std::to_string(c.to.y) + ")");
  }
  const PointF32 free = screen_to_world_snapped(view, Bench::at(13, 11), {}, {}, session, false, 1.0f);
  expect_near(free, {13, 11}, "without Shift");
}

TEST(NodeEditTool, DraggingACornerRewritesTheShapeLiveAndRecordsOneStepAtRelease) {
  Bench b(shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 100, .height = 100}));
  const drawing::Shape before = b.shape0();
  const std::uint64_t first_revision = before.geometry_revision;
  EXPECT_TRUE(b.press(Bench::at(50, 50)).busy);
  b.hold(Bench::at(80, 50));
  EXPECT_TRUE(b.undo.undo_stack.empty()) << "no step while dragging";
  EXPECT_NE(b.shape0().geometry_revision, first_revision);
  const auto* live = std::get_if<drawing::Polyline>(&b.shape0().geometry);
  ASSERT_TRUE(live);
  // Knot 1 is the top right corner, since the ring starts at the top left and runs clockwise.
  EXPECT_EQ(live->points[1], (PointF32{80, 50}));
  const NodeEditFrame end = b.release(Bench::at(80, 50));
  EXPECT_TRUE(end.changed);
  ASSERT_EQ(b.undo.undo_stack.size(), 1u);
  const auto& line = std::get<drawing::Polyline>(b.shape0().geometry);
  EXPECT_EQ(line.points, (drawing::Ring{{-50, 50}, {80, 50}, {50, -50}, {-50, -50}, {-50, 50}}));
  EXPECT_FALSE(b.tool->session->drag);

  ASSERT_TRUE(b.d.undo_last_action(b.undo));
  EXPECT_EQ(b.shape0().geometry, before.geometry);
  // The undo changes only the drawing. It takes another frame for the sync to see that the
  // geometry differs from the snapshot and to rebuild the session.
  b.idle(Bench::at(0, 0));
  ASSERT_TRUE(b.tool->session);
  EXPECT_EQ(b.tool->session->knots[1], (PointF32{50, 50})) << "rebuilt from the restored rectangle";
  EXPECT_FALSE(b.tool->session->modified);
}

TEST(NodeEditTool, APressWithoutMovingStillCommitsTheKnotAtTheSnappedPointer) {
  Bench b(shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 100, .height = 100}));
  // The pointer is 2.2 px from the corner at (50,50), near enough to pick it. The knot then jumps
  // onto the pointer instead of keeping that offset.
  b.press(Bench::at(52, 49));
  b.release(Bench::at(52, 49));
  ASSERT_EQ(b.undo.undo_stack.size(), 1u);
  EXPECT_EQ(std::get<drawing::Polyline>(b.shape0().geometry).points[1], (PointF32{52, 49}));
}

TEST(NodeEditTool, AMenuOpenAtFrameStartStopsThePressButNotTheRelease) {
  Bench b(shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 100, .height = 100}));
  // Press and hold are both dropped, so no drag starts and the shape is not even rewritten as a
  // polyline.
  b.frame({.pointer = Bench::at(50, 50), .pressed = true, .held = true, .menu_open_at_frame_start = true});
  EXPECT_FALSE(b.tool->session->drag);
  EXPECT_TRUE(std::holds_alternative<drawing::Square>(b.shape0().geometry));

  b.press(Bench::at(50, 50));
  b.hold(Bench::at(60, 60));
  // The release gets through the open menu. Otherwise the drag would go on after the button is up
  // and its step would not be recorded.
  b.frame({.pointer = Bench::at(60, 60), .released = true, .menu_open_at_frame_start = true});
  EXPECT_FALSE(b.tool->session->drag);
  EXPECT_EQ(b.undo.undo_stack.size(), 1u);
}

TEST(NodeEditTool, AClickOnASegmentInsertsAKnotUnlessAHandleIsNear) {
  struct Case {
    const char* name;
    Point click;
    std::size_t knots;
    std::size_t steps;
  };
  const Case cases[] = {
      // The press takes the corner, which jumps to the pointer and commits.
      {"11 px from the corner", Bench::at(-39, 50), 4, 1},
      // The press takes the midpoint handle and drags a new knot from there.
      {"11 px from the midpoint", Bench::at(-11, 50), 5, 1},
      {"between the handles", Bench::at(-25, 52), 5, 1},
      {"far from any side", Bench::at(0, 0), 4, 0},
  };
  for (const Case& c : cases) {
    Bench b(shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 100, .height = 100}));
    // A press on a handle leaves a knot right under the pointer, so the click that follows gives
    // way to it and the count stays at one step. At (-25,52) both handles are about 25 px away,
    // the press takes nothing and the click itself inserts.
    b.click(c.click);
    EXPECT_EQ(b.undo.undo_stack.size(), c.steps) << c.name;
    EXPECT_EQ(b.tool->session->knots.size(), c.knots) << c.name;
  }
}

TEST(NodeEditTool, ASharpInsertSnapsTheProjectionToTheGridASmoothOneTakesTheSplineMidpoint) {
  Bench sharp(shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 100, .height = 100}));
  sharp.snap = {.to_points = false, .to_grid = true, .unit = core_types::units::Unit::Millimeter};
  // The pointer is 3 px above the top side and more than 20 px from its handles, so the click hits
  // segment 0 and the new knot becomes knot 1.
  sharp.click(Bench::at(-23.4f, 53));
  ASSERT_EQ(sharp.tool->session->knots.size(), 5u);
  const PointF32 inserted = sharp.tool->session->knots[1];
  EXPECT_EQ(inserted.y, 50.0f) << "projected onto the top side";
  EXPECT_NE(inserted.x, -23.4f) << "snapped to the grid";
  EXPECT_EQ(std::fmod(inserted.x, 1.0f), 0.0f);

  Bench smooth(shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 100}));
  // Grid snapping is on here as well, so the exact match with the spline's midpoint at the end
  // shows that a smooth insert does not snap.
  smooth.snap = sharp.snap;
  // A frame without buttons builds the session, so that its knots can be read before the click
  // changes them.
  smooth.idle(Bench::at(0, 0));
  const PointF32 mid = catmull_rom_segment_point(smooth.tool->session->knots, true, 0, 0.5f);
  // On segment 0 (from 0° to 45°), a quarter of the way along, off the handles.
  const float a = std::numbers::pi_v<float> / 16.0f;
  // This point is about 20 px from knot 0 and 3.8 px from the straight line between the first two
  // knots, which is what the picking measures.
  smooth.click(Bench::at(100.0f * std::cos(a) - 2.0f, 100.0f * std::sin(a)));
  ASSERT_EQ(smooth.tool->session->knots.size(), 9u);
  EXPECT_EQ(smooth.tool->session->knots[1], mid);
}

TEST(NodeEditTool, TheSessionFollowsTheSelectionAndDropsForShapesWithoutKnots) {
  drawing::Drawing d;
  UndoManager undo;
  d.add_shape(shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 10, .height = 10}), undo);
  drawing::Text text;
  text.text = "a";
  d.add_shape(shape(text), undo);
  std::optional<state::NodeEditDraftState> tool = state::NodeEditDraftState{};
  const CoordinateTransformer view = unit_view();
  const std::vector<std::size_t> first{0};
  update_node_edit_tool({}, tool, d, std::nullopt, first, view, {}, undo, 1.0f);
  ASSERT_TRUE(tool->session);
  // The selection still names the square; only the primary index points at the text.
  update_node_edit_tool({}, tool, d, 1, first, view, {}, undo, 1.0f);
  EXPECT_FALSE(tool->session) << "the primary shape wins and text has no knots";
  update_node_edit_tool({}, tool, d, 7, first, view, {}, undo, 1.0f);
  EXPECT_FALSE(tool->session);
  std::optional<state::NodeEditDraftState> off;
  // With the tool off there is no draft state, and the update returns before it looks at the
  // press.
  EXPECT_FALSE(update_node_edit_tool({.pressed = true}, off, d, 0, first, view, {}, undo, 1.0f).busy);
}

}  // namespace node_edit_tests
}  // namespace app::canvas::node_edit
