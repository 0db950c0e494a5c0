#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/model/input_snapshot.hpp"
#include "app/model/shell_slots.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/sim_records.hpp"
#include "app/model/sim/toolpath_simulator.hpp"
#include "app/model/test_state.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/app_settings.hpp"

namespace simulate_tab_tests {

using app::ui_memory::Id;
using app::widgets::HeadlessUi;
using app::widgets::Region;

// Loads never start in these tests; a start would be a fault.
class NoLoads final : public app::sim::SimLoadServices {
 public:
  app::native_dialogs::ScriptedDialogs scripted;
  core_types::SharedText generate_body(const app::toolpath_model::Toolpath&,
                                       const core::project_store::Project&) override {
    ADD_FAILURE() << "no load expected";
    return {};
  }
  void install_vcarve_progress(core::gcode::vcarve::ProgressSink) override {}
  void remove_vcarve_progress() override {}
  app::sim::WorkerRun run_workers(std::size_t, const std::function<void(std::size_t)>&) override { return {}; }
  void start_thread(std::function<void()>) override { ADD_FAILURE() << "no load expected"; }
  app::native_dialogs::NativeDialogs& dialogs() override { return scripted; }
  void request_repaint() override {}
};

struct Tab {
  HeadlessUi ui;
  app::ui_memory::UiMemory memory;
  core::project_store::ProjectStore project;
  app::toolpath_sync::ToolpathStore store;
  NoLoads loads;
  core::settings::AppSettings settings;
  int saves = 0;
  app::input::InputSnapshot input;
  bool keyboard_taken = false;
  std::uint64_t frame_number = 0;

  Tab() : ui(false, {1000.0f, 700.0f}) {}

  void frame() {
    app::sim_ui::SimulatorFrame f{memory, project, store, loads, &input, keyboard_taken, ++frame_number, 1.0f / 60.0f};
    ui.frame([&](Region& root) { app::sim_ui::show_cnc_simulate(root, f, settings, [&] { ++saves; }); });
    input = {};
  }
  app::sim::ToolpathSimulator simulator() {
    return memory.get_or<app::sim::ToolpathSimulator>(Id(app::shell_slots::keys::toolpath_simulator), {});
  }
  std::optional<app::test_state::Rect> control(const std::string& name) {
    app::test_state::set_recording(true);
    frame();
    std::optional<app::test_state::Rect> found;
    for (const auto& c : app::test_state::take_controls()) {
      if (c.name == name) found = c.rect;
    }
    app::test_state::set_recording(false);
    return found;
  }
};

TEST(SimulateTab, SettingsAreSavedOnceWhenADividerDragEndsNotPerFrame) {
  Tab tab;
  tab.settings.simulate_layout.split = 0.95f;  // laid out as 0.8 until dragged
  for (int i = 0; i < 3; ++i) tab.frame();
  EXPECT_EQ(tab.saves, 0);
  const std::optional<app::test_state::Rect> divider = tab.control("simulate_divider");
  ASSERT_TRUE(divider.has_value());
  EXPECT_EQ(tab.settings.simulate_layout.split, 0.95f);
  EXPECT_NEAR(divider->x, 0.8f * (1000.0f - 8.0f), 1.0f);

  const float y = divider->y + divider->height / 2;
  tab.ui.pointer_at({divider->x + 4, y});
  tab.frame();
  tab.ui.pointer_down();
  tab.frame();
  for (float x : {700.0f, 500.0f, 10.0f}) {
    tab.ui.pointer_at({x, y});
    tab.frame();
  }
  EXPECT_EQ(tab.saves, 0) << "a drag in progress is not saved";
  EXPECT_FLOAT_EQ(tab.settings.simulate_layout.split, 0.2f);  // clamped at the left
  tab.ui.pointer_up();
  tab.frame();
  tab.frame();
  tab.frame();
  EXPECT_EQ(tab.saves, 1);
}

TEST(SimulateTab, SpaceTogglesPlaybackOnlyWithoutATextField) {
  Tab tab;
  std::vector<app::sim::ToolpathSegment> moves(3);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    moves[i].kind = app::sim::SimMoveKind::Linear;
    moves[i].start = {static_cast<float>(i) * 10.0f, 0, 0};
    moves[i].end = {static_cast<float>(i + 1) * 10.0f, 0, 0};
  }
  app::sim::ToolpathSimulator loaded;
  loaded.segments = app::sim::make_segment_list(std::move(moves));
  tab.memory.set(Id(app::shell_slots::keys::toolpath_simulator), loaded);
  tab.frame();
  ASSERT_FALSE(tab.simulator().playing);

  const app::input::KeyEvent space{app::input::Key::space, true, false, {}};
  tab.keyboard_taken = true;
  tab.input.keys.push_back(space);
  tab.frame();
  EXPECT_FALSE(tab.simulator().playing);

  tab.keyboard_taken = false;
  tab.input.keys.push_back(space);
  tab.frame();
  EXPECT_TRUE(tab.simulator().playing);
  tab.input.keys.push_back(space);
  tab.frame();
  EXPECT_FALSE(tab.simulator().playing);
}

}  // namespace simulate_tab_tests
