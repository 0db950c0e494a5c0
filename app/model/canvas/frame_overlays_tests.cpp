/*
 * Checks the canvas previews and overlays by writing interface memory, shapes and toolpaths by
 * hand and comparing what comes back. The overlay tests share a transformer that maps world (x, y)
 * to screen (100 + x, 50 - y), so expected pixels can be worked out in the head. Most tests walk a
 * table of named cases, and those that write panel slots build new memory for each case so that no
 * slot leaks into the next. Start markers are tested twice, first with a simple substitute for the
 * start point and then with the real profile calculation.
 */
#include "app/model/canvas/frame_overlays.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas {
namespace frame_overlays_tests {

namespace drawing = core::drawing;
using ui_memory::Id;

// Width and height are equal, so the square reaches size / 2 from its centre on both axes. Corner
// radii and the start choice keep their defaults, which the fillet test relies on for its
// untouched corner.
drawing::Shape square(float cx, float cy, float size, std::uint64_t layer = 0) {
  return drawing::Shape("Rectangle", layer, drawing::Square{.center_x = cx, .center_y = cy, .width = size, .height = size});
}

// A 200 × 100 material filling a canvas from (0, 0) to (200, 100): one pixel
// a unit, the world origin at the centre (100, 50), y up.
CoordinateTransformer one_to_one() {
  // The canvas, fit and material rectangles coincide, so there is neither an offset nor a scale to
  // account for: world (10, -20) lands on screen (110, 70).
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 200, 100};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 200;
  t.material_height = 100;
  t.reference_point = core_types::units::ReferencePoint::Center;
  return t;
}

// The tolerance absorbs the rounding of the float conversions; the label names the failing case in
// the output.
void expect_point(Point got, Point want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}

