/*
 * Exercises the row actions on small drawings of named squares, where the names show which shape
 * ended up at which index. A typical test fills a Frame, runs an action through live, and reads
 * back the shape order, the edited shape and the selections. The reorder tests also compare the
 * toolpath held by the project with the one in the store, and one goes on through undo and redo.
 * The fixture's services note each deletion, which makes the order of deletions visible.
 */
#include "app/model/drawings_list/row_actions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/drawing/drawing.hpp"

namespace app::drawings_list {
namespace row_actions_tests {

namespace d = core::drawing;
using project_screen::testing::Frame;
using ui_memory::Id;
using Indices = std::vector<std::size_t>;
using Names = std::vector<std::string>;
using ShapeIndices = std::vector<std::uint64_t>;

// x is the centre of the square. The centre's y is 0, so after a copy it equals the offset itself.
d::Shape square(std::string name, float x = 0.0f) { return d::Shape(std::move(name), 0, d::Square{x, 0, 10, 10}); }

void add(Frame& f, d::Shape shape, std::optional<std::uint32_t> group = std::nullopt) {
  shape.vector_group_id = group;
  // Receives the undo step of the added shape, so the project's own history holds nothing from the
  // setup. The tests that count undo steps rely on this.
  core::undo_manager::UndoManager scratch;
  f.project().drawing().add_shape(std::move(shape), scratch);
}

Names names(Frame& f) {
  Names out;
  for (const d::Shape& shape : f.project().drawing().shapes()) out.push_back(shape.name);
  return out;
}

// The frame's state for one call.
struct Live {
  project_screen::FrameState state;
  // The actions take a non-const reference, which a temporary FrameState could not bind to; the
  // conversion hands out the member instead. The temporary lives to the end of the full
  // expression, so the reference is good for that call and must not be kept.
  operator project_screen::FrameState&() { return state; }  // NOLINT: used for calls only
};
Live live(Frame& f) { return Live{f.state()}; }

bool edit_mode(const Frame& f) {
  return f.memory.get_or<bool>(right_column::edit_mode_key(), false);
}
// The toolpath panel's selection, held in a different slot from the canvas selection; an unset
// slot reads as empty.
Indices list_selection(const Frame& f) {
  return f.memory.get_or<Indices>(slots::selected_indices, {});
}

// --- selection ---------------------------------------------------------------------

TEST(VectorRowClick, GroupEditsItsFirstMemberAndSelectsAll) {
  for (const bool panel_shown : {false, true}) {
    SCOPED_TRACE(panel_shown ? "toolpath panel shown" : "toolpath panel hidden");
    Frame f;
    add(f, square("A"));
    // Group 3 is B and D, at indices 1 and 3 with C between them, so members need not be
    // neighbours.
    add(f, square("B"), 3);
    add(f, square("C"));
    add(f, square("D"), 3);
    f.memory.set<bool>(slots::show_toolpath_panel, panel_shown);
    // Built after the shapes are added, because it takes the group members from the drawing as it
    // stands.
    const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(f.project().drawing());
    click_vector_row(live(f), aux, VectorRowKey::group(3), f.ui.qr_code_draft);
    EXPECT_EQ(f.ui.selected_shape, std::optional<std::size_t>(1));
    EXPECT_TRUE(edit_mode(f));
    EXPECT_EQ(f.canvas_selection(), (Indices{1, 3}));
    EXPECT_EQ(list_selection(f), (panel_shown ? Indices{1, 3} : Indices{}))
        << "the list selection is written only while the toolpath panel shows";
  }
}

TEST(VectorRowClick, MaterialTestGroupIsNotEdited) {
  Frame f;
  add(f, square("Cell"), 4);
  add(f, square("Cell"), 4);
  // An empty record under the group's id is enough to make group 4 a material test.
  f.project().drawing().material_test_groups[4] = {};
  // The edited shape, edit mode and canvas selection are all set first, so that the checks below
  // show the click clearing them.
  f.ui.selected_shape = 0;
  f.memory.set<bool>(right_column::edit_mode_key(), true);
  f.memory.set<Indices>(slots::canvas_selected_indices, {0});
  const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(f.project().drawing());
  click_vector_row(live(f), aux, VectorRowKey::group(4), f.ui.qr_code_draft);
  EXPECT_FALSE(f.ui.selected_shape);
  EXPECT_FALSE(edit_mode(f));
  // The slot itself has to be gone, which is stricter than holding an empty list.
  EXPECT_FALSE(f.memory.contains(slots::canvas_selected_indices));
}

TEST(VectorRowClick, QrGroupLoadsItsDraftOnlyInLaserProjects) {
  for (const bool laser : {true, false}) {
    SCOPED_TRACE(laser ? "laser" : "router");
    Frame f;
    // The router case keeps the machine type of a fresh project and relies on it not being a
    // laser.
    if (laser) f.project().machine_type = core_types::machine::MachineType::LaserCutter;
    add(f, square("Code"), 8);
    core::qr_code::StoredQrCode code;
    code.payload = "hello";
    f.project().drawing().qr_code_groups[8] = code;
    f.ui.qr_code_draft = state::QrCodeDraftState{};
    // A draft from some other code. The laser case must replace it with "hello", and the router
    // case must drop it.
    f.ui.qr_code_draft->payload = "other";
    const VectorSidebarAux aux = vector_sidebar_aux_from_drawing(f.project().drawing());
    click_vector_row(live(f), aux, VectorRowKey::group(8), f.ui.qr_code_draft);
    if (laser) {
      ASSERT_TRUE(f.ui.qr_code_draft);
      EXPECT_EQ(f.ui.qr_code_draft->payload, "hello");
    } else {
      EXPECT_FALSE(f.ui.qr_code_draft);
    }
  }
}

// --- the row menu -------------------------------------------------------------------

TEST(DuplicateShapeAt, CopiesAreNamedInTurn) {
  Frame f;
  add(f, square("Box"));
  add(f, square(""));
  // Each turn copies shape 0, not the latest copy, so the names count up from "Box". The copies
  // land at 2, 3 and 4, after the unnamed shape.
  for (int i = 0; i < 3; ++i) duplicate_shape_at(live(f), 0);
  // A shape without a name is copied as "Vector copy", which lands at index 5.
  duplicate_shape_at(live(f), 1);
  EXPECT_EQ(names(f), (Names{"Box", "", "Box copy", "Box copy 2", "Box copy 3", "Vector copy"}));
  EXPECT_EQ(f.ui.selected_shape, std::optional<std::size_t>(5)) << "the copy is edited";
  duplicate_shape_at(live(f), 9);
  EXPECT_EQ(names(f).size(), 6u) << "an index beyond the drawing does nothing";
}

// The source belongs to group 2, but its copy must have no group. The centre moves from 1 to 6 by
// the 5 mm offset.
TEST(DuplicateShapeAt, CopyStandsAloneAndIsMoved) {
  Frame f;
  add(f, square("Lid", 1.0f), 2);
  duplicate_shape_at(live(f), 0);
  const d::Shape& copy = f.project().drawing().shapes().back();
  EXPECT_FALSE(copy.vector_group_id);
  EXPECT_FLOAT_EQ(std::get<d::Square>(copy.geometry).center_x, 6.0f);
}

TEST(DuplicateGroupAt, CopiesFormOneNewGroupMovedByFiveMillimetres) {
  const struct {
    core_types::units::Unit unit;
    float offset;
  } cases[] = {{core_types::units::Unit::Millimeter, 5.0f}, {core_types::units::Unit::Inch, 0.19685039f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Frame f;
    f.project().unit = c.unit;
    add(f, square("A", 0.0f), 1);
    add(f, square("B", 20.0f), 1);
    add(f, square("C", 40.0f), 1);
    // Read before the call, which takes an id for the new group.
    const std::uint32_t next = f.project().drawing().next_vector_group_id();
    // Out of order and with 0 twice: three copies are still expected, in drawing order.
    duplicate_group_at(live(f), {2, 0, 1, 0});
    const auto& shapes = f.project().drawing().shapes();
    ASSERT_EQ(shapes.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) {
      // The new group's id is at least 1, since 0 stands for no group in GroupPick.
      EXPECT_EQ(shapes[i].vector_group_id, std::optional<std::uint32_t>(std::max<std::uint32_t>(next, 1)));
      // Added shapes are kept to thousandths of the unit.
      EXPECT_NEAR(std::get<d::Square>(shapes[i].geometry).center_x,
                  std::get<d::Square>(shapes[i - 3].geometry).center_x + c.offset, 0.0005f);
      // The sources have y 0, so the copy's y is the offset alone.
      EXPECT_NEAR(std::get<d::Square>(shapes[i].geometry).center_y, c.offset, 0.0005f);
    }
    EXPECT_EQ(names(f), (Names{"A", "B", "C", "A copy", "B copy", "C copy"}));
    // The first copy follows the three sources at index 3, and it alone is selected, not the whole
    // new group.
    EXPECT_EQ(f.ui.selected_shape, std::optional<std::size_t>(3));
    EXPECT_EQ(f.canvas_selection(), Indices{3});
  }
}

TEST(DeleteGroupAt, DeletesFromTheTopAndTheEditedShapeFollows) {
  Frame f;
  // The conditional gives the other shapes group 0 rather than none, so the next loop takes them
  // out of that group again.
  for (int i = 0; i < 10; ++i) add(f, square("S" + std::to_string(i)), (i == 2 || i == 5 || i == 9) ? 7 : 0);
  for (int i = 0; i < 10; ++i) {
    if (i != 2 && i != 5 && i != 9) {
      d::Shape lone = f.project().drawing().shapes()[i];
      lone.vector_group_id.reset();
      core::undo_manager::UndoManager scratch;
      f.project().drawing().modify_shape(i, lone, scratch);
    }
  }
  // Deleting 9 leaves 7 as it is, deleting 5 makes it 6 and deleting 2 makes it 5. The names left
  // are S0, S1, S3, S4, S6, S7 and S8, so index 5 is still S7.
  f.ui.selected_shape = 7;
  f.ui.qr_code_draft = state::QrCodeDraftState{};
  delete_group_at(live(f), {2, 5, 9}, f.ui.qr_code_draft);
  EXPECT_EQ(f.services.calls, (Names{"delete 9", "delete 5", "delete 2"}));
  EXPECT_EQ(f.ui.selected_shape, std::optional<std::size_t>(5));
  EXPECT_EQ(names(f)[5], "S7");
  EXPECT_EQ(f.canvas_selection(), Indices{5});
  EXPECT_FALSE(f.ui.qr_code_draft);
}

// The drawing stays empty here, because the rule works on the indices alone. With shape 4 edited,
// deleting 4 clears it, deleting 1 moves it to 3, and deleting 6 leaves it at 4.
TEST(FollowDeletedShape, EditedShapeRule) {
  const struct {
    const char* name;
    std::size_t deleted;
    std::optional<std::size_t> edited_after;
    bool edit_mode_after;
  } cases[] = {
      {"the edited shape itself", 4, std::nullopt, false},
      {"below it", 1, 3, true},
      {"above it", 6, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f;
    f.ui.selected_shape = 4;
    f.memory.set<bool>(right_column::edit_mode_key(), true);
    f.memory.set<Indices>(slots::canvas_selected_indices, {4});
    follow_deleted_shape(live(f), c.deleted);
    EXPECT_EQ(f.ui.selected_shape, c.edited_after);
    EXPECT_EQ(edit_mode(f), c.edit_mode_after);
    EXPECT_EQ(f.canvas_selection(), c.edited_after ? Indices{*c.edited_after} : Indices{});
  }
}

// --- reordering ------------------------------------------------------------------------

// A, B, C, D with a profile on B held by project and store alike.
struct ProfileOnB {
  Frame f;
  ProfileOnB() {
    for (const char* name : {"A", "B", "C", "D"}) add(f, square(name));
    // Index 1 is B, so after a reorder the number in the toolpath has to be B's new place.
    f.project().toolpaths().insert({"Profile", project_screen::testing::toolpath("Profile", {1})});
    // Comes after the insert, so that the store has "Profile" too; store_cut looks it up by name.
    toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);
  }
  ShapeIndices project_cut() { return f.project().toolpaths().at("Profile").shape_indices; }
  ShapeIndices store_cut() { return f.toolpaths.toolpaths.at("Profile").shape_indices; }
};

TEST(ApplyVectorReorder, ToolpathsKeepCuttingTheirShapes) {
  ProfileOnB t;
  const std::size_t steps = t.f.project().undo_manager().undo_stack.size();
  // A goes from 0 to 2, which moves B from 1 to 0 and C from 2 to 1, while D stays.
  apply_vector_reorder(live(t.f), VectorRowKey::shape(0), VectorRowKey::shape(2));
  EXPECT_EQ(names(t.f), (Names{"B", "C", "A", "D"}));
  EXPECT_EQ(t.project_cut(), ShapeIndices{0}) << "B now stands first";
  EXPECT_EQ(t.store_cut(), ShapeIndices{0});
  EXPECT_EQ(t.f.project().undo_manager().undo_stack.size(), steps + 1) << "one undo step";
  EXPECT_TRUE(t.f.project().has_unsaved_changes);
  EXPECT_TRUE(t.f.memory.get_or<bool>(slots::toolpaths_updated, false));
}

TEST(ApplyVectorReorder, OneUndoRestoresOrderAndToolpathsAndRedoRepeats) {
  ProfileOnB t;
  // D goes from 3 to 1, so B moves from 1 to 2 and C from 2 to 3. The toolpath on B therefore
  // reads 2.
  apply_vector_reorder(live(t.f), VectorRowKey::shape(3), VectorRowKey::shape(1));
  ASSERT_EQ(names(t.f), (Names{"A", "D", "B", "C"}));
  ASSERT_EQ(t.store_cut(), ShapeIndices{2});

  project_screen::FrameState state = t.f.state();
  project_screen::undo_dispatch(state);
  EXPECT_EQ(names(t.f), (Names{"A", "B", "C", "D"}));
  EXPECT_EQ(t.project_cut(), ShapeIndices{1});
  EXPECT_EQ(t.store_cut(), ShapeIndices{1});
  // The shapes were added through a scratch manager, so the reorder was the whole history and one
  // undo empties it.
  EXPECT_TRUE(t.f.project().undo_manager().undo_stack.empty());

  // Redo has to bring back the shape order and both toolpath lists, not just the drawing.
  project_screen::redo_dispatch(state);
  EXPECT_EQ(names(t.f), (Names{"A", "D", "B", "C"}));
  EXPECT_EQ(t.project_cut(), ShapeIndices{2});
  EXPECT_EQ(t.store_cut(), ShapeIndices{2});
}

TEST(ApplyVectorReorder, StoreEditsNotYetInTheProjectAreKept) {
  ProfileOnB t;
  // The store holds a change the project has not seen yet: the profile now
  // cuts B and C.
  t.f.toolpaths.toolpaths.edit().at("Profile").shape_indices = {1, 2};
  // A moves to the end, so 1 becomes 0 and 2 becomes 1, and the cut on B and C turns into {0, 1}.
  // The project held just {1}; if the store were not saved into it before the remap, it would end
  // with {0}.
  apply_vector_reorder(live(t.f), VectorRowKey::shape(0), VectorRowKey::shape(3));
  EXPECT_EQ(names(t.f), (Names{"B", "C", "D", "A"}));
  EXPECT_EQ(t.store_cut(), (ShapeIndices{0, 1}));
  EXPECT_EQ(t.project_cut(), (ShapeIndices{0, 1}));
}

TEST(ApplyVectorReorder, SelectionAndEditedShapeFollow) {
  Frame f;
  for (const char* name : {"A", "B", "C"}) add(f, square(name));
  f.ui.selected_shape = 0;
  f.memory.set<Indices>(slots::canvas_selected_indices, {0, 2});
  apply_vector_reorder(live(f), VectorRowKey::shape(0), VectorRowKey::shape(2));
  EXPECT_EQ(names(f), (Names{"B", "C", "A"}));
  // A moved from 0 to 2 and C from 2 to 1. The entries keep their order in the list, so the result
  // is {2, 1} and not {1, 2}.
  EXPECT_EQ(f.canvas_selection(), (Indices{2, 1}));
  // This selection was not set before the call; the reorder writes the remapped canvas selection
  // to both slots.
  EXPECT_EQ(list_selection(f), (Indices{2, 1}));
  EXPECT_EQ(f.ui.selected_shape, std::optional<std::size_t>(2));
}

TEST(ApplyVectorReorder, GroupMovesAsOne) {
  Frame f;
  add(f, square("0"));
  add(f, square("1"), 5);
  add(f, square("2"));
  add(f, square("3"), 5);
  // Members 1 and 3 are dropped on row 0 and go in front of it together, keeping their order
  // between themselves.
  apply_vector_reorder(live(f), VectorRowKey::group(5), VectorRowKey::shape(0));
  EXPECT_EQ(names(f), (Names{"1", "3", "0", "2"}));
}

TEST(ApplyVectorReorder, UnknownRowLeavesTheOrderAndClearsTheSelection) {
  ProfileOnB t;
  t.f.ui.selected_shape = 1;
  t.f.memory.set<Indices>(slots::canvas_selected_indices, {1});
  const std::size_t steps = t.f.project().undo_manager().undo_stack.size();
  // No shape has group 9, so no new order can be made. The undo history must not grow, yet the
  // edited shape and selection are cleared and the toolpaths still count as updated.
  apply_vector_reorder(live(t.f), VectorRowKey::group(9), VectorRowKey::shape(0));
  EXPECT_EQ(names(t.f), (Names{"A", "B", "C", "D"}));
  EXPECT_EQ(t.store_cut(), ShapeIndices{1});
  EXPECT_EQ(t.f.project().undo_manager().undo_stack.size(), steps);
  EXPECT_FALSE(t.f.ui.selected_shape);
  EXPECT_EQ(t.f.canvas_selection(), Indices{});
  EXPECT_TRUE(t.f.memory.get_or<bool>(slots::toolpaths_updated, false));
}

TEST(ApplyPendingVectorReorder, TakesTheQueuedDropOnce) {
  ProfileOnB t;
  // The queue is not part of the frame, so a test that queues a drop has to take it out again
  // before the next one runs.
  queue_vector_dnd_reorder(VectorRowKey::shape(0), VectorRowKey::shape(1));
  apply_pending_vector_reorder(live(t.f));
  EXPECT_EQ(names(t.f), (Names{"B", "A", "C", "D"}));
  // A second application would move B behind A and give A, B, C, D again, so the unchanged order
  // shows that the queue was emptied.
  apply_pending_vector_reorder(live(t.f));
  EXPECT_EQ(names(t.f), (Names{"B", "A", "C", "D"}));
}

}  // namespace row_actions_tests
}  // namespace app::drawings_list
