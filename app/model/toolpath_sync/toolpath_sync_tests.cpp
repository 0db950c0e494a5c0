/*
 * Checks the exchange of toolpaths between a project's stored map and the ToolpathStore that the
 * UI works on. sync_project_toolpaths rebuilds the store from the project, while project_form and
 * save_toolpaths_to_project go the other way, so most tests bring both sides into agreement,
 * change one and look at the other. The shape edit tests change drawing, store and project
 * together and expect the same shape indices on both sides. Panel and simulator state lives in a
 * UiMemory made afresh by the test. The generation caches and SIMULATOR_RELOAD_REQUESTED outlive a
 * test, so they are put into a known state before use.
 */
#include "app/model/toolpath_sync/toolpath_sync.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <variant>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/generation_service/testing/profile_toolpaths.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_sync/testing/shape_edits.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

// Sections: a project file through the store and back; store and project
// (differences, tool units, laser state on rebuilds, the reset, the
// simulator); stored bodies after opening; shape edits (deletions, restored
// shapes, raster images' laser toolpaths, the toolpath panel's vector
// selection). Undo and redo of shape edits are the project screen's.

namespace app::toolpath_sync {
namespace toolpath_sync_tests {

namespace ps = core::project_store;
using core_types::machine::MachineType;
using core_types::units::Unit;
using toolpath_model::Toolpath;
using namespace testing;

// One toolpath of every kind, some with settings away from the defaults.
std::vector<Toolpath> every_kind() {
  std::vector<Toolpath> out;
  Toolpath profile = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  profile.shape_indices = {0};
  // The inch mark matters: the toolpath is made in millimetres, yet after the sync the round trip
  // test expects its tool to be shown as imperial.
  profile.tool.name = "1/4\" end mill";
  profile.cnc_tabs_enabled = true;
  profile.cnc_tab_style_3d = toolpath_model::CncTabStyle::ThreeD;
  out.push_back(profile);

  Toolpath pocket = Toolpath::new_for_unit("Pocket 1 (finishing)", Unit::Millimeter);
  pocket.profile_type = toolpath_model::ProfileType::Pocket;
  // The degree sign is given as its two UTF-8 bytes, which takes non-ASCII text through the file.
  // The space after \xB0 also ends the escape; a hex digit there would be read as part of it.
  pocket.tool.name = "60\xC2\xB0 V-bit";
  pocket.tool.tool_type = toolpath_model::ToolType::v_bit;
  pocket.pocket_rest_from_tool_diameter = 6.0f;
  out.push_back(pocket);

  Toolpath vcarve = Toolpath::new_vcarve_for_unit("Sign (v-carve)", Unit::Millimeter);
  vcarve.clearance_enabled = true;
  vcarve.clearance_prior_tools.push_back(toolpath_model::ToolInfo{});
  vcarve.milling_climb = toolpath_model::MillingDirection::Climb;
  vcarve.inlay = ps::InlayToolpath{ps::InlayRole::Plug, {3.0f, 0.1f, 0.5f, 2.0f, 0.05f}};
  out.push_back(vcarve);

  out.push_back(Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter));
  out.push_back(Toolpath::new_fluting_for_unit("Fluting 1", Unit::Millimeter));

