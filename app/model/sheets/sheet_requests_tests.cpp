/*
 * Drives apply_pending_sheet_request frame by frame on a project of three sheets, with
 * FakeServices recording the calls a transfer or a simulator load makes. Sheets::run queues a
 * request, applies it in one frame, lets deferred dialogs answer from a script and runs a second
 * frame if the answer queued a request. The tests then look at the sheets, the interface memory,
 * the undo history and the recorded calls.
 */
#include "app/model/sheets/sheet_requests.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/input_snapshot.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets {
namespace sheet_requests_tests {

using project_screen::testing::Frame;
using ui_memory::Id;

// Records what the sheet change asked of its neighbours; placement succeeds
// unless told otherwise and appends the shapes to the target sheet.
class FakeServices final : public SheetServices {
 public:
  std::vector<std::string> calls;
  bool placement_fails = false;

  std::vector<core::undo_manager::UndoAction> take_shapes_out(core::project_store::Project& project,
                                                              const std::vector<std::size_t>& indices) override {
    calls.push_back("take out " + std::to_string(indices.size()));
    // Collects the actions for the return value without touching the project's history, so the
    // batch made by the caller is the only step a test finds there.
    core::undo_manager::UndoManager scratch;
    // From the highest index down, so each removal leaves the places still to come valid. Removing
    // 0 first would turn shape 1 into shape 0.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
      project.drawing().remove_shape(*it, scratch);
    }
    return scratch.undo_stack;
  }
  std::optional<TransferOutcome> put_shapes_on_sheet(core::project_store::Project& project, std::size_t target,
                                                     const std::vector<core::drawing::Shape>& shapes,
                                                     const std::vector<std::size_t>&,
                                                     const std::vector<TransferEntry>& entries) override {
    calls.push_back("place " + std::to_string(shapes.size()) + " with " + std::to_string(entries.size()) +
                    " toolpaths on " + std::to_string(target));
    // The attempt is already in calls, so a failed placement can still be seen there.
    if (placement_fails) return std::nullopt;
    // placed_indices stays empty: transfer_shapes only asks whether there is an outcome.
    TransferOutcome outcome{target, {}};
    // Adds to the target while the caller's active sheet stays the same. The scratch history is
    // thrown away, so the fake records no undo step for the placement.
    project.with_sheet(target, [&] {
      core::undo_manager::UndoManager scratch;
      for (const core::drawing::Shape& shape : shapes) project.drawing().add_shape(shape, scratch);
    });
    return outcome;
  }
  void begin_simulator_load_all(project_screen::FrameState&) override { calls.push_back("load simulator"); }
};

// A router project of three sheets, "A" (active, 100 x 50), "B" (200 x 80)
// and "C", with two circles on the active one.
struct Sheets {
  Frame f;
  FakeServices services;
  native_dialogs::ScriptedDialogs dialogs;  // an empty script answers No
  input::InputSnapshot input;
  bool text_focus = false;

  Sheets() {
    auto& project = f.project();
    project.rename_sheet(0, "A");
    project.width() = 100.0f;
    project.height() = 50.0f;
    project.drawing().add_shape(project_screen::testing::circle("one", 0.0f), project.undo_manager());
    project.drawing().add_shape(project_screen::testing::circle("two", 20.0f), project.undo_manager());
    // Forgets the steps of adding the circles, so the transfer tests count undo steps from 0.
    project.undo_manager() = {};
    // add_sheet doesn't switch, so A stays active and with_sheet is needed to give B its size.
    const std::size_t b = project.add_sheet();
    project.rename_sheet(b, "B");
    project.with_sheet(b, [&] {
      project.width() = 200.0f;
      project.height() = 80.0f;
    });
    project.rename_sheet(project.add_sheet(), "C");
  }
  // The frame of the request, the blocking step after it, and the next
  // frame when the blocking step issued a request.
  void run(std::optional<SheetRequest> request) {
    // With no request only the frame runs, which lets the keyboard test reach keyboard_switch.
    if (request) issue(f.memory, *request);
    frame();
    // The dialogs answer outside the frame; a Yes to a deletion queues the confirmed request for
    // the second frame.
    deferred_dialogs::run_deferred(f.memory, dialogs);
    if (f.memory.contains(slots::sheet_tabs_request)) frame();
  }
  void frame() {
    project_screen::FrameState frame = f.state();
    apply_pending_sheet_request(frame, services, KeyFacts{&input, text_focus});
  }
  core::project_store::Project& project() { return f.project(); }
  std::size_t shapes() { return project().drawing().shapes().size(); }
};

