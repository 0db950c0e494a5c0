/*
 * Runs whole panel frames without drawing and checks what they leave in the store, the slots, the
 * temps and the PanelFrame. UpdatesFixture::run begins a frame, lets a callback change its values
 * as the panel's sections would, and finishes it. Memory, store and frame live on between runs, so
 * a second run in a test is the next frame and sees the first one's write-back. The laser draft
 * cases go through the same two steps with fresh objects, and the last test checks the panel's
 * height calculations by themselves.
 */
#include "app/model/toolpath_panel/panel_frame_updates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_body_layout.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "core/document/project/project.hpp"

namespace panel_frame_updates_tests {

using namespace app::toolpath_panel;
using core_types::units::Unit;

// Agrees to every clearance question, so no offer is withdrawn here, and counts the G-code
// requests to show whether a laser draft was built at all.
struct QuietServices : FrameServices {
  int laser_calls = 0;
  bool clearance_mill_saves_time(std::span<const std::uint64_t>, const core::project_store::Project&) override {
    return true;
  }
  std::string laser_gcode(const Toolpath&, const core::project_store::Project&) override {
    ++laser_calls;
    return "G1 X1";
  }
};

// Records each write of the canvas flags and passes it on.
struct RecordingSink : CanvasFlagSink {
  std::vector<CanvasFlags> writes;
  void write(UiMemory& memory, const CanvasFlags& flags) override {
    writes.push_back(flags);
    // Needed for more than the record: tests read the flags from the memory, and so does the next
    // run.
    CanvasFlagSink::write(memory, flags);
  }
};

// The name is what matters: live_updates builds no CNC draft while the tool's name is empty.
app::toolpath_model::ToolInfo named_tool() {
  app::toolpath_model::ToolInfo tool = app::toolpath_model::ToolInfo::new_for_unit(Unit::Millimeter);
  tool.name = "3 mm end mill";
  return tool;
}

struct UpdatesFixture : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  ToolpathMap store;
  QuietServices services;
  RecordingSink sink;
  PanelFrame frame;

  void SetUp() override {
    frame.panel = panel_id(3, Unit::Millimeter);
    frame.temps_in_use = true;
  }
  // One frame of the body without drawing; `edit` stands for the sections.
  LiveUpdateResult run(const std::function<void(PanelFrameState&)>& edit = {}) {
    // The same order as in the application's frame: the record is built from memory and store,
    // edited, then finished. Values changed by `edit` are in neither the temps nor the store until
    // the last step.
    PanelFrameState state = begin_panel_frame(memory, frame, store, project, services);
    if (edit) edit(state);
    return finish_panel_frame(memory, frame, state, store, services, sink);
  }
  // A test that looks for a second raise has to remove the slot in between, or it would still see
  // the first.
  bool updated() const { return memory.get_or(app::slots::toolpaths_updated, false); }
  // Stores the toolpath and puts the frame into editing it. The kind is read from the stored
  // record, so it fits the toolpath without the test naming it.
  void edit_stored(Toolpath toolpath) {
    // Taken before the move, since it serves as map key and as edited name.
    const std::string name = toolpath.name;
    store.insert({name, std::move(toolpath)});
    frame.edited_name = name;
    frame.kind = app::toolpath_model::kind_of(store.at(name));
  }
};