  Toolpath line = Toolpath::new_laser("Line 1", "Line");
  // The one body set in this list, so the file has to carry both a toolpath with G-code and
  // toolpaths that were given none.
  line.gcode = "G1 X1 Y1 S200\n";
  out.push_back(line);
  Toolpath fill = Toolpath::new_laser("Fill 1", "Fill");
  fill.laser_raster_angle = 45.0f;
  out.push_back(fill);
  Toolpath image = Toolpath::new_laser("Photo", "Image");
  // Two by two pixels, so there are four brightness values; they all differ, and a swapped row or
  // column would show in the comparison.
  image.laser_raster_image = ps::PersistedLaserLuma{2, 2, {0, 64, 128, 255}};
  image.laser_raster_world_bounds = std::array{0.0f, 0.0f, 20.0f, 20.0f};
  out.push_back(image);
  return out;
}

TEST(ToolpathSync, AProjectFileSurvivesTheStoreUnchanged) {
  const core::settings::testing::ConfigDir dir;
  ps::ProjectStore first;
  first.project.drawing().add_square("a", 0, 0, 20, 10, {}, {}, 0, 0, first.project.undo_manager());
  // Listed out of name order, so that the order seen is the file's.
  std::vector<Toolpath> toolpaths = every_kind();
  std::reverse(toolpaths.begin(), toolpaths.end());
  for (const Toolpath& t : toolpaths) {
    first.project.toolpaths().insert({t.name, toolpath_model::project_toolpath_from_ui(t)});
  }
  ASSERT_TRUE(first.save(dir.path() / "first.quarn-cnc").ok());

  ps::ProjectStore opened;
  ASSERT_TRUE(opened.load_for_machine_type(dir.path() / "first.quarn-cnc", MachineType::CNCRouter).ok());
  // A copy, not a reference: the project's map is overwritten further down, and a reference would
  // then show the new contents. It is taken after loading, so anything the first save and load
  // settle is part of the baseline and not counted as a change.
  const ps::ToolpathMap original = opened.project.toolpaths();
  ASSERT_EQ(original.size(), toolpaths.size());

  ToolpathStore store;
  sync_project_toolpaths(opened, store);
  std::vector<std::string> store_order;
  for (const auto& [name, toolpath] : store.toolpaths) store_order.push_back(name);
  EXPECT_EQ(store_order, names_of(original));
  EXPECT_EQ(store.toolpaths.at("Photo").laser_ui_operation, "Image");
  EXPECT_TRUE(store.toolpaths.at("Profile 1").tool.display_is_imperial) << "named with an inch mark";

  // The whole map is replaced by what the store yields, so a toolpath or field that the store
  // dropped cannot survive from the first load.
  opened.project.toolpaths() = project_form(store);
  ASSERT_TRUE(opened.save(dir.path() / "second.quarn-cnc").ok());
  ps::ProjectStore reopened;
  ASSERT_TRUE(reopened.load_for_machine_type(dir.path() / "second.quarn-cnc", MachineType::CNCRouter).ok());

  const ps::ToolpathMap& again = reopened.project.toolpaths();
  // Checked with ASSERT because the loop looks up each original name with at(), which fails on a
  // missing one. Comparing the name lists covers the order as well.
  ASSERT_EQ(names_of(again), names_of(original));
  for (const auto& [name, before] : original) {
    SCOPED_TRACE(name);
    const ps::Toolpath& after = again.at(name);
    // Compared field by field, so that a failure names the field, and the trace above names the
    // toolpath.
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.params, before.params);
    EXPECT_EQ(after.laser_ui_operation, before.laser_ui_operation);
    EXPECT_EQ(after.shape_indices, before.shape_indices);
    EXPECT_EQ(after.creation_order, before.creation_order);
    EXPECT_EQ(after.gcode, before.gcode);
    EXPECT_EQ(after.inlay, before.inlay);
    EXPECT_EQ(after.laser_raster_image, before.laser_raster_image);
    EXPECT_EQ(after.cnc_tab_style, before.cnc_tab_style);
    EXPECT_EQ(after.pocket_rest_from_tool_diameter, before.pocket_rest_from_tool_diameter);
  }
}

