/*
 * Checks how build_frame_state turns the panel temps, the working toolpath and the project into
 * the record of one frame, and how that working toolpath is found in the first place. The fixture
 * tests fill the memory and the PanelFrame, then call build, which reads both as they stand at
 * that moment. Memory, frame and services last for a whole test, so a later build can depend on
 * what an earlier one left. The plain tests call the naming, working-toolpath and tool-restoring
 * functions directly.
 */
#include "app/model/toolpath_panel/panel_frame_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace panel_frame_state_tests {

using namespace app::toolpath_panel;
using app::toolpath_model::MillingDirection;
using app::toolpath_model::ProfileType;
using core_types::units::Unit;

// Counts the clearance questions and answers them as told.
struct CountingServices : FrameServices {
  // Adds up over the builds of a test, so a count that stays the same shows that a build did not
  // ask.
  int clearance_calls = 0;
  bool clearance_answer = true;
  bool clearance_mill_saves_time(std::span<const std::uint64_t>, const core::project_store::Project&) override {
    ++clearance_calls;
    return clearance_answer;
  }
  std::string laser_gcode(const Toolpath&, const core::project_store::Project&) override { return "body"; }
};

// Files each toolpath under its own name, so the map key and Toolpath::name agree.
ToolpathMap store_of(const std::vector<std::string>& names) {
  ToolpathMap store;
  for (const std::string& name : names) store.insert({name, Toolpath::new_for_unit(name, Unit::Millimeter)});
  return store;
}

// Sets the points and nothing else, so a test that wants a closed line repeats the first point as
// the last.
core::drawing::Shape polyline(std::vector<core::drawing::Point> points) {
  core::drawing::Polyline line;
  line.points = std::move(points);
  return core::drawing::Shape("line", 0, line);
}

struct FrameFixture : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  CountingServices services;
  PanelFrame frame;

  // With temps_in_use set, a build reads the temps a test stores under this panel id; a test of
  // the other path switches it off itself.
  void SetUp() override {
    frame.panel = panel_id(3, Unit::Millimeter);
    frame.temps_in_use = true;
  }
  // Changes the project and the panel id together, since panel_id takes the unit as well. Temps
  // have to be set after this call, so that they land under the id the next build reads.
  void use_unit(Unit unit) {
    project.unit = unit;
    frame.panel = panel_id(3, unit);
  }
  // Shapes are numbered in the order of these calls: the first one added is the 0 of a panel
  // selection.
  void add(core::drawing::Shape shape) { project.drawing().add_shape(std::move(shape), project.undo_manager()); }
  // Takes the toolpath by value, so a build leaves the test's own record alone and the test can
  // change one field and build again.
  PanelFrameState build(Toolpath working) {
    return build_frame_state(memory, frame, std::move(working), project, services);
  }
  PanelFrameState build() { return build(Toolpath::new_for_unit("Profile 1", project.unit)); }
};

