/*
 * Drives the trim tool frame by frame on a small project and checks the preview, the shapes, the
 * toolpaths and the undo history. A bench holds the draft state between frames and feeds it
 * pointer input through a fixed view, so positions can be written in world units. The later tests
 * follow a click through undo and redo, comparing the project with the separate toolpath store,
 * and end with the overlay's stroke.
 */
#include "app/model/canvas/trim_tool.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/edits/trim_apply.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::trim_tool {
namespace trim_tool_tests {

namespace drawing = core::drawing;
using project_screen::testing::Frame;

// One pixel per unit; the world origin at window (1000, 1000), y up.
CoordinateTransformer view() {
  // The rect is 200 pixels wide for 200 units, so the scale is 1 and the pick tolerance comes to
  // 12 units. The distances in the tests below rely on that.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 2000, 2000};
  t.material_rect = {900, 900, 1100, 1100};
  t.material_width = 200;
  t.material_height = 200;
  return t;
}

// Window y grows downwards, hence the minus: px(10, 3) is window (1010, 997).
Point px(float x, float y) { return {1000.0f + x, 1000.0f - y}; }

drawing::Shape line(std::string name, drawing::Ring points) {
  drawing::Polyline p;
  p.points = std::move(points);
  return drawing::Shape(std::move(name), 0, p);
}

core::project_store::Toolpath profile_on(std::string name, std::vector<std::uint64_t> shapes) {
  core::project_store::Toolpath t;
  t.name = name;
  core::project_store::CncParams params;
  params.profile_type = "Outside";
  t.params = std::move(params);
  t.shape_indices = std::move(shapes);
  // Some text is needed here so that a test can see it cleared by a trim and brought back by undo.
  t.gcode = "G1 X1 Y1";
  return t;
}

// A project screen with the trim tool on.
struct Bench : Frame {
  std::optional<state::TrimDraftState> tool = state::TrimDraftState{};

  explicit Bench(std::vector<drawing::Shape> shapes) {
    // The order of the list sets the shape indices that the toolpaths below refer to.
    for (drawing::Shape& s : shapes) project().drawing().add_shape_as_built(std::move(s), project().undo_manager());
    // Drops the steps of building the drawing, so that whatever is on the stack later comes from
    // the test's own clicks.
    project().undo_manager().undo_stack.clear();
  }
  TrimFrame frame(TrimInput in) { return update_trim_tool(in, tool, store, toolpaths, view()); }
  TrimFrame hover(Point p) { return frame({.pointer = p, .may_act = true}); }
  // No hover is needed first, since the update refreshes the preview before it looks at the click.
  TrimFrame click(Point p, bool join = true) {
    return frame({.pointer = p, .may_act = true, .clicked = true, .join = join});
  }
  std::size_t shape_count() { return project().drawing().shapes().size(); }
  // As the Edit menu and its shortcuts undo and redo.
  void undo() {
    project_screen::FrameState frame = state();
    project_screen::undo_dispatch(frame);
  }
  void redo() {
    project_screen::FrameState frame = state();
    project_screen::redo_dispatch(frame);
  }
};

TEST(TrimTool, OffTheCanvasNothingIsPreviewedAndClicksPassOn) {
  Bench b({line("A", {{-50, 0}, {50, 0}})});
  // Leaves a preview behind for the first blocked frame to clear.
  b.hover(px(0, 1));
  ASSERT_TRUE(b.tool->preview);
  // One frame has a pointer but may not act, the other may act but has no pointer. Both carry a
  // click that must be ignored.
  for (const TrimInput in : {TrimInput{.pointer = px(0, 1), .may_act = false, .clicked = true},
                             TrimInput{.pointer = std::nullopt, .may_act = true, .clicked = true}}) {
    const TrimFrame f = b.frame(in);
    EXPECT_FALSE(f.busy);
    EXPECT_FALSE(f.changed);
    EXPECT_FALSE(b.tool->preview);
  }
  EXPECT_EQ(b.shape_count(), 1u);
  // An empty draft state means the tool is off, and the update then returns before it looks at the
  // input.
  std::optional<state::TrimDraftState> off;
  EXPECT_FALSE(update_trim_tool({.pointer = px(0, 1), .may_act = true, .clicked = true}, off, b.store, b.toolpaths,
                                view())
                   .busy);
}

TEST(TrimTool, AnUncrossedLineIsPreviewedWholeInRedAndAClickDeletesIt) {
  Bench b({line("A", {{-50, 0}, {50, 0}})});
  // Three units above the line, well inside the tolerance of 12.
  const TrimFrame hover = b.hover(px(10, 3));
  EXPECT_TRUE(hover.busy);
  EXPECT_TRUE(hover.pointing_hand);
  const auto stroke = trim_overlay(b.tool, view());
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->width, 3.0f);
  EXPECT_EQ(stroke->points.front(), px(-50, 0));
  EXPECT_EQ((std::vector<unsigned char>(kTrimRed, kTrimRed + 3)), (std::vector<unsigned char>{230, 64, 64}));

  const TrimFrame click = b.click(px(10, 3));
  EXPECT_TRUE(click.changed);
  EXPECT_EQ(b.shape_count(), 0u);
  // The lookup is repeated after the trim and finds nothing left, so the preview and the hand go
  // in the same frame as the line.
  EXPECT_FALSE(b.tool->preview);
  EXPECT_FALSE(click.pointing_hand);
}

