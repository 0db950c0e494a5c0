/*
 * Drives the panel footer through whole frame states and checks the answers: unsaved changes, the
 * blocking sentence, the status line, Save and the linked-sheets switch. The fixture owns the
 * interface memory, project, frame and store; edit() and fresh() build a PanelFrameState from
 * them, and footer() judges that state with the same memory and store. A test then changes the
 * returned state or the shared memory and asks again. The larger tests are tables whose rows carry
 * a function that makes the change or the whole state.
 */
#include "app/model/toolpath_panel/save_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/save_baselines.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace save_checks_tests {

using namespace app::toolpath_panel;
using app::toolpath_model::ProfileType;
using app::toolpath_model::RampMode;
using app::toolpath_model::ToolType;
using core_types::units::Unit;

// A V-bit the tool library accepts.
ToolInfo vbit() {
  // The status-line cases that use this tool expect a message about another tool, so this one must
  // raise none of its own.
  ToolInfo tool = ToolInfo::new_for_unit(Unit::Millimeter);
  tool.name = "60 V-bit";
  tool.tool_type = ToolType::v_bit;
  tool.included_angle_deg = 60.0f;
  tool.clearance_step_over = 0.5f;
  return tool;
}

// The type stays as new_for_unit gives it; a test that depends on the type sets it itself. The
// name matters, because the footer takes an empty one as no tool chosen.
ToolInfo end_mill(std::string name) {
  ToolInfo tool = ToolInfo::new_for_unit(Unit::Millimeter);
  tool.name = std::move(name);
  return tool;
}

// GoogleTest makes a new object for each test, so memory, project and store never pass from one
// test to another. Within a test they are shared by all the panels it opens.
struct Footer : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  FrameServices services;
  PanelFrame frame;
  ToolpathMap store;

  void SetUp() override {
    // Shape 0 has to exist, because edit() and fresh() select index 0. It is added once here and
    // not in reset(), which the table of status lines calls for each row.
    project.drawing().add_shape(core::drawing::Shape("rect", 0, core::drawing::Square{}), project.undo_manager());
    reset();
  }
  // Clears the frame and the store only. The interface memory and the project keep what a test put
  // there.
  void reset() {
    frame = PanelFrame{};
    frame.panel = panel_id(3, Unit::Millimeter);
    frame.temps_in_use = true;
    store.clear();
  }
  // A stored toolpath opened for editing with shape 0 selected.
  PanelFrameState edit(Toolpath stored, ToolpathKind kind) {
    // The record's shape list is set to the same single shape as the selection below, replacing
    // what the caller gave, so that a toolpath just opened shows no difference in its shapes. The
    // store's copy and the working copy start out equal.
    stored.shape_indices = {0};
    store.insert_or_assign(stored.name, stored);
    frame.edited_name = stored.name;
    frame.kind = kind;
    frame.panel_selection = {0};
    return build_frame_state(memory, frame, stored, project, services);
  }
  PanelFrameState fresh(Toolpath working, ToolpathKind kind, std::vector<std::size_t> selection = {0}) {
    // Having no edited name is what makes the toolpath new. Nothing goes into the store, and the
    // footer reports unsaved changes even when no value was touched.
    frame.edited_name.reset();
    frame.kind = kind;
    frame.panel_selection = std::move(selection);
    return build_frame_state(memory, frame, std::move(working), project, services);
  }
  // Complete enough to pass the save checks: opened as new, it gives the unsaved-changes line and
  // no problem. Tests start from it and break one thing, so the message they get belongs to that
  // one thing.
  Toolpath profile() {
    Toolpath t = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
    t.tool = end_mill("6mm End Mill");
    t.finish_depth = 3.0f;
    return t;
  }
  FooterModel footer(PanelFrameState& state) { return footer_model(state, memory, store); }
  std::string line(PanelFrameState& state) {
    const FooterModel m = footer(state);
    return m.status ? m.status->text : std::string();
  }
};

// --- the unsaved-changes test ---------------------------------------------------