TEST(DashedLine, PiecesRunDashThenGapAndTheLastIsCutAtTheEnd) {
  struct Case {
    const char* name;
    Point end;
    std::vector<std::pair<float, float>> pieces;  // along the line
  };
  // Dash and gap are both 5 throughout, so the period is 10. The lengths are picked around it:
  // just over one period, exactly one, less than a single dash, and nothing.
  const Case cases[] = {
      {"length 12", {12, 0}, {{0, 5}, {10, 12}}},
      {"length 10: the gap after the only dash", {10, 0}, {{0, 5}}},
      {"length 3: shorter than a dash", {3, 0}, {{0, 3}}},
      {"length 0", {0, 0}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Segment> got = dashed_line_pieces({0, 0}, c.end, 5, 5);
    // Asserted rather than expected, because the loop below subscripts both lists with the same
    // index.
    ASSERT_EQ(got.size(), c.pieces.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      expect_point(got[i].first, {c.pieces[i].first, 0}, c.name);
      expect_point(got[i].second, {c.pieces[i].second, 0}, c.name);
    }
  }
  // Along any direction.
  const std::vector<Segment> down = dashed_line_pieces({0, 0}, {0, -12}, 5, 5);
  // The same length of 12 as the first case, now towards negative y: the pieces are 0 to 5 and 10
  // to 12, so the second begins at (0, -10).
  ASSERT_EQ(down.size(), 2u);
  expect_point(down[1].first, {0, -10}, "downward");
  // With dash and gap both zero the period is zero, which must return nothing instead of dividing
  // by it.
  EXPECT_TRUE(dashed_line_pieces({0, 0}, {12, 0}, 0, 0).empty());
}

// Three squares of size 10 on one row: along x they cover -5 to 5, 0 to 10 and 35 to 45. The first
// two overlap, so combining them gives a real result, while the third stands apart.
struct Panels {
  ui_memory::UiMemory memory;
  std::vector<drawing::Shape> shapes{square(0, 0, 10), square(5, 0, 10), square(40, 0, 10)};
};

TEST(OperationPreview, TheBooleanPreviewNeedsExactlyTwoShapesAndAnOperation) {
  struct Case {
    const char* name;
    std::vector<std::size_t> picked;
    std::uint8_t op;
    bool preview;
  };
  // Repeats and indices past the three shapes are removed before counting, so {1, 0, 1} passes as
  // two shapes and {0, 9} fails as one. Operation 5 is the value that stands for no operation.
  const Case cases[] = {
      {"two shapes, union", {0, 1}, 0, true},
      {"two shapes listed twice", {1, 0, 1}, 0, true},
      {"three shapes", {0, 1, 2}, 0, false},
      {"two shapes, operation 5", {0, 1}, 5, false},
      {"one shape and one past the end", {0, 9}, 0, false},
  };
  for (const Case& c : cases) {
    Panels p;
    p.memory.set(slots::boolean_panel_open, true);
    p.memory.set(slots::boolean_selected_indices, c.picked);
    p.memory.set(slots::boolean_preview_op, c.op);
    const OperationPreview preview = operation_preview(p.memory, p.shapes, core_types::units::Unit::Millimeter);
    EXPECT_EQ(preview.geometry.has_value(), c.preview) << c.name;
    // Shapes are hidden just where the preview runs; a refused selection must leave all of them
    // drawn.
    const std::set<std::size_t> hidden = c.preview ? std::set<std::size_t>{0, 1} : std::set<std::size_t>{};
    EXPECT_EQ(preview.hidden, hidden) << c.name;
    if (preview.geometry) {
      // A combined result arrives as a region, even though both operands are plain squares.
      EXPECT_TRUE(std::holds_alternative<drawing::Region>(*preview.geometry)) << c.name;
    }
  }
}

TEST(OperationPreview, TheOffsetPreviewNeedsAnAmountAboveZeroAndKeepsItsShapesShown) {
  // Zero and a negative amount are both refused; the sign does not turn the offset round, as the
  // direction has its own slot.
  for (const double amount : {0.0, -1.0, 2.0}) {
    Panels p;
    p.memory.set(slots::offset_panel_open, true);
    p.memory.set(slots::offset_selected_indices, std::vector<std::size_t>{2});
    p.memory.set(slots::offset_preview_amount, amount);
    const OperationPreview preview = operation_preview(p.memory, p.shapes, core_types::units::Unit::Millimeter);
    EXPECT_EQ(preview.geometry.has_value(), amount > 0.0) << amount;
    // Unlike the boolean preview, the offset is shown beside its source, so nothing may be hidden
    // even when a preview exists.
    EXPECT_TRUE(preview.hidden.empty()) << amount;
  }
}

TEST(FilletPreview, TheTypedRadiusAndTheHoveredCornerOrSideDecide) {
  struct Case {
    const char* name;
    std::string radius_text;
    FilletType type;
    std::optional<HoveredFilletCorner> corner;
    std::optional<HoveredTBoneSide> side;
    std::optional<FilletType> previewed;
  };
  // The radius is given as text, as typed, so unreadable text is covered as well as zero. The
  // T-bone rows store the opposite type to the hovered side, which shows that the side decides.
  // The "no hovered corner" row fills the edge-side slot to show that a dog-bone does not read it.
  const Case cases[] = {
      {"a round on a hovered corner", "2", FilletType::Regular, HoveredFilletCorner{0, 1}, std::nullopt,
       FilletType::Regular},
      {"radius text abc", "abc", FilletType::Regular, HoveredFilletCorner{0, 1}, std::nullopt, std::nullopt},
      {"radius 0", "0", FilletType::DogBone, HoveredFilletCorner{0, 1}, std::nullopt, std::nullopt},
      {"no hovered corner", "2", FilletType::DogBone, std::nullopt, HoveredTBoneSide{0, 1, TBoneSide::Exit},
       std::nullopt},
      {"T-bone, entry side hovered", "2", FilletType::TBoneExit, std::nullopt, HoveredTBoneSide{0, 1, TBoneSide::Entry},
       FilletType::TBoneEntry},
      {"T-bone, exit side hovered", "2", FilletType::TBoneEntry, std::nullopt, HoveredTBoneSide{0, 1, TBoneSide::Exit},
       FilletType::TBoneExit},
      {"a shape past the end", "2", FilletType::Regular, HoveredFilletCorner{7, 1}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Panels p;
    p.memory.set(slots::fillet_mode_active, true);
    p.memory.set(slots::fillet_radius_value, c.radius_text);
    p.memory.set(slots::current_fillet_type, c.type);
    // A slot is written only when the case has a value, so the absent ones are truly missing from
    // memory and not stored as empty.
    if (c.corner) p.memory.set(slots::fillet_hovered_corner_info, *c.corner);
    if (c.side) p.memory.set(slots::fillet_hovered_edge_side_info, *c.side);
    const std::optional<FilletPreview> preview = fillet_preview(p.memory, p.shapes);
    // Stops the test on a mismatch, so that the lines below can read the preview; cases that
    // expect none move on to the next row.
    ASSERT_EQ(preview.has_value(), c.previewed.has_value()) << c.name;
    if (!preview) continue;
    EXPECT_EQ(preview->type, *c.previewed) << c.name;
    const auto& sq = std::get<drawing::Square>(preview->geometry);
    // Each previewed case hovers corner 1 of shape 0, so that corner carries the radius 2, and
    // corner 0 is read below to show that its neighbour stays sharp.
    EXPECT_EQ(sq.corner_radius[1], 2.0f) << c.name;
    EXPECT_EQ(sq.fillet_type[1], *c.previewed) << c.name;
    EXPECT_EQ(sq.corner_radius[0], 0.0f) << c.name;
  }
  // Fillet mode off: nothing, whatever is hovered.
  Panels off;
  // The mode flag is left unset here, while the radius and the hovered corner would otherwise be
  // enough for a preview.
  off.memory.set(slots::fillet_radius_value, std::string("2"));
  off.memory.set(slots::fillet_hovered_corner_info, HoveredFilletCorner{0, 1});
  EXPECT_FALSE(fillet_preview(off.memory, off.shapes));
}

TEST(SelectionBounds, TheMirrorOrRepeatShapesAreBoxedUnlessTheBooleanPanelIsOpen) {
  Panels p;
  p.memory.set(slots::mirror_panel_open, true);
  EXPECT_FALSE(mirror_or_repeat_bounds(p.memory, p.shapes));  // nothing picked
  // Index 8 lies past the three shapes and is dropped. Squares 0 and 2 remain and span -5 to 45
  // along x and up to 5 along y.
  p.memory.set(slots::mirror_selected_indices, std::vector<std::size_t>{0, 2, 8});
  const std::optional<WorldBox> box = mirror_or_repeat_bounds(p.memory, p.shapes);
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->min_x, -5);
  EXPECT_FLOAT_EQ(box->max_x, 45);
  EXPECT_FLOAT_EQ(box->max_y, 5);
  // The mirror panel and its list stay set, so opening the boolean panel is the only change that
  // can remove the box.
  p.memory.set(slots::boolean_panel_open, true);
  EXPECT_FALSE(mirror_or_repeat_bounds(p.memory, p.shapes));

  Panels repeat;
  repeat.memory.set(slots::repeat_panel_open, true);
  // One index in each repeat list: only their union reaches from 0, the left side of square 1, to
  // 45, the right side of square 2.
  repeat.memory.set(slots::repeat_selected_indices, std::vector<std::size_t>{1});
  repeat.memory.set(slots::circular_repeat_selected_indices, std::vector<std::size_t>{2});
  const std::optional<WorldBox> both = mirror_or_repeat_bounds(repeat.memory, repeat.shapes);
  ASSERT_TRUE(both);
  EXPECT_FLOAT_EQ(both->min_x, 0);
  EXPECT_FLOAT_EQ(both->max_x, 45);
}

TEST(AlignmentGuides, ReleasingTheButtonRemovesTheGuidesInTheSameFrame) {
  ui_memory::UiMemory memory;
  const auto& key = slots::shape_drag_alignment_guides;
  // The vertical guide at world x 10 becomes screen x 110; the horizontal one at world y -20
  // becomes screen y 70, because y points up in the world and down on screen.
  memory.set(key, DragAlignmentGuides{10.0f, -20.0f});
  const std::vector<Segment> held = alignment_guide_lines(memory, true, one_to_one());
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0], (Segment{{110, 0}, {110, 100}}));  // across the whole canvas height
  EXPECT_EQ(held[1], (Segment{{0, 70}, {200, 70}}));
  EXPECT_TRUE(alignment_guide_lines(memory, false, one_to_one()).empty());
  // An empty result alone would not prove the removal, so the slot itself is checked: a stale
  // guide left there would come back on the next press.
  EXPECT_FALSE(memory.contains(key));
}