TEST(ToolpathSync, ALaserFillKeepsItsRegionSettingsThroughTheProjectFile) {
  using core::geometry::fill_tune::FillManualIsland;
  // The two regions differ in place and in their last flag, so a lost flag, a swapped order or a
  // dropped entry shows up when the lists are compared.
  const FillManualIsland left_out{{{2.0f, 2.0f}, {8.0f, 2.0f}, {8.0f, 8.0f}}, {}, false};
  const FillManualIsland added{{{12.0f, 2.0f}, {18.0f, 2.0f}, {18.0f, 8.0f}}, {}, true};
  struct Case {
    const char* name;
    bool subtract_nested;
    bool manual_selection;
    std::vector<FillManualIsland> regions;
  };
  // The settings vary independently. The last row matters most: it has a region while manual
  // selection is off, so writing regions only when the flag is set would lose it.
  const Case cases[] = {
      {"as a new fill has them", true, false, {}},
      {"nested shapes filled over", false, false, {}},
      {"regions picked by hand", true, true, {left_out, added}},
      {"both away from a new fill's", false, true, {added}},
      {"picks kept while manual selection is off", true, false, {left_out}},
  };
  const core::settings::testing::ConfigDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolpathStore before;
    Toolpath fill = Toolpath::new_laser("Fill 1", "Fill");
    fill.shape_indices = {0, 1};
    fill.gcode = "G0 X2 Y2\nG1 X8 Y2 S400\n";
    fill.pocket_subtract_nested_shapes = c.subtract_nested;
    fill.pocket_manual_tune = c.manual_selection;
    fill.pocket_manual_toggles = c.regions;
    before.toolpaths.edit().insert({fill.name, fill});

    ps::ProjectStore first;
    // Set before saving, so that the file is a laser project and matches the machine type it is
    // opened for below.
    first.project.machine_type = MachineType::LaserCutter;
    first.project.drawing().add_square("outer", 0, 0, 20, 10, {}, {}, 0, 0, first.project.undo_manager());
    first.project.drawing().add_square("inner", 5, 2, 5, 5, {}, {}, 0, 0, first.project.undo_manager());
    // The expected stored form comes straight from project_form, and the end of the loop compares
    // the reopened store's form with this same map.
    first.project.toolpaths() = project_form(before);
    ASSERT_TRUE(first.save(dir.path() / "fill.quarn-laser").ok());

    ps::ProjectStore opened;
    ASSERT_TRUE(opened.load_for_machine_type(dir.path() / "fill.quarn-laser", MachineType::LaserCutter).ok());
    ToolpathStore after;
    sync_project_toolpaths(opened, after);
    ASSERT_TRUE(after.toolpaths.contains("Fill 1"));
    const Toolpath& read = after.toolpaths.at("Fill 1");
    EXPECT_EQ(read.pocket_subtract_nested_shapes, c.subtract_nested);
    EXPECT_EQ(read.pocket_manual_tune, c.manual_selection);
    EXPECT_EQ(read.pocket_manual_toggles, c.regions);
    EXPECT_EQ(read.gcode, fill.gcode);
    EXPECT_EQ(read.shape_indices, fill.shape_indices);
    // Nothing to write back: the reopened store is what was saved.
    EXPECT_EQ(project_form(after).at("Fill 1"), first.project.toolpaths().at("Fill 1"));
  }
}

// --- store and project -----------------------------------------------------------

namespace d = core::drawing;

// A project whose stored toolpaths were written from `toolpaths`, and a store
// rebuilt from it: the two agree.
struct Synced {
  ps::ProjectStore project;
  ToolpathStore store;

  explicit Synced(const std::vector<Toolpath>& toolpaths) {
    for (const Toolpath& t : toolpaths) store.toolpaths.edit().insert({t.name, t});
    project.project.toolpaths() = project_form(store);
    // Rebuilding the store after writing the project settles values that the conversion may alter,
    // such as a tool's display unit. Without it a test could start with a difference it did not
    // make.
    sync_project_toolpaths(project, store);
    // Cleared last, so a mark seen later can come only from what the test does after construction.
    project.project.has_unsaved_changes = false;
  }
  std::vector<std::string> project_order() const { return names_of(project.project.toolpaths()); }
};

TEST(ToolpathSync, EqualStoreAndProjectLeaveTheChangedMarkAlone) {
  Synced s({profile_on("A", {0}), profile_on("B", {1}), laser_image("Photo", {2})});
  EXPECT_FALSE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths));
  EXPECT_FALSE(has_unsaved_toolpaths(s.project, s.store));
  const ps::ToolpathMap before = s.project.project.toolpaths();
  // With nothing to write, the save must leave both the mark and the map as they were; setting the
  // mark regardless would make an untouched project look edited.
  save_toolpaths_to_project(s.project, s.store);
  EXPECT_FALSE(s.project.project.has_unsaved_changes);
  EXPECT_EQ(s.project.project.toolpaths(), before);
}

TEST(ToolpathSync, ADifferenceRewritesTheProjectInStoreOrder) {
  struct Case {
    const char* name;
    std::function<void(ToolpathStore&)> change;
    // The names expected in the project after the save, in sequence.
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"an extra toolpath", [](ToolpathStore& s) { s.toolpaths.edit().insert({"C", profile_on("C", {2})}); },
       {"A", "B", "C"}},
      {"a name the project does not know",
       [](ToolpathStore& s) {
         // One out and one in keeps the count at two, so comparing sizes alone would miss this
         // change.
         s.toolpaths.edit().erase("B");
         s.toolpaths.edit().insert({"Renamed", profile_on("Renamed", {1})});
       },
       {"A", "Renamed"}},
      {"the same toolpaths in another order",
       [](ToolpathStore& s) {
         // Copied out first, since the erase destroys the entry. The insert then puts it at the
         // end, turning A, B into B, A. Both toolpaths keep their contents, so the order is all
         // that can make the two sides differ.
         Toolpath a = s.toolpaths.at("A");
         s.toolpaths.edit().erase("A");
         s.toolpaths.edit().insert({"A", a});
       },
       {"B", "A"}},
      {"a changed setting", [](ToolpathStore& s) { s.toolpaths.edit()["B"].finish_depth = 7.0f; }, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Synced s({profile_on("A", {0}), profile_on("B", {1})});
    c.change(s.store);
    EXPECT_TRUE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths));
    save_toolpaths_to_project(s.project, s.store);
    EXPECT_TRUE(s.project.project.has_unsaved_changes);
    EXPECT_EQ(s.project_order(), c.order);
    EXPECT_FALSE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths)) << "written back";
  }
}

