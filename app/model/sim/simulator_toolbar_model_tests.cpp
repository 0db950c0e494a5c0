/*
 * Checks the toolbar's texts, key handling and layout arithmetic on hand-built state, without a
 * window or a font. Text widths come from lambdas that count 7 points per character, which makes
 * the expected sums exact. Several tests are sequences in which each step relies on the simulator
 * or UiMemory the step before left, so their lines cannot be reordered. The tables of cases put
 * values on both sides of a limit, and often exactly on it.
 */
#include "app/model/sim/simulator_toolbar_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/save_toolpaths/save_dialog_model.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"

namespace simulator_toolbar_model_tests {

using namespace app::simulator_toolbar;
using app::sim::SimMoveKind;
using app::sim::ToolpathSegment;
using app::sim::ToolpathSimulator;

// Builds `n` cuts laid end to end along X, each 1 long. The playhead keeps its default, so the
// simulator has not been played.
ToolpathSimulator with_moves(std::size_t n) {
  std::vector<ToolpathSegment> moves(n);
  for (std::size_t i = 0; i < n; ++i) {
    moves[i].kind = SimMoveKind::Linear;
    moves[i].start = {static_cast<float>(i), 0, 0};
    moves[i].end = {static_cast<float>(i + 1), 0, 0};
  }
  ToolpathSimulator sim;
  sim.segments = app::sim::make_segment_list(std::move(moves));
  return sim;
}

TEST(SimulatorToolbar, StartIsDisabledAndInertWithoutMoves) {
  ToolpathSimulator sim;
  EXPECT_EQ(start_button_label(sim), "Start");
  EXPECT_FALSE(start_button_enabled(sim));
  press_start(sim);
  EXPECT_FALSE(sim.playing);
}

TEST(SimulatorToolbar, StopWhilePlayingRestartAtTheEnd) {
  ToolpathSimulator sim = with_moves(4);
  EXPECT_TRUE(start_button_enabled(sim));
  press_start(sim);
  EXPECT_TRUE(sim.playing);
  EXPECT_EQ(start_button_label(sim), "Stop");
  press_start(sim);
  EXPECT_FALSE(sim.playing);
  EXPECT_EQ(start_button_label(sim), "Start");

  // Playback ran to the end.
  sim.playhead_index = 4;
  // With 4 moves the playhead at 4 is past the last index, 3. That alone would still read "Start";
  // this flag turns the label into "Restart".
  sim.played = true;
  sim.raster_progress = 1.0f;
  // The range starts at a value other than 0, so the check on raster_sweep_y can tell a return to
  // the range's start from a plain reset to 0.
  sim.raster_y_range = std::array<float, 2>{-3.0f, 9.0f};
  EXPECT_EQ(start_button_label(sim), "Restart");
  press_start(sim);
  EXPECT_TRUE(sim.playing);
  EXPECT_EQ(sim.playhead_index, 0u);
  EXPECT_EQ(sim.playhead_fraction, 0.0f);
  EXPECT_FALSE(sim.played);
  EXPECT_EQ(sim.raster_progress, 0.0f);
  EXPECT_EQ(sim.raster_sweep_y, -3.0f);

  // At the end but never played (a fresh load shows the whole job): Start.
  ToolpathSimulator fresh = with_moves(4);
  fresh.playhead_index = 4;
  EXPECT_EQ(start_button_label(fresh), "Start");
}

TEST(SimulatorToolbar, SpeedStaysInRange) {
  struct Case {
    float in, out;
  };
  // Both infinity and NaN read 1, so infinity is not cut to the maximum of 5 as 9 is.
  for (const Case c : {Case{0.0f, 0.1f}, Case{-2.0f, 0.1f}, Case{2.5f, 2.5f}, Case{9.0f, 5.0f}, Case{NAN, 1.0f},
                       Case{INFINITY, 1.0f}}) {
    EXPECT_EQ(clamp_speed(c.in), c.out) << c.in;
  }
}

TEST(SimulatorToolbar, LoadMenuListsStoredAndUnsavedToolpathsInCreationOrder) {
  core::project_store::Project project;
  app::toolpath_sync::ToolpathStore store;
  EXPECT_TRUE(simulator_load_menu_names(project, store).empty());
  EXPECT_EQ(load_menu_texts(false).none, "No toolpaths available");
  EXPECT_EQ(load_menu_texts(true).none, "No laser operations available");

  core::project_store::Toolpath stored;
  stored.name = "Pocket";
  stored.creation_order = 5;
  project.toolpaths().insert({"Pocket", stored});
  auto first = app::toolpath_model::Toolpath::new_for_unit("Profile", core_types::units::Unit::Millimeter);
  first.creation_order = 2;
  auto pocket_in_store = app::toolpath_model::Toolpath::new_for_unit("Pocket", core_types::units::Unit::Millimeter);
  pocket_in_store.creation_order = 5;
  store.toolpaths.edit().insert({"Profile", first});
  // "Pocket" is now both stored and in the store and must be listed once. "Profile" is in the
  // store alone, and its order of 2 puts it ahead of the stored toolpath's 5 although it is
  // gathered later.
  store.toolpaths.edit().insert({"Pocket", pocket_in_store});
  EXPECT_EQ(simulator_load_menu_names(project, store), (std::vector<std::string>{"Profile", "Pocket"}));
}

TEST(SimulatorToolbar, StatusLineParts) {
  // One move above the limit of 180000, which itself does not bring the note.
  ToolpathSimulator sim = with_moves(180001);
  EXPECT_EQ(status_parts(sim).size(), 1u);  // only the large-job note
  sim.loaded_label = "All Toolpaths";
  sim.keep_out_warnings = {"Profile 1 crosses Clamp", "Pocket 2 crosses Clamp"};
  sim.job_estimate = 90.0f;
  const std::vector<StatusPart> parts = status_parts(sim);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].text, "\U0001F4CB All Toolpaths");
  EXPECT_TRUE(parts[1].warning);
  EXPECT_EQ(parts[1].hover.substr(0, 52), "Profile 1 crosses Clamp\nPocket 2 crosses Clamp\n\nMove");
  EXPECT_NE(parts[2].text.find("on the machine"), std::string::npos);
  EXPECT_EQ(parts[3].text, "Large toolpath: preview quality may be reduced.");
}

