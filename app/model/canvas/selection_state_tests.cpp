/*
 * Checks what clicks do to the selection lists, using a real drawing and real UI memory. The
 * fixture builds eight shapes whose indices the tests use as click targets, so the order of
 * creation matters. Each fixture test opens a panel by setting its pick set or flag where one is
 * needed, sends clicks, then reads the lists back from memory.
 */
#include "app/model/canvas/selection_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace selection_state_tests {

using namespace app::canvas::selection;
using app::toolpath_sync::toggle_canvas_selection_group;
using app::ui_memory::Id;
using core::drawing::Shape;
using Indices = std::vector<std::size_t>;

// The cases are, in order: partial overlap removes, no overlap adds, an empty group leaves even an
// unsorted list alone, a repeated group index is added once, and repeats among the remaining
// entries collapse.
TEST(ToggleCanvasSelectionGroup, RemovesOrAddsTheWholeGroupThenSorts) {
  struct Case {
    Indices selection, group, expected;
  };
  for (const Case& c : {Case{{5, 1, 3}, {2, 3}, {1, 5}}, Case{{5, 1}, {2, 3}, {1, 2, 3, 5}},
                        Case{{3, 1}, {}, {3, 1}}, Case{{}, {4, 4}, {4}}, Case{{2, 2, 7}, {7}, {2}}}) {
    // The function edits its argument in place and the case is const, so it works on a copy.
    Indices selection = c.selection;
    toggle_canvas_selection_group(selection, c.group);
    EXPECT_EQ(selection, c.expected);
  }
}

Shape circle(float x) { return Shape("c", 0, core::drawing::Circle{x, 0.0f, 5.0f}); }
// The two points differ, so the line does not close on itself, which is what the V-carve test
// needs.
Shape open_line() {
  core::drawing::Polyline line;
  line.points = {{0.0f, 0.0f}, {10.0f, 0.0f}};
  return Shape("line", 0, line);
}
Shape image(float x) {
  core::drawing::RasterImage raster;
  raster.min_x = x;
  raster.width = 10.0f;
  raster.height = 10.0f;
  return Shape("img", 0, raster);
}

// Circles 0-2 (0 and 1 share a group), an open line (3) grouped with
// circle 4, raster images 5 and 6, a lone arc 7.
struct Picks : ::testing::Test {
  core::drawing::Drawing drawing;
  app::ui_memory::UiMemory memory;
  app::state::UiState ui;
  app::toolpath_model::ToolpathMap toolpaths;

  // Shapes get their indices from the order in which they are added, and the groups are assigned
  // afterwards because they refer to those indices. The undo manager is discarded, as no test here
  // looks at undo.
  Picks() {
    core::undo_manager::UndoManager scratch;
    for (Shape s : {circle(0), circle(20), circle(40), open_line(), circle(60), image(80), image(100)})
      drawing.add_shape_as_built(std::move(s), scratch);
    drawing.add_shape_as_built(Shape("arc", 0, core::drawing::Arc{0, 0, 5, 0, 1, false, 0}), scratch);
    drawing.assign_vector_group_to_indices({0, 1}, scratch);
    drawing.assign_vector_group_to_indices({3, 4}, scratch);
  }
  // A missing slot reads as an empty list, so a check for empty holds both for a list that was
  // emptied and for one never written.
  Indices get(std::string_view key) const { return memory.get_or<Indices>(Id(key), {}); }
};

TEST_F(Picks, BooleanKeepsAtMostTwoAndTheCanvasFollows) {
  ui.boolean_op.picks.emplace();
  const auto pick = [&](std::size_t i) { apply_operation_pick(OperationPanel::boolean, memory, ui, i); };
  pick(2);
  pick(0);
  pick(1);  // a third distinct shape is ignored
  // The expected {2, 0} is in click order; a sorted list would fail here.
  EXPECT_EQ(get(app::slots::boolean_selected_indices.key()), (Indices{2, 0}));
  pick(2);
  EXPECT_EQ(get(app::slots::boolean_selected_indices.key()), (Indices{0}));
  EXPECT_EQ(get(app::slots::canvas_selected_indices.key()), (Indices{0}));
}

