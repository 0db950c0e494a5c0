/*
 * Checks the menu's rules on a small fixed drawing. Most entry tests hand their facts straight to
 * menu_entries through the Menu helper, so they depend on neither interface memory nor the
 * cleaning of the selection, which has a test of its own. The later tests run the actions on a
 * project and look at three results: the shapes, the undo history, and the flags left in interface
 * memory.
 */
#include "app/model/canvas_menu/canvas_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::canvas_menu {
namespace canvas_menu_tests {

using core::drawing::Shape;
using ui_memory::Id;

// With a radius of 5, circles placed 20 apart do not touch, and circle(20) spans x from 15 to 25.
Shape circle(float x) { return Shape("c", 0, core::drawing::Circle{x, 0.0f, 5.0f}); }
Shape image() {
  core::drawing::RasterImage raster;
  raster.width = 10.0f;
  raster.height = 10.0f;
  return Shape("img", 0, raster);
}
// Two points that do not meet at the ends, which makes this the shape that brings up the outline
// entry.
Shape open_line() {
  core::drawing::Polyline line;
  line.points = {{0.0f, 0.0f}, {10.0f, 0.0f}};
  return Shape("line", 0, line);
}

// Circles 0-2, a raster image (3), an open line (4); 0 and 1 share group 7.
struct Menu {
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;

