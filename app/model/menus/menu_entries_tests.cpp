/*
 * Tests the menu bar's entries and the actions behind them on a fixture frame that owns a project,
 * a toolpath store and UI memory. A test arranges these, takes a FrameState from the fixture,
 * calls the menu function and looks at the fixture again; the state refers to the fixture's data,
 * so later changes show through it. Several tests plant leftovers from earlier work first, to
 * prove that an action clears them. Where an entry only makes a request, the fixture runs a frame
 * and its recorded service calls are compared.
 */
#include "app/model/menus/menu_entries.hpp"

#include <gtest/gtest.h>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"

namespace app::menus {
namespace menu_entries_tests {

using core_types::machine::MachineType;
using project_screen::FrameState;
using Frame = project_screen::testing::ScreenFrame;

// The vector of entries is gone after the loop, but the labels stay valid because they view string
// literals.
std::vector<std::string_view> labels(MachineType machine) {
  std::vector<std::string_view> out;
  for (const BarEntry& entry : bar_entries(machine)) out.push_back(entry.label);
  return out;
}

// Whole lists are compared, so a changed order fails just as a missing or renamed menu does.
TEST(MenuBar, RouterProjectsHaveEightMenusAndLaserProjectsSevenWithoutTools) {
  EXPECT_EQ(labels(MachineType::CNCRouter),
            (std::vector<std::string_view>{"File", "Edit", "View", "Material", "Vector Library", "Tools", "Toolpaths",
                                           "Help"}));
  EXPECT_EQ(labels(MachineType::LaserCutter),
            (std::vector<std::string_view>{"File", "Edit", "View", "Material", "Vector Library", "Laser operations",
                                           "Help"}));
}

TEST(PopupFlags, OnlyASavedReferencePointDropsTheSelectedShape) {
  for (const bool saved : {false, true}) {
    ui_memory::UiMemory memory;
    PopupFlags flags;
    flags.edit_reference = true;
    // A second flag that must survive: closing the reference popup may not touch the others, and
    // neither may the trip through the memory.
    flags.show_about = true;
    std::optional<std::size_t> selected = 2;
    reference_popup_closed(flags, saved, selected);
    write_popup_flags(memory, flags);
    const PopupFlags back = read_popup_flags(memory);
    EXPECT_FALSE(back.edit_reference) << saved;
    EXPECT_TRUE(back.show_about) << saved;
    EXPECT_EQ(selected.has_value(), !saved) << saved;
  }
}

// --- Edit -------------------------------------------------------------------------

TEST(EditMenu, EachEntryIsEnabledByWhatItActsOn) {
  Frame f;
  auto& p = f.project();
  {
    // Nothing has been drawn, selected or copied yet, so all four entries must be off.
    FrameState frame = f.state();
    const EditMenuState empty = edit_menu_state(frame);
    EXPECT_FALSE(empty.can_undo || empty.can_redo || empty.can_copy || empty.can_paste);
  }

  p.drawing().add_shape(project_screen::testing::circle("a", 0.0f), p.undo_manager());
  f.ui.selected_shape = 0;  // only the selected shape, no canvas selection
  f.memory.set<std::vector<core::drawing::Shape>>(slots::copied_shapes, {});
  FrameState frame = f.state();
  EditMenuState now = edit_menu_state(frame);
  EXPECT_TRUE(now.can_undo);
  EXPECT_FALSE(now.can_redo);
  EXPECT_TRUE(now.can_copy);
  EXPECT_FALSE(now.can_paste) << "an empty copy buffer";

  // Undoing the only step moves it from the undo to the redo list, which flips both entries at
  // once.
  edit_undo(frame);
  f.memory.set<std::vector<core::drawing::Shape>>(slots::copied_shapes, {project_screen::testing::circle("c", 1)});
  now = edit_menu_state(frame);
  EXPECT_FALSE(now.can_undo);
  EXPECT_TRUE(now.can_redo);
  EXPECT_FALSE(now.can_copy) << "the undo cleared the selected shape";
  EXPECT_TRUE(now.can_paste);

  // The selected shape is still cleared at this point, so the canvas list alone has to enable
  // Copy.
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0});
  EXPECT_TRUE(edit_menu_state(frame).can_copy);
}

// An undone or redone step may move or remove the shapes the toolpaths are
// cut from, as the keys' undo and redo do.
TEST(EditMenu, UndoAndRedoMarkTheProjectAndRefreshTheToolpaths) {
  for (const bool redo : {false, true}) {
    Frame f;
    f.project().drawing().add_shape(project_screen::testing::circle("a", 0.0f), f.project().undo_manager());
    FrameState frame = f.state();
    // A redo needs an undone step first. That undo sets both marks as well, which is why they are
    // reset right after it.
    if (redo) edit_undo(frame);
    // Adding the shape or the preparing undo may have set the marks. With both cleared, only the
    // step under test can set them again.
    f.project().has_unsaved_changes = false;
    f.memory.remove(slots::toolpaths_updated);
    if (redo) {
      edit_redo(frame);
    } else {
      edit_undo(frame);
    }
    EXPECT_TRUE(f.project().has_unsaved_changes) << redo;
    EXPECT_TRUE(f.memory.get_or<bool>(slots::toolpaths_updated, false)) << redo;
  }
}