// The circles are placed around the right canvas edge, which is world x 100 or screen x 200: the
// one at exactly 100 is kept and the one at 100.01 is dropped.
TEST(DrillMarkers, OnlyPointsInsideTheCanvasOrOnItsEdgeOfShownToolpathsAndLayers) {
  std::vector<drawing::Shape> shapes{
      drawing::Shape("in", 0, drawing::Circle{.center_x = 0, .center_y = 0, .radius = 1}),
      drawing::Shape("edge", 0, drawing::Circle{.center_x = 100, .center_y = 0, .radius = 1}),
      drawing::Shape("outside", 0, drawing::Circle{.center_x = 100.01f, .center_y = 0, .radius = 1}),
      drawing::Shape("hidden layer", 1, drawing::Circle{.center_x = 10, .center_y = 0, .radius = 1}),
  };
  toolpath_model::ToolpathMap toolpaths;
  toolpath_model::Toolpath drill;
  drill.name = "Drill";
  drill.machining = toolpath_model::Machining::drill;
  // Takes in all four circles, plus an index that no shape has and that must be skipped.
  drill.shape_indices = {0, 1, 2, 3, 9};
  toolpaths.emplace("Drill", drill);
  // A copy with the same shapes, changed only in its machining, so any marker it added would show
  // up as an extra point in the result.
  toolpath_model::Toolpath profile = drill;
  profile.name = "Profile";
  profile.machining = toolpath_model::Machining::mill;
  toolpaths.emplace("Profile", profile);

  // The empty visibility map means that no toolpath is hidden, as a missing name counts as shown.
  const std::vector<Point> shown = drill_marker_positions(toolpaths, {}, shapes, {true, false}, one_to_one());
  EXPECT_EQ(shown, (std::vector<Point>{{100, 50}, {200, 50}}));
  // The same call with the drill toolpath explicitly off; the profile remains shown but gives no
  // drill markers.
  EXPECT_TRUE(drill_marker_positions(toolpaths, {{"Drill", false}}, shapes, {true, false}, one_to_one()).empty());
}

