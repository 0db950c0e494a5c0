/*
 * Exercises the panel's key table, its typed reads and writes, the removal sets, the tool and
 * V-carve groups and the choice of the start point. Each test that stores something builds its own
 * `UiMemory`, so the tests share only the constant `kPanel` and can run in any order. Most follow
 * one pattern: store values under ids made by `temp_id` or a slot, call one operation, then look
 * at what is present. Expected values and fallbacks are mostly chosen to differ, so that a result
 * also tells which source it came from.
 */
#include "app/model/toolpath_panel/panel_temps.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace panel_temps_tests {

using namespace app::toolpath_panel;
using app::toolpath_model::ToolInfo;
using app::toolpath_model::Toolpath;
using core_types::units::Unit;

// The panel id the tests work under. It is made during static initialization, before any test
// runs.
const Id kPanel = panel_id(17, Unit::Millimeter);

TEST(PanelTempTable, KeysAreUniqueWithinTheirScope) {
  // The scope is part of the entry because it is part of how the id is built: the same key text in
  // two scopes is allowed, twice in one scope is not. `insert` reports false in `second` for a
  // repeat.
  std::set<std::pair<Scope, std::string_view>> seen;
  for (const TempSpec& row : temp_table()) {
    EXPECT_TRUE(seen.insert({row.scope, row.key}).second) << row.key;
  }
}

// Each comparison changes one part only, so an id that ignored either the column or the unit would
// fail one of them.
TEST(PanelId, DiffersByColumnAndUnit) {
  EXPECT_NE(panel_id(17, Unit::Millimeter), panel_id(17, Unit::Inch));
  EXPECT_NE(panel_id(17, Unit::Millimeter), panel_id(18, Unit::Millimeter));
}

TEST(PanelTempAccess, MissingTempReadsAsTheFallbackAndIsNotCreated) {
  UiMemory memory;
  EXPECT_EQ(read_temp<float>(memory, kPanel, Setting::lead_length, 7.5f), 7.5f);
  // A read that stored its fallback would turn a default into a kept value, and later reads with
  // another fallback would no longer get theirs.
  EXPECT_FALSE(memory.contains(temp_id(kPanel, Setting::lead_length)));
  set_temp<float>(memory, kPanel, Setting::lead_length, 3.0f);
  EXPECT_EQ(read_temp<float>(memory, kPanel, Setting::lead_length, 7.5f), 3.0f);
  // Another unit's panel does not see it.
  EXPECT_EQ(read_temp<float>(memory, panel_id(17, Unit::Inch), Setting::lead_length, 7.5f), 7.5f);
}

TEST(PanelTempAccess, NamePresenceIsTyped) {
  UiMemory memory;
  EXPECT_FALSE(has_name_temp(memory, kPanel));
  // An integer under the name's id is present in the memory but is not a name, since the test asks
  // for a string. The string set next takes its place under the same id.
  set_temp<std::int32_t>(memory, kPanel, Temp::name, 4);
  EXPECT_FALSE(has_name_temp(memory, kPanel));
  set_temp<std::string>(memory, kPanel, Temp::name, "Profile 1");
  EXPECT_TRUE(has_name_temp(memory, kPanel));
}

TEST(PanelTempAccess, TakingTheClearanceToolSlot) {
  UiMemory memory;
  // Taking from an empty memory gives 0 and must not create the slot either.
  EXPECT_EQ(take_clearance_tool_slot(memory), 0u);
  EXPECT_FALSE(memory.contains(app::slots::clearance_tool_slot));
  memory.set(app::slots::clearance_tool_slot, 2);
  // The slot is used up by the read, so a second take would give 0 again.
  EXPECT_EQ(take_clearance_tool_slot(memory), 2u);
  EXPECT_FALSE(memory.contains(app::slots::clearance_tool_slot));
}

