/*
 * Runs the canvas and its bottom bar through headless toolkit frames and checks what they leave
 * behind: painted texts, draw callbacks, the scene mesh and values in UI memory. The canvas tests
 * build a fresh UI and application for each case, set up the project and memory slots, run one or
 * two frames and then read the results. The bar tests keep one UI, memory and project across
 * frames, so a value set between two frames shows in the later one. Controls are found by sweeping
 * the pointer along the row, which keeps exact button positions out of the tests.
 */
#include "app/ui/canvas/canvas_area.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <filesystem>
#include <limits>

#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/canvas_image_drop.hpp"
#include "app/model/canvas/canvas_input.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/shell/testing/windowless_app.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {
namespace canvas_area_tests {

namespace fs = std::filesystem;
using canvas::Point;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

// The application object of a project screen, without a window.
using App = model_testing::WindowlessApp;

// Matches a whole painted string, not a part of one, so the expected text must carry the exact
// spacing, such as the two spaces before "Y:" in the readout.
bool has_text(HeadlessUi& ui, std::string_view text) {
  const std::vector<std::string> texts = ui.painter().texts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(CanvasArea, AMaterialSizeThatIsNotFiniteAndAboveZeroLeavesTheViewAsItWas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float width, height;
    bool view_moves;
  };
  const Case cases[] = {
      {"ordinary material", 200, 100, true},
      {"zero width", 0, 100, false},
      {"negative height", 200, -100, false},
      {"NaN width", nan, 100, false},
      {"infinite height", 200, std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    HeadlessUi ui;
    App a;
    a.app.state.store.project.width() = c.width;
    a.app.state.store.project.height() = c.height;
    canvas::ZoomState moved;
    // A zoom and pan set by hand, so that a view which was reset or refitted differs from it just
    // as a zoomed one does.
    moved.zoom = 3.0f;
    moved.pan_offset = {5, 5};
    canvas::store_zoom_state(a.memory, moved);

    // A frame for the toolkit to find the window under the pointer, then
    // one with a wheel step.
    FrameEnvironment env;
    ui.pointer_at({300, 250});
    ui.frame([&](Region&) { show_canvas_area(a.app, env, {{0, 0}, {800, 600}}); });
    env.input.wheel = {{0, 1}};
    ui.frame([&](Region&) { show_canvas_area(a.app, env, {{0, 0}, {800, 600}}); });
    const canvas::ZoomState after = canvas::read_zoom_state(a.memory);
    EXPECT_EQ(after != moved, c.view_moves) << c.name;
    // Checked apart from the comparison above, which a NaN in the view would also satisfy in the
    // row where the view is meant to move.
    EXPECT_TRUE(std::isfinite(after.zoom) && std::isfinite(after.pan_offset.x)) << c.name;
    // The slot starts out absent in each case's new memory, so finding it means these two frames
    // turned the pointer into a material position.
    EXPECT_EQ(a.memory.contains(slots::cursor_material_pos), c.view_moves) << c.name;
  }
}

// The callbacks of the frame's draw lists, in order.
std::vector<ImDrawCallback> draw_callbacks() {
  std::vector<ImDrawCallback> out;
  // The draw data exists once a frame has been rendered and belongs to that frame, so this is read
  // after ui.frame() and before the next one begins.
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return out;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
      // Ordinary draw commands have a null callback and are skipped. The reset entry is a marker
      // value that ImGui defines, so the collected pointers are for comparing, not for calling.
      if (cmd.UserCallback) out.push_back(cmd.UserCallback);
    }
  }
  return out;
}

// A sheet with a shape gets one paint callback over the canvas, followed
// by a render-state reset; an empty sheet or a material without a usable
// size gets none.
TEST(CanvasArea, TheSceneIsPaintedByOneCallbackOnlyWhenThereIsSomethingToDraw) {
  struct Case {
    const char* name;
    bool shape;
    float width;
    bool callback;
  };
  const Case cases[] = {
      {"a rectangle", true, 200, true},
      {"an empty sheet", false, 200, false},
      {"a rectangle on a material of no width", true, 0, false},
  };
  for (const Case& c : cases) {
    HeadlessUi ui;
    App a;
    core::project_store::Project& project = a.app.state.store.project;
    project.width() = c.width;
    project.height() = 100;
    if (c.shape) {
      project.drawing().add_square("Rectangle", 0, 0, 50, 30, {}, {}, 0, 0, project.undo_manager());
    }
    FrameEnvironment env;
    ui.frame([&](Region&) { show_canvas_area(a.app, env, {{0, 0}, {800, 600}}); });
    const std::vector<ImDrawCallback> callbacks = draw_callbacks();
    // Rows without a callback stop here, since the checks below index the list and read the
    // scene's mesh.
    if (!c.callback) {
      EXPECT_TRUE(callbacks.empty()) << c.name;
      continue;
    }
    // Has to be an ASSERT: with fewer than two entries the indexing below would run past the end
    // of the vector.
    ASSERT_EQ(callbacks.size(), 2u) << c.name;
    EXPECT_NE(callbacks[0], ImDrawCallback_ResetRenderState) << c.name;
    EXPECT_EQ(callbacks[1], ImDrawCallback_ResetRenderState) << c.name;
    // The callback's presence does not show that it has geometry to paint, so the mesh kept in UI
    // memory is checked as well.
    const auto scene = canvas_draw::canvas_instance(a.memory);
    ASSERT_NE(scene->cpu_mesh, nullptr) << c.name;
    EXPECT_NE(scene->cpu_mesh->vertex_count(), 0u) << c.name;
  }
}

