/*
 * Drives the column's rules through the frame fixture and checks the state they leave in UiState,
 * interface memory and the project. Sidebar tests that watch for resets run several frames,
 * because begin_right_sidebar compares each frame with the one before; the body and panel tests
 * pile up states from a low priority to a high one. The toolpath panel tests hand
 * finish_toolpath_panel an answer and look at the toolpaths, the keys and the undo stack. Changes
 * made through a FrameState show up in the fixture it was taken from.
 */
#include "app/model/right_column/right_column.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolbar/left_toolbar_rules.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_saving.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/save_checks.hpp"
#include "core/gcode/vcarve/inlay.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::right_column {
namespace right_column_tests {

using project_screen::testing::Frame;
using ui_memory::Id;

// A column that has run once, with every kind of draft and selection set
// then opened.
struct Column {
  Frame f;
  SidebarStep step;

  // One shape is drawn and one frame run, so the fingerprint and unit are stored; later runs then
  // react to what a test changes and not to the first frame.
  Column() {
    f.project().drawing().add_shape(project_screen::testing::circle("c", 0.0f), f.project().undo_manager());
    run();
  }
  void run() {
    project_screen::FrameState frame = f.state();
    step = begin_right_sidebar(frame);
  }
  // Mixes drafts a reset clears with the four it keeps (text, QR, measuring, node editing), and
  // picks tab 1 so that a return to tab 0 is visible.
  void open_everything() {
    auto& ui = f.ui;
    ui.selected_shape = 0;
    ui.square_draft.emplace();
    ui.star_draft.emplace();
    ui.arc_draft.emplace();
    ui.repeat_picks.emplace();
    ui.mirror.picks.emplace();
    ui.offset.picks.emplace();
    ui.text_draft.emplace();
    ui.qr_code_draft.emplace();
    ui.measure.mode = 0;
    ui.node_edit.emplace();
    f.memory.set(slots::outline_lines_panel_open, true);
    f.memory.set(slots::sidebar_tabs, std::size_t{1});
  }
  bool edit_mode() { return f.memory.get_or(edit_mode_key(), false); }
};

TEST(RightSidebar, AnotherShapeOrLayerResetsToDesignButKeepsTextQrMeasureAndNodeEdit) {
  // Each case raises one half of the fingerprint, the shape count or the layer count, and must
  // give the same reset.
  for (const bool add_layer : {false, true}) {
    SCOPED_TRACE(add_layer ? "layer" : "shape");
    Column c;
    c.open_everything();
    toolbar::NestDraft nest;
    nest.running.emplace();
    nest.running->cancel = std::make_shared<std::atomic<bool>>(false);
    // This second shared_ptr keeps the flag alive after the draft is removed, so the test can read
    // whether the nest was told to stop.
    const auto cancel = nest.running->cancel;
    c.f.memory.set(slots::nest_panel_draft, nest);
    if (add_layer) {
      c.f.project().layers.push_back("Second");
    } else {
      c.f.project().drawing().add_shape(project_screen::testing::circle("d", 9.0f), c.f.project().undo_manager());
    }
    c.run();
    const auto& ui = c.f.ui;
    EXPECT_EQ(c.step.tab, 0u);
    EXPECT_EQ(c.f.memory.get(slots::sidebar_tabs), std::size_t{0});
    EXPECT_FALSE(ui.selected_shape);
    EXPECT_FALSE(ui.square_draft || ui.star_draft || ui.arc_draft || ui.repeat_picks || ui.mirror.picks ||
                 ui.offset.picks);
    EXPECT_TRUE(ui.text_draft && ui.qr_code_draft && ui.node_edit);
    EXPECT_EQ(ui.measure.mode, 0);
    EXPECT_TRUE(cancel->load());
    EXPECT_FALSE(c.f.memory.contains(slots::nest_panel_draft));
    EXPECT_FALSE(c.f.memory.contains(slots::outline_lines_panel_open));
    // The drafts that survive still hold the edit view.
    EXPECT_EQ(c.step.view, View::edit);
  }
}

TEST(RightSidebar, ChangingTheUnitKeepsTabAndSelectionButClosesTheOperationDrafts) {
  Column c;
  c.open_everything();
  // Text, QR, node editing and measuring would each hold the edit view by themselves; with them
  // gone the last check rests on the selected shape.
  c.f.ui.text_draft.reset();
  c.f.ui.qr_code_draft.reset();
  c.f.ui.node_edit.reset();
  c.f.ui.measure = {};
  // The shape and layer counts stay the same and a unit was stored by the first run, so this
  // counts as a change of unit.
  c.f.project().unit = core_types::units::Unit::Inch;
  c.run();
  EXPECT_EQ(c.step.tab, 1u);
  EXPECT_EQ(c.f.ui.selected_shape, std::optional<std::size_t>(0));
  EXPECT_FALSE(c.f.ui.square_draft || c.f.ui.repeat_picks || c.f.ui.offset.picks);
  EXPECT_FALSE(c.f.memory.contains(slots::outline_lines_panel_open));
  // The selected shape alone keeps the edit view.
  EXPECT_EQ(c.step.view, View::edit);
}

TEST(RightSidebar, TheFirstFrameResetsOnceAndNotForTheUnit) {
  Frame f;
  // No earlier frame exists: the stored fingerprint is empty and differs from any pair of counts,
  // which forces the full reset even though nothing changed.
  f.ui.selected_shape = 3;
  f.ui.offset.picks.emplace();
  f.memory.set(slots::sidebar_tabs, std::size_t{1});
  project_screen::FrameState frame = f.state();
  SidebarStep first = begin_right_sidebar(frame);
  EXPECT_EQ(first.tab, 0u);
  EXPECT_FALSE(f.ui.selected_shape);
  EXPECT_FALSE(f.ui.offset.picks);
  EXPECT_EQ(first.view, View::tabs);

  // Nothing changed since: the tab and the selection now stay.
  pick_tab(f.memory, 1);
  f.ui.selected_shape = 0;
  f.ui.offset.picks.emplace();
  SidebarStep second = begin_right_sidebar(frame);
  EXPECT_EQ(second.tab, 1u);
  // The first frame stored 3 before its reset, so 0 is a change; the third call finds 0 stored and
  // reports none.
  EXPECT_TRUE(second.selection_changed);
  EXPECT_TRUE(f.ui.offset.picks);
  EXPECT_EQ(second.view, View::edit);
  EXPECT_FALSE(begin_right_sidebar(frame).selection_changed);
}

TEST(RightSidebar, EditModeEndsWhenNothingIsLeftToEdit) {
  Column c;
  c.f.ui.selected_shape = 0;
  c.run();
  EXPECT_TRUE(c.edit_mode());
  // With the selection gone no draft is left, so the flag set by the previous frame is turned off
  // along with the view.
  c.f.ui.selected_shape.reset();
  c.run();
  EXPECT_EQ(c.step.view, View::tabs);
  EXPECT_FALSE(c.edit_mode());
}

TEST(RightSidebar, TabLabelsFollowTheMachine) {
  using core_types::machine::MachineType;
  EXPECT_EQ(tab_labels(MachineType::CNCRouter), (std::vector<std::string>{"Design", "Toolpaths"}));
  EXPECT_EQ(tab_labels(MachineType::LaserCutter), (std::vector<std::string>{"Design", "Laser operations"}));
}

TEST(RightSidebar, ShowingDesignClosesTheToolpathsTabsMaterialPopup) {
  Frame f;
  f.memory.set(slots::show_material_size_dialog, true);
  f.memory.set(slots::toolpaths_tab_material_popup, true);
  pick_tab(f.memory, 1);
  EXPECT_TRUE(f.memory.get_or(slots::toolpaths_tab_material_popup, false));
  pick_tab(f.memory, 0);
  // The fallback of true tells a stored false from a missing key, which would read as true and
  // fail here.
  EXPECT_FALSE(f.memory.get_or(slots::toolpaths_tab_material_popup, true));
  EXPECT_FALSE(f.memory.contains(slots::show_material_size_dialog));
}

TEST(RightSidebar, BackClearsEveryDraftAndCancelsARunningNest) {
  Column c;
  c.open_everything();
  toolbar::NestDraft nest;
  nest.running.emplace();
  nest.running->cancel = std::make_shared<std::atomic<bool>>(false);
  const auto cancel = nest.running->cancel;
  c.f.memory.set(slots::nest_panel_draft, nest);
  // Written through the plain id because just the key's presence is checked; back_to_tabs removes
  // it together with the QR draft.
  c.f.memory.set(slots::qr_code_preview_rects.id(), 1);
  project_screen::FrameState frame = c.f.state();
  back_to_tabs(frame);
  const auto& ui = c.f.ui;
  EXPECT_FALSE(ui.selected_shape || ui.square_draft || ui.star_draft || ui.arc_draft || ui.repeat_picks ||
               ui.mirror.picks || ui.offset.picks || ui.text_draft || ui.qr_code_draft || ui.node_edit);
  EXPECT_EQ(ui.measure.mode, state::MeasureState{}.mode);
  EXPECT_TRUE(cancel->load());
  for (std::string_view key :
       {slots::nest_panel_draft.key(), slots::outline_lines_panel_open.key(), slots::qr_code_preview_rects.key()}) {
    EXPECT_FALSE(c.f.memory.contains(Id(key))) << key;
  }
  // One more frame proves that nothing left behind reopens the edit view. The counts are
  // unchanged, so no reset runs and tab 1 is kept.
  c.run();
  EXPECT_EQ(c.step.view, View::tabs);
  EXPECT_EQ(c.step.tab, 1u);
}

TEST(RightColumnBody, PanelsTakeTheColumnInOrder) {
  Frame f;
  const auto body = [&] { return column_body(f.ui, f.memory, f.toolpath_panel_open); };
  EXPECT_EQ(body(), Body::sidebar);
  // States are added without removing the earlier ones, so each check shows that the newer one
  // outranks all before it. A selection by itself brings up the guidelines, with the panel flag
  // unset.
  f.memory.set(slots::selected_guideline_index, std::optional<std::size_t>(0));
  EXPECT_EQ(body(), Body::guidelines);
  f.ui.trim.emplace();
  EXPECT_EQ(body(), Body::trim);
  f.ui.join.picks.emplace();
  EXPECT_EQ(body(), Body::join);
  f.ui.fillet.picks.emplace();
  EXPECT_EQ(body(), Body::fillet);
  f.ui.polyline_points.emplace();
  EXPECT_EQ(body(), Body::polyline_creation);
  f.toolpath_panel_open = true;
  EXPECT_EQ(body(), Body::toolpath_panel);
}

TEST(RightSidebarEditView, ThePanelChainTakesTheFirstThatApplies) {
  Frame f;
  const auto panel = [&](bool laser = false) { return edit_panel(f.ui, f.memory, laser); };
  EXPECT_EQ(panel(), EditPanel::shape_form);
  f.ui.mirror.picks.emplace();
  EXPECT_EQ(panel(), EditPanel::mirror);
  f.memory.set(slots::outline_lines_panel_open, true);
  EXPECT_EQ(panel(), EditPanel::outline_lines);
  f.ui.offset.picks.emplace();
  EXPECT_EQ(panel(), EditPanel::offset);
  f.ui.node_edit.emplace();
  EXPECT_EQ(panel(), EditPanel::node_edit);
  f.ui.qr_code_draft.emplace();
  // For a router the QR draft is skipped and node editing still shows; the same state for a laser
  // gives the QR panel.
  EXPECT_EQ(panel(), EditPanel::node_edit);
  EXPECT_EQ(panel(true), EditPanel::qr_code);
  f.ui.text_draft.emplace();
  EXPECT_EQ(panel(true), EditPanel::text);
}

TEST(ToolpathPanelColumn, WithoutAnEditedToolpathTheSelectedShapeIsDroppedEveryFrame) {
  Frame f;
  f.toolpath_panel_open = true;
  for (int frame_number = 0; frame_number < 2; ++frame_number) {
    // The shape is selected again for the second frame, to show that dropping it does not depend
    // on the panel having just opened.
    f.ui.selected_shape = 2;
    project_screen::FrameState frame = f.state();
    EXPECT_TRUE(begin_toolpath_panel(frame).empty());
    EXPECT_FALSE(f.ui.selected_shape);
    EXPECT_TRUE(f.memory.get_or(slots::show_toolpath_panel, false));
  }
  // A name in this slot means a toolpath is being edited, so the selection now survives and comes
  // back as the single index 2.
  f.memory.set<std::string>(slots::edit_toolpath_name, "Profile");
  f.ui.selected_shape = 2;
  project_screen::FrameState frame = f.state();
  EXPECT_EQ(begin_toolpath_panel(frame), std::vector<std::size_t>{2});
}

TEST(ToolpathPanelColumn, APendingDeletionRemovesTheToolpathAndBothFlags) {
  Frame f;
  f.project().toolpaths().insert({"Profile", project_screen::testing::toolpath("Profile")});
  f.project().toolpaths().insert({"Pocket", project_screen::testing::toolpath("Pocket")});
  f.project().toolpath_visibility()["Profile"] = false;
  f.project().toolpath_tool_is_imperial()["Profile"] = true;
  f.memory.set(slots::pending_delete_project_toolpath, "Profile");
  f.toolpath_panel_open = true;
  project_screen::FrameState frame = f.state();
  // The answer closes the panel and drops the selection without a commit, so the deletion alone
  // must mark the project as changed.
  finish_toolpath_panel(frame, ToolpathPanelAnswer{false, true, std::nullopt});
  EXPECT_EQ(f.project().toolpaths().size(), 1u);
  EXPECT_FALSE(f.project().toolpaths().contains("Profile"));
  EXPECT_FALSE(f.project().toolpath_visibility().contains("Profile"));
  EXPECT_FALSE(f.project().toolpath_tool_is_imperial().contains("Profile"));
  EXPECT_TRUE(f.project().has_unsaved_changes);
  EXPECT_FALSE(f.toolpath_panel_open);
  EXPECT_FALSE(f.memory.contains(slots::pending_delete_project_toolpath));
}

TEST(ToolpathPanelColumn, OnEscapeThePanelsAnswerDecides) {
  for (const bool stays : {false, true}) {
    Frame f;
    f.toolpath_panel_open = true;
    f.memory.set<bool>(slots::show_toolpath_panel, true);
    // The Escape slot is set in both cases, but finish_toolpath_panel follows the answer: {true,
    // false} keeps the panel open and {false, true} closes it.
    f.memory.set<bool>(slots::escape_close_toolpath_panel, true);
    project_screen::FrameState frame = f.state();
    finish_toolpath_panel(frame, ToolpathPanelAnswer{stays, !stays, std::nullopt});
    EXPECT_EQ(f.toolpath_panel_open, stays) << "a question answered Cancel keeps the panel";
    EXPECT_EQ(f.memory.contains(slots::show_toolpath_panel), stays);
  }
}

TEST(ToolpathPanelColumn, ACommitGoesToTheToolpathUndoAndAsksForAPreviewUpdate) {
  Frame f;
  f.toolpaths.toolpaths.edit().insert({"Profile", project_screen::testing::ui_toolpath("Profile", {0})});
  project_screen::toolpath_undo::ToolpathUndoCommit commit;
  // A Deleted commit takes the path without plug shapes or joining, so its single step comes from
  // commit_toolpath_panel_undo alone.
  commit.form = project_screen::toolpath_undo::ToolpathUndoCommit::Deleted{"Gone"};
  f.project().toolpaths().insert({"Gone", project_screen::testing::toolpath("Gone")});
  f.toolpath_panel_open = true;
  project_screen::FrameState frame = f.state();
  finish_toolpath_panel(frame, ToolpathPanelAnswer{true, false, commit});
  EXPECT_TRUE(f.memory.get_or(slots::toolpaths_updated, false));
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), 1u);
  EXPECT_TRUE(f.toolpath_panel_open);
}