TEST_F(Footer, LaserComparesWithTheFirstFrameNotWithLiveAppliedValues) {
  // The order of the three frames matters: the first opens the toolpath and fixes the values that
  // the two later ones are compared with.
  Toolpath laser = Toolpath::new_laser("Line 1", "Line");
  PanelFrameState first = edit(laser, ToolpathKind::laser_line);
  FooterModel unchanged = footer(first);
  EXPECT_FALSE(unchanged.unsaved_changes);
  EXPECT_FALSE(unchanged.save_enabled);
  EXPECT_FALSE(unchanged.status.has_value());

  // Only the travel speed: still nothing to save.
  set_temp<float>(memory, frame.panel, Setting::laser_travel_speed, 1234.0f);
  PanelFrameState travel = build_frame_state(memory, frame, laser, project, services);
  EXPECT_FALSE(footer(travel).unsaved_changes);

  // The power was applied live to the stored toolpath, so the working copy
  // already carries it; the first frame's record still tells it apart.
  laser.power = 55.0f;
  // The stored record, the working copy and the panel's entry now all hold 55, so a comparison
  // with the store would find nothing to save.
  store.insert_or_assign(laser.name, laser);
  set_temp<float>(memory, frame.panel, Setting::laser_power, 55.0f);
  PanelFrameState live = build_frame_state(memory, frame, laser, project, services);
  const FooterModel changed = footer(live);
  EXPECT_TRUE(changed.save_enabled);
  ASSERT_TRUE(changed.status.has_value());
  EXPECT_EQ(changed.status->text, "\u26a0 You have unsaved changes");
  EXPECT_EQ(changed.status->colour, StatusColour::unsaved);
}

// Each row edits one field of a state whose baseline is already taken, which shows how strictly
// that field is compared. Depth counts without its sign, so -3 equals 3. Lead length forgives 5e-6
// but not 1e-4, while tab length does not forgive even 5e-6.
TEST_F(Footer, ProfileToleranceByField) {
  struct Case {
    const char* what;
    std::function<void(PanelFrameState&)> change;
    bool unsaved;
  };
  const Case cases[] = {
      {"nothing", [](PanelFrameState&) {}, false},
      {"depth entered negative", [](PanelFrameState& s) { s.values.finish_depth = -3.0f; }, false},
      {"depth changed", [](PanelFrameState& s) { s.values.finish_depth = 3.1f; }, true},
      {"tab length off by 5e-6", [](PanelFrameState& s) { s.values.cnc_tab_length += 0.000005f; }, true},
      {"lead length off by 5e-6", [](PanelFrameState& s) { s.values.lead_length += 0.000005f; }, false},
      {"lead length off by 1e-4", [](PanelFrameState& s) { s.values.lead_length += 0.0001f; }, true},
      {"tool changed", [](PanelFrameState& s) { s.tool.feed_rate += 1.0f; }, true},
      {"selection grew", [](PanelFrameState& s) { s.panel_selection.push_back(1); }, true},
      {"renamed", [](PanelFrameState& s) { s.name = "Other"; }, true},
  };
  for (const Case& c : cases) {
    Toolpath t = profile();
    // The lead length rows need the lead-in switched on: while it is off, a stored 0 against a
    // shown 10 counts as no change, as the next test checks.
    t.lead_in_enabled = true;
    // Empty braces give the kind its zero value, which these tests use for plain profiles.
    PanelFrameState s = edit(t, {});
    // The baseline has to come from building the state, before the row's change; otherwise the
    // change would be compared with itself or with nothing.
    ASSERT_TRUE(s.profile_baseline.has_value());
    c.change(s);
    EXPECT_EQ(footer(s).unsaved_changes, c.unsaved) << c.what;
  }
}

// Save writes 0 for a length that is not used and the panel shows the
// unit's default for it: reopening such a toolpath is no change.
TEST_F(Footer, UnusedEntryLengthsAsSaveLeavesThemAreNoChange) {
  Toolpath t = profile();
  t.ramp_mode = RampMode::Plunge;
  t.ramp_distance = 0.0f;
  t.lead_in_enabled = false;
  t.lead_length = 0.0f;
  PanelFrameState s = edit(t, {});
  // The record holds 0 and the panel shows 10, so the two really differ here and the next check is
  // not passed by equal numbers.
  ASSERT_FLOAT_EQ(s.values.lead_length, 10.0f);
  EXPECT_FALSE(footer(s).unsaved_changes);
  // Choosing another ramp mode is a change in itself, whatever the lengths say.
  s.values.ramp_mode = RampMode::Zigzag;
  EXPECT_TRUE(footer(s).unsaved_changes);
}

