/*
 * Checks the planner and the paint function together: a scene plans the marks for a made-up canvas
 * frame and paints them into a recorder, whose shapes are then counted by kind or compared by
 * colour. The letterbox, the material and its outline come first in a recording, so the draft
 * tests drop those three and look at the rest. The grid test stops at the planner and counts marks
 * instead of shapes.
 */
#include "app/ui/canvas/draft_ghosts_paint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/draft_ghosts.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_ui {
namespace draft_ghosts_paint_tests {

using Kind = widgets::Shape::Kind;
using canvas::Point;
using theme::Color32;

// Differs from the letterbox and material colours expected below, so the outline check passes only
// if the `border` argument reaches the stroke.
constexpr Color32 kBorder{1, 2, 3, 255};

// A square canvas of `side` pixels over a material of `units`, world (0, 0)
// at its centre.
canvas::CanvasFrameContext centred_frame(std::optional<Point> world_pointer, float side = 400, float units = 400) {
  canvas::CanvasFrameContext ctx;
  ctx.transformer.canvas_rect = {0, 0, side, side};
  // Canvas, fit and material rectangles are one and the same square, so a single scale holds over
  // the whole canvas.
  ctx.transformer.fit_rect = ctx.transformer.canvas_rect;
  ctx.transformer.material_rect = ctx.transformer.canvas_rect;
  ctx.transformer.material_width = units;
  ctx.transformer.material_height = units;
  ctx.transformer.reference_point = core_types::units::ReferencePoint::Center;
  ctx.layout.canvas = ctx.transformer.canvas_rect;
  ctx.material_width = units;
  ctx.material_height = units;
  // The defaults give 400 / 400 = 1 pixel a unit; the grid test gets 300 / 100 = 3 and 320 / 100 =
  // 3.2.
  ctx.pixels_per_unit = side / units;
  // The pointer comes in world units and is stored in screen pixels. Without one, `hover` keeps
  // its default.
  if (world_pointer) ctx.hover = ctx.transformer.to_screen(*world_pointer);
  return ctx;
}

// Holds what the planner reads besides the frame context. A test sets drafts on `ui` or the theme
// on `dark` before painting, and may paint one scene several times, as each call starts a fresh
// recorder.
struct Scene {
  core::project_store::ProjectStore store;
  state::UiState ui;
  bool dark = true;

