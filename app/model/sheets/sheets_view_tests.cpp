/*
 * Checks the view that shows all sheets at once: where the inactive sheets, the ghosts, appear,
 * how their outlines are built, kept and filtered, how a sheet is dragged by its label, and how
 * the camera carries over a change of sheet. The code under test is free functions, so no window
 * is needed. What must last between calls, such as kept outlines, a drag's raw place, the recorded
 * camera or a queued request, lives in the UiMemory passed in. Several calls on one memory
 * therefore stand for successive frames, and their order matters.
 */
#include "app/model/sheets/sheets_view.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/model/sheets/sheet_requests.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets {
namespace sheets_view_tests {

using core::project_store::Project;
using ui_memory::Id;

// Two 100 x 50 sheets, the second holding a circle on layer 1; the view
// maps the active sheet's material to (100, 100)-(300, 200): 2 px a unit.
struct Layout {
  Project project;
  canvas::CoordinateTransformer view;

  Layout() {
    project.width() = 100.0f;
    project.height() = 50.0f;
    project.layers = {"Layer 1", "Hidden"};
    project.layer_visibility = {true, true};
    const std::size_t second = project.add_sheet();
    // Inside the callback project.drawing() is the second sheet's drawing; afterwards sheet 0 is
    // the active one again, which the cases rely on when they treat sheet 1 as the ghost.
    project.with_sheet(second, [&] {
      core::undo_manager::UndoManager scratch;
      project.drawing().add_shape(core::drawing::Shape("c", 1, core::drawing::Circle{0.0f, 0.0f, 5.0f}), scratch);
    });
    view.material_rect = {100.0f, 100.0f, 300.0f, 200.0f};
    view.material_width = 100.0f;
    view.material_height = 50.0f;
  }
};

TEST(SheetsView, OneSheetOrAllOffShowsNoGhost) {
  Layout l;
  // Two sheets give one ghost, as the active sheet is not a ghost of itself.
  ASSERT_EQ(ghost_sheets(l.project, l.view).size(), 1u);
  l.project.show_all_sheets = false;
  EXPECT_TRUE(ghost_sheets(l.project, l.view).empty());
  Project single;
  EXPECT_TRUE(ghost_sheets(single, l.view).empty());
}

TEST(SheetsView, TheGhostSitsBesideTheActiveSheetAndIsFoundUnderThePointer) {
  Layout l;
  const std::vector<GhostSheet> ghosts = ghost_sheets(l.project, l.view);
  ASSERT_EQ(ghosts.size(), 1u);
  // The row puts the second sheet 5 units (a twentieth of the largest side)
  // to the right: 10 px past the active one's right edge.
  EXPECT_FLOAT_EQ(ghosts[0].screen.left, 310.0f);
  // The ghost is 100 units wide at the active sheet's scale, so 200 px: 310 + 200 = 510.
  EXPECT_FLOAT_EQ(ghosts[0].screen.right, 510.0f);
  EXPECT_FLOAT_EQ(ghosts[0].screen.top, 100.0f);
  // The answer is the sheet's index in the project, 1, and not its place in the ghost list, which
  // would be 0. The other two points give nothing: x = 200 lies on the active sheet, and x = 305
  // in the 10 px gap between 300 and 310.
  EXPECT_EQ(ghost_under(ghosts, l.view.material_rect, {400.0f, 150.0f}), std::optional<std::size_t>(1));
  EXPECT_EQ(ghost_under(ghosts, l.view.material_rect, {200.0f, 150.0f}), std::nullopt);
  EXPECT_EQ(ghost_under(ghosts, l.view.material_rect, {305.0f, 150.0f}), std::nullopt);
}

TEST(SheetsView, HiddenLayersAreAbsentFromGhosts) {
  Layout l;
  const std::vector<GhostPath> paths = ghost_paths(l.project, 1);
  ASSERT_FALSE(paths.empty());
  // The same paths are asked again after the layer is hidden, without a rebuild: visibility is
  // looked up in the project at the time of the call, not stored in the path.
  for (const GhostPath& path : paths) EXPECT_TRUE(ghost_path_shown(l.project, path));
  l.project.layer_visibility[1] = false;
  for (const GhostPath& path : paths) EXPECT_FALSE(ghost_path_shown(l.project, path));
}

// The outlines of a sheet are built once and kept until the view
// generation, the drawing's geometry revision or its shape count changes;
// hiding a layer needs no rebuild, as hidden paths are left out when drawn.
TEST(SheetsView, GhostPathsWhollyOutsideTheCanvasAreSkipped) {
  const canvas::Rect canvas{100.0f, 50.0f, 500.0f, 350.0f};
  struct Case {
    const char* name;
    std::vector<canvas::Point> points;
    bool drawn;
  };
  // A path counts as drawn when its bounding box meets the canvas, edges included. The second case
  // has both points outside (x = 0 and 600) and still crosses; x = 100 touches the left edge and
  // counts, while 99 does not. A lone point is refused even inside, as it makes no line.
  const std::vector<Case> cases = {
      {"inside", {{200, 100}, {300, 200}}, true},
      {"crossing the canvas from outside", {{0, 200}, {600, 200}}, true},
      {"box round the canvas, no point inside", {{50, 20}, {550, 20}, {550, 400}, {50, 400}}, true},
      {"touching the left edge", {{20, 100}, {100, 120}}, true},
      {"left of it", {{20, 100}, {99, 120}}, false},
      {"right of it", {{501, 100}, {700, 300}}, false},
      {"above it", {{200, 0}, {300, 49}}, false},
      {"below it", {{200, 351}, {300, 400}}, false},
      {"a single point inside", {{200, 100}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ghost_path_on_canvas(c.points, canvas), c.drawn) << c.name;
}

TEST(SheetsView, GhostOutlinesAreKeptUntilTheirSheetOrTheViewChanges) {
  Layout l;
  ui_memory::UiMemory memory;
  // The last argument is the view generation. Results are compared by identity, so equality means
  // the kept outlines were handed back and inequality that they were built again.
  const auto first = cached_ghost_paths(memory, l.project, 1, 7);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(cached_ghost_paths(memory, l.project, 1, 7), first) << "nothing changed";
  l.project.layer_visibility[1] = false;
  EXPECT_EQ(cached_ghost_paths(memory, l.project, 1, 7), first) << "visibility is applied when drawing";

  EXPECT_NE(cached_ghost_paths(memory, l.project, 1, 8), first) << "a new view generation";
  // The call before has already built the outlines for generation 8, so this one fetches them as
  // the new baseline for the edits below.
  const auto settled = cached_ghost_paths(memory, l.project, 1, 8);
  EXPECT_EQ(cached_ghost_paths(memory, l.project, 1, 8), settled);

  core::undo_manager::UndoManager scratch;
  // Changing a shape in place leaves the count at 1 and the generation at 8, so only the geometry
  // revision can show that the outlines are out of date.
  l.project.with_sheet(1, [&] {
    core::drawing::Shape moved = l.project.drawing().shapes()[0].offset(10.0f, 0.0f);
    l.project.drawing().modify_shape(0, std::move(moved), scratch);
  });
  const auto after_move = cached_ghost_paths(memory, l.project, 1, 8);
  ASSERT_NE(after_move, settled) << "a shape of the sheet changed";
  EXPECT_NE(after_move->front().points, settled->front().points);

  l.project.with_sheet(1, [&] {
    l.project.drawing().add_shape(core::drawing::Shape("d", 0, core::drawing::Circle{30.0f, 0.0f, 2.0f}), scratch);
  });
  EXPECT_EQ(cached_ghost_paths(memory, l.project, 1, 8)->size(), 2u) << "a shape was added";
  // The project has sheets 0 and 1 only; an index past the end gives an empty result instead of a
  // failure.
  EXPECT_FALSE(cached_ghost_paths(memory, l.project, 5, 8)) << "no such sheet";
}

TEST(SheetsView, ALabelDraggedHundredPixelsAtTwoPixelsAUnitMovesTheSheetFiftyUnits) {
  Layout l;
  ui_memory::UiMemory memory;
  // Cleared first, so that the flag found set at the end comes from the drag and not from building
  // the layout.
  l.project.has_unsaved_changes = false;
  // Deltas are in pixels and add up over the calls: x is 60 + 40 = 100 px, or 50 units at 2 px a
  // unit. Screen y grows downwards and layout y upwards, so -20 px becomes +10 units. The sheet
  // starts at 105, the first sheet's width of 100 plus the gap of 5.
  drag_sheet_label(l.project, memory, 1, {60.0f, 0.0f}, 2.0f, false);
  drag_sheet_label(l.project, memory, 1, {40.0f, -20.0f}, 2.0f, false);
  ASSERT_TRUE(l.project.sheets()[1].layout_position);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 105.0f + 50.0f);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->second, 10.0f);
  end_sheet_label_drag(l.project, memory, 1);
  EXPECT_TRUE(l.project.has_unsaved_changes);
  // The unsnapped place is kept only for the length of a drag; a leftover would be a wrong start
  // for the next one.
  EXPECT_FALSE(memory.contains(slots::sheets_view_drag_raw.at(1)));
}

TEST(SheetsView, ShiftSnapsWithinEightPixelsAndLettingGoReturnsToTheRawPlace) {
  Layout l;
  ui_memory::UiMemory memory;
  // 105 -> 103: 2 units (4 px) from the active sheet's right edge at 100 + 0.
  drag_sheet_label(l.project, memory, 1, {-4.0f, 0.0f}, 2.0f, true);
  // The raw place is 103, which is 3 units or 6 px from the edge at 100 and so within reach of the
  // snap.
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 100.0f);
  const std::vector<Guide> guides = snap_guides(memory);
  ASSERT_FALSE(guides.empty());
  EXPECT_TRUE(guides[0].vertical);
  EXPECT_FLOAT_EQ(guides[0].at, 100.0f);
  // Without Shift the unsnapped place comes back and the guides go.
  drag_sheet_label(l.project, memory, 1, {0.0f, 0.0f}, 2.0f, false);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 103.0f);
  EXPECT_TRUE(snap_guides(memory).empty());
  // Farther than 8 px from any edge nothing snaps.
  drag_sheet_label(l.project, memory, 1, {40.0f, 0.0f}, 2.0f, true);
  // 103 + 40 / 2 = 123, which leaves the sheet's left edge 46 px from the one at 100.
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 123.0f);
}