// A wide bar with a small square off its right end: mirrored, the square
// lies off the left end, so a plug cut from the pocket's own shapes would
// not seat.
TEST(ToolpathPanelColumn, AnInlaySavedFromThePanelCutsMirroredPlugShapesAndUndoesAsOneStep) {
  using core::drawing::testing::rectangle;
  using core::drawing::testing::square;
  using core_types::units::Unit;
  namespace tp = toolpath_panel;
  Frame f;
  f.project().width() = 400.0f;
  f.project().drawing().add_shape(rectangle(0.0f, 0.0f, 20.0f, 10.0f), f.project().undo_manager());
  f.project().drawing().add_shape(square(20.0f, 3.0f, 6.0f), f.project().undo_manager());
  const std::vector<std::uint64_t> pocket = {0, 1};
  // Guards the premise: if the pocket's own outlines already fitted as a plug, the later match
  // would prove nothing about mirroring.
  ASSERT_FALSE(core::gcode::vcarve::inlay_plug_matches_pocket(f.project().drawing().shapes(), pocket, pocket, false));
  // The two shapes above have recorded steps of their own, so the save is counted from here.
  const std::size_t steps_before = f.project().undo_manager().undo_stack.size();

  tp::Toolpath carve = tp::Toolpath::new_vcarve_for_unit("Inlay 1", Unit::Millimeter);
  carve.tool = tp::ToolInfo::new_for_unit(Unit::Millimeter);
  carve.tool.name = "60 V-bit";
  carve.tool.diameter = 12.0f;
  carve.tool.tool_type = toolpath_model::ToolType::v_bit;
  carve.tool.included_angle_deg = 60.0f;
  core::project_store::InlayToolpath inlay;
  inlay.settings = {.pocket_depth = 3.0f, .glue_gap = 0.5f, .proud = 1.0f, .boundary_margin = 2.0f};
  carve.inlay = inlay;
  tp::PanelFrame panel;
  panel.panel = tp::panel_id(3, Unit::Millimeter);
  panel.temps_in_use = true;
  panel.panel_selection = {0, 1};
  panel.kind = app::toolpath_model::ToolpathKind::vbit_inlay;
  tp::FrameServices services;
  tp::PanelFrameState s = tp::build_frame_state(f.memory, panel, carve, f.project(), services);
  tp::FooterModel footer;
  footer.vector_selection = {"manual", {}};
  tp::SaveGeneration generation;
  // The save puts the planned plug shapes into their memory slot and its undo commit into s.undo;
  // the drawing gets them in finish_toolpath_panel.
  tp::save_toolpath(s, f.memory, f.toolpaths.toolpaths.edit(), footer, generation);
  f.toolpath_panel_open = true;
  {
    project_screen::FrameState frame = f.state();
    finish_toolpath_panel(frame, ToolpathPanelAnswer{false, true, s.undo});
  }

  const auto& shapes = f.project().drawing().shapes();
  ASSERT_EQ(shapes.size(), 4u) << "the plug's two mirrored outlines are drawn";
  const auto& plug = f.project().toolpaths().at("Inlay 1 (plug)");
  // The pocket uses shapes 0 and 1, so the two new outlines are appended as 2 and 3, and the plug
  // must refer to these.
  EXPECT_EQ(plug.shape_indices, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(f.toolpaths.toolpaths.at("Inlay 1 (plug)").shape_indices, plug.shape_indices);
  EXPECT_EQ(f.project().toolpaths().at("Inlay 1 (pocket)").shape_indices, pocket);
  EXPECT_TRUE(core::gcode::vcarve::inlay_plug_matches_pocket(shapes, pocket, plug.shape_indices, false));
  EXPECT_FALSE(f.memory.contains(slots::pending_inlay_plug_edit));
  // Added outlines and a save would be several steps; join_steps_since leaves one.
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), steps_before + 1);

  {
    project_screen::FrameState frame = f.state();
    // A single undo has to take back the outlines and both toolpaths, in the project and in the
    // interface's set.
    project_screen::undo_dispatch(frame);
  }
  EXPECT_EQ(f.project().drawing().shapes().size(), 2u);
  EXPECT_TRUE(f.project().toolpaths().empty());
  EXPECT_TRUE(f.toolpaths.toolpaths.empty());

  {
    project_screen::FrameState frame = f.state();
    // Toolpaths name shapes by index, so redo must bring the outlines back at 2 and 3 or the plug
    // would refer to other shapes.
    project_screen::redo_dispatch(frame);
  }
  ASSERT_EQ(f.project().drawing().shapes().size(), 4u);
  EXPECT_EQ(f.project().toolpaths().at("Inlay 1 (plug)").shape_indices, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_TRUE(core::gcode::vcarve::inlay_plug_matches_pocket(f.project().drawing().shapes(), pocket,
                                                             std::vector<std::uint64_t>{2, 3}, false));
}