TEST(SheetRequests, TheBlockingReasonDropsOnlyWhatWouldLeaveTheSheet) {
  struct Case {
    const char* name;
    bool panel_open;
    bool dialog_open;
    SheetRequest request;
    std::vector<std::string> names_after;
    std::size_t active_after;
  };
  const std::vector<std::string> abc{"A", "B", "C"};
  // Move{2, 0} puts C in front and A moves to place 1, so an active index of 1 is still the same
  // sheet. Duplicate{1} puts the copy right after B, at 2, and makes it active.
  const std::vector<Case> cases{
      {"switch, panel open", true, false, request::Switch{1}, abc, 0},
      {"add, panel open", true, false, request::Add{}, abc, 0},
      {"duplicate, panel open", true, false, request::Duplicate{0}, abc, 0},
      {"rename, panel open", true, false, request::Rename{1, "Lid"}, {"A", "Lid", "C"}, 0},
      {"move, panel open", true, false, request::Move{2, 0}, {"C", "A", "B"}, 1},
      {"switch, dialog open", false, true, request::Switch{2}, abc, 0},
      {"delete the active sheet, dialog open", false, true, request::Delete{0}, abc, 0},
      {"delete another sheet, dialog open", false, true, request::Delete{1}, {"A", "C"}, 0},
      {"switch, nothing open", false, false, request::Switch{2}, abc, 2},
      {"add, nothing open", false, false, request::Add{}, {"A", "B", "C", "Sheet 4"}, 3},
      {"duplicate, nothing open", false, false, request::Duplicate{1}, {"A", "B", "B copy", "C"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheets s;
    // With a Yes ready, a deletion that isn't blocked goes through, so when the active sheet
    // survives, the reason has kept it.
    s.dialogs.yes_no_answers = {true};
    s.f.toolpath_panel_open = c.panel_open;
    if (c.dialog_open) s.f.memory.set(slots::save_toolpaths_dialog_open, true);
    s.run(c.request);
    EXPECT_EQ(s.project().sheet_names(), c.names_after);
    EXPECT_EQ(s.project().active_index(), c.active_after);
    // The panel's reason goes before the dialog's, and it is expected even after a rename or move
    // that was let through.
    const std::optional<std::string_view> expected =
        c.panel_open ? std::optional<std::string_view>(kPanelOpenReason)
                     : c.dialog_open ? std::optional<std::string_view>(kDialogOpenReason) : std::nullopt;
    EXPECT_EQ(published_reason(s.f.memory), expected);
    EXPECT_FALSE(s.f.memory.contains(slots::sheet_tabs_request));
  }
}

TEST(SheetRequests, DeletingAsksFirstAndOnlyYesDeletes) {
  Sheets s;
  issue(s.f.memory, request::Delete{1});
  s.frame();
  EXPECT_TRUE(s.dialogs.asked.empty()) << "nothing is asked inside the frame";
  deferred_dialogs::run_deferred(s.f.memory, s.dialogs);
  ASSERT_EQ(s.dialogs.asked.size(), 1u);
  EXPECT_EQ(s.dialogs.asked[0].kind + " " + s.dialogs.asked[0].title + ": " + s.dialogs.asked[0].text,
            "yes_no Delete sheet: Delete \"B\" with all its shapes and toolpaths? This can't be undone.");
  EXPECT_FALSE(s.f.memory.contains(slots::sheet_tabs_request)) << "No issues nothing";
  EXPECT_EQ(s.project().sheet_count(), 3u);

  s.dialogs.yes_no_answers = {true};
  // Sheet 0 is the active one, so this deletion goes through change_active_sheet, and sheet_change
  // sets the keep-view flag checked below. Deleting sheet 1 would not set it.
  s.run(request::Delete{0});
  EXPECT_EQ(s.project().sheet_names(), (std::vector<std::string>{"B", "C"}));
  EXPECT_TRUE(s.f.memory.get_or(slots::sheet_tabs_keep_view, false));
}

TEST(SheetRequests, CtrlPageKeysStopAtTheEndsAndInTextFields) {
  using input::Key;
  struct Case {
    const char* name;
    std::size_t active;
    Key key;
    bool text_focus;
    std::size_t active_after;
  };
  // At either end the key does nothing rather than wrap around, and a focused text field holds the
  // keys back even with a neighbour to go to.
  for (const Case& c : {Case{"up on the first", 0, Key::page_up, false, 0},
                        Case{"down on the last", 2, Key::page_down, false, 2},
                        Case{"down in the middle", 1, Key::page_down, false, 2},
                        Case{"up in the middle", 1, Key::page_up, false, 0},
                        Case{"down with a focused field", 1, Key::page_down, true, 1}}) {
    SCOPED_TRACE(c.name);
    Sheets s;
    s.project().switch_sheet(c.active);
    s.input = project_screen::testing::ctrl(c.key);
    s.text_focus = c.text_focus;
    s.run(std::nullopt);
    EXPECT_EQ(s.project().active_index(), c.active_after);
  }
  // Page Down without Ctrl or Super isn't a sheet key, though sheet 1 would be there to go to.
  Sheets plain;
  plain.input = project_screen::testing::keys({Key::page_down});
  plain.run(std::nullopt);
  EXPECT_EQ(plain.project().active_index(), 0u);
}

TEST(SheetRequests, ALaserSwitchKeepsTheShownSizeARouterSwitchShowsTheSheetsOwn) {
  for (const auto machine : {core_types::machine::MachineType::CNCRouter,
                             core_types::machine::MachineType::LaserCutter}) {
    Sheets s;
    s.project().machine_type = machine;
    s.run(request::Switch{1});
    ASSERT_EQ(s.project().active_index(), 1u);
    const bool laser = machine == core_types::machine::MachineType::LaserCutter;
    // A shows 100 x 50 and B has 200 x 80. The laser project carries A's size over to B, the
    // router shows B's own.
    EXPECT_EQ(s.project().width(), laser ? 100.0f : 200.0f);
    EXPECT_EQ(s.project().height(), laser ? 50.0f : 80.0f);
  }
}

TEST(SheetRequests, AChangeEmptiesTheSimulatorForgetsTheSelectionAndKeepsTheView) {
  Sheets s;
  ToolpathSimulator loaded;
  // One segment gives the simulator something to lose, so the later check for empty tells
  // something.
  sim::SimulatorLoadSuccess job;
  job.loaded_label = "job";
  job.segments = std::vector<sim::ToolpathSegment>(1);
  loaded.apply_simulator_load_success(job);
  s.f.memory.set(slots::toolpath_simulator, loaded);
  s.f.memory.set(slots::simulator_loaded_segments.id(), std::size_t{3});
  s.f.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{0});
  s.f.ui.selected_shape = 1;
  s.f.memory.set(slots::sheet_switch_load_simulator, true);
  s.run(request::Switch{2});

  const std::optional<ToolpathSimulator> simulator =
      s.f.memory.get(slots::toolpath_simulator);
  ASSERT_TRUE(simulator);
  // The fake only logs the load, so what is seen here is the simulator as clear_toolpath_simulator
  // left it.
  EXPECT_TRUE(simulator->empty());
  EXPECT_FALSE(s.f.memory.contains(slots::simulator_loaded_segments));
  EXPECT_FALSE(s.f.memory.contains(slots::canvas_selected_indices));
  EXPECT_FALSE(s.f.ui.selected_shape);
  EXPECT_TRUE(s.f.memory.get_or(slots::sheet_tabs_keep_view, false));
  EXPECT_EQ(s.services.calls, std::vector<std::string>{"load simulator"});
  // The flag is used up by this switch, so the next one doesn't load again.
  EXPECT_FALSE(s.f.memory.contains(slots::sheet_switch_load_simulator));
}

// The Material menu's popups close with the sheet, and the states they were
// editing go with them, so none reopens showing the other sheet's values.
// The states are stand-ins: what a popup keeps is the menus' business.
TEST(SheetRequests, TheSheetsUiClosesTheMaterialPopupsWithTheirStates) {
  Frame f;
  ui_memory::UiMemory& memory = f.memory;
  // The first two have the same state type and differ only in the popup id they lie below.
  const ui_memory::Id states[] = {
      slots::popup_state<material_popup::EditMaterialPopup>.below(slots::edit_material_popup.id()).id(),
      slots::popup_state<material_popup::EditMaterialPopup>.below(slots::toolpaths_tab_material_popup.id()).id(),
      slots::popup_state<reference_point_popup::EditReferencePointPopup>.below(slots::edit_reference_popup.id()).id(),
      slots::popup_state<home_position_popup::EditHomePositionPopup>.below(slots::edit_home_position_popup.id()).id(),
  };
  const ui_memory::Slot<bool> popups[] = {slots::edit_material_popup, slots::toolpaths_tab_material_popup,
                                          slots::edit_reference_popup, slots::edit_home_position_popup};
  for (const ui_memory::Slot<bool>& popup : popups) memory.set(popup, true);
  for (const ui_memory::Id state : states) memory.set(state, 1);

  clear_sheet_bound_ui(memory, f.ui);
  for (const ui_memory::Slot<bool>& popup : popups) EXPECT_FALSE(memory.contains(popup)) << popup.key();
  for (std::size_t i = 0; i < std::size(states); ++i) EXPECT_FALSE(memory.contains(states[i])) << "state " << i;
}

TEST(SheetTransfer, AMoveRecordsOneBatchAndEmptiesTheSelectionACopyKeepsIt) {
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "move");
    Sheets s;
    // Profile uses shape 1 and Other shape 0, so both go along; Unused has no shapes and is left
    // out, which gives the 2 toolpaths in the call text.
    s.project().toolpaths().insert({"Profile", project_screen::testing::toolpath("Profile", {1})});
    s.project().toolpaths().insert({"Other", project_screen::testing::toolpath("Other", {0})});
    s.project().toolpaths().insert({"Unused", project_screen::testing::toolpath("Unused", {})});
    // transfer_shapes starts by saving the frame's toolpath store into the project, so the store
    // has to know the three toolpaths first.
    toolpath_sync::sync_project_toolpaths(s.f.store, s.f.toolpaths);
    s.f.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{1});
    // The sheet has shapes 0 and 1. The repeated 1 and the 7 are dropped, so {1, 0, 1, 7} places
    // two shapes.
    s.run(request::TransferShapes{2, {1, 0, 1, 7}, copy});

    EXPECT_EQ(s.services.calls.front(), "place 2 with 2 toolpaths on 2");
    EXPECT_EQ(s.shapes(), copy ? 2u : 0u);
    EXPECT_EQ(s.project().undo_manager().undo_stack.size(), copy ? 0u : 1u);
    if (!copy) {
      EXPECT_TRUE(std::holds_alternative<core::undo_manager::Batch>(s.project().undo_manager().undo_stack[0].kind));
    }
    EXPECT_EQ(s.f.memory.contains(slots::canvas_selected_indices), copy);
    EXPECT_EQ(s.project().active_index(), 0u);
    // The active sheet stays, so sheet_change doesn't run and the keep-view flag isn't set.
    EXPECT_FALSE(s.f.memory.contains(slots::sheet_tabs_keep_view));
  }
}

