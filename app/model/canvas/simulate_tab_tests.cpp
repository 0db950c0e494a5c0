#include "app/model/canvas/simulate_tab.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/settings/state_manager.hpp"
#include "app/model/sim_state/raster_slot.hpp"
#include "app/model/sim_state/sim_records.hpp"

namespace app::canvas {
namespace simulate_tab_tests {

using core_types::machine::MachineType;

class RecordingViews final : public SimulatorViews {
 public:
  std::vector<std::string> calls;
  // Empty until a click is delivered, so comparing it with false also fails when no click came.
  std::optional<bool> ignore;
  void show_toolpath_simulator(ToolpathSimulator& simulator) override {
    calls.push_back(simulator.empty() ? "laser simulator (new)"
                                      : "laser simulator (" + simulator.loaded_label.value_or("") + ")");
    // Marks the simulator after logging it. A later frame can log "cut" only if it is handed this
    // same simulator state again, not a new one.
    simulator.loaded_label = "cut";
  }
  void show_cnc_simulate() override { calls.push_back("cnc"); }
  void apply_click(bool ignore_pick) override {
    calls.push_back("click");
    ignore = ignore_pick;
  }
};

TEST(SimulateTab, LaserProjectsKeepTheirSimulatorBetweenFramesRouterProjectsPickThroughThe3DView) {
  ui_memory::UiMemory memory;
  state::UiState ui;
  RecordingViews laser;
  run_simulate_tab(memory, MachineType::LaserCutter, false, ui, laser);
  run_simulate_tab(memory, MachineType::LaserCutter, false, ui, laser);
  EXPECT_EQ(laser.calls, (std::vector<std::string>{"laser simulator (new)", "laser simulator (cut)"}));

  // The memory still holds the laser simulator here; the expected list shows that a router frame
  // calls neither its view nor anything else before the CNC view.
  RecordingViews router;
  run_simulate_tab(memory, MachineType::CNCRouter, false, ui, router);
  EXPECT_EQ(router.calls, (std::vector<std::string>{"cnc", "click"}));
  EXPECT_EQ(router.ignore, false);
}

// Lets the raster slot be prepared without a graphics device: each texture gets the id 1, and row
// updates and releases do nothing.
class NullHost final : public sim::RasterTextureHost {
 public:
  std::uint64_t create_texture(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>) override { return 1; }
  void update_rows(std::uint64_t, std::uint64_t, std::uint64_t, std::span<const std::uint8_t>) override {}
  void release_texture(std::uint64_t) override {}
};

// Paints a raster image into the simulator's slot on the first frame and
// notes whether the slot still holds it on the next.
class RasterViews final : public SimulatorViews {
 public:
  NullHost host;
  std::vector<bool> slot_empty;
  void show_toolpath_simulator(ToolpathSimulator& simulator) override {
    // Noted before any painting, so the first frame reports a new slot and the second reports what
    // came back from memory.
    slot_empty.push_back(simulator.raster_slot.empty());
    // The segments stored by the first frame keep the second from painting. Had the simulator been
    // lost, both frames would find an empty slot and the list would be true, true.
    if (simulator.segment_count() == 0) {
      std::vector<sim::ToolpathSegment> rows;
      // Eleven parallel moves, each 20 units long, at y from 0 to 5 in steps of 0.5.
      for (int i = 0; i <= 10; ++i) {
        sim::ToolpathSegment row;
        row.kind = sim::SimMoveKind::Linear;
        row.spindle = 500;
        row.start = {0.0f, 0.5f * static_cast<float>(i), 0.0f};
        row.end = {20.0f, 0.5f * static_cast<float>(i), 0.0f};
        rows.push_back(row);
      }
      simulator.segments = sim::make_segment_list(std::move(rows));
      simulator.raster_slot.prepare(host, simulator.segments, simulator.segment_count(), 1000.0f);
    }
  }
};

TEST(SimulateTab, TheLaserSimulatorKeepsItsRasterImageBetweenFrames) {
  // The views host the slot's texture: they must outlive the simulator that
  // the memory holds, which gives the texture back when it goes.
  RasterViews views;
  ui_memory::UiMemory memory;
  state::UiState ui;
  run_simulate_tab(memory, MachineType::LaserCutter, false, ui, views);
  run_simulate_tab(memory, MachineType::LaserCutter, false, ui, views);
  EXPECT_EQ(views.slot_empty, (std::vector<bool>{true, false}));
}

TEST(SimulateTab, AClickIsIgnoredWhileTheToolpathPanelOrADrawingToolHoldsThePointer) {
  struct Case {
    const char* name;
    bool panel;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(state::UiState&);
    bool ignored;
  };
  const Case cases[] = {
      {"nothing active", false, [](state::UiState&) {}, false},
      {"toolpath panel open", true, [](state::UiState&) {}, true},
      {"drafting", false, [](state::UiState& ui) { ui.drafting = true; }, true},
      {"a circle draft", false, [](state::UiState& ui) { ui.circle_draft.emplace(); }, true},
      {"a polyline in progress", false, [](state::UiState& ui) { ui.polyline_points.emplace(); }, true},
      {"node editing", false, [](state::UiState& ui) { ui.node_edit.emplace(); }, true},
      {"trim", false, [](state::UiState& ui) { ui.trim.emplace(); }, true},
      {"text placement", false, [](state::UiState& ui) { ui.text_draft.emplace(); }, true},
      {"placing a guideline", false, [](state::UiState& ui) { ui.guideline_placing = true; }, true},
  };
  for (const Case& c : cases) {
    // A new state for each row keeps a tool switched on by one case from deciding the next.
    state::UiState ui;
    c.set(ui);
    EXPECT_EQ(simulate_ignore_pick(c.panel, ui), c.ignored) << c.name;
  }
}

}  // namespace simulate_tab_tests
}  // namespace app::canvas