TEST(JoinPanelColumn, AnEditMarksTheProjectAndTheToolpaths) {
  // The false case matters as much: a frame that drew the panel without an edit must leave the
  // project unmarked and ask for no toolpath update.
  for (const bool changed : {false, true}) {
    Frame f;
    project_screen::FrameState frame = f.state();
    after_join_panel(frame, changed);
    EXPECT_EQ(f.project().has_unsaved_changes, changed);
    EXPECT_EQ(f.memory.get_or(slots::toolpaths_updated, false), changed);
  }
}

TEST(WriteLayersBack, TheProjectTakesNamesColoursAndTheCurrentLayer) {
  Frame f;
  // Two layers with the second one current, index 1, so a current layer left at 0 would be
  // noticed.
  f.ui.layer_names = {"Layer 1", "Top"};
  f.ui.layer_colors = {core::project_store::kDefaultLayerColor, core::project_store::kKeepOutLayerColor};
  f.ui.active_layer = 1;
  project_screen::FrameState frame = f.state();
  write_layers_back(frame);
  EXPECT_EQ(f.project().layers, f.ui.layer_names);
  EXPECT_EQ(f.project().layer_colors, f.ui.layer_colors);
  EXPECT_EQ(f.project().current_layer, 1u) << "new shapes go onto the layer picked in the list";
  EXPECT_TRUE(f.project().has_unsaved_changes);
}

}  // namespace right_column_tests
}  // namespace app::right_column
