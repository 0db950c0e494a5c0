/*
 * Exercises the slot functions on a fresh interface memory: slots are filled, a function is
 * called, and the slots are read back. The project reset is checked for what it empties, what it
 * sets to a definite value and what it leaves alone. The remaining tests follow a chosen tool, the
 * picking flags, the panel's shapes and two requests that are consumed when read.
 */
#include "app/model/screen_state/slot_accessors.hpp"

#include <gtest/gtest.h>

#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"

namespace app::shell_slots {
namespace slot_accessors_tests {

using ui_memory::Id;

TEST(ProjectOpeningReset, EmptiesTheSimulatorAndOpensOnTheFirstTab) {
  UiMemory memory;
  ToolpathSimulator simulator;
  sim::SimulatorLoadSuccess loaded;
  loaded.loaded_label = "Pocket 1";
  sim::ToolpathSegment cut;
  cut.end = {10.0f, 0.0f, 0.0f};
  cut.kind = sim::SimMoveKind::Linear;
  loaded.segments.push_back(cut);
  simulator.apply_simulator_load_success(loaded);
  // Rapids are switched off and playback on before the reset; the first setting has to survive it
  // and the second must not.
  simulator.show_rapids = false;
  simulator.playing = true;
  memory.set(slots::toolpath_simulator, simulator);
  memory.set(slots::simulator_load_modal_open, true);
  // This and the next two are written by bare id with simple types, because the check after the
  // reset asks only whether the id is still present.
  memory.set<std::string>(slots::simulator_load_job.id(), "Pocket 1");
  memory.set<int>(slots::material_removal_simulator.id(), 1);
  memory.set<std::size_t>(slots::simulator_loaded_segments.id(), 12);
  // Starting on tab 2 makes sure that the 0 read below comes from the reset.
  memory.set<std::size_t>(slots::central_tab_index, 2);

  reset_for_opened_project(memory);

  for (const ui_memory::Id gone : {slots::simulator_load_modal_open.id(), slots::simulator_load_job.id(),
                                   slots::material_removal_simulator.id(), slots::simulator_loaded_segments.id()}) {
    EXPECT_FALSE(memory.contains(gone)) << gone.value();
  }
  const auto kept = memory.get(slots::toolpath_simulator);
  ASSERT_TRUE(kept.has_value()) << "the simulator stays present";
  EXPECT_TRUE(kept->empty());
  EXPECT_FALSE(kept->playing);
  EXPECT_EQ(kept->playhead_index, 0u);
  EXPECT_FALSE(kept->show_rapids) << "display switches survive the reset";
  EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::optional<std::size_t>(0));
}

// The reset writes the tab even into an empty memory, while a missing simulator stays missing and
// is not made for the purpose.
TEST(ProjectOpeningReset, DoesNotCreateASimulator) {
  UiMemory memory;
  reset_for_opened_project(memory);
  EXPECT_FALSE(memory.contains(slots::toolpath_simulator));
  EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::optional<std::size_t>(0));
}

// Closing takes two forms here: dialog flags are removed from memory, while the four popup flags
// stay present and read false.
TEST(ProjectOpeningReset, ClosesDialogsAndPopups) {
  UiMemory memory;
  for (const std::string_view key : {"tool_database_dialog_open", "show_about_popup", "transform_tool_state",
                                     "show_tool_library_dialog", "show_toolpath_panel"}) {
    memory.set<bool>(Id(key), true);
  }
  for (const ui_memory::Slot<bool>* popup : {&slots::edit_material_popup, &slots::toolpaths_tab_material_popup,
                                             &slots::edit_reference_popup, &slots::edit_home_position_popup}) {
    set_flag(memory, *popup, true);
  }
  memory.set<int>(slots::edit_material_popup.id().with(keys::popup_state), 1);
  memory.set<int>(slots::toolpaths_tab_material_popup.id().with(keys::popup_state), 1);
  memory.set<bool>(Id("right_sidebar_open"), true);  // not a dialog: stays

  reset_for_opened_project(memory);

  for (const std::string_view key : {"tool_database_dialog_open", "show_about_popup", "transform_tool_state",
                                     "show_tool_library_dialog", "show_toolpath_panel"}) {
    EXPECT_FALSE(memory.contains(Id(key))) << key;
  }
  for (const std::string_view popup : {slots::edit_material_popup.key(), slots::toolpaths_tab_material_popup.key(),
                                       slots::edit_reference_popup.key(), slots::edit_home_position_popup.key()}) {
    // Comparing with an optional that holds false tells a flag set to false from one that was
    // removed, which would give an empty optional.
    EXPECT_EQ(memory.get<bool>(Id(popup)), std::optional<bool>(false)) << popup;
  }
  EXPECT_FALSE(memory.contains(slots::edit_material_popup.id().with(keys::popup_state)));
  EXPECT_FALSE(memory.contains(slots::toolpaths_tab_material_popup.id().with(keys::popup_state)));
  EXPECT_TRUE(memory.get_or(slots::right_sidebar_open, false));
}