// The canvas selection is highlighted in the selection blue; without it
// nothing is.
TEST(CanvasArea, TheCanvasSelectionIsHighlighted) {
  for (const bool selected : {false, true}) {
    HeadlessUi ui;
    App a;
    core::project_store::Project& project = a.app.state.store.project;
    project.drawing().add_square("Rectangle", 0, 0, 50, 30, {}, {}, 0, 0, project.undo_manager());
    // Index 0 is the rectangle, the sheet's only shape. No material size is set in this test, so
    // it relies on the project's default being a usable one.
    if (selected) a.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{0});
    FrameEnvironment env;
    ui.frame([&](Region&) { show_canvas_area(a.app, env, {{0, 0}, {800, 600}}); });
    const auto scene = canvas_draw::canvas_instance(a.memory);
    ASSERT_NE(scene->cpu_mesh, nullptr);
    const canvas_draw::Rgba blue = canvas_draw::selection_blue(false);
    const canvas_draw::TessellatedMesh mesh = scene->cpu_mesh->joined();
    // Compares colours exactly over the joined mesh, so one vertex in the selection blue is enough
    // to count as highlighted.
    const bool has_blue = std::any_of(mesh.vertices.begin(), mesh.vertices.end(),
                                      [&](const canvas_draw::ShapeVertex& v) { return v.color == blue; });
    EXPECT_EQ(has_blue, selected);
  }
}

// An open offset panel with an amount shows its offset around the picked
// shape; the shape itself stays. A dropped picture is queued on the
// canvas's frame.
TEST(CanvasArea, TheOffsetPanelsPreviewIsDrawnInTheScene) {
  for (const bool panel_open : {false, true}) {
    HeadlessUi ui;
    App a;
    core::project_store::Project& project = a.app.state.store.project;
    project.drawing().add_square("Rectangle", 0, 0, 50, 30, {}, {}, 0, 0, project.undo_manager());
    // The canvas writes the panel flag from the panel's pick set each frame.
    if (panel_open) a.app.state.ui.offset.picks.emplace();
    // The picked shape and the amount are set in both passes, so the open panel is the only
    // difference between them.
    a.memory.set(slots::offset_selected_indices, std::vector<std::size_t>{0});
    a.memory.set(slots::offset_preview_amount, 10.0);
    FrameEnvironment env;
    ui.frame([&](Region&) { show_canvas_area(a.app, env, {{0, 0}, {800, 600}}); });
    const auto scene = canvas_draw::canvas_instance(a.memory);
    ASSERT_NE(scene->cpu_mesh, nullptr);
    float right = -1e9f;
    const canvas_draw::TessellatedMesh mesh = scene->cpu_mesh->joined();
    for (const canvas_draw::ShapeVertex& v : mesh.vertices) right = std::max(right, v.position[0]);
    // The rectangle reaches x = 25 (plus half its stroke); the offset 35.
    EXPECT_EQ(right > 34.0f, panel_open) << right;
  }
}

TEST(CanvasArea, APictureDroppedOnTheCanvasIsQueuedAndOneElsewhereIsNot) {
  struct Case {
    const char* name;
    std::array<float, 2> at;
    bool queued;
  };
  const Case cases[] = {{"over the canvas", {400, 300}, true}, {"far outside it", {-300, 300}, false}};
  for (const Case& c : cases) {
    HeadlessUi ui;
    App a;
    FrameEnvironment env;
    // The test creates no such file and needs none: it only counts the queued paths.
    env.input.dropped_paths = {"/tmp/Logo.png"};
    env.input.dropped_at = c.at;
    ui.frame([&](Region&) { show_canvas_area(a.app, env, {{0, 0}, {800, 600}}); });
    // A slot that was never written reads as an empty list, which gives the count of 0 expected
    // for the drop outside.
    const auto pending =
        a.memory.get_or<std::vector<std::string>>(slots::canvas_image_drop_pending, {});
    EXPECT_EQ(pending.size(), c.queued ? 1u : 0u) << c.name;
  }
}

// The bar at the top of an 800 × 600 headless window.
struct Bar {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  core::project_store::Project project;

  // The width is only the number handed to the bar. The headless window keeps its size, so 900 can
  // be tested in a window 800 wide.
  void frame(float width) {
    ui.frame([&](Region& root) { show_bottom_canvas_bar(root, memory, project, width); });
  }
};