// The memory starts without temps, so each id found afterwards was written by this one frame. The
// inlay settings are left out of the list because a plain profile does not write them.
TEST_F(UpdatesFixture, FirstFrameWritesEveryPanelTemp) {
  run();
  const TempName written[] = {
      Temp::name, Setting::profile_type, Setting::sharp_corners, Setting::start_depth, Setting::finish_depth,
      Setting::milling_direction, Setting::start_point_index, Setting::start_point_mid_edge, Setting::pocket_strategy,
      Setting::pocket_subtract_nested_shapes, Setting::pocket_manual_tune, Setting::pocket_finishing_pass,
      Setting::vcarve_clearance_enabled, Setting::vcarve_restrict_depth_enabled, Temp::vcarve_clearance_tool,
      Temp::vcarve_extra_clearance_tools, Setting::pocket_finishing_allowance, Temp::pocket_roughing_enabled,
      Temp::pocket_roughing_tool, Setting::pocket_zigzag_vertical, Setting::pocket_zigzag_angle,
      Setting::pocket_keep_full_depth, Setting::pocket_full_depth_overcut, Setting::ramp_mode, Setting::ramp_distance,
      Setting::lead_in_enabled, Setting::lead_out_enabled, Setting::lead_angle_deg, Setting::lead_out_angle_deg,
      Setting::lead_length, Setting::drill_peck_enabled, Setting::drill_peck_retract_mode,
      Setting::drill_peck_clearance_z, Setting::fluting_settings, Temp::laser_operation, Setting::laser_power,
      Setting::laser_cut_speed, Setting::laser_travel_speed, Setting::laser_passes, Setting::laser_kerf,
      Setting::laser_air_assist, Setting::laser_dynamic_power, Setting::laser_raster_line_spacing,
      Setting::laser_raster_angle, Setting::laser_raster_overscan_enabled, Setting::laser_raster_crosshatch,
      Setting::laser_image_fast_travel, Setting::laser_raster_overscan_percent, Setting::laser_image_gamma,
      Setting::laser_image_invert, Setting::laser_image_dither, Setting::laser_image_adjust, Setting::laser_image_white_threshold,
      Setting::laser_tabs_enabled, Setting::laser_tab_auto, Setting::laser_tab_size, Setting::laser_tab_power_pct,
      Setting::laser_tab_count, Setting::laser_tab_max_count, Setting::laser_tab_max_count_enabled,
      Setting::laser_tab_auto_by_spacing, Setting::laser_tab_spacing, Setting::laser_tab_auto_offset,
      Setting::laser_tab_skip_nested_shapes, Setting::cnc_tabs_enabled, Setting::cnc_tab_style, Setting::cnc_tab_length,
      Setting::cnc_tab_thickness, Setting::cnc_tab_auto, Setting::cnc_tab_count, Setting::cnc_tab_max_count,
      Setting::cnc_tab_max_count_enabled, Setting::cnc_tab_auto_by_spacing, Setting::cnc_tab_spacing,
      Setting::cnc_tab_auto_offset, Setting::cnc_tab_skip_nested_shapes};
  for (const TempName temp : written) EXPECT_TRUE(memory.contains(temp_id(frame.panel, temp))) << temp_row(temp).key;
  // The values read back give the same frame.
  EXPECT_EQ(read_temp<std::string>(memory, frame.panel, Temp::name, ""), "Profile 1");
  // 10 is the millimetre default; a missing temp would give the 0 passed here.
  EXPECT_FLOAT_EQ(read_temp<float>(memory, frame.panel, Setting::lead_length, 0.0f), 10.0f);
}

// A gap of 0.7 is stored up front and must survive both ways: a profile frame does not touch the
// temp, and an inlay frame reads it and writes the same value back.
TEST_F(UpdatesFixture, InlaySettingsOnlyFromAToolpathWithInlay) {
  core::project_store::InlaySettings earlier;
  earlier.glue_gap = 0.7f;
  set_temp(memory, frame.panel, Temp::inlay_settings, earlier);
  run();
  EXPECT_FLOAT_EQ(read_temp(memory, frame.panel, Temp::inlay_settings, core::project_store::InlaySettings{}).glue_gap,
                  0.7f);

  frame.kind = ToolpathKind::end_mill_inlay;
  memory.set(app::slots::toolpath_panel_mode, "EndMillInlay");
  // The first run left "Profile 1" here; without it the inlay frame gets a name of its own kind.
  memory.remove(temp_id(frame.panel, Temp::name));
  run();
  EXPECT_FLOAT_EQ(read_temp(memory, frame.panel, Temp::inlay_settings, core::project_store::InlaySettings{}).glue_gap,
                  0.7f);  // read into the frame's copy, then written back
  // The default passed in is Outside, so Pocket must come from the temp written by the inlay
  // frame.
  EXPECT_EQ(read_temp(memory, frame.panel, Setting::profile_type, app::toolpath_model::ProfileType::Outside),
            app::toolpath_model::ProfileType::Pocket);
}