// The next number is one above the highest stored, not the first gap: 1 and 3 give 4. A suffix in
// parentheses does not count, leading zeros are dropped (007 gives 8) and a plus sign is read as
// part of the number (+2 gives 3). "Profile 1a" and a bare "Profile" carry no number, so alone
// they give 1. Names with another label are passed over: "Profile 9" does not lift the drill
// beyond 5.
TEST(DefaultToolpathName, NextNumberOverStoredNames) {
  struct Case {
    std::vector<std::string> stored;
    // A row's `{}` is the value-initialised kind, whose label is expected to be Profile.
    ToolpathKind kind;
    std::string expected;
  };
  const Case cases[] = {
      {{"Profile 1", "Profile 3 (roughing)"}, {}, "Profile 4"},
      {{"Profile 007"}, {}, "Profile 8"},
      {{"Profile 1a", "Profile", "Profile +2"}, {}, "Profile 3"},
      {{"Profile 1a", "Profile"}, {}, "Profile 1"},
      {{"V-carve 2 (clearance)"}, ToolpathKind::vcarve, "V-carve 3"},
      {{"Drill 4", "Profile 9"}, ToolpathKind::drill, "Drill 5"},
      {{"Pocket 2 (finishing)"}, ToolpathKind::pocket, "Pocket 3"},
      {{"End mill inlay 1 (plug)"}, ToolpathKind::end_mill_inlay, "End mill inlay 2"},
      {{}, ToolpathKind::fluting, "Fluting 1"},
      {{"Inlay 1"}, ToolpathKind::vbit_inlay, "Inlay 2"},
      // A laser operation is numbered after the operations of its label,
      // whatever the names: these stores hold router toolpaths only.
      {{"Fill 1"}, ToolpathKind::laser_fill, "Fill 1"},
      {{}, ToolpathKind::laser_image, "Image 1"},
      {{"Profile 1"}, ToolpathKind::laser_line, "Line 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_toolpath_name(c.kind, false, store_of(c.stored)), c.expected) << c.expected;
  }
  // With the second argument true the name is empty, although the stored "Profile 1" would
  // otherwise lead to "Profile 2".
  EXPECT_EQ(default_toolpath_name({}, true, store_of({"Profile 1"})), "");
}

// A tab length of zero or less gives way to the unit's default: 10 in millimetres, 0.3 in inches.
// An inch panel also replaces a length that lies very close to the millimetre default, so a lead
// length of 10.0005 becomes 0.4, while a tab length of 10.2 is far enough away to stay. An angle
// has no such inch form and keeps 45.0005. Depths lose their sign: -6.5 becomes 6.5.
TEST_F(FrameFixture, UnitFallbacksReplaceEmptyAndMillimetreDefaults) {
  struct Case {
    Unit unit;
    TempName temp;
    float stored;
    // A pointer to member lets one loop check a different float of the frame's values in each row.
    float Toolpath::*field;
    float expected;
  };
  const Case cases[] = {
      {Unit::Inch, Setting::cnc_tab_length, 10.0f, &Toolpath::cnc_tab_length, 0.3f},
      {Unit::Inch, Setting::cnc_tab_length, 10.2f, &Toolpath::cnc_tab_length, 10.2f},
      {Unit::Inch, Setting::cnc_tab_length, 0.0f, &Toolpath::cnc_tab_length, 0.3f},
      {Unit::Millimeter, Setting::cnc_tab_length, 0.0f, &Toolpath::cnc_tab_length, 10.0f},
      {Unit::Millimeter, Setting::cnc_tab_length, -2.0f, &Toolpath::cnc_tab_length, 10.0f},
      {Unit::Millimeter, Setting::lead_angle_deg, 0.0f, &Toolpath::lead_angle_deg, 45.0f},
      {Unit::Inch, Setting::lead_angle_deg, 45.0005f, &Toolpath::lead_angle_deg, 45.0005f},
      {Unit::Inch, Setting::lead_length, 10.0005f, &Toolpath::lead_length, 0.4f},
      {Unit::Inch, Setting::ramp_distance, 0.0f, &Toolpath::ramp_distance, 0.4f},
      {Unit::Inch, Setting::laser_tab_size, 0.5f, &Toolpath::laser_tab_size, 0.02f},
      {Unit::Inch, Setting::laser_tab_spacing, 50.0f, &Toolpath::laser_tab_spacing, 2.0f},
      {Unit::Inch, Setting::cnc_tab_thickness, 1.0f, &Toolpath::cnc_tab_thickness, 0.04f},
      {Unit::Inch, Setting::cnc_tab_spacing, 50.0f, &Toolpath::cnc_tab_spacing, 2.0f},
      {Unit::Millimeter, Setting::cnc_tab_spacing, 50.0f, &Toolpath::cnc_tab_spacing, 50.0f},
      {Unit::Millimeter, Setting::start_depth, -3.0f, &Toolpath::start_depth, 3.0f},
      {Unit::Millimeter, Setting::finish_depth, -6.5f, &Toolpath::finish_depth, 6.5f},
  };
  for (const Case& c : cases) {
    use_unit(c.unit);
    // Temps of earlier rows stay in the memory; that does no harm, because each row stores the one
    // temp whose field it checks.
    set_temp<float>(memory, frame.panel, c.temp, c.stored);
    const PanelFrameState state = build();
    EXPECT_FLOAT_EQ(state.values.*c.field, c.expected) << temp_row(c.temp).key << " " << c.stored;
  }
}

// Both builds get the same toolpath, and the test changes nothing but temps_in_use between them,
// so the switch from 7 to 12 comes from that flag.
TEST_F(FrameFixture, TempsNotInUseTakeTheToolpathsOwnValues) {
  set_temp<float>(memory, frame.panel, Setting::lead_length, 7.0f);
  set_temp<bool>(memory, frame.panel, Setting::lead_in_enabled, true);
  set_temp<std::string>(memory, frame.panel, Temp::name, "Old name");
  Toolpath working = Toolpath::new_for_unit("Profile 2", Unit::Millimeter);
  working.lead_length = 12.0f;
  working.start_depth = -1.5f;

  frame.temps_in_use = true;
  PanelFrameState state = build(working);
  EXPECT_FLOAT_EQ(state.values.lead_length, 7.0f);
  EXPECT_TRUE(state.values.lead_in_enabled);
  EXPECT_EQ(state.name, "Old name");

  frame.temps_in_use = false;
  state = build(working);
  EXPECT_FLOAT_EQ(state.values.lead_length, 12.0f);
  // The temp says true; false is what new_for_unit gave the working toolpath.
  EXPECT_FALSE(state.values.lead_in_enabled);
  EXPECT_EQ(state.name, "Profile 2");
  // The sign is dropped on this path as well: the toolpath's -1.5 is shown as 1.5.
  EXPECT_FLOAT_EQ(state.values.start_depth, 1.5f);
}

// On an open line the start moves to the last point, index 4 of 5 points, for inside with
// conventional milling and outside with climb milling; the other two pairs tried here start at 0.
// The open line never keeps the toolpath's own index in these rows, the closed one does.
TEST_F(FrameFixture, DefaultStartIndexOfAnOpenPolyline) {
  add(polyline({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}}));  // open, 5 points
  add(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}));          // closed
  struct Case {
    std::vector<std::size_t> selection;
    ProfileType type;
    MillingDirection direction;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {{0}, ProfileType::Inside, MillingDirection::Conventional, 4},
      {{0}, ProfileType::Outside, MillingDirection::Climb, 4},
      {{0}, ProfileType::Outside, MillingDirection::Conventional, 0},
      {{0}, ProfileType::OnLine, MillingDirection::Climb, 0},
      {{1}, ProfileType::Inside, MillingDirection::Conventional, 2},  // closed: its own index
      {{7, 0}, ProfileType::Inside, MillingDirection::Conventional, 4},  // outside the sheet: skipped
  };
  for (const Case& c : cases) {
    frame.panel_selection = c.selection;
    Toolpath working = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
    working.profile_type = c.type;
    working.milling_climb = c.direction;
    // Two is neither end of the open line, so an expected 0 or 4 proves that the index was
    // replaced, and an expected 2 that it was kept.
    working.start_point_index = 2;
    const PanelFrameState state = build(working);
    // With no pick on the canvas, the frame's toolpath copy and its values must agree; the next
    // test shows when they part.
    EXPECT_EQ(state.toolpath.start_point_index, c.expected) << c.selection.front();
    EXPECT_EQ(state.values.start_point_index, c.expected) << c.selection.front();
  }
}