TEST(BottomCanvasBar, TheReadoutNeeds820PointsAndFollowsTheUnitFromTheNextFrame) {
  Bar bar;
  // 819 and 820 sit on either side of the limit, which shows that 820 itself is already wide
  // enough.
  bar.frame(819);
  EXPECT_TRUE(has_text(bar.ui, "Snap to Grid"));
  EXPECT_TRUE(has_text(bar.ui, "Reset View"));
  EXPECT_FALSE(has_text(bar.ui, "X: --- mm  Y: --- mm"));

  bar.frame(820);
  EXPECT_TRUE(has_text(bar.ui, "X: --- mm  Y: --- mm"));

  bar.memory.set(slots::cursor_material_pos, Point{12.5f, 3.25f});
  bar.frame(900);
  EXPECT_TRUE(has_text(bar.ui, "X: 12.500 mm  Y: 3.250 mm"));

  // The slot's number is printed as it stands with the new unit's label and four decimals instead
  // of three: 0.5 reads as 0.5000 in, with no conversion from millimetres.
  bar.project.unit = core_types::units::Unit::Inch;
  bar.memory.set(slots::cursor_material_pos, Point{0.5f, 0.125f});
  bar.frame(900);
  EXPECT_TRUE(has_text(bar.ui, "X: 0.5000 in  Y: 0.1250 in"));
}

TEST(BottomCanvasBar, EndsWithTheProjectsKindWithOrWithoutTheReadout) {
  Bar bar;
  // One width below the readout's limit of 820 and one above it.
  for (const float width : {600.0f, 900.0f}) {
    bar.frame(width);
    EXPECT_TRUE(has_text(bar.ui, "CNC")) << width;
  }
  bar.project.machine_type = core_types::machine::MachineType::LaserCutter;
  bar.frame(900);
  EXPECT_TRUE(has_text(bar.ui, "Laser"));
}

TEST(BottomCanvasBar, ResetViewRequestsTheFitAndExplainsItself) {
  Bar bar;
  bar.frame(900);
  // The button follows the switch cell; find it by sweeping the row.
  std::optional<Vec2> button;
  // Moves in steps of 4 points at a height of 22, near the middle of the 46 point bar, and stops
  // at the first x whose frame shows the hover text. That x is then used for the click.
  for (float x = 10; x < 400 && !button; x += 4) {
    bar.ui.pointer_at({x, 22});
    bar.frame(900);
    const auto& tips = bar.ui.context().tooltips();
    if (std::find(tips.begin(), tips.end(), "Fit the drawing in view. Press F to see the whole material.") != tips.end()) button = Vec2{x, 22};
  }
  ASSERT_TRUE(button) << "no hover text on Reset View";
  // Still describes the last frame of the sweep, the one that found the button, so it has to be
  // read before another frame runs.
  EXPECT_EQ(bar.ui.context().cursor_request(), widgets::CursorShape::pointing_hand);
  // The sweep hovered the button without pressing it, so a request here would mean that hovering
  // alone resets the view.
  EXPECT_FALSE(bar.memory.contains(slots::reset_canvas_view_requested));
  bar.ui.click(*button, [&](Region& root) { show_bottom_canvas_bar(root, bar.memory, bar.project, 900); });
  EXPECT_EQ(bar.memory.get<bool>(slots::reset_canvas_view_requested), true);
  // Fitting the view is not an edit of the project, so it must not ask the user to save.
  EXPECT_FALSE(bar.project.has_unsaved_changes);
}

TEST(BottomCanvasBar, SnapToGridMarksTheProjectChangedAndIsSavedWithIt) {
  Bar bar;
  // The switch sits at the right end of its cell, after the label.
  const float cell_width = widgets::text_width("Snap to Grid", 13.0f) + 8.0f + widgets::kSwitchWidth + 2.0f;
  bool toggled = false;
  // Clicks from the right end of the cell towards the left in steps of 3 points and stops at the
  // first click that turns the switch on, because another hit would turn it off again.
  for (float x = 10 + cell_width; x > 10 && !toggled; x -= 3) {
    bar.ui.click({x, 22}, [&](Region& root) { show_bottom_canvas_bar(root, bar.memory, bar.project, 900); });
    toggled = bar.project.snap_to_grid;
  }
  ASSERT_TRUE(toggled);
  // Also shows that a click did the work, since a project that began with the snap on would have
  // ended the sweep too.
  EXPECT_TRUE(bar.project.has_unsaved_changes);

  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("quarn-canvas-bar-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  core::project_store::ProjectStore store;
  store.project = bar.project;
  ASSERT_TRUE(store.save(dir / "snap.quarn-cnc").ok());
  // A second store, so the value checked below comes from the file and not from the project that
  // was saved.
  core::project_store::ProjectStore reopened;
  ASSERT_TRUE(reopened.load_for_machine_type(dir / "snap.quarn-cnc", store.project.machine_type).ok());
  EXPECT_TRUE(reopened.project.snap_to_grid);
  fs::remove_all(dir);
}

}  // namespace canvas_area_tests
}  // namespace app::canvas_ui