// A start point picked on the canvas belongs to the toolpath named in this slot, so frames of
// other kinds must leave the name alone.
TEST_F(UpdatesFixture, StartPointSelectionNameOnlyForProfiles) {
  const auto& published = app::slots::start_point_selection_toolpath_name;
  struct Case {
    ToolpathKind kind;
    bool publishes;
  };
  const Case cases[] = {{{}, true},
                        {ToolpathKind::pocket, false},
                        {ToolpathKind::drill, false},
                        {ToolpathKind::fluting, false},
                        {ToolpathKind::vcarve, false},
                        {ToolpathKind::laser_line, false}};
  for (const Case& c : cases) {
    // A marker no toolpath bears: if it is still there after the run, the frame did not write the
    // slot.
    memory.set<std::string>(published, "before");
    // Otherwise the name written back for the previous kind would carry over to this one.
    memory.remove(temp_id(frame.panel, Temp::name));
    frame.kind = c.kind;
    run();
    EXPECT_EQ(memory.get_or<std::string>(published, "") != "before", c.publishes);
  }
  frame.kind = {};
  edit_stored(Toolpath::new_for_unit("Outline", Unit::Millimeter));
  run();
  // While editing, the slot gets the edited toolpath's name.
  EXPECT_EQ(memory.get_or<std::string>(published, ""), "Outline");
}

// Two equal frames still make two writes: the flags are handed over on each frame, with no test
// for a change.
TEST_F(UpdatesFixture, CanvasFlagsAreOneWritePerFrame) {
  run();
  run();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes.back().cnc_tab_toolpath_key, "Profile 1");
  EXPECT_EQ(memory.get_or(app::slots::pocket_manual_tune_toolpath_key, "?"), "Profile 1");
}

// The name temp exists but is empty, which is not the same as missing: a missing one would give
// "Profile 1". The frame then has no toolpath key, and live_updates falls back to the empty name.
TEST_F(UpdatesFixture, AnUnnamedNewToolpathWritesEmptyToolpathKeys) {
  set_temp<std::string>(memory, frame.panel, Temp::name, "");
  run();
  for (const std::string_view key :
       {app::slots::laser_tab_toolpath_key.key(), app::slots::pocket_manual_tune_toolpath_key.key(),
        app::slots::cnc_tab_toolpath_key.key()}) {
    // get returns an optional, so a slot that holds an empty string is told apart from one that
    // was not written.
    EXPECT_EQ(memory.get<std::string>(Id(key)), std::optional<std::string>("")) << key;
  }
}

TEST_F(UpdatesFixture, RequestsJoinTheEntrysAndTheUndoSlotIsReplaced) {
  // A commit from before the frame. The frame brings none of its own, so the slot must end up
  // empty and not keep the old one.
  frame.undo = app::project_screen::toolpath_undo::ToolpathUndoCommit{};
  run([](PanelFrameState& state) { state.deselect_request = true; });
  EXPECT_TRUE(frame.deselect_request);
  EXPECT_FALSE(frame.close_request);
  EXPECT_FALSE(frame.undo.has_value());
  // Set on the entry, not by the frame. The second run requests nothing, yet both this and the
  // deselect request of the first run must remain.
  frame.close_request = true;
  run();
  EXPECT_TRUE(frame.close_request);
  EXPECT_TRUE(frame.deselect_request);
}

// The live apply allows a small tolerance for the raster angle. As a float, 30.000005 is about
// three steps away from 30, which is within the four steps EXPECT_FLOAT_EQ accepts, so the check
// on updated() is the one that decides.
TEST_F(UpdatesFixture, TinyRasterAngleChangeLeavesTheEditedFillAlone) {
  Toolpath fill = Toolpath::new_laser("Fill 1", "Fill");
  fill.laser_raster_angle = 30.0f;
  // A laser frame in millimetres sets the travel speed to 6000. Storing the same number keeps it
  // from counting as a change of its own.
  fill.travel_speed = 6000.0f;
  edit_stored(fill);
  run([](PanelFrameState& s) { s.values.laser_raster_angle = 30.000005f; });
  EXPECT_FLOAT_EQ(store.at("Fill 1").laser_raster_angle, 30.0f);
  EXPECT_FALSE(updated());
  run([](PanelFrameState& s) { s.values.laser_raster_angle = 31.0f; });
  EXPECT_FLOAT_EQ(store.at("Fill 1").laser_raster_angle, 31.0f);
  EXPECT_TRUE(updated());
}

