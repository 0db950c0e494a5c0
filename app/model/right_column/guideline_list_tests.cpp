/*
 * Checks the guideline rules on a bare project and interface memory, with no frame around them.
 * The first two tests run tables of cases with a fresh project for each row, so no undo step or
 * selection carries over. Deletion is followed into the selection slot and the undo stack, and
 * leaving the panel as far as the column body that results.
 */
#include "app/model/right_column/guideline_list.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"

namespace app::right_column {
namespace guideline_list_tests {

using core::project_store::Guideline;
using ui_memory::Id;

Guideline line(std::string name, bool locked) {
  Guideline g;
  g.name = std::move(name);
  g.locked = locked;
  return g;
}

// Reads a missing slot and a stored empty optional alike as nothing selected, since deleting and
// closing write the empty optional instead of removing the key.
std::optional<std::size_t> selected(const ui_memory::UiMemory& memory) {
  return memory.get_or<std::optional<std::size_t>>(slots::selected_guideline_index,
                                                   std::nullopt);
}

// The mixed case {true, false} shows the rule: one unlocked guideline is enough to offer "Lock
// All", and the click locks both instead of swapping them.
TEST(GuidelineList, TheLockAllRowReadsTheStateAndFlipsEveryGuideline) {
  struct Case {
    const char* name;
    std::vector<bool> locks;
    std::string_view label;
    bool locked_after;
  };
  for (const Case& c : {Case{"all locked", {true, true}, "Unlock All", false},
                        Case{"a mix", {true, false}, "Lock All", true},
                        Case{"none locked", {false, false}, "Lock All", true}}) {
    SCOPED_TRACE(c.name);
    core::project_store::Project project;
    for (bool locked : c.locks) project.guidelines().push_back(line("g", locked));
    EXPECT_EQ(lock_all_label(project.guidelines()), c.label);
    ui_memory::UiMemory memory;
    toggle_all_guideline_locks(project, memory);
    for (const Guideline& g : project.guidelines()) EXPECT_EQ(g.locked, c.locked_after);
    EXPECT_TRUE(project.has_unsaved_changes);
  }
}

TEST(GuidelineList, DeletingMovesTheSelectionWithTheListAndRecordsOneStepEach) {
  struct Case {
    const char* name;
    std::optional<std::size_t> selected_before;
    std::size_t deleted;
    std::optional<std::size_t> selected_after;
  };
  // With three guidelines, deleting index 0 turns selection 2 into 1, while deleting index 2
  // leaves selection 0 alone.
  for (const Case& c : {Case{"the selected one", 1, 1, std::nullopt}, Case{"one before it", 2, 0, 1},
                        Case{"one after it", 0, 2, 0}, Case{"nothing selected", std::nullopt, 1, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    core::project_store::Project project;
    for (const char* name : {"a", "b", "c"}) project.guidelines().push_back(line(name, false));
    ui_memory::UiMemory memory;
    memory.set(slots::selected_guideline_index, c.selected_before);
    ASSERT_TRUE(delete_guideline(project, memory, c.deleted));
    EXPECT_EQ(selected(memory), c.selected_after);
    EXPECT_EQ(project.guidelines().size(), 2u);
    ASSERT_EQ(project.undo_manager().undo_stack.size(), 1u);
    const auto& removed = project.undo_manager().undo_stack[0].as<core::undo_manager::GuidelineRemoved>();
    EXPECT_EQ(removed.index, c.deleted);
    // The guidelines are named a, b and c in order, so deleting index 2 must have stored 'a' + 2,
    // which is "c"; this catches a copy taken after the erase.
    EXPECT_EQ(removed.guideline.name, std::string(1, static_cast<char>('a' + c.deleted)));
  }
}

TEST(GuidelineList, AnIndexPastTheEndDeletesNothing) {
  core::project_store::Project project;
  project.guidelines().push_back(line("a", false));
  ui_memory::UiMemory memory;
  // Index 1 equals the size of the list, the first value out of range.
  EXPECT_FALSE(delete_guideline(project, memory, 1));
  EXPECT_EQ(project.guidelines().size(), 1u);
  EXPECT_TRUE(project.undo_manager().undo_stack.empty());
  EXPECT_FALSE(project.has_unsaved_changes);
}

TEST(GuidelineList, BackEndsTheToolClosesThePanelAndForgetsTheSelection) {
  ui_memory::UiMemory memory;
  state::UiState ui;
  ui.guideline_placing = true;
  memory.set(slots::guideline_panel_open, true);
  memory.set(slots::selected_guideline_index, std::optional<std::size_t>(0));
  close_guideline_panel(memory, ui);
  EXPECT_FALSE(ui.guideline_placing);
  EXPECT_FALSE(memory.contains(slots::guideline_panel_open));
  EXPECT_EQ(selected(memory), std::nullopt);
  // The sidebar comes back because placing, the open flag and the selection are all gone; one of
  // them left over would still give the guidelines.
  EXPECT_EQ(column_body(ui, memory, false), Body::sidebar);
}

}  // namespace guideline_list_tests
}  // namespace app::right_column