TEST(ShellSlots, ChosenToolLandsInTheSlotOfThePickingContext) {
  struct Case {
    bool roughing, clearance;
    std::string_view expected;
  };
  // With both flags true the roughing slot is expected, which fixes the order in which
  // store_chosen_tool asks.
  const Case cases[] = {
      {true, true, slots::selected_roughing_tool.key()},
      {true, false, slots::selected_roughing_tool.key()},
      {false, true, slots::selected_clearance_tool.key()},
      {false, false, slots::selected_tool.key()},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    memory.set(slots::tool_dialog_for_roughing, c.roughing);
    memory.set(slots::tool_dialog_for_clearance, c.clearance);
    ToolInfo chosen;
    chosen.name = "6 mm end mill";
    store_chosen_tool(memory, chosen);
    for (const std::string_view slot :
         {slots::selected_roughing_tool.key(), slots::selected_clearance_tool.key(), slots::selected_tool.key()}) {
      const auto tool = memory.get<ToolInfo>(Id(slot));
      // All three slots are checked, so a tool stored in the right slot and also in a second one
      // fails the test.
      EXPECT_EQ(tool.has_value(), slot == c.expected) << slot << " roughing " << c.roughing;
      if (tool) {
        EXPECT_EQ(tool->name, "6 mm end mill");
      }
    }
  }
}

TEST(ShellSlots, PickingContextIsRemovedWhole) {
  UiMemory memory;
  const ui_memory::Slot<bool>* const context[] = {&slots::tool_dialog_from_toolpath, &slots::tool_dialog_for_drill,
                                                  &slots::tool_dialog_for_vcarve, &slots::tool_dialog_for_clearance,
                                                  &slots::tool_dialog_for_roughing};
  // All five are set first, so one missed by the removal shows up by its key.
  for (const ui_memory::Slot<bool>* reason : context) set_flag(memory, *reason, true);
  remove_tool_picking_context(memory);
  for (const ui_memory::Slot<bool>* reason : context) {
    EXPECT_FALSE(memory.contains(*reason)) << reason->key();
  }
}

// Shape 4 is passed as the selected one throughout: it is returned while no list is stored, gives
// way to the stored list of 1 and 2, and is returned again once closing the panel removes that
// list.
TEST(ShellSlots, SelectedIndicesFallBackToTheSelectedShape) {
  UiMemory memory;
  EXPECT_EQ(selected_indices(memory, 4), (std::vector<std::size_t>{4}));
  EXPECT_TRUE(selected_indices(memory, std::nullopt).empty());

  memory.set<std::vector<std::size_t>>(slots::selected_indices, {1, 2});
  EXPECT_EQ(selected_indices(memory, 4), (std::vector<std::size_t>{1, 2}));

  memory.set(slots::show_toolpath_panel, true);
  close_toolpath_panel(memory);
  EXPECT_FALSE(memory.contains(slots::show_toolpath_panel));
  EXPECT_EQ(selected_indices(memory, 4), (std::vector<std::size_t>{4}));
}

// The slot passes through three states: false is refused and kept, true is granted and removed,
// and the next request finds nothing.
TEST(ShellSlots, ToolLibraryRequestIsTakenOnlyWhenTrue) {
  UiMemory memory;
  memory.set(slots::show_tool_library_dialog, false);
  EXPECT_FALSE(take_show_tool_library_dialog(memory));
  EXPECT_TRUE(memory.contains(slots::show_tool_library_dialog));

  memory.set(slots::show_tool_library_dialog, true);
  EXPECT_TRUE(take_show_tool_library_dialog(memory));
  EXPECT_FALSE(take_show_tool_library_dialog(memory));
}

// The first call empties the slot, so a name is handed out once and the second call returns
// nothing.
TEST(ShellSlots, PendingToolpathDeletionIsTakenOnce) {
  UiMemory memory;
  memory.set(slots::pending_delete_project_toolpath, "Profile 1");
  EXPECT_EQ(take_pending_delete_project_toolpath(memory), std::optional<std::string>("Profile 1"));
  EXPECT_FALSE(take_pending_delete_project_toolpath(memory).has_value());
}

}  // namespace slot_accessors_tests
}  // namespace app::shell_slots
