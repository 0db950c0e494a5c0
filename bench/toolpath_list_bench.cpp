// Drawing the toolpaths tab with 500 toolpaths (headless ImGui, no window),
// against a same-run baseline of the tab with 10. The line reports both
// times and the per-row ratio: the time per row at 500 over the time per
// row at 10, which stays within 1.5 while the tab's cost grows linearly.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/toolpaths_tab/toolpaths_tab_view.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace {

using app::project_screen::testing::Frame;

struct Tab {
  app::widgets::HeadlessUi ui;
  Frame f;

  explicit Tab(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "Profile " + std::to_string(i + 1);
      f.project().toolpaths().insert({name, app::project_screen::testing::toolpath(name, {0})});
    }
    app::toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);
  }
  void draw() {
    ui.frame([&](app::widgets::Region& r) {
      r.set_max_width(280.0f);
      app::project_screen::FrameState state = f.state();
      app::toolpaths_tab_view::show_toolpaths_tab(r, state);
    });
  }
};

double seconds_of(Tab& tab, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) tab.draw();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_ToolpathListFiveHundredRows(benchmark::State& state) {
  constexpr int kSmall = 10;
  constexpr int kLarge = 500;
  Tab small(kSmall);
  Tab large(kLarge);
  small.draw();
  large.draw();
  std::vector<double> baseline;
  std::vector<double> measured;
  for (auto _ : state) {
    baseline.push_back(seconds_of(small, 20));
    measured.push_back(seconds_of(large, 4));
    state.SetIterationTime(measured.back());
  }
  const double base = median(baseline);
  const double big = median(measured);
  state.counters["baseline_ms"] = base * 1e3;
  state.counters["measured_ms"] = big * 1e3;
  state.counters["ratio"] = (big / kLarge) / (base / kSmall);
}
BENCHMARK(BM_ToolpathListFiveHundredRows)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