  Menu() {
    // Building the drawing is recorded here, so the project's own history starts empty and tests
    // can count the steps of the action under test.
    core::undo_manager::UndoManager scratch;
    auto& drawing = store.project.drawing();
    for (Shape shape : {circle(0.0f), circle(20.0f), circle(40.0f), image(), open_line()}) {
      drawing.add_shape_as_built(std::move(shape), scratch);
    }
    drawing.assign_vector_group_to_indices({0, 1}, scratch);
  }
  // Sets the facts by hand, so the selection must already be in range. can_split_into_letters
  // stays false, which keeps the letters entry out of these lists.
  std::vector<Entry> entries(std::vector<std::size_t> selection, bool panel_open = false, bool clipboard = false) {
    MenuFacts facts;
    facts.selection = std::move(selection);
    facts.toolpath_panel_open = panel_open;
    facts.clipboard_filled = clipboard;
    return menu_entries(store, facts);
  }
};

bool has(const std::vector<Entry>& entries, Entry e) {
  return std::find(entries.begin(), entries.end(), e) != entries.end();
}
// Lets a test state the order of the real entries without spelling out where the separators fall.
std::vector<Entry> without_separators(std::vector<Entry> entries) {
  entries.erase(std::remove(entries.begin(), entries.end(), Entry::separator), entries.end());
  return entries;
}

TEST(CanvasMenuSelection, TheCanvasSelectionIsCleanedAndFallsBackToTheSelectedShape) {
  struct Case {
    const char* name;
    std::vector<std::size_t> canvas;
    std::optional<std::size_t> selected;
    std::vector<std::size_t> expected;
  };
  // Index 9 is out of range for five shapes and 1 occurs twice. The selected shape 2 is ignored
  // because valid canvas indices remain.
  for (const Case& c : {Case{"sorted, unique, in range", {4, 1, 9, 1}, 2, {1, 4}},
                        Case{"only stale indices: the selected shape", {9}, 2, {2}},
                        Case{"a stale selected shape", {}, 5, {}},
                        Case{"nothing", {}, std::nullopt, {}}}) {
    SCOPED_TRACE(c.name);
    ui_memory::UiMemory memory;
    memory.set(slots::canvas_selected_indices, c.canvas);
    // A count of 5 allows indices 0 to 4, so a selected shape of 5 is just past the end.
    EXPECT_EQ(effective_selection(memory, c.selected, 5), c.expected);
  }
}

TEST(CanvasMenuEntries, WithoutASelectionAtMostPasteAndExportAll) {
  Menu m;
  // The drawing has vectors to write, so export is offered even with nothing selected, under its
  // label for all of them.
  EXPECT_EQ(without_separators(m.entries({})), std::vector<Entry>{Entry::export_all});
  EXPECT_EQ(without_separators(m.entries({}, false, true)), (std::vector<Entry>{Entry::paste, Entry::export_all}));
  // With no shapes and an empty clipboard, no entry applies and no stray separator is left either.
  core::project_store::ProjectStore empty;
  EXPECT_TRUE(menu_entries(empty, MenuFacts{}).empty());
}

TEST(CanvasMenuEntries, OneShapeGetsTheSingleShapeEntries) {
  Menu m;
  // Gives the project a second layer; with one layer the move-to-layer entry would be missing from
  // the expected list.
  m.store.project.layers.push_back("Top");
  // Shape 2 is a loose circle, so neither grouping entry appears, and a single unit gets no align
  // or distribute.
  EXPECT_EQ(without_separators(m.entries({2})),
            (std::vector<Entry>{Entry::cut, Entry::copy, Entry::duplicate, Entry::remove, Entry::move_to_layer,
                                Entry::move_to_sheet, Entry::copy_to_sheet, Entry::center_on_canvas,
                                Entry::new_toolpath, Entry::add_to_vector_library, Entry::export_selection}));
}

TEST(CanvasMenuEntries, MoveToLayerNeedsTwoLayersToOffer) {
  struct Case {
    const char* name;
    std::vector<std::string> extra_layers;
    bool keep_out_layer;
    bool keep_out_on;
    bool offered;
  };
  const Case cases[] = {
      {"one layer", {}, false, false, false},
      {"two layers", {"Top"}, false, false, true},
      {"second layer is an unused keep-out layer", {}, true, false, false},
      {"second layer is the keep-out layer in use", {}, true, true, true},
  };
  for (const Case& c : cases) {
    Menu m;
    for (const std::string& name : c.extra_layers) m.store.project.layers.push_back(name);
    if (c.keep_out_layer) {
      // The layer is created by switching it on, then set to the state the case asks for.
      // Switching it off again leaves a layer that exists but does not count as a target.
      ASSERT_TRUE(m.store.set_keep_out_enabled(true)) << c.name;
      (void)m.store.set_keep_out_enabled(c.keep_out_on);
    }
    EXPECT_EQ(has(m.entries({2}), Entry::move_to_layer), c.offered) << c.name;
  }
}

TEST(CanvasMenuEntries, AlignAndDistributeCountGroupsOnce) {
  struct Case {
    const char* name;
    std::vector<std::size_t> selection;
    bool align;
    bool distribute;
  };
  // Shapes 0 and 1 share a group. {1, 2} takes one member of it and a loose circle, which makes
  // two units just as {0, 1, 2} does; {0, 2, 4} is one group member and two loose shapes, so
  // three.
  for (const Case& c : {Case{"one group", {0, 1}, false, false}, Case{"two units", {1, 2}, true, false},
                        Case{"a group and one", {0, 1, 2}, true, false},
                        Case{"three units", {0, 2, 4}, true, true}}) {
    SCOPED_TRACE(c.name);
    Menu m;
    const std::vector<Entry> e = m.entries(c.selection);
    EXPECT_EQ(has(e, Entry::align), c.align);
    EXPECT_EQ(has(e, Entry::distribute), c.distribute);
    // Follows the number of shapes, so {0, 1} gets it although the pair is one unit and cannot be
    // aligned.
    EXPECT_EQ(has(e, Entry::center_on_parent), c.selection.size() == 2);
  }
}

TEST(CanvasMenuEntries, AnOpenToolpathPanelHidesTheEditingEntries) {
  Menu m;
  for (const bool panel_open : {false, true}) {
    SCOPED_TRACE(panel_open ? "panel open" : "panel closed");
    const std::vector<Entry> grouped = m.entries({0, 1}, panel_open);
    // A circle and the open line, both loose: the pair can be grouped, and the line brings up the
    // outline entry.
    const std::vector<Entry> mixed = m.entries({2, 4}, panel_open);
    EXPECT_EQ(has(grouped, Entry::ungroup), !panel_open);
    EXPECT_EQ(has(mixed, Entry::group), !panel_open);
    EXPECT_EQ(has(mixed, Entry::outline_lines), !panel_open);
    // The sheet entries stay listed while the panel is open; the reason checked below is what
    // disables them.
    EXPECT_TRUE(has(mixed, Entry::move_to_sheet));
  }
  ui_memory::UiMemory memory;
  // Nothing is set in memory yet, so the reason comes from the panel argument alone.
  EXPECT_EQ(transfer_disabled_reason(memory, true),
            std::optional<std::string_view>("Save or close the toolpath panel to change sheet."));
  memory.set(slots::save_toolpaths_dialog_open, true);
  // The panel is given as closed here, which leaves the dialog flag as the cause.
  EXPECT_EQ(transfer_disabled_reason(memory, false),
            std::optional<std::string_view>("Close the open dialog to change sheet."));
}

TEST(CanvasMenuEntries, ARasterImageOffersTracingButNoToolpath) {
  Menu m;
  const std::vector<Entry> alone = m.entries({3});
  EXPECT_TRUE(has(alone, Entry::trace_image));
  EXPECT_FALSE(has(alone, Entry::new_toolpath));
  EXPECT_FALSE(has(alone, Entry::add_to_vector_library));
  EXPECT_FALSE(has(alone, Entry::export_selection));  // a picture has no vectors to write
  // One image in the selection is enough to drop the toolpath entry, while the circle still gives
  // the export something to write. Tracing needs the image on its own.
  const std::vector<Entry> with_circle = m.entries({2, 3});
  EXPECT_TRUE(has(with_circle, Entry::export_selection));
  EXPECT_FALSE(has(with_circle, Entry::trace_image));
  EXPECT_FALSE(has(with_circle, Entry::new_toolpath));
}

TEST(CanvasMenuCentre, CentreOnCanvasMovesTheBoxCentreToTheMaterialCentre) {
  using core_types::units::ReferencePoint;
  struct Case {
    ReferencePoint reference;
    float x;
    float y;
  };
  for (const Case& c : {Case{ReferencePoint::Center, 0.0f, 0.0f}, Case{ReferencePoint::TopLeft, 50.0f, -25.0f},
                        Case{ReferencePoint::BottomRight, -50.0f, 25.0f}}) {
    Menu m;
    auto& project = m.store.project;
    // Half the size is 50 by 25, which gives the expected centres; their signs depend on the
    // corner the origin lies in.
    project.width() = 100.0f;
    project.height() = 50.0f;
    project.reference_point = c.reference;
    // The circles at 20 and 40 span x from 15 to 45, centre 30. For the top left corner both
    // therefore move by 20 in x and -25 in y.
    ASSERT_TRUE(center_on_canvas(project, m.memory, {1, 2}));
    const auto a = project.drawing().shapes()[1].bounding_box();
    const auto b = project.drawing().shapes()[2].bounding_box();
    // Both circles move by the same amount, so shape 1 stays on the left and shape 2 on the right,
    // and these two edges bound the common box.
    EXPECT_FLOAT_EQ((a.min_x + b.max_x) / 2.0f, c.x);
    EXPECT_FLOAT_EQ((a.min_y + b.max_y) / 2.0f, c.y);
    // Two shapes moved, yet the history holds one step.
    EXPECT_EQ(project.undo_manager().undo_stack.size(), 1u);
    EXPECT_TRUE(project.has_unsaved_changes);
    EXPECT_TRUE(m.memory.get_or(slots::toolpaths_updated, false));
  }
  // Already there: nothing moves, nothing is marked.
  Menu m;
  m.store.project.reference_point = core_types::units::ReferencePoint::Center;
  // Brings the circle from x 40 to the origin, so that the second call finds it in place.
  ASSERT_TRUE(center_on_canvas(m.store.project, m.memory, {2}));
  // Both marks left by the first call are cleared; otherwise the checks below could not tell
  // whether the second call set them.
  m.memory.remove(slots::toolpaths_updated);
  m.store.project.has_unsaved_changes = false;
  EXPECT_FALSE(center_on_canvas(m.store.project, m.memory, {2}));
  EXPECT_FALSE(m.store.project.has_unsaved_changes);
  EXPECT_FALSE(m.memory.contains(slots::toolpaths_updated));
}

// More shapes than the history keeps steps: the centring is still one step
// that one Undo takes back whole.
TEST(CanvasMenuCentre, CentringManyShapesUndoesInOneStep) {
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  auto& project = store.project;
  project.reference_point = core_types::units::ReferencePoint::Center;
  core::undo_manager::UndoManager scratch;
  // Ten more than the history holds: if each move were a separate step, the oldest would drop out
  // and those shapes could not be brought back.
  const std::size_t count = core::undo_manager::UndoManager::kDefaultMaxHistory + 10;
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < count; ++i) {
    project.drawing().add_shape_as_built(circle(100.0f + 12.0f * static_cast<float>(i)), scratch);
    all.push_back(i);
  }
  // A copy, since the centring changes the shapes in the drawing itself.
  const std::vector<Shape> before = project.drawing().shapes();
  ASSERT_TRUE(center_on_canvas(project, memory, all));
  ASSERT_EQ(project.undo_manager().undo_stack.size(), 1u);
  ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  EXPECT_TRUE(project.drawing().shapes() == before) << "every shape back in its place";
}