// The pick is read from the shape's slot in the interface memory at each call, so the same state
// goes from unchanged to changed without being rebuilt. Once no_start_point is set, the remembered
// pick no longer counts.
TEST_F(Footer, ProfileStartPointPickCountsAsChange) {
  PanelFrameState s = edit(profile(), {});
  EXPECT_FALSE(footer(s).unsaved_changes);
  memory.set(app::slots::start_point_index_of_shape.at(0), 2);
  EXPECT_TRUE(footer(s).unsaved_changes);
  s.no_start_point = true;
  EXPECT_FALSE(footer(s).unsaved_changes);
}

// A panel closed without saving takes what was changed in it along: the
// next toolpath opened, unchanged, has nothing to ask about when it is left.
TEST_F(Footer, ChangesThrownAwayWithAClosedPanelAreNotTheNextToolpaths) {
  struct Case {
    const char* name;
    std::function<void(PanelFrameState&)> change;
  };
  const Case cases[] = {
      {"start point picked",
       [&](PanelFrameState&) {
         // Sets the index and the flag together, as apply_start_point_picks does for a real pick.
         memory.set(app::slots::start_point_index_of_shape.at(0), 2);
         memory.set(app::slots::start_point_pick_changed, true);
       }},
      {"tool chosen", [&](PanelFrameState& s) { set_temp(memory, s.panel, Temp::tool_changed, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelFrameState s = edit(profile(), {});
    c.change(s);
    // Without this check the row could pass for nothing: a change the footer never noticed would
    // also be absent after reopening.
    ASSERT_TRUE(footer(s).unsaved_changes);
    // Both openings use the same panel id and the same memory, so whatever closing leaves behind
    // would be read by the next panel. The pick and the tool flag must both be gone after this
    // call.
    run_closing_sequence(memory, s.panel, s.panel_selection, s.edited_name, store);

    PanelFrameState again = edit(profile(), {});
    EXPECT_FALSE(footer(again).unsaved_changes);
  }
}

// Each half asks twice about one state, first untouched and then with the one addition, so the
// second answer can come only from that addition.
TEST_F(Footer, RoughingPocketAndExtraClearanceToolsAlwaysCountAsChanged) {
  Toolpath pocket = profile();
  pocket.name = "Pocket 1";
  pocket.profile_type = ProfileType::Pocket;
  PanelFrameState plain = edit(pocket, ToolpathKind::pocket);
  EXPECT_FALSE(footer(plain).unsaved_changes);
  // The switch alone is enough; no roughing tool has been chosen.
  plain.pocket_roughing_enabled = true;
  EXPECT_TRUE(footer(plain).unsaved_changes);

  Toolpath vcarve = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
  PanelFrameState carve = edit(vcarve, ToolpathKind::vcarve);
  EXPECT_FALSE(footer(carve).unsaved_changes);
  carve.toolpath.vcarve_extra_clearance_tools.push_back(end_mill("Extra"));
  EXPECT_TRUE(footer(carve).unsaved_changes);
}

// The mode and layers live in the interface memory while every setting stays as it was, so the
// selection alone causes the change. The mode is matched letter for letter: "Layers" gives
// "manual" although layer 2 is still remembered.
TEST_F(Footer, LayerSelectionCountsAsChangeWhenSettingsAreEqual) {
  PanelFrameState s = edit(profile(), {});
  memory.set(app::slots::vector_selection_mode, "layers");
  memory.set(app::slots::vector_selected_layers, {2});
  const FooterModel m = footer(s);
  EXPECT_TRUE(m.unsaved_changes);
  EXPECT_EQ(m.vector_selection.mode, "layers");
  EXPECT_EQ(m.vector_selection.layers, std::vector<std::uint64_t>{2});
  EXPECT_EQ(vector_selection_for_save(memory, "Layers").mode, "manual");
}

// --- problems and the status line -----------------------------------------------

TEST_F(Footer, InlayAndToolProblems) {
  // An empty expected sentence means that nothing blocks the save. The first two rows differ only
  // in depth, 0 against 3, and show that the depth check comes before the tool check. The last two
  // differ only in the tool's name, which shows that the name takes part in the check as well as
  // the type.
  struct Case {
    const char* what;
    ToolpathKind kind;
    ToolType type;
    std::string tool_name;
    float pocket_depth;
    std::string expected;
  };
  const std::string vbit =
      "A V-bit inlay needs a V-bit. A tapered ball nose's round tip can't cut the sharp grooves and ridges that let "
      "the pocket and plug fit together.";
  const Case cases[] = {
      {"zero depth hides the tool message", ToolpathKind::end_mill_inlay, ToolType::ball_nose, "Ball", 0.0f,
       "The inlay's pocket depth must be above 0."},
      {"ball nose end mill inlay", ToolpathKind::end_mill_inlay, ToolType::ball_nose, "Ball", 3.0f,
       "An end mill inlay needs a flat end mill."},
      {"flat end mill inlay", ToolpathKind::end_mill_inlay, ToolType::end_mill, "Flat", 3.0f, ""},
      {"tapered ball nose V-bit inlay", ToolpathKind::vbit_inlay, ToolType::tapered_ball_nose, "Taper", 3.0f,
       vbit},
      {"tapered but named an end mill", ToolpathKind::vbit_inlay, ToolType::tapered_ball_nose,
       "Tapered End Mill", 3.0f, ""},
  };
  for (const Case& c : cases) {
    Toolpath t = profile();
    t.tool.tool_type = c.type;
    t.tool.name = c.tool_name;
    // These fields are filled in for every row so that the tool field checks, which come last,
    // stay quiet. Otherwise the rows that expect no problem would get a sentence about the tool.
    t.tool.included_angle_deg = 60.0f;
    t.tool.tip_diameter = 0.5f;
    t.tool.clearance_step_over = 0.5f;
    core::project_store::InlayToolpath inlay;
    // Only the depth varies. The other settings must pass the inlay checks, or the rows at depth 3
    // would never reach the tool check.
    inlay.settings = {.pocket_depth = c.pocket_depth, .glue_gap = 0.5f, .proud = 1.0f};
    inlay.settings.boundary_margin = 2.0f;
    t.inlay = inlay;
    PanelFrameState s = fresh(t, c.kind);
    EXPECT_EQ(save_problem(s).value_or(""), c.expected) << c.what;
  }
}

// Where a row has more than one fault, the expected line is the one that ranks higher. The fourth
// row lacks both vectors and a tool, and the vectors message wins. A new toolpath with no fault
// comes down to the unsaved-changes line.
TEST_F(Footer, StatusLinePrecedence) {
  struct Case {
    const char* what;
    // Takes the fixture as an argument and builds the state only when its row runs, after reset()
    // has cleared what the row before left.
    std::function<PanelFrameState(Footer&)> make;
    std::string line;
    bool offer;
  };
  const Case cases[] = {
      {"mixed V-carve selection, new",
       [](Footer& f) {
         // Set before fresh(), because the state is built from the frame as it stands at that
         // moment. reset() drops the flag again before the next row.
         f.frame.unsupported_vcarve_selection = true;
         return f.fresh(Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter), ToolpathKind::vcarve);
       },
       "\u26a0 Only text and closed shapes are currently supported for V-Carving", true},
      {"mixed V-carve selection, edited",
       [](Footer& f) {
         // The same selection on a stored toolpath keeps the warning but gets no outline offer.
         f.frame.unsupported_vcarve_selection = true;
         return f.edit(Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter), ToolpathKind::vcarve);
       },
       "\u26a0 Only text and closed shapes are currently supported for V-Carving", false},
      {"extra clearance tool without plunge",
       [](Footer& f) {
         Toolpath t = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
         t.tool = vbit();
         t.clearance_enabled = true;
         t.clearance_tool = end_mill("Clear");
         ToolInfo extra = end_mill("Extra");
         // The only fault in this row: the V-bit is complete and the clearance end mill has a
         // name, so neither of their messages can come first.
         extra.plunge_rate = 0.0f;
         t.vcarve_extra_clearance_tools = {extra};
         return f.fresh(t, ToolpathKind::vcarve);
       },
       "\u26a0 Feed rate and plunge rate must be above 0 before saving", false},
      {"no selection, edited toolpath without shapes, no tool",
       [](Footer& f) {
         Toolpath t = f.profile();
         t.tool = ToolInfo{};
         t.tool.name.clear();
         PanelFrameState s = f.edit(t, {});
         // Both lists are cleared after edit(), which sets them to shape 0 and would undo an
         // earlier clearing.
         s.panel_selection.clear();
         s.toolpath.shape_indices.clear();
         return s;
       },
       "\u26a0 You must select vectors before saving", false},
      {"no tool",
       [](Footer& f) {
         Toolpath t = f.profile();
         // Only the name is emptied, which is enough to count as having no tool.
         t.tool.name.clear();
         return f.fresh(t, {});
       },
       "\u26a0 You must select a tool before saving", false},
      {"roughing switch without roughing tool",
       [](Footer& f) {
         Toolpath t = f.profile();
         t.profile_type = ProfileType::Pocket;
         PanelFrameState s = f.fresh(t, ToolpathKind::pocket);
         s.pocket_roughing_enabled = true;
         return s;
       },
       "\u26a0 You must select a roughing tool before saving", false},
      {"clearance switch without end mill",
       [](Footer& f) {
         Toolpath t = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
         t.tool = vbit();
         t.clearance_enabled = true;
         t.clearance_tool.name.clear();
         return f.fresh(t, ToolpathKind::vcarve);
       },
       "\u26a0 You must select an end mill before saving", false},
      {"new complete profile", [](Footer& f) { return f.fresh(f.profile(), {}); },
       "\u26a0 You have unsaved changes", false},
  };
  for (const Case& c : cases) {
    // An edited row leaves a toolpath in the store and its name in the frame, so each row starts
    // by clearing both and does not depend on its place in the table.
    reset();
    PanelFrameState s = c.make(*this);
    const FooterModel m = footer(s);
    EXPECT_EQ(m.status ? m.status->text : "", c.line) << c.what;
    EXPECT_EQ(m.outline_offer.has_value(), c.offer) << c.what;
  }
}

// Extra clearance tools are checked for their feeds only; the toolpath's
// own tool goes through the tool library's checks.
TEST_F(Footer, ProfileToolWithoutPlungeGetsTheToolMessage) {
  Toolpath t = profile();
  t.tool.plunge_rate = 0.0f;
  PanelFrameState s = fresh(t, {});
  const FooterModel m = footer(s);
  ASSERT_TRUE(m.problem.has_value());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // middle of the sentence is left open; only the opening with the tool's name and the closing
  // advice are fixed.
  EXPECT_EQ(m.problem->rfind("Tool \"6mm End Mill\": ", 0), 0u) << *m.problem;
  EXPECT_NE(m.problem->find(" Fix it in the tool library, then choose the tool again."), std::string::npos);
  EXPECT_EQ(m.status->text, "\u26a0 " + *m.problem);
  EXPECT_FALSE(m.save_enabled);
}

TEST_F(Footer, HomeBelowSafeBlocksCncSaveSilentlyButNotLaser) {
  // Home at 2 lies below the safe height of 5. That disables Save for a CNC toolpath, yet the
  // status line stays at unsaved changes instead of naming the heights. The laser toolpath is not
  // held to this rule.
  project.home_z = 2.0f;
  project.safe_z = 5.0f;
  PanelFrameState cnc = fresh(profile(), {});
  const FooterModel blocked = footer(cnc);
  EXPECT_FALSE(blocked.save_enabled);
  EXPECT_EQ(blocked.status->text, "\u26a0 You have unsaved changes");

  PanelFrameState laser = fresh(Toolpath::new_laser("Line 1", "Line"), ToolpathKind::laser_line);
  EXPECT_TRUE(footer(laser).save_enabled);

  // Equal heights pass, so only a home strictly below the safe height blocks the save.
  project.home_z = 5.0f;
  PanelFrameState level = fresh(profile(), {});
  EXPECT_TRUE(footer(level).save_enabled);
}

TEST_F(Footer, LinkedSheetsSwitch) {
  Toolpath t = profile();
  t.shape_indices = {0};
  // Converted once and inserted on both sheets, which gives the two records the same name and the
  // same settings, as linking requires.
  const auto stored = app::toolpath_model::project_toolpath_from_ui(t);
  project.toolpaths().insert({t.name, stored});
  PanelFrameState one = edit(t, {});
  // With a single sheet there is nothing to link, and the switch reads off although its missing
  // slot would count as on.
  EXPECT_TRUE(footer(one).linked_names.empty());
  EXPECT_FALSE(footer(one).update_linked_sheets);

  const std::size_t second = project.add_sheet();
  // Inside the call project.toolpaths() means the second sheet's map, so the first sheet's record
  // is not touched.
  project.with_sheet(second, [&] { project.toolpaths().insert({t.name, stored}); });
  PanelFrameState two = edit(t, {});
  const FooterModel on = footer(two);
  ASSERT_EQ(on.linked_names, std::vector<std::string>{*project.sheet_name(second)});
  EXPECT_TRUE(on.update_linked_sheets);
  EXPECT_EQ(linked_sheets_label({"A", "B"}), "Also update on A, B");

  // The slot is read at each call, so the state built earlier gives the new answer.
  memory.set<bool>(app::slots::toolpath_update_linked_sheets, false);
  EXPECT_FALSE(footer(two).update_linked_sheets);
}

}  // namespace save_checks_tests