TEST(PanelTempAccess, RecordOnceKeepsTheFirstUntilTheClose) {
  UiMemory memory;
  app::toolpath_model::ToolpathMap store;
  Toolpath working = Toolpath::new_laser("Line 1", "Line");
  working.power = 30.0f;
  // `working` is captured by reference, so a producer that ran again would show the changed power.
  const auto record = [&] {
    return record_once<Toolpath>(memory, "saved_laser_toolpath_baseline", "Line 1", [&] { return working; });
  };
  EXPECT_EQ(record().power, 30.0f);
  working.power = 55.0f;
  // Still 30 although `working` now holds 55: the kept copy answers and the producer is not
  // called.
  EXPECT_EQ(record().power, 30.0f);
  // Another edited name records its own.
  EXPECT_EQ((record_once<Toolpath>(memory, "saved_laser_toolpath_baseline", "Line 2", [&] { return working; })
                 .power),
            55.0f);

  run_closing_sequence(memory, kPanel, {}, std::string("Line 1"), store);
  EXPECT_EQ(record().power, 55.0f);
}

TEST(PanelTempSets, CloseSetRemovesSettingsAndKeepsTheSurvivors) {
  UiMemory memory;
  // Temps whose rows lack the `kClose` bit. `tool_changed` is the case with another bit, `kReset`;
  // `entry_tab`, `footer_height` and `inlay_settings` have none.
  const std::vector<TempName> survivors = {
      Setting::lead_length,    Setting::ramp_mode,   Setting::start_point_index,     Setting::cnc_tab_length,
      Setting::laser_tab_size, Temp::inlay_settings, ToolSetting::display_diameter, ToolSetting::is_imperial,
      Temp::entry_tab,         Temp::footer_height,  Temp::tool_changed};
  // Every temp gets an `int`, whatever its row's type, because removal goes by id and does not
  // look at the stored type.
  for (const TempName t : survivors) memory.set<int>(temp_id(kPanel, t), 1);
  const std::vector<TempName> removed = {
      Setting::laser_power,  ToolSetting::diameter,   Temp::name,              Temp::current_toolpath,
      Temp::pocket_tool_tab, Setting::laser_image_gamma, Temp::vcarve_clearance_tool};
  for (const TempName t : removed) memory.set<int>(temp_id(kPanel, t), 1);
  // The key is spelled out here instead of taken from its slot, which also checks that an unscoped
  // id is the key alone.
  memory.set<std::string>(Id("toolpath_panel_mode"), "Pocket");
  memory.set<bool>(per_toolpath_id("saved_pocket_manual_tune", "A"), true);
  memory.set<bool>(per_toolpath_id("saved_pocket_manual_tune", "B"), true);

  // The first pass has no edited name and must leave both per-toolpath keys; the second names "A"
  // and must still leave "B".
  remove_temp_set(memory, kPanel, kClose, nullptr);
  EXPECT_TRUE(memory.contains(per_toolpath_id("saved_pocket_manual_tune", "A")))
      << "per-toolpath keys go only with a name";
  const std::string edited = "A";
  remove_temp_set(memory, kPanel, kClose, &edited);

  for (const TempName t : survivors) EXPECT_TRUE(memory.contains(temp_id(kPanel, t))) << temp_row(t).key;
  for (const TempName t : removed) EXPECT_FALSE(memory.contains(temp_id(kPanel, t))) << temp_row(t).key;
  EXPECT_FALSE(memory.contains(Id("toolpath_panel_mode")));
  EXPECT_FALSE(memory.contains(per_toolpath_id("saved_pocket_manual_tune", "A")));
  EXPECT_TRUE(memory.contains(per_toolpath_id("saved_pocket_manual_tune", "B")));
}

TEST(PanelTempSets, ResetAndSwitchSetsDiffer) {
  struct Case {
    const char* label;
    std::uint8_t set;
    TempName temp;
    bool removed;
  };
  // Each temp is tried with a set that takes it and one that does not, except the lead length,
  // which has to survive both bits given at once.
  const Case cases[] = {
      {"reset takes the tool change mark", kReset, Temp::tool_changed, true},
      {"switch keeps the tool change mark", kSwitch, Temp::tool_changed, false},
      {"reset keeps the laser power", kReset, Setting::laser_power, false},
      {"switch takes the laser power", kSwitch, Setting::laser_power, true},
      {"reset takes the current toolpath", kReset, Temp::current_toolpath, true},
      {"switch keeps the current toolpath", kSwitch, Temp::current_toolpath, false},
      {"neither takes the lead length", kReset | kSwitch, Setting::lead_length, false},
  };
  for (const Case& c : cases) {
    // A new memory for each case, so a removal in one cannot decide the next.
    UiMemory memory;
    memory.set<int>(temp_id(kPanel, c.temp), 1);
    remove_temp_set(memory, kPanel, c.set, nullptr);
    // `removed` says whether the temp should be gone, hence the negated `contains`.
    EXPECT_EQ(!memory.contains(temp_id(kPanel, c.temp)), c.removed) << c.label;
  }
}