// A stand-in for the start point of a profile: the shape's centre moved
// right by the start index, and up by 1 when mid-edge.
std::optional<Point> fake_start(const drawing::Shape& shape, const core::gcode::gcode::GCodeConfig&,
                                std::uint64_t index, bool mid_edge) {
  const auto c = shape.center();
  return Point{c.first + static_cast<float>(index), c.second + (mid_edge ? 1.0f : 0.0f)};
}

TEST(StartMarkers, WhichToolpathsAndShapesGetOneAndWhereTheStartChoiceComesFrom) {
  core::project_store::Project project;
  project.show_toolpath_start_positions = true;
  project.layers = {"Layer 1", "Hidden"};
  project.layer_colors = {{1, 2, 3, 255}, {4, 5, 6, 255}};
  project.layer_visibility = {true, false};
  auto& shapes = project.drawing();
  auto& undo = project.undo_manager();
  // Gives the square a start choice of its own, index 2 in mid-edge, so that it can be told from
  // the toolpath's default of 5 set further down.
  shapes.add_shape(drawing::Shape("square", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 4, .height = 4,
                                                                 .start_point_index = 2, .start_point_mid_edge = true}),
                   undo);
  shapes.add_shape(drawing::Shape("open", 0, drawing::Polyline{.points = {{0, 10}, {5, 10}, {5, 20}}}), undo);
  // Closed because its last point repeats the first. It stores no start index, so it has to fall
  // back on the toolpath's.
  shapes.add_shape(drawing::Shape("closed", 0, drawing::Polyline{.points = {{0, -20}, {10, -20}, {10, -30}, {0, -20}}}),
                   undo);
  shapes.add_shape(drawing::Shape("hidden", 1, drawing::Circle{.center_x = 20, .center_y = 0, .radius = 1}), undo);
  shapes.add_shape(drawing::Shape("arc", 0, drawing::Arc{.center_x = 30, .center_y = 0, .radius = 1}), undo);

  toolpath_model::ToolpathMap toolpaths;
  toolpath_model::Toolpath profile;
  profile.name = "Profile";
  // Lists all five shapes and the missing index 9, so each reason for skipping a shape is met in a
  // single call.
  profile.shape_indices = {0, 1, 2, 3, 4, 9};
  profile.start_point_index = 5;
  toolpaths.emplace("Profile", profile);
  ui_memory::UiMemory memory;

  // The square's own choice (2, mid-edge), the closed polyline's toolpath
  // default (5); the open polyline, the hidden circle and the arc get none.
  const Point square_at{100 + 2, 50 - 1};
  // The centre is asked of the shape itself, as fake_start does, so the expectation does not
  // depend on how a polyline's centre is defined.
  const auto closed_centre = project.drawing().shapes()[2].center();
  const Point closed_at{100 + closed_centre.first + 5, 50 - closed_centre.second};
  // The markers follow the order of shape_indices, so the square comes before the closed polyline.
  std::vector<Point> got = start_marker_positions(project, toolpaths, memory, one_to_one(), fake_start);
  ASSERT_EQ(got.size(), 2u);
  expect_point(got[0], square_at, "the square's own start");
  expect_point(got[1], closed_at, "the toolpath's start on the closed polyline");

  // A start picked on the canvas for the square wins over its own.
  canvas_draw::set_start_point_index(memory, 0, 7);
  // Only an index was picked, no mid-edge flag, so the flag becomes false: the marker moves to 100
  // + 7 and loses the step up by 1 that the square's own choice had.
  got = start_marker_positions(project, toolpaths, memory, one_to_one(), fake_start);
  ASSERT_EQ(got.size(), 2u);
  expect_point(got[0], {107, 50}, "the start picked on the canvas");

  struct Kind {
    const char* name;
    std::function<void(toolpath_model::Toolpath&)> make;
    bool markers;
  };
  // The laser rows show that a laser toolpath is judged by its stored operation: it keeps its
  // markers even with the pocket profile type, and loses them once the operation is "Fill".
  const Kind kinds[] = {
      {"pocket", [](toolpath_model::Toolpath& t) { t.profile_type = toolpath_model::ProfileType::Pocket; }, false},
      {"drill", [](toolpath_model::Toolpath& t) { t.machining = toolpath_model::Machining::drill; }, false},
      {"V-carve", [](toolpath_model::Toolpath& t) { t.machining = toolpath_model::Machining::vcarve; }, false},
      {"laser line", [](toolpath_model::Toolpath& t) { t.machining = toolpath_model::Machining::laser; t.profile_type = toolpath_model::ProfileType::Pocket; }, true},
      {"laser fill", [](toolpath_model::Toolpath& t) { t.machining = toolpath_model::Machining::laser; t.laser_ui_operation = "Fill"; }, false},
  };
  for (const Kind& k : kinds) {
    toolpath_model::ToolpathMap one;
    // Starts from the plain profile, which does give markers, so a result without any is due to
    // the one change made by the row.
    toolpath_model::Toolpath t = profile;
    k.make(t);
    one.emplace("Profile", t);
    // Only presence is compared; where the markers lie was settled above.
    EXPECT_EQ(start_marker_positions(project, one, memory, one_to_one(), fake_start).empty(), !k.markers) << k.name;
  }
  // Hidden toolpath, switch off, or no start-point source: none.
  project.toolpath_visibility()["Profile"] = false;
  // Each of the three switches is tested alone: visibility is turned back on before the empty
  // start-point source is tried, and the project's own switch is turned off last.
  EXPECT_TRUE(start_marker_positions(project, toolpaths, memory, one_to_one(), fake_start).empty());
  project.toolpath_visibility()["Profile"] = true;
  EXPECT_TRUE(start_marker_positions(project, toolpaths, memory, one_to_one(), {}).empty());
  project.show_toolpath_start_positions = false;
  EXPECT_TRUE(start_marker_positions(project, toolpaths, memory, one_to_one(), fake_start).empty());
}