// Power and raster angle are edited to values that differ from the stored ones, and the whole
// record is compared, so a change to any compared field would show.
TEST_F(UpdatesFixture, EditedImageIsNeverChangedLive) {
  edit_stored(Toolpath::new_laser("Image 1", "Image"));
  const Toolpath before = store.at("Image 1");
  run([](PanelFrameState& s) {
    s.values.power = 77.0f;
    s.values.laser_raster_angle = 45.0f;
  });
  EXPECT_EQ(store.at("Image 1"), before);
  EXPECT_FALSE(updated());
}

TEST_F(UpdatesFixture, EditedLineTakesItsKerfLive) {
  Toolpath line = Toolpath::new_laser("Line 1", "Line");
  line.travel_speed = 6000.0f;
  line.kerf_compensation = 0.1f;
  edit_stored(line);
  // A frame without edits first: it shows that nothing else in the line differs, so the update
  // below is due to the kerf.
  run();
  EXPECT_FALSE(updated());
  run([](PanelFrameState& s) { s.values.kerf_compensation = 0.15f; });
  EXPECT_FLOAT_EQ(store.at("Line 1").kerf_compensation, 0.15f);
  EXPECT_TRUE(updated());
}

// No value is edited here. The frame's own travel speed, 6000 / 25.4 = 236.2205, reaches the
// stored line through the live apply alone.
TEST_F(UpdatesFixture, LiveApplyStoresTravelSpeedInTheProjectUnit) {
  // The fixture sets up a millimetre panel, so both the project unit and the panel id have to
  // change before the run.
  project.unit = Unit::Inch;
  frame.panel = panel_id(3, Unit::Inch);
  edit_stored(Toolpath::new_laser("Line 1", "Line"));
  run();
  EXPECT_NEAR(store.at("Line 1").travel_speed, 236.2205f, 1e-3f);
}

TEST_F(UpdatesFixture, NewProfileWithoutAToolMakesNoDraft) {
  // With a shape selected and no close request, the missing tool name is what stops the draft.
  frame.panel_selection = {0};
  const LiveUpdateResult live = run();
  EXPECT_FALSE(live.draft_stored);
  EXPECT_TRUE(store.empty());
  EXPECT_FALSE(memory.contains(app::slots::live_draft_toolpath_name));
}