// The picked index 1 goes into the values alone, while the frame's toolpath copy keeps its 2. The
// last point, 4, turns up in neither, so the default for open lines has not been applied over the
// pick.
TEST_F(FrameFixture, AStartPointPickedOnTheCanvasKeepsTheToolpathsIndex) {
  add(polyline({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}}));
  frame.panel_selection = {0};
  // There is one such slot per shape; 0 is the line added above.
  memory.set(app::slots::start_point_index_of_shape.at(0), 1);
  Toolpath working = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  working.profile_type = ProfileType::Inside;
  working.start_point_index = 2;
  const PanelFrameState state = build(working);
  EXPECT_EQ(state.toolpath.start_point_index, 2u);
  EXPECT_EQ(state.values.start_point_index, 1u);
}

// The working toolpath stays "V-carve 1" with both passes on through all three builds, so the
// roles can change only through the name temp.
TEST_F(FrameFixture, VcarvePairRolesFollowTheName) {
  frame.kind = ToolpathKind::vcarve;
  Toolpath working = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
  working.emit_carve = true;
  working.emit_clearance = true;
  working.restrict_depth_enabled = true;

  set_temp<std::string>(memory, frame.panel, Temp::name, "V-carve 1");
  PanelFrameState state = build(working);
  EXPECT_TRUE(state.roles.single_vcarve);
  EXPECT_FALSE(state.roles.vcarve_pair_half);

  set_temp<std::string>(memory, frame.panel, Temp::name, "V-carve 1 (clearance)");
  state = build(working);
  EXPECT_FALSE(state.roles.single_vcarve);
  EXPECT_TRUE(state.roles.vcarve_pair_half);

  // A number inside the parentheses still marks the name as one of a pair, not as a single carve.
  set_temp<std::string>(memory, frame.panel, Temp::name, "V-carve 1 (clearance 3)");
  state = build(working);
  EXPECT_FALSE(state.roles.single_vcarve);
}