// With the canvas's own start-point source the markers sit where the cut
// begins: on the tool-offset path, half the cutter outside (or inside) the
// drawn circle of radius 10, at the compass point the shape stores.
TEST(StartMarkers, TheCanvasSourcePutsThemOnTheToolOffsetPath) {
  struct Case {
    const char* name;
    toolpath_model::ProfileType side;
    std::uint64_t start;
    Point want;  // on screen: world origin at (100, 50), y up
  };
  // The cutter has diameter 6, so the path runs 3 away from the circle of radius 10: at 13 outside
  // and at 7 inside. Among the start indices, 0 is the top, 2 the east point and 6 the west point.
  const Case cases[] = {
      {"outside, top", toolpath_model::ProfileType::Outside, 0, {100, 50 - 13}},
      {"outside, east", toolpath_model::ProfileType::Outside, 2, {100 + 13, 50}},
      {"inside, west", toolpath_model::ProfileType::Inside, 6, {100 - 7, 50}},
  };
  for (const Case& c : cases) {
    core::project_store::Project project;
    project.show_toolpath_start_positions = true;
    project.drawing().add_shape(
        drawing::Shape("round", 0, drawing::Circle{.center_x = 0, .center_y = 0, .radius = 10, .start_point_index = c.start}),
        project.undo_manager());
    toolpath_model::Toolpath profile;
    profile.name = "Profile";
    profile.shape_indices = {0};
    profile.profile_type = c.side;
    profile.tool.diameter = 6.0f;
    toolpath_model::ToolpathMap toolpaths;
    toolpaths.emplace("Profile", profile);
    // Empty, so no canvas pick can replace the start index stored in the circle.
    const ui_memory::UiMemory memory;
    // Passes the real profile_start_point, so the result also depends on the machining settings
    // built from this toolpath, its tool diameter included.
    const std::vector<Point> got = start_marker_positions(project, toolpaths, memory, one_to_one(), profile_start_point);
    ASSERT_EQ(got.size(), 1u) << c.name;
    expect_point(got[0], c.want, c.name);
  }
}