// Uses the font fixture because the box of a text is measured from its glyphs.
class CanvasMenuCentreText : public core::fonts::test::FontFixture {};

// A text reaches as far as its glyphs, not a font size either side of its
// centre: a long line beside a rectangle centres by the box of both as laid
// out.
TEST_F(CanvasMenuCentreText, TextAndRectangleCentreByTheirLaidOutBox) {
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  auto& project = store.project;
  project.width() = 200.0f;
  project.height() = 100.0f;
  project.reference_point = core_types::units::ReferencePoint::BottomLeft;
  const core::drawing::Text line{.text = "A rather long line of text",
                                 .font_type = core::fonts::OpenSansRegular{},
                                 .font_size = 6.0f,
                                 .center_x = 30.0f,
                                 .center_y = 20.0f,
                                 .line_height = 1.0f};
  // The additions go into the project's own history here, which is why three steps are expected at
  // the end.
  project.drawing().add_shape(Shape("t", 0, line), project.undo_manager());
  project.drawing().add_shape(
      Shape("r", 0, core::drawing::Square{.center_x = 5.0f, .center_y = 40.0f, .width = 4.0f, .height = 4.0f}),
      project.undo_manager());
  const auto text_box = drawing_ops::get_shape_bounds(project.drawing().shapes()[0]);
  // Guards the premise of the test. One font size of 6 either side of the centre would be 12 wide;
  // a line wider than 24 makes the laid-out box clearly different.
  ASSERT_GT(text_box.max_x - text_box.min_x, 4.0f * line.font_size) << "the line is wider than the font size";

  ASSERT_TRUE(center_on_canvas(project, memory, {0, 1}));
  const auto a = drawing_ops::get_shape_bounds(project.drawing().shapes()[0]);
  const auto b = drawing_ops::get_shape_bounds(project.drawing().shapes()[1]);
  // Measured from the bottom left corner, material of 200 by 100 has its centre at (100, 50).
  // Either shape may form the outer edge, hence the min and max.
  EXPECT_NEAR((std::min(a.min_x, b.min_x) + std::max(a.max_x, b.max_x)) / 2.0f, 100.0f, 1e-3f);
  EXPECT_NEAR((std::min(a.min_y, b.min_y) + std::max(a.max_y, b.max_y)) / 2.0f, 50.0f, 1e-3f);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), 3u) << "two additions and one centring";
}