TEST(SimulatorToolbar, PlanningWarningsForOrderAndBreakthrough) {
  // None of these toolpaths is a V-carve, so no depth is ever planned.
  const app::save_toolpaths::PlannedDepthLookup no_vcarve_plans = [](const app::toolpath_model::Toolpath&) {
    return std::optional<float>{};
  };
  using core_types::machine::MachineType;
  using core_types::units::Unit;
  const auto toolpath = [](const std::string& name, float finish, Unit unit) {
    auto t = app::toolpath_model::Toolpath::new_for_unit(name, unit);
    t.shape_indices = {0};
    t.start_depth = 0.0f;
    t.finish_depth = finish;
    return t;
  };
  // One project per case, with stock 12 thick. A finish depth of -5 stays inside, while -13 and
  // -15 go through. The first two cases hold the same toolpaths and differ in list order alone,
  // which is what the order warning looks at.
  struct Case {
    const char* name;
    MachineType machine;
    Unit unit;
    std::vector<std::pair<std::string, float>> toolpaths;  // in list order, with the finish depth
    std::vector<std::string> starts;                       // of each warning, in order
  };
  const std::string order = "\u26A0 ";
  const std::string deep = "\u26A0 The tool will break through the bottom of the material: ";
  const std::vector<Case> cases = {
      {"in order, within the stock", MachineType::CNCRouter, Unit::Millimeter,
       {{"P (roughing)", -5.0f}, {"P (finishing)", -5.0f}}, {}},
      {"finishing listed first", MachineType::CNCRouter, Unit::Millimeter,
       {{"P (finishing)", -5.0f}, {"P (roughing)", -5.0f}}, {order}},
      {"through the bottom", MachineType::CNCRouter, Unit::Millimeter, {{"Profile 1", -13.0f}},
       {deep + "Profile 1 cuts to 13.000 mm, stock is 12.000 mm."}},
      {"through the bottom in inches", MachineType::CNCRouter, Unit::Inch, {{"Profile 1", -13.0f}},
       {deep + "Profile 1 cuts to 13.0000 in, stock is 12.0000 in."}},
      {"both, order first", MachineType::CNCRouter, Unit::Millimeter,
       {{"P (finishing)", -15.0f}, {"P (roughing)", -5.0f}}, {order, deep + "P (finishing) cuts to 15.000"}},
      {"a laser project never breaks through", MachineType::LaserCutter, Unit::Millimeter, {{"Profile 1", -13.0f}},
       {}},
  };
  for (const Case& c : cases) {
    core::project_store::Project project;
    project.machine_type = c.machine;
    project.unit = c.unit;
    project.thickness() = 12.0f;
    app::toolpath_sync::ToolpathStore store;
    // The insertion order matters here: it becomes the list order that the order warning is judged
    // by.
    for (const auto& [name, finish] : c.toolpaths) store.toolpaths.edit().insert({name, toolpath(name, finish, c.unit)});
    const std::vector<std::string> warnings = planning_warnings(project, store, no_vcarve_plans);
    // Has to stop the test on a mismatch, because the loop below indexes `starts` by the number of
    // warnings.
    ASSERT_EQ(warnings.size(), c.starts.size()) << c.name;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      // Compares just the beginning, so a case can give as much of the text as it cares about. For
      // the order warning that is the sign alone; the block after the loop looks for the name.
      EXPECT_EQ(warnings[i].substr(0, c.starts[i].size()), c.starts[i]) << c.name;
    }
  }
  // The order warning names the base whose passes are out of order.
  core::project_store::Project project;
  app::toolpath_sync::ToolpathStore store;
  store.toolpaths.edit().insert({"Bowl (finishing)", toolpath("Bowl (finishing)", -1.0f, Unit::Millimeter)});
  store.toolpaths.edit().insert({"Bowl (roughing)", toolpath("Bowl (roughing)", -1.0f, Unit::Millimeter)});
  project.thickness() = 12.0f;
  const std::vector<std::string> warnings = planning_warnings(project, store, no_vcarve_plans);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Bowl"), std::string::npos) << warnings[0];
}