  widgets::RecordingPainter paint(const canvas::CanvasFrameContext& ctx) {
    // Both switches are set at every paint, so a test cannot turn them on through `store`.
    store.project.snap_to_points = false;
    store.project.show_grid = false;  // the grid has a test of its own
    const std::vector<canvas::ghosts::GhostMark> marks =
        canvas::ghosts::plan_letterbox_and_draft_ghosts(ctx, input::InputSnapshot{}, store.project, ui, dark);
    widgets::RecordingPainter painter;
    show_letterbox_and_draft_ghosts(painter, marks, ctx.layout.canvas, kBorder);
    return painter;
  }
};

// The shapes after the letterbox, the material and its outline.
std::vector<widgets::Shape> ghosts_of(const widgets::RecordingPainter& painter) {
  const auto& all = painter.shapes();
  // `min` keeps the start inside the list: with two shapes recorded the result is empty instead of
  // starting past the end.
  return {all.begin() + std::min<std::size_t>(3, all.size()), all.end()};
}

std::size_t count(const std::vector<widgets::Shape>& shapes, Kind kind) {
  return static_cast<std::size_t>(
      std::count_if(shapes.begin(), shapes.end(), [&](const widgets::Shape& s) { return s.kind == kind; }));
}

TEST(DraftGhostsPaint, TheLetterboxAndMaterialFollowTheTheme) {
  struct Case {
    bool dark;
    Color32 letterbox, material;
  };
  for (const Case c : {Case{true, {45, 46, 55, 255}, {22, 22, 26, 255}}, Case{false, {242, 244, 247, 255}, {255, 255, 255, 255}}}) {
    SCOPED_TRACE(c.dark);
    Scene scene;
    scene.dark = c.dark;
    const widgets::RecordingPainter painter = scene.paint(centred_frame(std::nullopt));
    // ASSERT, not EXPECT: the lines below index shapes 0 to 2 and must not run on a shorter list.
    ASSERT_EQ(painter.shapes().size(), 3u);
    EXPECT_EQ(painter.shapes()[0].kind, Kind::rect_filled);
    EXPECT_EQ(painter.shapes()[0].color, c.letterbox);
    EXPECT_EQ(painter.shapes()[1].color, c.material);
    EXPECT_EQ(painter.shapes()[2].kind, Kind::rect_stroke);
    EXPECT_EQ(painter.shapes()[2].color, kBorder);
  }
}

TEST(DraftGhostsPaint, WithoutThePointerOnlyTheFixedPointsShow) {
  struct Case {
    const char* name;
    state::ArcDraftState draft;
    std::size_t rings, lines;
  };
  state::ArcDraftState chord;
  chord.start = core::geometry::PointF32{0, 0};
  chord.end = core::geometry::PointF32{100, 0};
  // Both ends are fixed and the bulge is still open, so two rings and one line are expected.
  chord.awaiting_bulge = true;
  state::ArcDraftState centred;
  centred.mode = state::ArcDraftState::Mode::CenterStartEnd;
  centred.center = core::geometry::PointF32{0, 0};
  centred.start = core::geometry::PointF32{50, 0};
  const std::vector<Case> cases = {{"start, end", chord, 2, 1}, {"centre, start", centred, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.ui.arc_draft = c.draft;
    // Outside the canvas: the pointer is known but does not count.
    canvas::CanvasFrameContext outside = centred_frame(std::nullopt);
    // 450 is past the right edge at 400 while 200 is within the height, so x alone puts the
    // pointer outside.
    outside.hover = Point{450, 200};
    const std::vector<widgets::Shape> fixed = ghosts_of(scene.paint(outside));
    EXPECT_EQ(count(fixed, Kind::circle_stroke), c.rings);
    EXPECT_EQ(count(fixed, Kind::line), c.lines);
    EXPECT_EQ(count(fixed, Kind::polyline), 0u);
    // For the chord draft the pointer's y of 40 is well off the line y = 0, so the three points
    // define an arc.
    const std::vector<widgets::Shape> live = ghosts_of(scene.paint(centred_frame(Point{50, 40})));
    EXPECT_EQ(count(live, Kind::polyline), 1u) << "the arc under the pointer";
  }
}

TEST(DraftGhostsPaint, APolylineWithoutVerticesDrawsNothing) {
  Scene scene;
  // The optional is set but its list is empty, so there is no first vertex to draw a preview from.
  scene.ui.polyline_points = std::vector<core::geometry::PointF32>{};
  EXPECT_TRUE(ghosts_of(scene.paint(centred_frame(Point{10, 10}))).empty());
  scene.ui.polyline_points->push_back({0, 0});
  const std::vector<widgets::Shape> dashes = ghosts_of(scene.paint(centred_frame(Point{10, 10})));
  ASSERT_FALSE(dashes.empty());
  // Comparing just the first shape keeps the test free of how many dashes the stretch from (0, 0)
  // to (10, 10) gives.
  EXPECT_EQ(dashes.front().color, (Color32{160, 160, 160, 255}));
}

TEST(DraftGhostsPaint, ABulgeOnTheChordShowsRingsAndChordButNoArc) {
  Scene scene;
  state::ArcDraftState chord;
  chord.start = core::geometry::PointF32{0, 0};
  chord.end = core::geometry::PointF32{10, 0};
  chord.awaiting_bulge = true;
  scene.ui.arc_draft = chord;
  // The pointer is 0.05 units off the middle of a chord 10 long. An arc through these points would
  // need a radius of about 5² / (2 · 0.05) = 250 units, so they count as lying on one line.
  const std::vector<widgets::Shape> ghosts = ghosts_of(scene.paint(centred_frame(Point{5, 0.05f})));
  EXPECT_EQ(count(ghosts, Kind::circle_stroke), 2u);
  EXPECT_EQ(count(ghosts, Kind::line), 1u);
  EXPECT_EQ(count(ghosts, Kind::polyline), 0u);
}

TEST(DraftGhostsPaint, MinorGridLinesNeedMoreThanThreePixels) {
  struct Case {
    float side;  // over 100 units
    bool minor;
  };
  // A 10-unit step in 10 pieces: at 3 pixels a unit a piece is exactly 3
  // pixels; at 3.2 it is more.
  for (const Case c : {Case{300, false}, Case{320, true}}) {
    SCOPED_TRACE(c.side);
    const canvas::CanvasFrameContext ctx = centred_frame(std::nullopt, c.side, 100);
    // The planner is called directly because `Scene::paint` switches the grid off.
    const std::vector<canvas::ghosts::GhostMark> grid = canvas::ghosts::grid_marks(ctx, canvas::RulerInterval{10, 10}, true);
    // Major lines are told apart by their width of 0.5; the remaining marks are taken as minor
    // ones.
    const std::size_t majors = static_cast<std::size_t>(
        std::count_if(grid.begin(), grid.end(), [](const auto& m) { return m.width == 0.5f; }));
    // 100 units in steps of 10 make 11 lines each way with both ends: 2 · 11 = 22.
    EXPECT_EQ(majors, 22u);  // −50 … 50 both ways
    EXPECT_EQ(grid.size() > majors, c.minor);
    // Each of the 10 steps holds 9 inner lines, as its tenth piece ends on a major line: 2 · 10 ·
    // 9 = 180.
    if (c.minor) { EXPECT_EQ(grid.size() - majors, 2u * 10u * 9u); }
  }
}

}  // namespace draft_ghosts_paint_tests
}  // namespace app::canvas_ui