TEST(Guidelines, NearlyStraightGuidelinesSpanTheWholeCanvas) {
  struct Case {
    const char* name;
    core::project_store::Guideline g;
    Segment expected;
  };
  // The ends differ by 0.0005 and 0.0009, just inside the 0.001 limit, and the results are exactly
  // straight, placed by the start point: x 10 gives 110 and y 20 gives 30. The slanted one keeps
  // its own ends and is not stretched over the canvas.
  const Case cases[] = {
      {"vertical within 0.001", {"g", 10, 0, 10.0005f, 50, false}, {{110, 0}, {110, 100}}},
      {"horizontal within 0.001", {"g", -30, 20, 40, 20.0009f, false}, {{0, 30}, {200, 30}}},
      {"slanted", {"g", 0, 0, 10, 10, false}, {{100, 50}, {110, 40}}},
  };
  for (const Case& c : cases) EXPECT_EQ(guideline_on_screen(c.g, one_to_one()), c.expected) << c.name;
}

TEST(PlacingGuideline, ShiftPlacesAHorizontalLineOnTheGridRow) {
  using core_types::units::Unit;
  // One pixel a unit: 50 mm steps in 5 pieces, a 10 mm grid. World y 14.9
  // is screen y 35.1.
  const Point pointer{130, 35.1f};
  // With snapping, world y 14.9 drops to the grid row at 10, which is screen y 40, some 5 pixels
  // away from the pointer.
  EXPECT_EQ(placing_guideline(true, pointer, true, Unit::Millimeter, true, one_to_one()),
            (Segment{{0, 40}, {200, 40}}));
  // Without Shift the x counts instead: screen 130 is world 30, already on the grid, so the line
  // passes through the pointer.
  EXPECT_EQ(placing_guideline(true, pointer, true, Unit::Millimeter, false, one_to_one()),
            (Segment{{130, 0}, {130, 100}}));
  // With snapping off the line keeps the pointer's own y. It is compared with a tolerance because
  // the value goes to world units and back.
  const std::optional<Segment> free = placing_guideline(true, pointer, false, Unit::Millimeter, true, one_to_one());
  ASSERT_TRUE(free);
  EXPECT_NEAR(free->first.y, 35.1f, 1e-4);
  EXPECT_FALSE(placing_guideline(false, pointer, true, Unit::Millimeter, true, one_to_one()));
  // The canvas ends at x 200, so a pointer at 201 is just outside.
  EXPECT_FALSE(placing_guideline(true, Point{201, 35}, true, Unit::Millimeter, true, one_to_one()));
  EXPECT_FALSE(placing_guideline(true, std::nullopt, true, Unit::Millimeter, true, one_to_one()));
}

}  // namespace frame_overlays_tests
}  // namespace app::canvas