TEST(SimulatorToolbar, SpaceCountsOnlyWithoutATextFieldOrModifiers) {
  using app::input::Key;
  using app::input::KeyEvent;
  app::input::InputSnapshot input;
  input.keys.push_back(KeyEvent{Key::space, true, false, {}});
  EXPECT_TRUE(take_key(input, Key::space, false));
  EXPECT_FALSE(take_key(input, Key::space, true));
  EXPECT_FALSE(take_key(input, Key::home, false));
  app::input::InputSnapshot shifted;
  // Each of the three events fails one condition: a modifier is held, it is a repeat, or it is a
  // release. None may count, and together they must not add up to a press.
  shifted.keys.push_back(KeyEvent{Key::space, true, false, {false, true, false, false}});
  shifted.keys.push_back(KeyEvent{Key::space, true, true, {}});   // auto-repeat
  shifted.keys.push_back(KeyEvent{Key::space, false, false, {}});  // release
  EXPECT_FALSE(take_key(shifted, Key::space, false));
}

TEST(SimulatorToolbar, DefaultBarWidth) {
  const auto width = [](std::string_view s) { return 7.0f * static_cast<float>(s.size()); };
  EXPECT_EQ(default_bar_width({}, width), 4.0f);
  // "Top": max(28, 21 + 12) = 33; "A": 28; one point between, 4 around.
  EXPECT_EQ(default_bar_width({"Top", "A"}, width), 33.0f + 28.0f + 1.0f + 4.0f);
}

TEST(SimulatorToolbar, BarWidthsAreRememberedPerLabelList) {
  const auto width = [](std::string_view s) { return 7.0f * static_cast<float>(s.size()); };
  app::ui_memory::UiMemory memory;
  const std::vector<std::string_view> full{"Top", "Isometric"};
  const std::vector<std::string_view> brief{"Top", "Iso"};
  // 7 points per letter gives 33 for "Top" and 63 + 12 = 75 for "Isometric", so 33 + 75 + 1 + 4 =
  // 113.
  const float estimate = default_bar_width(full, width);
  EXPECT_EQ(bar_width(memory, full, width), estimate);

  // A difference of exactly 0.5 does not count as a change, so nothing is stored and the default
  // still applies.
  EXPECT_FALSE(remember_bar_width(memory, full, estimate + 0.5f, estimate)) << "within half a point";
  EXPECT_EQ(bar_width(memory, full, width), estimate);
  // NaN must not be stored, or it would be held as this bar's width.
  EXPECT_FALSE(remember_bar_width(memory, full, NAN, estimate));
  EXPECT_TRUE(remember_bar_width(memory, full, estimate + 3.0f, estimate));
  EXPECT_EQ(bar_width(memory, full, width), estimate + 3.0f);
  EXPECT_EQ(bar_width(memory, brief, width), default_bar_width(brief, width)) << "another list keeps its own";
  // The next frame draws at the remembered width and measures the same.
  EXPECT_FALSE(remember_bar_width(memory, full, estimate + 3.0f, bar_width(memory, full, width)));
}