TEST(CanvasMenuGroups, GroupingSelectsEveryMemberAndUngroupingKeepsTheSelection) {
  Menu m;
  // Shape 1 starts out grouped with shape 0. Grouping it with shape 2 takes it into a new group,
  // and shape 0 does not end up in the selection.
  ASSERT_TRUE(group_selection(m.store.project, m.memory, {1, 2}));
  EXPECT_EQ(m.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices),
            (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE(m.store.project.has_unsaved_changes);
  ASSERT_TRUE(ungroup_selection(m.store.project, m.memory, {1, 2}));
  EXPECT_FALSE(m.store.project.drawing().shapes()[1].vector_group_id);
  // The group is gone after the first call, so there is no common group left and the second call
  // refuses.
  EXPECT_FALSE(ungroup_selection(m.store.project, m.memory, {1, 2}));
}

TEST(CanvasMenuEscape, EscapeClosesTheMenuAndIsSpent) {
  ui_memory::UiMemory memory;
  EXPECT_FALSE(close_on_escape(memory, false));
  // Without the key press the slot is not even created, as opposed to being set to false.
  EXPECT_FALSE(memory.contains(slots::escape_consumed));
  EXPECT_TRUE(close_on_escape(memory, true));
  EXPECT_TRUE(memory.get_or(slots::escape_consumed, false));
}

}  // namespace canvas_menu_tests
}  // namespace app::canvas_menu