TEST(ToolpathSync, ToolUnitsCountOnlyWhenTheProjectRecordsThem) {
  Synced s({profile_on("A", {0}), profile_on("B", {1})});
  // A reference into the project: the edits below change the project itself, and what the save
  // writes is read back through the same name.
  ps::ToolpathFlags& imperial = s.project.project.toolpath_tool_is_imperial();
  imperial.clear();
  s.store.toolpaths.edit()["A"].tool.display_is_imperial = true;
  EXPECT_FALSE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths)) << "nothing recorded";

  // One recorded unit makes the record count for both toolpaths. A now agrees with the store, but
  // the missing entry for B is a difference in itself and is not read as metric.
  imperial["A"] = true;
  EXPECT_TRUE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths)) << "B has no entry";
  imperial["B"] = true;
  EXPECT_TRUE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths)) << "B is metric";
  imperial["B"] = false;
  EXPECT_FALSE(toolpaths_differ_from_project(s.project.project, s.store.toolpaths));

  // Writing back records every tool's unit.
  s.store.toolpaths.edit()["B"].finish_depth = 3.0f;
  // With the record empty again, units alone are no difference, so it is the changed depth that
  // gives the save something to write. A is still imperial from the edit above and B is metric,
  // which gives the two entries expected.
  imperial.clear();
  save_toolpaths_to_project(s.project, s.store);
  EXPECT_EQ(imperial, (ps::ToolpathFlags{{"A", true}, {"B", false}}));
}

TEST(ToolpathSync, ARebuildKeepsTheStoresLaserStateUnlessTheHistoryRebuilds) {
  Toolpath photo = laser_image("Photo", {0});
  Synced s({photo});
  // The store moved on: a preview, new settings, another label.
  Toolpath& held = s.store.toolpaths.edit()["Photo"];
  held.laser_raster_preview = ps::PersistedLaserLuma{1, 1, {128}};
  held.laser_image_gamma = 2.2f;
  held.laser_image_invert = true;
  held.laser_ui_operation = "Engrave image";
  // The project holds an image the store lacks.
  held.laser_raster_image.reset();

  // In the default mode the store's preview, gamma, invert flag and label win over the project's.
  // The image is the other way round here: the store's was reset, so the project's fills the gap.
  sync_project_toolpaths(s.project, s.store);
  const Toolpath& kept = s.store.toolpaths.at("Photo");
  EXPECT_EQ(kept.laser_raster_preview, (ps::PersistedLaserLuma{1, 1, {128}}));
  EXPECT_FLOAT_EQ(kept.laser_image_gamma, 2.2f);
  EXPECT_TRUE(kept.laser_image_invert);
  EXPECT_EQ(kept.laser_ui_operation, "Engrave image");
  EXPECT_EQ(kept.laser_raster_image, photo.laser_raster_image) << "the project's, as the store had none";

  // An undo put older settings into the project: they stand.
  s.store.toolpaths.edit()["Photo"].laser_image_gamma = 3.0f;
  // The project was written before the store's gamma went to 2.2 and then 3.0, so it still holds
  // 1.0, and this mode lets that value stand. The same goes for the invert flag, which returns to
  // false.
  sync_project_toolpaths(s.project, s.store, Rebuild::from_project);
  EXPECT_FLOAT_EQ(s.store.toolpaths.at("Photo").laser_image_gamma, 1.0f);
  EXPECT_FALSE(s.store.toolpaths.at("Photo").laser_image_invert);
  EXPECT_EQ(s.store.toolpaths.at("Photo").laser_raster_preview, (ps::PersistedLaserLuma{1, 1, {128}}))
      << "the project has no preview, so the store's stays";
}