TEST(PanelTempSets, SaveSetTakesPicksOfTheSavedShapesOnly) {
  UiMemory memory;
  set_temp(memory, kPanel, Temp::tool_changed, true);
  memory.set(app::slots::start_point_index_of_shape.at(3), 5);
  memory.set(app::slots::start_point_index_of_shape.at(4), 6);
  memory.set(app::slots::start_point_pick_changed, true);
  // Shapes 3 and 4 both have a pick but only 3 is saved, so the pick of 4 must outlive the call.
  // The pick mark belongs to no single shape and goes regardless.
  const std::vector<std::size_t> saved = {3};
  remove_save_set(memory, kPanel, saved);
  EXPECT_FALSE(memory.contains(temp_id(kPanel, Temp::tool_changed)));
  EXPECT_FALSE(memory.contains(app::slots::start_point_index_of_shape.at(3)));
  EXPECT_TRUE(memory.contains(app::slots::start_point_index_of_shape.at(4)));
  EXPECT_FALSE(memory.contains(app::slots::start_point_pick_changed));
}

TEST(PanelToolGroup, WritesWorkingAndDisplayValuesApart) {
  UiMemory memory;
  ToolInfo tool = ToolInfo::new_for_unit(Unit::Inch);
  tool.name = "1/4 end mill";
  // The same size in two units: 0.25 inch is 0.25 * 25.4 = 6.35 mm. The working and display values
  // and their inch flags all differ, so two keys mixed up would show.
  tool.diameter = 0.25f;
  tool.display_diameter = 6.35f;
  tool.display_is_imperial = false;
  tool.tool_type = app::toolpath_model::ToolType::ball_nose;
  write_tool_group(memory, kPanel, tool);
  EXPECT_EQ(read_temp<std::string>(memory, kPanel, ToolSetting::name, ""), "1/4 end mill");
  EXPECT_EQ(read_temp<float>(memory, kPanel, ToolSetting::diameter, 0.0f), 0.25f);
  EXPECT_EQ(read_temp<float>(memory, kPanel, ToolSetting::display_diameter, 0.0f), 6.35f);
  // The fallback is the opposite of the expected flag, so a temp that was never written fails the
  // check. The other reads do the same.
  EXPECT_TRUE(read_temp<bool>(memory, kPanel, ToolSetting::is_imperial, false));
  EXPECT_FALSE(read_temp<bool>(memory, kPanel, ToolSetting::display_is_imperial, true));
  EXPECT_EQ(read_temp(memory, kPanel, ToolSetting::tool_type, app::toolpath_model::ToolType::end_mill),
            app::toolpath_model::ToolType::ball_nose);
}

TEST(PanelVcarveGroup, ReadsOnlyWhatIsPresent) {
  UiMemory memory;
  Toolpath plain = Toolpath::new_vcarve_for_unit("V", Unit::Millimeter);
  core::project_store::InlaySettings inlay;
  inlay.pocket_depth = 4.0f;
  // The inlay temp is present for both halves of the test; only the toolpath decides whether it is
  // used.
  set_temp(memory, kPanel, Temp::inlay_settings, inlay);
  set_temp(memory, kPanel, Setting::vcarve_clearance_enabled, true);

  Toolpath copy = plain;
  read_vcarve_group(memory, kPanel, copy);
  EXPECT_FALSE(copy.inlay.has_value()) << "a toolpath without inlay settings stays without";
  EXPECT_TRUE(copy.clearance_enabled);
  EXPECT_EQ(copy.restrict_depth_enabled, plain.restrict_depth_enabled);
  // No clearance tool was stored, so the copy has to keep the one it started with.
  EXPECT_EQ(copy.clearance_tool, plain.clearance_tool);

  Toolpath with_inlay = plain;
  // With inlay settings to fill, the same memory now gives the stored depth of 4.
  with_inlay.inlay = core::project_store::InlayToolpath{};
  read_vcarve_group(memory, kPanel, with_inlay);
  ASSERT_TRUE(with_inlay.inlay.has_value());
  EXPECT_EQ(with_inlay.inlay->settings.pocket_depth, 4.0f);
}