TEST(TrimTool, AClickWithoutAPreviewDoesNothing) {
  Bench b({line("A", {{-50, 0}, {50, 0}})});
  // The line is 40 units away, beyond the tolerance of 12. The tool still reports busy, because it
  // owns the pointer wherever it may act.
  const TrimFrame f = b.click(px(0, 40));
  EXPECT_TRUE(f.busy);
  EXPECT_FALSE(f.changed);
  EXPECT_FALSE(f.selection);
  EXPECT_EQ(b.shape_count(), 1u);
  EXPECT_TRUE(b.project().undo_manager().undo_stack.empty());
}

TEST(TrimTool, AfterATrimTheNextSpanUnderThePointerShowsAtOnce) {
  // A and B run side by side, both crossed by V at x = 20.
  Bench b({line("A", {{-50, 0}, {50, 0}}), line("B", {{-50, 2}, {50, 2}}), line("V", {{20, -50}, {20, 50}})});
  // The pointer is 0.4 from A and 1.6 from B, so A is the nearer and loses its part right of x =
  // 20. V is 15 away and out of reach. With that part of A gone, B is next under the same pointer.
  const TrimFrame f = b.click(px(35, 0.4f));
  ASSERT_TRUE(f.changed);
  ASSERT_TRUE(b.tool->preview);
  const auto& points = b.tool->preview->points;
  ASSERT_GE(points.size(), 2u);
  for (const auto& p : points) EXPECT_EQ(p.y, 2.0f) << "the span of B";
  // V still crosses B, so only a part of it is offered.
  EXPECT_FALSE(b.tool->preview->whole_path);
  ASSERT_TRUE(f.selection);
  EXPECT_FALSE(f.selection->empty());
}

TEST(TrimTool, HoldingCtrlKeepsThePiecesApart) {
  // A crossed by B at 10; C stands on A at 20. Trimming A between them
  // joins A's right remainder with C unless joining is off.
  const auto shapes = [] {
    return std::vector<drawing::Shape>{line("A", {{0, 0}, {30, 0}}), line("B", {{10, -5}, {10, 5}}),
                                       line("C", {{20, 0}, {20, 10}})};
  };
  Bench joined(shapes());
  joined.click(px(15, 0));
  Bench apart(shapes());
  apart.click(px(15, 0), false);
  // The trim removes A from 10 to 20. Joined, the left piece, B, and the right piece merged with C
  // make 3; apart, the right piece and C count separately and make 4.
  EXPECT_EQ(joined.shape_count(), 3u);
  EXPECT_EQ(apart.shape_count(), 4u);
}

TEST(TrimTool, OneUndoPutsBackTheShapesAndTheToolpathsTheTrimChanged) {
  Bench b({line("A", {{-50, 0}, {50, 0}}), drawing::Shape("D", 0, drawing::Circle{0, 30, 5})});
  // Index 0 is A and index 1 is D. Removing A moves D down to 0, so both toolpaths have to change.
  b.project().toolpaths().insert({"cut A", profile_on("cut A", {0})});
  b.project().toolpaths().insert({"cut D", profile_on("cut D", {1})});
  toolpath_sync::sync_project_toolpaths(b.store, b.toolpaths);  // as the first frame does
  // Plain auto copies both containers, so these keep the state from before the click.
  const auto before_shapes = b.project().drawing().shapes();
  const auto before_toolpaths = b.project().toolpaths();

  ASSERT_TRUE(b.click(px(0, 1)).changed);
  // The toolpath outlives its only shape, but with no shapes and no code.
  EXPECT_TRUE(b.project().toolpaths().at("cut A").shape_indices.empty());
  EXPECT_EQ(b.project().toolpaths().at("cut A").gcode, "");
  // Read from the store rather than the project, to show that the click also rebuilt the store
  // with D's new index.
  EXPECT_EQ(b.toolpaths.toolpaths.at("cut D").shape_indices, (std::vector<std::uint64_t>{0}));

  b.undo();
  EXPECT_EQ(b.project().drawing().shapes().size(), before_shapes.size());
  EXPECT_EQ(b.project().drawing().shapes()[0].geometry, before_shapes[0].geometry);
  EXPECT_EQ(b.project().toolpaths().at("cut A").shape_indices, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(b.project().toolpaths().at("cut A").gcode, "G1 X1 Y1");
  EXPECT_EQ(b.project().toolpaths().at("cut D").shape_indices, (std::vector<std::uint64_t>{1}));
  // The store is a separate copy, so an undo that restored only the project would fail here.
  EXPECT_EQ(b.toolpaths.toolpaths.at("cut A").shape_indices, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(b.toolpaths.toolpaths.at("cut D").shape_indices, (std::vector<std::uint64_t>{1}));

  b.redo();
  EXPECT_EQ(b.project().drawing().shapes().size(), 1u);
  EXPECT_TRUE(b.project().toolpaths().at("cut A").shape_indices.empty());
  // Redo has to repeat the renumbering too, not just remove the shape again.
  EXPECT_EQ(b.toolpaths.toolpaths.at("cut D").shape_indices, (std::vector<std::uint64_t>{0}));
}

TEST(TrimOverlay, NothingIsDrawnForAPreviewOfOnePoint) {
  std::optional<state::TrimDraftState> tool = state::TrimDraftState{};
  // The tool is on but has no preview yet.
  EXPECT_FALSE(trim_overlay(tool, view()));
  tool->preview = state::TrimPreview{{{1, 1}}, 0, false};
  EXPECT_FALSE(trim_overlay(tool, view()));
  // A second point makes the shortest polyline that is drawn.
  tool->preview->points.push_back({2, 2});
  const auto stroke = trim_overlay(tool, view());
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->width, 2.6f);
  // The points come out in window pixels: world (1, 1) becomes (1001, 999).
  EXPECT_EQ(stroke->points, (std::vector<Point>{px(1, 1), px(2, 2)}));
}

}  // namespace trim_tool_tests
}  // namespace app::canvas::trim_tool