TEST(ToolpathSync, AfterAResetNothingIsRestoredAndThePanelIsClosed) {
  Synced s({laser_image("Photo", {0})});
  s.store.toolpaths.edit()["Photo"].laser_image_gamma = 2.2f;
  ui_memory::UiMemory memory;
  memory.set<std::string>(slots::edit_toolpath_name, "Photo");
  memory.set(slots::vector_selection_mode, "layers");
  memory.set(slots::vector_selected_layers, {1, 2});
  memory.set(slots::vector_layer_cut_order, {2, 1});
  memory.set<bool>(slots::start_point_select_active, true);
  memory.set(slots::toolpath_panel_is_vcarve, true);
  memory.set<std::vector<std::size_t>>(slots::vcarve_blocked_open_lines, {3});

  // Two kinds of outcome are expected. The selection mode, the layer lists and the start point
  // flag get a starting value ("manual", empty, false), while the toolpath being edited, the
  // V-carve flag and the blocked lines are removed from the memory altogether.
  reset_toolpaths_sync_state(memory, s.store);
  EXPECT_TRUE(s.store.toolpaths.empty());
  EXPECT_FALSE(memory.contains(slots::edit_toolpath_name));
  EXPECT_EQ(memory.get(slots::vector_selection_mode), "manual");
  EXPECT_EQ(memory.get(slots::vector_selected_layers), std::vector<std::size_t>{});
  EXPECT_EQ(memory.get(slots::vector_layer_cut_order), std::vector<std::size_t>{});
  EXPECT_EQ(memory.get<bool>(slots::start_point_select_active), false);
  EXPECT_FALSE(memory.contains(slots::toolpath_panel_is_vcarve));
  EXPECT_FALSE(memory.contains(slots::vcarve_blocked_open_lines));

  // The store is empty now, so there is no laser state to carry over: gamma comes out as the
  // project's 1.0 and not the 2.2 set above. Had the reset left the old entry, this default
  // rebuild would have kept 2.2.
  sync_project_toolpaths(s.project, s.store);
  EXPECT_FLOAT_EQ(s.store.toolpaths.at("Photo").laser_image_gamma, 1.0f);
}

TEST(ToolpathSync, ClearingTheSimulatorKeepsItsValue) {
  ui_memory::UiMemory memory;
  ToolpathSimulator simulator;
  simulator.loaded_label = "job";
  simulator.segments = sim::make_segment_list({sim::ToolpathSegment{}});
  memory.set(slots::toolpath_simulator, simulator);
  memory.set(slots::simulator_load_modal_open, true);
  // Stored under the slot's id with an explicit type; the check at the end finds the same entry
  // through the slot itself.
  memory.set<int>(slots::simulator_loaded_segments.id(), 4);
  // The simulator's own entry has to stay in the memory with an emptied value, while the load
  // dialog's flag and the segment count are removed.
  clear_toolpath_simulator(memory);
  const std::optional<ToolpathSimulator> kept = memory.get(slots::toolpath_simulator);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->empty());
  EXPECT_FALSE(memory.contains(slots::simulator_load_modal_open));
  EXPECT_FALSE(memory.contains(slots::simulator_loaded_segments));
}

// --- stored bodies ---------------------------------------------------------------

namespace gs = generation_service;
using generation_service::testing::cnc;
using generation_service::testing::store;

// The generation caches start and end empty.
class OpenedBodies : public ::testing::Test {
 protected:
  // The caches are global, so entries from an earlier test would upset the exact count checked
  // below, and entries left behind could serve these invented bodies to a later test.
  void SetUp() override { gs::clear_caches(); }
  void TearDown() override { gs::clear_caches(); }
};