TEST(EditMenu, CopyAndPasteAreRequestsTheScreenCarriesOut) {
  Frame f;
  request_copy(f.memory);
  request_paste(f.memory);
  // One run stands for one frame of the project screen. "sheet request" turns up in every run,
  // whether or not something was requested.
  f.run();
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"sheet request", "copy", "paste"}));
  f.services.calls.clear();
  // The second run proves that the two request slots were used up; otherwise copy and paste would
  // repeat each frame.
  f.run();
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"sheet request"})) << "each request is carried out once";
}

TEST(EditMenu, UndoingAToolpathDeletionPutsItBackAndClearsTheSelectedShape) {
  Frame f;
  auto& p = f.project();
  for (const char* name : {"A", "B"}) p.toolpaths().insert({name, project_screen::testing::toolpath(name)});
  toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);
  // Recorded while "A" is still in the store and the project, before the two erase calls below
  // remove it from both.
  project_screen::toolpath_undo::record_toolpath_delete_for_tab(f.store, f.toolpaths, "A");
  f.toolpaths.toolpaths.edit().erase("A");
  p.toolpaths().erase("A");
  // Cleared so that the mark checked at the end can only come from the undo.
  p.has_unsaved_changes = false;
  f.ui.selected_shape = 0;

  FrameState frame = f.state();
  edit_undo(frame);
  ASSERT_EQ(f.toolpaths.toolpaths.size(), 2u);
  // "A" has to return to its old place at the front, not behind "B".
  EXPECT_EQ(f.toolpaths.toolpaths.begin()->first, "A");
  EXPECT_TRUE(p.toolpaths().contains("A"));
  EXPECT_FALSE(f.ui.selected_shape.has_value());
  EXPECT_TRUE(p.has_unsaved_changes);
}

TEST(EditMenu, UndoAndRedoOfARasterImageTakeItsLaserToolpathAlong) {
  Frame f;
  auto& p = f.project();
  p.machine_type = MachineType::LaserCutter;
  core::drawing::Shape image("Photo", 0, core::drawing::RasterImage{});
  core::project_store::Toolpath engrave = project_screen::testing::toolpath("Photo", {0});
  // The image and its toolpath go into one undo step, so a single undo takes both away and a
  // single redo brings both back. The project's own toolpath list is filled separately on the next
  // line.
  p.drawing().add_shape_with_laser_companion(image, p.undo_manager(), engrave);
  p.toolpaths().insert({"Photo", engrave});
  toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);

  FrameState frame = f.state();
  edit_undo(frame);
  EXPECT_TRUE(p.drawing().shapes().empty());
  EXPECT_FALSE(p.toolpaths().contains("Photo"));
  EXPECT_FALSE(f.toolpaths.toolpaths.contains("Photo"));

  edit_redo(frame);
  ASSERT_EQ(p.drawing().shapes().size(), 1u);
  EXPECT_EQ(p.drawing().shapes()[0].name, "Photo");
  ASSERT_TRUE(p.toolpaths().contains("Photo"));
  // The whole toolpath is compared, not just its name, so settings lost on the way through undo
  // and redo would be noticed.
  EXPECT_EQ(p.toolpaths().at("Photo"), engrave);
  EXPECT_TRUE(f.toolpaths.toolpaths.contains("Photo"));
}

// --- Toolpaths / Laser operations ------------------------------------------------

TEST(ToolpathsMenu, RouterAndLaserProjectsOfferTheirOwnNewToolpaths) {
  const auto names = [](MachineType machine) {
    std::vector<std::string_view> out;
    for (const NewToolpathEntry& e : new_toolpath_entries(machine)) out.push_back(e.label);
    return out;
  };
  EXPECT_EQ(names(MachineType::CNCRouter),
            (std::vector<std::string_view>{"New Profile Toolpath", "New Pocket Toolpath", "New Drill Toolpath",
                                           "New Fluting Toolpath"}));
  EXPECT_EQ(names(MachineType::LaserCutter), (std::vector<std::string_view>{"Line", "Fill"}));
}