// Shape 1 shares a group with shape 0, so a list of just {1} shows that the group is not followed.
TEST_F(Picks, JoinPicksTheShapeNotItsGroupAndOffsetCanEmpty) {
  ui.join.picks.emplace();
  apply_operation_pick(OperationPanel::join, memory, ui, 1);
  EXPECT_EQ(get(app::slots::join_selected_indices.key()), (Indices{1}));
  EXPECT_EQ(get(app::slots::canvas_selected_indices.key()), (Indices{1}));
  EXPECT_EQ(ui.primary_shape, 1u);
  EXPECT_EQ(*ui.join.picks, (app::state::ShapeIndexSet{1}));

  // The canvas still holds {1} from the join pick. Offset starts from its own empty list, so its
  // first click replaces the canvas selection with {2} and its second empties it.
  ui.offset.picks.emplace();
  apply_operation_pick(OperationPanel::offset, memory, ui, 2);
  apply_operation_pick(OperationPanel::offset, memory, ui, 2);
  EXPECT_TRUE(get(app::slots::offset_selected_indices.key()).empty());
  EXPECT_TRUE(get(app::slots::canvas_selected_indices.key()).empty());
  EXPECT_FALSE(ui.primary_shape);
  // The set is emptied but still present, so the offset panel would still count as open.
  EXPECT_TRUE(ui.offset.picks->empty());
}

TEST_F(Picks, RepeatGoesToTheCircularListWhileThatPanelIsOpen) {
  ui.repeat_picks.emplace();
  apply_operation_pick(OperationPanel::repeat, memory, ui, 2);
  // Both pick sets are now present, and the next click must go to the circular list and leave {2}
  // in the other one.
  ui.circular_repeat_picks.emplace();
  apply_operation_pick(OperationPanel::repeat, memory, ui, 1);
  EXPECT_EQ(get(app::slots::repeat_selected_indices.key()), (Indices{2}));
  EXPECT_EQ(get(app::slots::circular_repeat_selected_indices.key()), (Indices{1}));
  EXPECT_TRUE(get(app::slots::canvas_selected_indices.key()).empty());
}

TEST_F(Picks, DraftsSilenceEveryPanel) {
  ui.mirror.picks.emplace();
  ui.join.picks.emplace();
  // Mirror and join are both open, and mirror is tried first.
  EXPECT_EQ(open_operation_panel(ui), OperationPanel::mirror);
  write_panel_flags(memory, ui);
  EXPECT_TRUE(memory.get_or<bool>(app::slots::mirror_panel_open, false));
  ui.circle_draft.emplace();
  EXPECT_EQ(open_operation_panel(ui), std::nullopt);
  write_panel_flags(memory, ui);
  // The default is true, so the check passes only if false was really written, not if the flag is
  // missing.
  EXPECT_FALSE(memory.get_or<bool>(app::slots::mirror_panel_open, true));
  EXPECT_FALSE(memory.get_or<bool>(app::slots::join_panel_open, true));
}

// Three clicks cover a group that can be carved in part, one that can't be carved at all, and one
// that can be carved whole.
TEST_F(Picks, VcarvePickTakesOnlyWhatItCanCarve) {
  memory.set<bool>(app::slots::show_toolpath_panel, true);
  memory.set(app::slots::toolpath_panel_is_vcarve, true);
  apply_toolpath_pick(memory, drawing, toolpaths, 3);  // the open line's group holds circle 4
  EXPECT_EQ(get(app::slots::selected_indices.key()), (Indices{4}));
  EXPECT_EQ(get(app::slots::canvas_selected_indices.key()), (Indices{4}));
  EXPECT_TRUE(memory.get_or<bool>(app::slots::vcarve_unsupported_selection, false));
  apply_toolpath_pick(memory, drawing, toolpaths, 7);  // a lone arc changes nothing
  EXPECT_EQ(get(app::slots::selected_indices.key()), (Indices{4}));
  apply_toolpath_pick(memory, drawing, toolpaths, 2);  // a usable pick clears the note
  EXPECT_EQ(get(app::slots::selected_indices.key()), (Indices{2, 4}));
  // The slot is removed rather than set to false, so it is read without a default.
  EXPECT_FALSE(memory.get<bool>(app::slots::vcarve_unsupported_selection));
}

TEST_F(Picks, ToolpathPickTogglesGroupsAndALaserImagePanelKeepsOneImage) {
  apply_toolpath_pick(memory, drawing, toolpaths, 1);
  EXPECT_EQ(get(app::slots::selected_indices.key()), (Indices{0, 1}));
  // Either member of a group toggles all of it: shape 1 added {0, 1} and shape 0 now removes both.
  apply_toolpath_pick(memory, drawing, toolpaths, 0);
  EXPECT_TRUE(get(app::slots::selected_indices.key()).empty());
  memory.set(app::slots::toolpath_panel_is_laser_image, true);
  apply_toolpath_pick(memory, drawing, toolpaths, 5);
  // With image 5 held, the click on image 6 leaves 5 as the one image.
  apply_toolpath_pick(memory, drawing, toolpaths, 6);
  EXPECT_EQ(get(app::slots::selected_indices.key()), (Indices{5}));
  EXPECT_EQ(get(app::slots::canvas_selected_indices.key()), (Indices{5}));
}

}  // namespace selection_state_tests