// The steps share one memory and run in order. 420.4 is compared with the stored 420 and leaves it
// untouched. A height of exactly 38.4 already counts as wrapped; the next wrapped step asks for no
// repaint although its width differs, because both are held as infinite. Back on one line, the
// finite width is a change again.
TEST(SimulatorToolbar, PartWidthsSettleAndAWrappedPartCountsAsInfinite) {
  app::ui_memory::UiMemory memory;
  EXPECT_TRUE(std::isinf(part_width(memory, kPlaybackPart)));
  struct Step {
    float width, height;
    bool repaint;
    float remembered;
  };
  const Step steps[] = {
      {420.0f, 24.0f, true, 420.0f},
      {420.4f, 24.0f, false, 420.0f},  // within half a point
      {431.0f, 24.0f, true, 431.0f},
      {300.0f, 38.4f, true, INFINITY},  // wrapped onto a second line
      {280.0f, 50.0f, false, INFINITY},
      {431.0f, 24.0f, true, 431.0f},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(remember_part_width(memory, kPlaybackPart, step.width, step.height), step.repaint) << step.width;
    EXPECT_EQ(part_width(memory, kPlaybackPart), step.remembered) << step.width;
  }
  EXPECT_TRUE(std::isinf(part_width(memory, kStatusPart))) << "each part apart";
}

// Both on one row need the bar, two spacings and the playback part: 400 + 16 + 500 = 916 fits
// exactly and 915 does not. Short labels start below 402. At 401 the short bar needs 200 + 16 +
// 100 = 316 and shares the row, while at 402 the full bar needs 516 and does not. An unmeasured,
// infinite playback part does not fit at any width.
TEST(SimulatorToolbar, PlaybackRowAndStatusRowPlans) {
  struct Case {
    const char* name;
    float available, playback;
    bool short_labels, one_row;
  };
  // Full bar 400, short bar 200, spacing 8.
  const Case cases[] = {
      {"playback not measured yet", 1000.0f, INFINITY, false, false},
      {"room for both", 1000.0f, 500.0f, false, true},
      {"exactly room for both", 916.0f, 500.0f, false, true},
      {"a point short", 915.0f, 500.0f, false, false},
      {"short labels below the full bar + 2", 401.0f, 100.0f, true, true},
      {"full labels at the full bar + 2", 402.0f, 100.0f, false, false},
  };
  for (const Case& c : cases) {
    const PlaybackRowPlan plan = plan_playback_row(c.available, 400.0f, 200.0f, 8.0f, c.playback);
    EXPECT_EQ(plan.short_labels, c.short_labels) << c.name;
    EXPECT_EQ(plan.one_row, c.one_row) << c.name;
    EXPECT_EQ(plan.bar, c.short_labels ? 200.0f : 400.0f) << c.name;
  }
  // 300 + 16 + 284 fills the 600 exactly and still fits; half a point more does not.
  EXPECT_TRUE(status_shares_row(600.0f, 300.0f, 8.0f, 284.0f));
  EXPECT_FALSE(status_shares_row(600.0f, 300.0f, 8.0f, 284.5f));
  EXPECT_FALSE(status_shares_row(600.0f, 300.0f, 8.0f, INFINITY));
}

TEST(SimulatorToolbar, StartPositionControlsWidth) {
  const auto width = [](std::string_view s) { return 7.0f * static_cast<float>(s.size()); };
  // "Select start positions" is 22 letters, "Optimize start positions" 24.
  EXPECT_EQ(start_position_inline_width(8.0f, false, width), 8.0f + 44.0f + 154.0f + 4.0f);
  // Turning selection on adds a second spacing, switch and label with 12 extra: 210 grows by 8 +
  // 44 + 168 + 12 = 232 to 442. The 4 around is counted once.
  EXPECT_EQ(start_position_inline_width(8.0f, true, width),
            8.0f + 44.0f + 154.0f + 8.0f + 44.0f + 168.0f + 12.0f + 4.0f);
}

}  // namespace simulator_toolbar_model_tests
