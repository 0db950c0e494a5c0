/*
 * Checks the menu rows, the open-shape rule and both ways of starting a toolpath, using small
 * drawings built in memory. Shapes are named by their position in the list given to `drawing_of`,
 * and results are read back from the UiMemory keys and the caller's flags. Tests of a start often
 * seed keys with leftovers of an earlier panel, so that a key left unwritten or unremoved shows up
 * as a failure.
 */
#include "app/model/toolpaths_tab/new_toolpath.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpaths_tab {
namespace new_toolpath_tests {

namespace d = core::drawing;
using Indices = std::vector<std::size_t>;
using ui_memory::UiMemory;

d::Shape polyline(std::vector<std::pair<float, float>> points) {
  d::Polyline p;
  for (const auto& [x, y] : points) p.points.push_back({x, y});
  return d::Shape("line", 0, p);
}
d::Shape raster() { return d::Shape("image", 0, d::RasterImage{}); }
d::Shape square() { return core::drawing::testing::square(0, 0, 10); }
// The group number alone is not enough: a test also adds an entry for it to the drawing's
// `qr_code_groups`, against which the menu and the start check the shape.
d::Shape qr_region(std::uint32_t group) {
  d::Shape s = core::drawing::testing::region_shape(core::drawing::testing::square_ring(0, 0, 5));
  s.vector_group_id = group;
  return s;
}

// The undo manager is needed only for the call and is dropped on return. The tests rely on shapes
// keeping the order of the list.
d::Drawing drawing_of(std::vector<d::Shape> shapes) {
  d::Drawing drawing;
  core::undo_manager::UndoManager undo;
  for (d::Shape& s : shapes) drawing.add_shape(std::move(s), undo);
  return drawing;
}

std::vector<std::string> labels(const NewToolpathMenu& menu) {
  std::vector<std::string> out;
  // Separators become "---", so one comparison covers the labels, their order and where the groups
  // split.
  for (const auto& row : menu.rows) out.push_back(row.separator ? "---" : std::string(row.label));
  return out;
}

TEST(NewToolpathMenu, RowsOfEachMachine) {
  // Index 0 is a plain square and index 1 a QR region, so {0} and {0, 1} differ only by the QR
  // code.
  d::Drawing drawing = drawing_of({square(), qr_region(7)});
  drawing.qr_code_groups[7] = {};
  const auto cnc = new_toolpath_menu(drawing, false, {0});
  ASSERT_TRUE(cnc);
  EXPECT_EQ(cnc->entry_label, "New toolpath");
  EXPECT_EQ(labels(*cnc), (std::vector<std::string>{"Profile\u2026", "Pocket\u2026", "Drill\u2026", "Fluting\u2026",
                                                    "---", "V-carve\u2026", "V-bit inlay\u2026",
                                                    "End mill inlay\u2026"}));
  const auto laser = new_toolpath_menu(drawing, true, {0});
  ASSERT_TRUE(laser);
  EXPECT_EQ(laser->entry_label, "New operation");
  EXPECT_EQ(labels(*laser), (std::vector<std::string>{"Line\u2026", "Fill\u2026"}));
  // One QR shape among others is enough to drop the Line row, and with a single row left there is
  // no separator.
  const auto with_qr = new_toolpath_menu(drawing, true, {0, 1});
  ASSERT_TRUE(with_qr);
  EXPECT_EQ(labels(*with_qr), (std::vector<std::string>{"Fill\u2026"}));
}

TEST(NewToolpathMenu, NoEntryForTheseSelections) {
  // With two shapes, 2 is the first index out of range. The cases {0, 1} and {0, 2} start with a
  // good square, so they show that one bad entry refuses the whole selection.
  const d::Drawing drawing = drawing_of({square(), raster()});
  const struct {
    const char* what;
    Indices selection;
  } cases[] = {
      {"empty", {}},
      {"a raster image with a square", {0, 1}},
      {"an index at the shape count", {0, 2}},
      {"an index far beyond", {99}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs for both machines, since the refusal doesn't depend on the kind of project.
    EXPECT_FALSE(new_toolpath_menu(drawing, false, c.selection));
    EXPECT_FALSE(new_toolpath_menu(drawing, true, c.selection));
  }
}

TEST(ShapeOpenness, PolylineEndsWithinAThousandth) {
  // The closing gap is tested on both sides of its limit: 0.0009 is closed, 0.001 is already open.
  // The two-point line ends where it starts, so only its point count makes it open. The joined
  // paths have no contents, so the closed flag alone decides.
  const struct {
    const char* what;
    d::Shape shape;
    bool open;
  } cases[] = {
      {"ends 0.0009 apart in x", polyline({{0, 0}, {5, 0}, {5, 5}, {0.0009f, 0}}), false},
      {"ends 0.0009 apart in y", polyline({{0, 0}, {5, 0}, {5, 5}, {0, 0.0009f}}), false},
      {"ends 0.001 apart", polyline({{0, 0}, {5, 0}, {5, 5}, {0.001f, 0}}), true},
      {"two points", polyline({{0, 0}, {0, 0}}), true},
      {"a raster image", raster(), true},
      {"an arc", d::Shape("arc", 0, d::Arc{0, 0, 5, 0, 1, false, 0}), true},
      {"an open joined path", d::Shape("path", 0, d::JoinedPath{{}, false, false}), true},
      {"a closed joined path", d::Shape("path", 0, d::JoinedPath{{}, true, false}), false},
      {"a square", square(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shape_counts_as_open(c.shape), c.open);
  }
}

TEST(OpenFromSelection, SelectionIsTidiedIntoBothKeys) {
  // Six shapes make 5 the last valid index, so 9 in the selection below must be dropped.
  const d::Drawing drawing = drawing_of({square(), square(), square(), square(), square(), square()});
  UiMemory memory;
  // These three keys stand for an earlier edit of a pocket; the start has to remove them all, as a
  // profile has no mode text of its own.
  memory.set<std::string>(slots::edit_toolpath_name, "Old");
  memory.set(slots::current_project_id, "p");
  memory.set(slots::toolpath_panel_mode, "Pocket");
  bool opened = false;
  open_new_toolpath_from_vector_selection(memory, drawing, false, ToolpathKind::profile, {5, 2, 5, 9}, opened);
  EXPECT_TRUE(opened);
  // The repeated 5 and the 9 are gone and the order is ascending, in the panel's key and in the
  // canvas's key alike.
  EXPECT_EQ(memory.get<Indices>(slots::selected_indices), (Indices{2, 5}));
  EXPECT_EQ(memory.get<Indices>(slots::canvas_selected_indices), (Indices{2, 5}));
  EXPECT_FALSE(memory.contains(slots::toolpath_panel_mode)) << "profile removes an earlier pocket mode";
  EXPECT_FALSE(memory.contains(slots::edit_toolpath_name));
  EXPECT_FALSE(memory.contains(slots::current_project_id));
  EXPECT_EQ(memory.get(slots::vector_selection_mode), "manual");
  // A missing key would not equal an empty list, so this shows that the layers were written as
  // empty and not merely left out.
  EXPECT_EQ(memory.get(slots::vector_selected_layers), std::vector<std::uint64_t>{});
}

TEST(OpenFromSelection, ModeTextOfEachKind) {
  const d::Drawing drawing = drawing_of({square()});
  // Profile is not listed because it stores no mode text; its case is covered by the test above.
  const struct {
    ToolpathKind kind;
    bool laser;
    const char* mode;
  } cases[] = {
      {ToolpathKind::laser_line, true, "LaserOutline"}, {ToolpathKind::laser_fill, true, "LaserFill"},
      {ToolpathKind::pocket, false, "Pocket"},          {ToolpathKind::drill, false, "Drill"},
      {ToolpathKind::fluting, false, "Fluting"},        {ToolpathKind::vcarve, false, "VCarve"},
      {ToolpathKind::vbit_inlay, false, "Inlay"},       {ToolpathKind::end_mill_inlay, false, "EndMillInlay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Fresh memory for each kind, so a mode can't be left over from the case before.
    UiMemory memory;
    bool opened = false;
    open_new_toolpath_from_vector_selection(memory, drawing, c.laser, c.kind, {0}, opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(memory.get(slots::toolpath_panel_mode), c.mode);
  }
}

TEST(OpenFromSelection, RefusedStartsWriteNothing) {
  // Index 0 is a square, 1 a raster image and 2 a QR region of group 3; index 7 in the cases names
  // no shape, so that selection is empty once tidied.
  d::Drawing drawing = drawing_of({square(), raster(), qr_region(3)});
  drawing.qr_code_groups[3] = {};
  const struct {
    const char* what;
    bool laser;
    ToolpathKind kind;
    Indices selection;
  } cases[] = {
      {"a laser kind in a CNC project", false, ToolpathKind::laser_fill, {0}},
      {"a CNC kind in a laser project", true, ToolpathKind::profile, {0}},
      {"an empty selection", false, ToolpathKind::pocket, {}},
      {"only indices past the shapes", false, ToolpathKind::drill, {7}},
      {"a raster image", false, ToolpathKind::profile, {0, 1}},
      {"a QR code for a laser line", true, ToolpathKind::laser_line, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiMemory memory;
    // A seeded edit name shows whether a refused start removed anything; the missing selection key
    // below shows that it wrote nothing there either.
    memory.set<std::string>(slots::edit_toolpath_name, "Kept");
    bool opened = false;
    open_new_toolpath_from_vector_selection(memory, drawing, c.laser, c.kind, c.selection, opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(memory.get<std::string>(slots::edit_toolpath_name), "Kept");
    EXPECT_FALSE(memory.contains(slots::selected_indices));
  }
  // The same QR shape is accepted for a fill, so the refusal of the laser line above came from the
  // kind and not from the shape.
  UiMemory memory;
  bool opened = false;
  open_new_toolpath_from_vector_selection(memory, drawing, true, ToolpathKind::laser_fill, {2}, opened);
  EXPECT_TRUE(opened) << "a QR code can be filled";
}

TEST(OpenFromSelection, VcarveDropsOpenShapesAndFlagsThem) {
  // 0 polygon-like square, 1 open polyline, 2 closed polyline.
  const d::Drawing drawing = drawing_of(
      {square(), polyline({{0, 0}, {5, 0}, {5, 5}}), polyline({{0, 0}, {5, 0}, {5, 5}, {0, 0}})});
  UiMemory memory;
  // Stored out of order on purpose, and 4 names no shape of this drawing: earlier entries are
  // merged as they are, without a bounds check.
  memory.set<Indices>(slots::vcarve_blocked_open_lines, {4, 1});
  bool opened = false;
  open_new_toolpath_from_vector_selection(memory, drawing, false, ToolpathKind::vcarve, {1, 0, 2}, opened);
  EXPECT_TRUE(opened);
  // {1, 0, 2} is sorted to {0, 1, 2}, then 1 is dropped because its ends, (0, 0) and (5, 5),
  // differ. Shape 2 returns to its first point and stays.
  EXPECT_EQ(memory.get<Indices>(slots::selected_indices), (Indices{0, 2}));
  EXPECT_EQ(memory.get<bool>(slots::vcarve_unsupported_selection), true);
  EXPECT_EQ(memory.get<Indices>(slots::vcarve_blocked_open_lines), (Indices{1, 4})) << "merged, sorted, unique";

  UiMemory only_lines;
  // Still true from the start above, so it must be cleared for the next check to prove anything.
  opened = false;
  open_new_toolpath_from_vector_selection(only_lines, drawing, false, ToolpathKind::end_mill_inlay, {1}, opened);
  EXPECT_TRUE(opened) << "an inlay on open lines alone still starts";
  // The list is present but empty: the kinds for closed shapes open the panel even when filtering
  // leaves nothing.
  EXPECT_EQ(only_lines.get<Indices>(slots::selected_indices), Indices{});
  EXPECT_EQ(only_lines.get<Indices>(slots::vcarve_blocked_open_lines), (Indices{1}));

  UiMemory closed_only;
  open_new_toolpath_from_vector_selection(closed_only, drawing, false, ToolpathKind::vcarve, {0, 2}, opened);
  // With no open shape the flagging returns before its first write, so both keys stay absent and
  // not false or empty.
  EXPECT_FALSE(closed_only.contains(slots::vcarve_unsupported_selection));
  EXPECT_FALSE(closed_only.contains(slots::vcarve_blocked_open_lines));
}

TEST(StartFromToolbar, PanelOpensOnTheCanvasSelection) {
  const struct {
    ToolpathKind kind;
    // No value means that the mode key must be absent afterwards.
    std::optional<std::string> mode;
  } cases[] = {
      {ToolpathKind::profile, std::nullopt},
      {ToolpathKind::pocket, "Pocket"},
      {ToolpathKind::vcarve, "VCarve"},
      {ToolpathKind::laser_line, "LaserOutline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.value_or("profile"));
    UiMemory memory;
    memory.set(slots::toolpath_panel_mode, "Drill");
    memory.set<std::string>(slots::edit_toolpath_name, "Old");
    // The panel's old shapes {1}, the canvas's {3, 4} and the edited shape 2 all differ, so the
    // result tells which source was taken: the canvas wins, and the edited shape is cleared
    // unused.
    memory.set<Indices>(slots::selected_indices, {1});
    memory.set<Indices>(slots::canvas_selected_indices, {3, 4});
    std::optional<std::size_t> edited = 2;
    bool panel_open = false;
    start_new_toolpath_from_toolbar(memory, c.kind, edited, panel_open);
    EXPECT_TRUE(panel_open);
    EXPECT_FALSE(edited);
    EXPECT_EQ(memory.get(slots::toolpath_panel_mode), c.mode);
    EXPECT_FALSE(memory.contains(slots::edit_toolpath_name));
    EXPECT_EQ(memory.get<Indices>(slots::selected_indices), (Indices{3, 4}));
    EXPECT_EQ(memory.get<Indices>(slots::canvas_selected_indices), (Indices{3, 4}));
    EXPECT_EQ(memory.get(slots::vector_selection_mode), "manual");
  }
}

TEST(StartFromToolbar, WithoutACanvasSelectionThePanelTakesTheEditedShapeOrNothing) {
  for (const std::optional<std::size_t> edited_before : {std::optional<std::size_t>(2), std::optional<std::size_t>()}) {
    UiMemory memory;
    memory.set<Indices>(slots::selected_indices, {1});  // an earlier panel's shapes
    std::optional<std::size_t> edited = edited_before;
    bool panel_open = false;
    start_new_toolpath_from_toolbar(memory, ToolpathKind::profile, edited, panel_open);
    // Edited shape 2 gives {2}. With no edited shape the key must be gone, as keeping {1} would
    // start the new toolpath on an earlier panel's shapes.
    EXPECT_EQ(memory.get<Indices>(slots::selected_indices),
              edited_before ? std::optional<Indices>(Indices{*edited_before}) : std::nullopt);
  }
}

}  // namespace new_toolpath_tests
}  // namespace app::toolpaths_tab