// The draft is stored under the frame's name, and that name is written to the temps. The next
// frame finds the draft by it and so keeps the tool, which was set on the first frame's record
// only.
TEST_F(UpdatesFixture, NewProfileWithAToolBecomesTheNextFramesWorkingToolpath) {
  frame.panel_selection = {0, 2};
  run([](PanelFrameState& s) {
    // The tool goes into state.toolpath, because a draft starts as a copy of that and takes only
    // settings from the values.
    s.toolpath.tool = named_tool();
    s.values.lead_length = 4.0f;
  });
  ASSERT_TRUE(store.contains("Profile 1"));
  EXPECT_FLOAT_EQ(store.at("Profile 1").lead_length, 4.0f);
  EXPECT_EQ(store.at("Profile 1").shape_indices, (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(memory.get(app::slots::live_draft_toolpath_name), std::optional<std::string>("Profile 1"));
  const PanelFrameState next = begin_panel_frame(memory, frame, store, project, services);
  EXPECT_EQ(next.toolpath.tool.name, "3 mm end mill");
}

TEST_F(UpdatesFixture, BackStoresNoDraft) {
  frame.kind = ToolpathKind::laser_line;
  frame.panel_selection = {0};
  // The request comes from the entry; finish_panel_frame merges it before the live updates, so
  // neither a draft nor its G-code is made.
  frame.close_request = true;
  run();
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(services.laser_calls, 0);
}

TEST_F(UpdatesFixture, NewLaserLineDraftWithManualTabsTurnsPlacementOn) {
  frame.kind = ToolpathKind::laser_line;
  frame.panel_selection = {1};
  // A new line needs no tool for its draft, so the selection and these two values are enough.
  const LiveUpdateResult live = run([](PanelFrameState& s) {
    s.values.laser_tabs_enabled = true;
    s.values.laser_tab_auto = false;
  });
  EXPECT_TRUE(live.flags.laser_tab_canvas_placement_active);
  EXPECT_TRUE(memory.get_or(app::slots::laser_tab_canvas_placement_active, false));
  ASSERT_TRUE(store.contains("Line 1"));
  EXPECT_EQ(store.at("Line 1").gcode.view(), "G1 X1");
  EXPECT_TRUE(store.at("Line 1").laser_tabs_enabled);

  // Turned off on the canvas: the panel keeps it off.
  memory.set(app::slots::laser_tab_place_active, false);
  // No edit this time: tabs on and manual mode come back from the temps of the first run, so the
  // slot alone can turn placement off.
  EXPECT_FALSE(run().flags.laser_tab_canvas_placement_active);
}

// A new operation's draft takes the beam settings of either operation, and
// only its own of the kerf (a line's) and the rows (a fill's); the other
// stays the new operation's.
TEST(LaserDrafts, NewLaserDraftTakesItsOperationsOwnSettings) {
  struct Case {
    const char* mode;
    const char* name;
    const char* operation;
    // Tells whether the draft must show the edited kerf or the one of a fresh operation;
    // takes_rows does the same for the raster angle and crosshatch.
    bool takes_kerf;
    bool takes_rows;
  };
  const Case cases[] = {{"LaserLine", "Line 1", "Line", true, false}, {"LaserFill", "Fill 1", "Fill", false, true}};
  for (const Case& c : cases) {
    app::ui_memory::UiMemory memory;
    core::project_store::Project project;
    ToolpathMap store;
    QuietServices services;
    CanvasFlagSink sink;
    PanelFrame frame;
    frame.panel = panel_id(3, Unit::Millimeter);
    frame.temps_in_use = true;
    frame.mode_text = c.mode;
    frame.kind = app::toolpath_model::kind_from_mode(frame.mode_text);
    frame.panel_selection = {0};
    PanelFrameState state = begin_panel_frame(memory, frame, store, project, services);
    // Changed relative to what the frame shows, so the edited values differ from it whatever the
    // defaults are, and a copied setting can be told from an untouched one.
    state.values.power += 7.0f;
    state.values.passes = 3;
    state.values.kerf_compensation += 0.25f;
    state.values.laser_raster_angle += 30.0f;
    state.values.laser_raster_crosshatch = !state.values.laser_raster_crosshatch;
    // Kept before finishing, which takes the state by mutable reference.
    const Toolpath shown = state.values;
    finish_panel_frame(memory, frame, state, store, services, sink);

    ASSERT_TRUE(store.contains(c.name)) << c.mode;
    const Toolpath& draft = store.at(c.name);
    const Toolpath fresh = Toolpath::new_laser(c.name, c.operation);
    EXPECT_EQ(draft.power, shown.power) << c.mode;
    EXPECT_EQ(draft.passes, 3u) << c.mode;
    EXPECT_EQ(draft.kerf_compensation, c.takes_kerf ? shown.kerf_compensation : fresh.kerf_compensation) << c.mode;
    EXPECT_EQ(draft.laser_raster_angle, c.takes_rows ? shown.laser_raster_angle : fresh.laser_raster_angle)
        << c.mode;
    EXPECT_EQ(draft.laser_raster_crosshatch,
              c.takes_rows ? shown.laser_raster_crosshatch : fresh.laser_raster_crosshatch)
        << c.mode;
  }
}

// The second run builds the draft again from the values written back and finds it equal to the
// stored one: draft_stored is true, store_changed is false, and no update is raised.
TEST_F(UpdatesFixture, AnIdlePanelDoesNotRaiseToolpathsUpdatedAgain) {
  frame.kind = ToolpathKind::laser_fill;
  frame.mode_text = "LaserFill";
  frame.panel_selection = {0};
  run();
  ASSERT_TRUE(store.contains("Fill 1"));
  EXPECT_TRUE(updated());
  // Without this the slot would still hold the first run's true and the last check would prove
  // nothing.
  memory.remove(app::slots::toolpaths_updated);
  const LiveUpdateResult second = run();
  EXPECT_TRUE(second.draft_stored);
  EXPECT_FALSE(second.store_changed);
  EXPECT_FALSE(updated());
}

TEST_F(UpdatesFixture, LeadLengthEditReachesTheStoredProfileInTheSameFrame) {
  edit_stored(Toolpath::new_for_unit("Profile 1", Unit::Millimeter));
  run([](PanelFrameState& s) {
    s.values.lead_length = 6.5f;
    s.values.lead_in_enabled = true;
    // Helix does not go with a lead-in: the stored profile gets Zigzag although the panel asked
    // for Helix in the same frame.
    s.values.ramp_mode = app::toolpath_model::RampMode::Helix;
  });
  EXPECT_FLOAT_EQ(store.at("Profile 1").lead_length, 6.5f);
  EXPECT_EQ(store.at("Profile 1").ramp_mode, app::toolpath_model::RampMode::Zigzag);
  EXPECT_TRUE(updated());
}

// Store and canvas follow in one frame: the switch is applied to the edited pocket, and the flag
// is worked out from the same values. Tab placement stays off, as it needs a profile frame.
TEST_F(UpdatesFixture, EditedPocketTakesItsIslandSwitchesLive) {
  Toolpath pocket = Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
  pocket.profile_type = app::toolpath_model::ProfileType::Pocket;
  edit_stored(pocket);
  frame.kind = ToolpathKind::pocket;
  const LiveUpdateResult live = run([](PanelFrameState& s) { s.values.pocket_manual_tune = true; });
  EXPECT_TRUE(store.at("Pocket 1").pocket_manual_tune);
  EXPECT_TRUE(live.flags.pocket_manual_tune_canvas_active);
  EXPECT_FALSE(live.flags.cnc_tab_canvas_placement_active);
}

// The footer height is 64 until a measured one is kept. Zero, negative, NaN and infinite heights
// are dropped, so the last good value, 90, stays.
TEST(PanelBodyLayout, FooterHeightAndBodyHeight) {
  app::ui_memory::UiMemory memory;
  const Id panel = panel_id(3, Unit::Millimeter);
  EXPECT_FLOAT_EQ(footer_height(memory, panel), 64.0f);
  keep_footer_height(memory, panel, 90.0f);
  EXPECT_FLOAT_EQ(footer_height(memory, panel), 90.0f);
  for (const float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    keep_footer_height(memory, panel, bad);
    EXPECT_FLOAT_EQ(footer_height(memory, panel), 90.0f);
  }
  // 900 - 100 - 64 = 736, and 8 more are taken off. The next two would come to 128 and below zero,
  // so the minimum of 160 applies.
  EXPECT_FLOAT_EQ(scroll_body_height(900.0f, 100.0f, 64.0f), 728.0f);
  EXPECT_FLOAT_EQ(scroll_body_height(300.0f, 100.0f, 64.0f), 160.0f);
  EXPECT_FLOAT_EQ(scroll_body_height(50.0f, 100.0f, 64.0f), 160.0f);

  // In each of these calls the expected bottom is the smallest finite number among the two
  // arguments and the stored viewport bottom; NaN and infinity are passed over.
  EXPECT_FLOAT_EQ(column_bottom(memory, 800.0f, 700.0f), 700.0f);
  EXPECT_FLOAT_EQ(column_bottom(memory, 800.0f, std::numeric_limits<float>::quiet_NaN()), 800.0f);
  memory.set<float>(Id("right_panel_scroll_viewport_bottom_y_v1"), 650.0f);
  EXPECT_FLOAT_EQ(column_bottom(memory, 800.0f, 700.0f), 650.0f);
  memory.set<float>(Id("right_panel_scroll_viewport_bottom_y_v1"), std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(column_bottom(memory, 800.0f, 700.0f), 700.0f);
}

}  // namespace panel_frame_updates_tests