TEST(SheetTransfer, AFailedPlacementLeavesTheSourceAndTheHistoryAlone) {
  Sheets s;
  s.services.placement_fails = true;
  s.run(request::TransferShapes{1, {0, 1}, false});
  EXPECT_EQ(s.shapes(), 2u);
  EXPECT_TRUE(s.project().undo_manager().undo_stack.empty());
  // No take-out call follows: the source is touched only after a placement succeeds.
  EXPECT_EQ(s.services.calls, std::vector<std::string>{"place 2 with 0 toolpaths on 1"});
}

TEST(SheetTransfer, NothingToMoveAddsNoSheet) {
  struct Case {
    const char* name;
    std::optional<std::size_t> target;
    std::vector<std::size_t> indices;
  };
  // Each is turned down before the services are called. Indices 5 and 9 are beyond the two shapes,
  // sheet 0 is the active one and 3 is one past the last sheet.
  for (const Case& c : {Case{"new sheet, empty selection", std::nullopt, {}},
                        Case{"new sheet, indices out of range", std::nullopt, {5, 9}},
                        Case{"the active sheet", 0, {0}},
                        Case{"a sheet beyond the list", 3, {0}}}) {
    SCOPED_TRACE(c.name);
    Sheets s;
    s.run(request::TransferShapes{c.target, c.indices, false});
    EXPECT_EQ(s.project().sheet_count(), 3u);
    EXPECT_EQ(s.shapes(), 2u);
    EXPECT_TRUE(s.services.calls.empty());
  }
  Sheets to_new;
  // The counterpart: one valid shape and no target adds a fourth sheet, whose index is 3.
  to_new.run(request::TransferShapes{std::nullopt, {0}, false});
  EXPECT_EQ(to_new.project().sheet_count(), 4u);
  EXPECT_EQ(to_new.services.calls.front(), "place 1 with 0 toolpaths on 3");
}

}  // namespace sheet_requests_tests
}  // namespace app::sheets