TEST_F(OpenedBodies, AreFoundInTheCacheAndNeverReplaceCachedOnes) {
  core::project_store::ProjectStore opened;
  ps::Project& project = opened.project;
  project.drawing().add_shape(core::drawing::testing::square(0.0f, 0.0f, 10.0f), project.undo_manager());
  Toolpath tabbed = cnc("Tabbed", toolpath_model::ProfileType::Outside, {0});
  tabbed.cnc_tabs_enabled = true;
  tabbed.gcode = core_types::SharedText("(tabbed body)\n");
  Toolpath plain = cnc("Plain", toolpath_model::ProfileType::Outside, {0});
  plain.gcode = core_types::SharedText("(plain body)\n");
  Toolpath carve = Toolpath::new_vcarve_for_unit("Carve", Unit::Millimeter);
  carve.shape_indices = {0};
  carve.gcode = core_types::SharedText("(carve body)\n");
  Toolpath no_shapes = cnc("Empty", toolpath_model::ProfileType::Outside, {});
  no_shapes.gcode = core_types::SharedText("(no shapes)\n");
  Toolpath blank = cnc("Blank", toolpath_model::ProfileType::Outside, {0});
  // White space only: such a body is not empty as a string, yet it has to be treated as no body at
  // all.
  blank.gcode = core_types::SharedText(" \n\t");
  for (const Toolpath* t : {&tabbed, &plain, &carve, &no_shapes, &blank}) store(project, *t);

  ToolpathStore store_of_ui;
  // The sync also seeds the raw cache from the stored bodies, which is what the lookups below rely
  // on. No call to the seeding function is needed for that.
  sync_project_toolpaths(opened, store_of_ui);
  const auto& ui = store_of_ui.toolpaths;
  // Generating this square would give motion lines, so getting the bare comment back shows that
  // the stored body was used.
  EXPECT_EQ(*gs::generate_toolpath_raw_cached(ui.at("Tabbed"), project), "(tabbed body)\n");
  EXPECT_EQ(*gs::generate_toolpath_raw_cached(ui.at("Plain"), project), "(plain body)\n");
  // The two lookups were hits and add nothing, so this is still what the sync put in: Tabbed and
  // Plain, out of five stored toolpaths.
  EXPECT_EQ(gs::raw_cache_size(), 2u);  // nothing for the carve, the empty selection or the blank body

  // A body already cached wins over a stored one.
  Toolpath stale = ui.at("Plain");
  stale.gcode = core_types::SharedText("(older body)\n");
  // Seeding fills gaps and does not overwrite. This toolpath has the cached one's settings and
  // shapes and differs only in its body, and the lookup still gives the first body.
  gs::seed_raw_gcode_cache_from_toolpath(stale, project);
  EXPECT_EQ(*gs::generate_toolpath_raw_cached(ui.at("Plain"), project), "(plain body)\n");
}

// --- shape edits ---------------------------------------------------------------------

TEST(ToolpathShapeEdits, AnIndexThatNamesNoShapeChangesNothing) {
  // A toolpath without shapes keeps its body until a real deletion.
  Edited e(5, {profile_on("P", {1, 2, 4}), profile_on("Unassigned", {})});
  e.project.project.has_unsaved_changes = false;
  // This flag is global and may still be set by an earlier test, so it is put down before the
  // calls being checked.
  SIMULATOR_RELOAD_REQUESTED = false;
  const toolpath_model::ToolpathMap store_before = e.store.toolpaths;
  const ps::ToolpathMap project_before = e.project.project.toolpaths();
  delete_drawing_shape_at_index(e.project, 99, e.store);
  // Five shapes have the indices 0 to 4, so 5 is the first one out of range and catches a bounds
  // check that is off by one.
  delete_drawing_shape_at_index(e.project, 5, e.store);
  EXPECT_EQ(e.store.toolpaths, store_before);
  EXPECT_EQ(e.project.project.toolpaths(), project_before);
  EXPECT_EQ(e.project.project.drawing().shapes().size(), 5u);
  EXPECT_FALSE(e.project.project.undo_manager().can_undo());
  EXPECT_FALSE(e.project.project.has_unsaved_changes);
  EXPECT_FALSE(SIMULATOR_RELOAD_REQUESTED.load());
}

TEST(ToolpathShapeEdits, RestoringAShapeMovesTheIndicesAtOrAboveItUp) {
  Edited e(6, {profile_on("P", {0, 1, 2, 3, 4})});
  // 0, 1 and 2 lie below the restored index and stay; 3 and 4 become 4 and 5. Index 3 is absent
  // from the result because it now names the restored shape, which P did not hold.
  update_toolpaths_after_shape_restored(e.project, 3, circle_at(3.0f), std::nullopt, e.store);
  EXPECT_EQ(e.store_shapes("P"), (std::vector<std::uint64_t>{0, 1, 2, 4, 5}));
  EXPECT_EQ(e.project_shapes("P"), (std::vector<std::uint64_t>{0, 1, 2, 4, 5}));
}

TEST(ToolpathShapeEdits, AnEmptyToolpathNamedLikeTheRestoredShapeGetsItBack) {
  Edited e(2, {profile_on("c10", {}), profile_on("Other", {})});
  // The match is by name. Other is just as empty as c10 but keeps no shapes, so an empty toolpath
  // does not pick up the shape merely for lacking one.
  update_toolpaths_after_shape_restored(e.project, 1, circle_at(10.0f), std::nullopt, e.store);
  EXPECT_EQ(e.store_shapes("c10"), std::vector<std::uint64_t>{1});
  EXPECT_EQ(e.project_shapes("c10"), std::vector<std::uint64_t>{1});
  EXPECT_TRUE(e.store_shapes("Other").empty());
}