TEST(PanelStartPoint, FirstMatchingSourceDecides) {
  namespace t = core::drawing::testing;
  core::drawing::Shape circle = t::circle(0, 0, 5);
  // Each source has its own index: pick 7, circle 2, region 0, temp 4, fallback 9. The result
  // therefore names the source that decided.
  std::get<core::drawing::Circle>(circle.geometry).start_point_index = 2;
  core::drawing::Text text_geometry;
  text_geometry.text = "A";
  const core::drawing::Shape text("text", 0, text_geometry);
  const core::drawing::Shape region = t::region_shape(t::square_ring(0, 0, 1));
  // A line that is given no start index, so like the text it has no start point of its own to
  // offer.
  core::drawing::Polyline open_line;
  open_line.points = {{0, 0}, {1, 0}};
  const core::drawing::Shape line("line", 0, open_line);

  struct Case {
    const char* label;
    core::drawing::Shape shape5;
    std::vector<std::size_t> selection;
    bool pick;  // a canvas pick of 7 with the mid-edge flag on shape 5
    StartPoint expected;
  };
  const StartPoint fallback{9, true};
  const Case cases[] = {
      {"canvas pick", circle, {5}, true, {7, true}},
      {"circle's own start", circle, {5}, false, {2, false}},
      {"region", region, {5}, false, {0, false}},
      {"text: the temp", text, {5}, false, {4, true}},
      {"polyline without a start: the temp", line, {5}, false, {4, true}},
      {"empty selection: the temp", circle, {}, true, {4, true}},
      {"index past the shapes: the temp", circle, {8}, false, {4, true}},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    // The temp is set in every case, so the cases with a shape's own start also prove that the
    // shape comes before it.
    set_temp<std::uint64_t>(memory, kPanel, Setting::start_point_index, 4);
    if (c.pick) {
      // The pick sits on shape 5 even in the empty-selection case, which shows that picks outside
      // the selection are not searched.
      memory.set(app::slots::start_point_index_of_shape.at(5), 7);
      memory.set(app::slots::start_point_mid_edge_of_shape.at(5), true);
    }
    // Six shapes make 5 the last valid index and leave 8 past the end. The squares only fill the
    // places before it.
    std::vector<core::drawing::Shape> shapes(6, t::square(0, 0, 1));
    shapes[5] = c.shape5;
    EXPECT_EQ(panel_start_point(memory, c.selection, shapes, kPanel, fallback), c.expected) << c.label;
  }

  // Without the temp the fallback index comes back.
  UiMemory empty;
  const std::vector<core::drawing::Shape> shapes = {text};
  const std::vector<std::size_t> selection = {0};
  // With no pick, no start of the shape's own and no temp, both the index and the flag come from
  // the fallback, {9, true}.
  EXPECT_EQ(panel_start_point(empty, selection, shapes, kPanel, fallback), fallback);
}

TEST(PanelStartPoint, PerShapeTest) {
  UiMemory memory;
  EXPECT_FALSE(any_shape_has_start_pick(memory, {}));
  memory.set(app::slots::start_point_index_of_shape.at(3), 1);
  const std::vector<std::size_t> without = {1, 2};
  // The picked shape stands second, so a check of the first entry alone would miss it.
  const std::vector<std::size_t> with = {1, 3};
  EXPECT_FALSE(any_shape_has_start_pick(memory, without));
  EXPECT_TRUE(any_shape_has_start_pick(memory, with));
}

}  // namespace panel_temps_tests