TEST(SheetsViewCamera, ASheetChangeKeepsTheLayoutWhereItWasOnScreen) {
  Layout l;
  ui_memory::UiMemory memory;
  canvas::ZoomState zoom;
  zoom.zoom = 0.5f;
  zoom.pan_offset = {-40.0f, 12.0f};
  const float base = 4.0f;  // pixels a unit at zoom 1
  // The scale passed in is the effective one, 4 * 0.5 = 2 px a unit.
  record_camera(memory, l.project, zoom, base * zoom.zoom);
  const auto layout = l.project.sheet_layout();
  // The second sheet's centre, from the canvas centre, before the change.
  const auto centre_of = [&](const canvas::ZoomState& z, std::size_t active, std::size_t sheet) {
    // The pan offset places the active sheet's centre relative to the canvas centre, so any other
    // sheet lies at the pan plus the distance between the two centres times the scale. With the
    // sheet centres at x = 50 and 155 this gives -40 + 105 * 2 = 170.
    const float s = base * z.zoom;
    const auto& a = layout[active];
    const auto& r = layout[sheet];
    return canvas::Point{z.pan_offset.x + ((r.x + r.width / 2.0f) - (a.x + a.width / 2.0f)) * s,
                         z.pan_offset.y - ((r.y + r.height / 2.0f) - (a.y + a.height / 2.0f)) * s};
  };
  const canvas::Point before = centre_of(zoom, 0, 1);
  canvas::ZoomState after;
  // A minimum above the recorded zoom of 0.5: it has to be lowered along with the change, or the
  // zoom would lie outside its own limits.
  after.min_zoom = 1.0f;
  const auto camera = memory.get<SheetsViewCamera>(slots::sheets_view_layout_camera);
  ASSERT_TRUE(camera);
  ASSERT_TRUE(apply_camera(after, *camera, layout[1], base));
  EXPECT_FLOAT_EQ(after.zoom, 0.5f);
  EXPECT_LE(after.min_zoom, 0.5f);
  // Once sheet 1 is active its own centre is what the pan describes, so the new pan must equal the
  // place worked out before the change.
  EXPECT_FLOAT_EQ(after.pan_offset.x, before.x);
  EXPECT_FLOAT_EQ(after.pan_offset.y, before.y);
  // A default camera holds no recorded view and is refused, which tells the caller that nothing
  // was restored.
  EXPECT_FALSE(apply_camera(after, SheetsViewCamera{}, layout[1], base));
}