TEST(ToolpathShapeEdits, APastedImageGetsACopyOfItsSourcesLaserToolpath) {
  Edited e(0, {laser_image("Photo", {0})}, {image_shape("Photo", 0.0f)});
  // The drawing holds one image at index 0, so the pasted one lands at index 1. The new toolpath's
  // bounds follow the copy's own place, x 20 to 30 and y 0 to 5, and are not taken over from the
  // source.
  add_shape_maybe_duplicating_raster_toolpath(e.project, "Photo", image_shape("Photo copy", 20.0f), e.store);
  ASSERT_TRUE(e.store.toolpaths.contains("Photo copy"));
  EXPECT_EQ(e.store_shapes("Photo copy"), std::vector<std::uint64_t>{1});
  EXPECT_EQ(e.store.toolpaths.at("Photo copy").laser_raster_world_bounds, (std::array{20.0f, 0.0f, 30.0f, 5.0f}));
  EXPECT_EQ(e.project_shapes("Photo copy"), std::vector<std::uint64_t>{1});
  EXPECT_EQ(e.store_shapes("Photo"), std::vector<std::uint64_t>{0});
  // The shape's undo step carries the new toolpath as its companion, so history has both the shape
  // and the toolpath that came with it in a single step.
  const auto& step = e.project.project.undo_manager().undo_stack.back();
  ASSERT_TRUE(step.is<core::undo_manager::ShapeAdded>());
  ASSERT_TRUE(step.as<core::undo_manager::ShapeAdded>().laser_companion.has_value());
  EXPECT_EQ(step.as<core::undo_manager::ShapeAdded>().laser_companion->name, "Photo copy");

  // A circle copied from it takes nothing along.
  add_shape_maybe_duplicating_raster_toolpath(e.project, "Photo", circle_at(1.0f), e.store);
  // Still just Photo and Photo copy: the source name has a laser toolpath, but the added shape is
  // no image, and that decides it.
  EXPECT_EQ(e.store.toolpaths.size(), 2u);
}

TEST(ToolpathShapeEdits, APastedImagesBodyFollowsItToItsNewPlace) {
  Toolpath photo = laser_image("Photo", {0});
  photo.gcode = core_types::SharedText("G1 X1 Y2 S10\n(SIM_LASER_LINE=1)\n");
  Edited e(0, {photo}, {image_shape("Photo", 0.0f)});
  add_shape_maybe_duplicating_raster_toolpath(e.project, "Photo", image_shape("Photo copy", 20.0f), e.store);
  ASSERT_TRUE(e.store.toolpaths.contains("Photo copy"));
  // The copy lies 20 to the right of its source, so X1 becomes X21.000, while Y2 is rewritten as
  // Y2.000 with no shift. The S word and the bracketed simulator line pass through untouched.
  EXPECT_EQ(e.store.toolpaths.at("Photo copy").gcode.str(), "G1 X21.000 Y2.000 S10\n(SIM_LASER_LINE=1)\n");
  EXPECT_EQ(e.project.project.toolpaths().at("Photo copy").gcode.str(), "G1 X21.000 Y2.000 S10\n(SIM_LASER_LINE=1)\n");
  // The source keeps its text to the letter, without the three decimals that a rewritten
  // coordinate gets.
  EXPECT_EQ(e.store.toolpaths.at("Photo").gcode.str(), "G1 X1 Y2 S10\n(SIM_LASER_LINE=1)\n");
}

d::Shape polyline_shape(std::vector<d::Point> points) {
  // Only the points are set, so the closed and open cases below differ in nothing but where the
  // last point lies.
  d::Polyline line;
  line.points = std::move(points);
  return d::Shape("line", 0, line);
}