namespace app::canvas {
namespace frame_overlays_tests {

TEST(StarDraftReplacement, AnEditedStarIsLeftOutOnceItsDraftDiffers) {
  drawing::Polyline line;
  // The outline is generated from the same six values the draft holds, so the polyline matches it
  // without having been stored as a star: five tips, centre (10, 20), outer radius 10, inner value
  // 0.5 and no rotation.
  line.points = drawing_ops::star_polyline_points_from_params({5, 10, 20, 10, 0.5f, 0});
  const std::vector<drawing::Shape> shapes{drawing::Shape("star", 0, line),
                                           drawing::Shape("round", 0, drawing::Circle{0, 0, 10})};
  const state::StarDraft same{5, 10, 20, 10, 0.5f, 0};
  // Differs from the matching draft in the tip count alone, which is enough for the drawn star to
  // be left out.
  state::StarDraft more_tips = same;
  more_tips.points = 6;
  struct Case {
    const char* what;
    std::optional<std::size_t> primary;
    std::optional<state::StarDraft> draft;
    std::optional<std::size_t> hidden;
  };
  // The last two rows mark the limits: an index past the two shapes hides nothing, while a circle
  // as primary shape cannot match a star draft and is therefore hidden.
  const Case cases[] = {
      {"the draft is the star", 0, same, std::nullopt},
      {"the draft has another tip count", 0, more_tips, 0},
      {"no draft", 0, std::nullopt, std::nullopt},
      {"no primary shape", std::nullopt, more_tips, std::nullopt},
      {"a primary shape past the drawing", 5, more_tips, std::nullopt},
      {"a primary shape that is no star", 1, same, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shape_replaced_by_star_draft(c.primary, c.draft, shapes), c.hidden) << c.what;
  }
}

}  // namespace frame_overlays_tests
}  // namespace app::canvas