TEST(SheetsViewCamera, TheNewSheetIsBroughtIntoViewOnlyWhenItIsOutside) {
  const canvas::Rect canvas_rect{0.0f, 0.0f, 400.0f, 300.0f};
  struct Case {
    const char* name;
    float zoom;
    canvas::Point pan;
    bool changed;
    float zoom_after;
  };
  // With a pan of 10 the sheet spans x = 110 to 310 and is left alone. With 300 it spans 400 to
  // 600, past the canvas, so it is centred at the same zoom. At zoom 3 it is 600 px wide on a 400
  // px canvas, so the zoom goes back to 1 as well.
  for (const Case& c : {Case{"inside", 1.0f, {10.0f, 0.0f}, false, 1.0f},
                        Case{"off to the side", 1.0f, {300.0f, 0.0f}, true, 1.0f},
                        Case{"larger than the canvas", 3.0f, {0.0f, 0.0f}, true, 1.0f}}) {
    SCOPED_TRACE(c.name);
    canvas::ZoomState zoom;
    zoom.zoom = c.zoom;
    zoom.pan_offset = c.pan;
    // 100 x 50 at 2 px a unit: 200 x 100 px at zoom 1.
    EXPECT_EQ(bring_active_sheet_into_view(zoom, canvas_rect, 2.0f, 100.0f, 50.0f), c.changed);
    EXPECT_FLOAT_EQ(zoom.zoom, c.zoom_after);
    if (c.changed) { EXPECT_EQ(zoom.pan_offset, (canvas::Point{0.0f, 0.0f})); }
  }
}