TEST(ToolpathShapeEdits, AVCarvePanelLeavesOutWhatItCannotCarve) {
  ps::ProjectStore project;
  d::Drawing& drawing = project.project.drawing();
  auto& undo = project.project.undo_manager();
  drawing.add_shape(circle_at(0.0f), undo);                                                      // 0
  drawing.add_shape(polyline_shape({{0, 0}, {10, 0}, {10, 10}}), undo);                          // 1 open
  // The last point misses the first by 0.0004 on each axis, a distance of about 0.0006, and still
  // counts as closed. The gap of 0.002 in the next shape is too wide.
  drawing.add_shape(polyline_shape({{0, 0}, {10, 0}, {10, 10}, {0.0004f, -0.0004f}}), undo);     // 2 closed
  drawing.add_shape(polyline_shape({{0, 0}, {10, 0}, {10, 10}, {0.002f, 0.0f}}), undo);          // 3 open
  drawing.add_shape(d::Shape("arc", 0, d::Arc{0, 0, 5, 0, 1, false, 0}), undo);                  // 4

  struct Case {
    const char* name;
    // What to put into the memory first: "flag" switches the V-carve flag on and ignores its
    // value, while "mode" stores the value as the panel's mode.
    std::vector<std::pair<const char*, std::string>> panel;
    std::vector<std::size_t> selected;
    bool unsupported;
    std::vector<std::size_t> blocked;
  };
  const std::vector<Case> cases = {
      {"V-carve flag", {{"flag", ""}}, {0, 2}, true, {1, 3, 4}},
      {"V-carve mode", {{"mode", "VCarve"}}, {0, 2}, true, {1, 3, 4}},
      {"inlay mode", {{"mode", "Inlay"}}, {0, 2}, true, {1, 3, 4}},
      {"profile panel", {{"mode", "Profile"}}, {0, 1, 2, 3, 4, 9}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh memory for each case, so that a flag, mode or blocked list from the previous row
    // cannot influence this one.
    ui_memory::UiMemory memory;
    for (const auto& [what, value] : c.panel) {
      if (std::string(what) == "flag") memory.set(slots::toolpath_panel_is_vcarve, true);
      else memory.set(slots::toolpath_panel_mode, value);
    }
    // The indices arrive in reverse, with 9 naming no shape. For V-carve and inlay the circle and
    // the closed polyline remain as 0 and 2, the open polylines and the arc are reported as 1, 3
    // and 4, and 9 is dropped without being reported. The profile panel only sorts them, and 9
    // stays.
    apply_indices_to_toolpath_vector_selection(memory, drawing, {4, 3, 2, 1, 0, 9});
    EXPECT_EQ(memory.get_or<std::vector<std::size_t>>(slots::selected_indices, {}), c.selected);
    EXPECT_EQ(memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {}), c.selected);
    EXPECT_EQ(memory.get_or<bool>(slots::vcarve_unsupported_selection, false), c.unsupported);
    EXPECT_EQ(memory.get_or<std::vector<std::size_t>>(slots::vcarve_blocked_open_lines, {}), c.blocked);
  }
}

TEST(ToolpathShapeEdits, AGroupMemberSelectsTheWholeGroupInOrder) {
  ps::ProjectStore project;
  d::Drawing& drawing = project.project.drawing();
  auto& undo = project.project.undo_manager();
  for (int i = 0; i < 5; ++i) drawing.add_shape(circle_at(10.0f * i), undo);
  ASSERT_TRUE(drawing.assign_vector_group_to_indices({4, 1, 3}, undo));
  ui_memory::UiMemory memory;
  // Index 3 brings in its group partners 1 and 4, and 0 stands alone. The result is sorted
  // although the group was assigned as 4, 1, 3, and the ungrouped 2 stays out.
  apply_indices_to_toolpath_vector_selection(memory, drawing, {3, 0});
  EXPECT_EQ(memory.get_or<std::vector<std::size_t>>(slots::selected_indices, {}),
            (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(ToolpathShapeEdits, ALaserImagePanelKeepsOneImage) {
  ps::ProjectStore project;
  d::Drawing& drawing = project.project.drawing();
  auto& undo = project.project.undo_manager();
  drawing.add_shape(image_shape("a", 0.0f), undo);
  drawing.add_shape(image_shape("b", 20.0f), undo);
  ui_memory::UiMemory memory;
  memory.set<bool>(slots::show_toolpath_panel, true);
  memory.set(slots::toolpath_panel_is_laser_image, true);
  memory.set<std::vector<std::size_t>>(slots::selected_indices, {1});
  // Image 1 is already selected when both are passed in; the selection stays at that one image and
  // neither grows to two nor moves to 0.
  apply_indices_to_toolpath_vector_selection(memory, drawing, {0, 1});
  EXPECT_EQ(memory.get_or<std::vector<std::size_t>>(slots::selected_indices, {}), std::vector<std::size_t>{1});
}

}  // namespace toolpath_sync_tests
}  // namespace app::toolpath_sync