// The service is asked when shapes are selected and the depth is not restricted, and a "no"
// withdraws the offer.
TEST_F(FrameFixture, NoClearanceOfferWhenTheMillSavesNoTime) {
  frame.kind = ToolpathKind::vcarve;
  frame.panel_selection = {0};
  Toolpath working = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
  working.emit_carve = true;
  working.emit_clearance = true;
  working.clearance_enabled = true;
  services.clearance_answer = false;
  PanelFrameState state = build(working);
  EXPECT_EQ(services.clearance_calls, 1);
  EXPECT_FALSE(state.clearance_offer);
  // The refusal also switches clearance off in the frame's copy, although the working toolpath
  // came in with it on.
  EXPECT_FALSE(state.toolpath.clearance_enabled);

  // Restricted depth, or nothing to ask about: the offer stays.
  working.restrict_depth_enabled = true;
  EXPECT_TRUE(build(working).clearance_offer);
  working.restrict_depth_enabled = false;
  frame.panel_selection.clear();
  EXPECT_TRUE(build(working).clearance_offer);
  // Still one: the two builds above did not ask, which is why the offer stands even though
  // clearance_answer is false.
  EXPECT_EQ(services.clearance_calls, 1);
}

// An edited toolpath's own operation wins over both frame.kind and the operation temp, which say
// line here.
TEST_F(FrameFixture, LaserOperationIsFixedPerFrame) {
  Toolpath image = Toolpath::new_laser("Image 1", "Image");
  frame.kind = ToolpathKind::laser_line;
  frame.edited_name = "Image 1";
  set_temp<std::string>(memory, frame.panel, Temp::laser_operation, "Line");
  PanelFrameState state = build(image);
  EXPECT_EQ(state.laser_operation, "Image");
  EXPECT_EQ(state.fixed_laser_operation, std::optional<std::string>("Image"));

  // A QR selection shows Fill whatever the edited image says, but the fixed operation remains the
  // image's.
  frame.qr_selection = true;
  state = build(image);
  EXPECT_EQ(state.laser_operation, "Fill");
  EXPECT_EQ(state.fixed_laser_operation, std::optional<std::string>("Image"));

  frame.qr_selection = false;
  frame.edited_name.reset();
  // Without an edit, the mode text and the working toolpath agree on the fill, and frame.kind,
  // still laser_line, must not turn it into a line.
  frame.mode_text = "LaserFill";
  EXPECT_EQ(build(Toolpath::new_laser("Fill 1", "Fill")).laser_operation, "Fill");
  frame.mode_text = "LaserLine";
  EXPECT_EQ(build(Toolpath::new_laser("Line 1", "Line")).laser_operation, "Line");
}

TEST_F(FrameFixture, LaserTravelSpeedIs6000MillimetresPerMinuteInTheProjectUnit) {
  frame.kind = ToolpathKind::laser_line;
  // Stored to be ignored: the 99 must not come out as the travel speed.
  set_temp<float>(memory, frame.panel, Setting::laser_travel_speed, 99.0f);
  EXPECT_FLOAT_EQ(build(Toolpath::new_laser("Line 1", "Line")).values.travel_speed, 6000.0f);
  use_unit(Unit::Inch);
  // 6000 / 25.4 = 236.2205 inches per minute.
  EXPECT_NEAR(build(Toolpath::new_laser("Line 1", "Line")).values.travel_speed, 236.2205f, 1e-4f);
}

// Three sources in order: the edited name, the live draft's slot, the name temp. Each step adds a
// stronger source while the weaker ones stay set, so the result shows which one wins. An empty
// name gives no key at all, not an empty one.
TEST_F(FrameFixture, ToolpathKeyPrefersTheEditThenTheDraft) {
  set_temp<std::string>(memory, frame.panel, Temp::name, "Profile 5");
  EXPECT_EQ(build().toolpath_key, std::optional<std::string>("Profile 5"));
  memory.set(app::slots::live_draft_toolpath_name, "Profile 4");
  EXPECT_EQ(build().toolpath_key, std::optional<std::string>("Profile 4"));
  frame.edited_name = "Profile 1";
  EXPECT_EQ(build().toolpath_key, std::optional<std::string>("Profile 1"));
  frame.edited_name.reset();
  // The slot has to go first, since it would outrank the empty name temp set next.
  memory.remove(app::slots::live_draft_toolpath_name);
  set_temp<std::string>(memory, frame.panel, Temp::name, "");
  EXPECT_EQ(build().toolpath_key, std::nullopt);
}