TEST(SheetsView, ADoubleClickOnAGhostSwitchesUnlessTheToolpathPanelIsOpen) {
  Layout l;
  l.project.rename_sheet(1, "Lid");
  ui_memory::UiMemory memory;
  // The last two arguments are the double click and the open toolpath panel. The returned text is
  // the hint to show; a switch that goes through returns none and leaves a request in the slot, so
  // the sheet is not changed by this call itself.
  EXPECT_EQ(ghost_pointer(l.project, memory, 1, false, false), std::optional<std::string>("Double-click to edit Lid"));
  EXPECT_FALSE(memory.contains(slots::sheet_tabs_request));
  EXPECT_EQ(ghost_pointer(l.project, memory, 1, true, true),
            std::optional<std::string>("Save or close the toolpath panel to change sheet."));
  EXPECT_FALSE(memory.contains(slots::sheet_tabs_request));
  EXPECT_EQ(ghost_pointer(l.project, memory, 1, true, false), std::nullopt);
  const std::optional<SheetRequest> queued = memory.get<SheetRequest>(slots::sheet_tabs_request);
  ASSERT_TRUE(queued);
  EXPECT_EQ(std::get<request::Switch>(*queued).sheet, 1u);
}

TEST(SheetsView, BackInTheRowNeedsAHandPlacedSheet) {
  Layout l;
  EXPECT_FALSE(back_in_row_enabled(l.project, 1));
  // A stored position is what marks a sheet as placed by hand. Sheet 0 has none and stays
  // disabled, so the answer is per sheet.
  l.project.set_sheet_layout_position(1, std::pair<float, float>{0.0f, 80.0f});
  EXPECT_TRUE(back_in_row_enabled(l.project, 1));
  EXPECT_FALSE(back_in_row_enabled(l.project, 0));
}

}  // namespace sheets_view_tests
}  // namespace app::sheets