TEST(ToolpathsMenu, ANewToolpathStartsTheEmptyPanelOfItsKind) {
  Frame f;
  f.ui.selected_shape = 1;
  // Leftovers of an earlier panel: two shapes, an edited toolpath's name and the layer mode. Each
  // differs from what a new toolpath should start with.
  f.memory.set<std::vector<std::size_t>>(slots::selected_indices, {1, 2});
  f.memory.set<std::string>(slots::edit_toolpath_name, "Old");
  f.memory.set(slots::vector_selection_mode, "layers");
  // Reads the slot anew at each call and gives no value when the slot is missing, so one helper
  // serves every step below.
  const auto mode = [&] { return f.memory.get(slots::toolpath_panel_mode); };
  const std::vector<NewToolpathEntry> router = new_toolpath_entries(MachineType::CNCRouter);
  FrameState frame = f.state();

  // The calls share one memory, so their order matters: Profile comes after Drill, when there is a
  // mode to remove.
  start_new_toolpath(frame, router[1]);  // pocket
  EXPECT_EQ(mode(), std::optional<std::string>("Pocket"));
  EXPECT_FALSE(f.ui.selected_shape.has_value());
  EXPECT_EQ(f.memory.get<std::vector<std::size_t>>(slots::selected_indices), (std::vector<std::size_t>{1}))
      << "the edited shape, not the last panel's shapes";
  EXPECT_FALSE(f.memory.contains(slots::edit_toolpath_name));
  EXPECT_EQ(f.memory.get(slots::vector_selection_mode), std::optional<std::string>("manual"));
  EXPECT_TRUE(f.toolpath_panel_open);

  start_new_toolpath(frame, router[2]);  // drill
  EXPECT_EQ(mode(), std::optional<std::string>("Drill"));
  start_new_toolpath(frame, router[0]);  // profile
  EXPECT_FALSE(f.memory.contains(slots::toolpath_panel_mode)) << "profile after drill leaves no mode";

  // The temporary list lives until the end of the whole statement, so passing one of its entries
  // by reference is fine.
  start_new_toolpath(frame, new_toolpath_entries(MachineType::LaserCutter)[1]);
  EXPECT_EQ(mode(), std::optional<std::string>("LaserFill"));
}

TEST(ToolpathsMenu, ANewToolpathIsMadeFromTheShapesSelectedOnTheCanvas) {
  using Indices = std::vector<std::size_t>;
  // An absent canvas value means the slot was never written, which is kept apart from a list
  // written and then emptied. In the second row the canvas list {2} wins over shape 0; in the
  // fourth the list is empty, so shape 1 is used.
  const struct Case {
    const char* what;
    std::optional<Indices> canvas;
    std::optional<std::size_t> selected_shape;
    std::optional<Indices> panel;
  } cases[] = {
      {"a box selection", Indices{0, 2, 3}, std::nullopt, Indices{0, 2, 3}},
      {"the canvas list before the edited shape", Indices{2}, 0, Indices{2}},
      {"only a shape in the edit form", std::nullopt, 3, Indices{3}},
      {"an emptied canvas list", Indices{}, 1, Indices{1}},
      {"nothing selected", Indices{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.ui.selected_shape = c.selected_shape;
    if (c.canvas) f.memory.set<Indices>(slots::canvas_selected_indices, *c.canvas);
    // No row expects 7, so it shows at once when the old panel's shapes are kept. With nothing
    // selected the slot must be removed, not just emptied.
    f.memory.set<Indices>(slots::selected_indices, {7});  // left by an earlier panel
    FrameState frame = f.state();
    start_new_toolpath(frame, new_toolpath_entries(MachineType::CNCRouter)[0]);
    EXPECT_EQ(f.memory.get<Indices>(slots::selected_indices), c.panel);
    EXPECT_EQ(f.memory.get<Indices>(slots::canvas_selected_indices), c.canvas) << "the canvas keeps its selection";
  }
}

TEST(ToolpathsMenu, TheCommonEntriesWaitForAToolpathAndSayWhy) {
  struct Case {
    MachineType machine;
    const char* save;
    const char* summary;
    const char* hover;
  };
  const Case cases[] = {
      {MachineType::CNCRouter, "Save toolpaths", "Toolpath summary",
       "No toolpaths yet \u2014 create one using the items above."},
      {MachineType::LaserCutter, "Save laser operations", "Laser operation summary",
       "No laser operations yet \u2014 create one using the items above."},
  };
  for (const Case& c : cases) {
    toolpath_sync::ToolpathStore store;
    ToolpathCommonEntries entries = toolpath_common_entries(c.machine, store);
    EXPECT_EQ(entries.save_label, c.save);
    EXPECT_EQ(entries.summary_label, c.summary);
    EXPECT_FALSE(entries.enabled) << c.save;
    EXPECT_EQ(entries.disabled_hover, c.hover);
    // One toolpath is enough. The entries are asked for again because enabled is worked out at the
    // call and does not follow the store.
    store.toolpaths.edit().insert({"T", project_screen::testing::ui_toolpath("T")});
    EXPECT_TRUE(toolpath_common_entries(c.machine, store).enabled) << c.save;
  }
}

// --- Tools ------------------------------------------------------------------------

TEST(ToolsMenu, ToolLibraryOpensTheDialogOnTheProjectScreen) {
  state::StateManager state(std::nullopt);
  ui_memory::UiMemory memory;
  // Starts on another screen, so the switch to the project screen can be seen.
  open_documents::Screen screen = open_documents::Screen::new_project;
  bool tool_library_open = false;
  // Starts as true to show that opening the library leaves the toolpath panel alone.
  bool toolpath_panel_open = true;
  // The context refers to these locals, which is why the checks below can read the results from
  // them directly.
  MenuContext context{state, memory, screen, tool_library_open, toolpath_panel_open};
  open_tool_library(context);
  EXPECT_TRUE(tool_library_open);
  EXPECT_EQ(screen, open_documents::Screen::project);
  EXPECT_TRUE(toolpath_panel_open);
}

}  // namespace menu_entries_tests
}  // namespace app::menus