// The first build of the edit leaves its value in the memory, and the second reads it back: it
// reports true although the toolpath passed in by then says false.
TEST_F(FrameFixture, SaveBaselinesAreKeptFromTheFirstFrameOfAnEdit) {
  frame.edited_name = "Pocket 1";
  Toolpath working = Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
  working.pocket_manual_tune = true;
  EXPECT_TRUE(build(working).saved_pocket_manual_tune);
  working.pocket_manual_tune = false;
  EXPECT_TRUE(build(working).saved_pocket_manual_tune);
}

TEST(WorkingToolpath, StoredEditDraftOrDefaults) {
  app::ui_memory::UiMemory memory;
  PanelFrame frame;
  frame.panel = panel_id(3, Unit::Millimeter);
  frame.temps_in_use = true;
  ToolpathMap store = store_of({"Profile 1"});
  // Differs from the millimetre default of 10, so a 3 in the results below proves that the stored
  // record was returned.
  store.begin().value().lead_length = 3.0f;

  frame.edited_name = "Profile 1";
  EXPECT_FLOAT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).lead_length, 3.0f);

  // An edited name no longer stored: defaults under the (empty) default name.
  frame.edited_name = "Gone";
  EXPECT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).name, "");

  // A new toolpath finds its draft by the name temp, else gets the next name.
  frame.edited_name.reset();
  EXPECT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).name, "Profile 2");
  set_temp<std::string>(memory, frame.panel, Temp::name, "Profile 1");
  EXPECT_FLOAT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).lead_length, 3.0f);
  // The name temp still says "Profile 1" but no longer counts, so the toolpath is a new one with
  // the next free number.
  frame.temps_in_use = false;
  EXPECT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).name, "Profile 2");
}

TEST(WorkingToolpath, ANewCncToolpathTakesTheToolKeptInTheTemps) {
  app::ui_memory::UiMemory memory;
  PanelFrame frame;
  frame.panel = panel_id(3, Unit::Millimeter);
  frame.temps_in_use = true;
  // An empty store, so the tool found below cannot come from a stored toolpath.
  const ToolpathMap store;
  ToolInfo picked = ToolInfo::new_for_unit(Unit::Millimeter);
  picked.name = "6 mm end mill";
  picked.diameter = 6.0f;
  write_tool_group(memory, frame.panel, picked);

  EXPECT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).tool.name, "6 mm end mill");
  EXPECT_FLOAT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).tool.diameter, 6.0f);

  // Not for a laser, nor when the temps belong to another drawing.
  frame.kind = ToolpathKind::laser_line;
  EXPECT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).tool.name, "");
  // Back to the kind that took the tool above, so the last check depends on temps_in_use alone.
  frame.kind = {};
  frame.temps_in_use = false;
  EXPECT_EQ(working_toolpath(memory, frame, store, Unit::Millimeter).tool.name, "");
}

// The kept tool name is the switch. Without it the target stays as it is, fallback or not; with
// it, each field comes from its temp, or from the fallback if that temp is missing, and the
// target's former value is lost.
TEST(RestorePersistedSidebarTool, MissingTempsGiveTheFallback) {
  app::ui_memory::UiMemory memory;
  const Id panel = panel_id(3, Unit::Inch);
  ToolInfo target = ToolInfo::new_for_unit(Unit::Inch);
  // Two different diameters, 0.5 and 0.25, tell the untouched target from the fallback.
  target.diameter = 0.5f;
  ToolInfo fallback = ToolInfo::new_for_unit(Unit::Inch);
  fallback.diameter = 0.25f;

  restore_persisted_sidebar_tool(memory, panel, target, fallback);
  EXPECT_FLOAT_EQ(target.diameter, 0.5f) << "no tool name kept: nothing changes";

  set_temp<std::string>(memory, panel, ToolSetting::name, "Quarter inch");
  set_temp<float>(memory, panel, ToolSetting::feed_rate, 40.0f);
  restore_persisted_sidebar_tool(memory, panel, target, fallback);
  EXPECT_EQ(target.name, "Quarter inch");
  EXPECT_FLOAT_EQ(target.diameter, 0.25f);
  EXPECT_FLOAT_EQ(target.feed_rate, 40.0f);
  // Restoring fills the target only; the fallback's diameter is not stored as a temp.
  EXPECT_FALSE(memory.contains(temp_id(panel, ToolSetting::diameter)));
}

}  // namespace panel_frame_state_tests
