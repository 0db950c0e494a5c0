// Reading a large job into the simulator, against the least any reader of
// the same text must do. One generated body of 2,000,000 lines (zigzag
// feed moves with changing S values, arcs, pass comments and a laser raster
// block) is first split into lines with every number read by
// std::from_chars, then joined with its tool lines, read into moves and
// merged for display as a load does. Both run in every round; the line
// shows the minimum and median of each and their ratios (target: the load
// within 4 times the plain loop).
//
// A load after the first finds the memory the last one let go and writes
// its moves there, as the program's loads after every edit do; the
// "first_" figures are of a load that finds none kept and writes every
// page fresh, as the first load of a session does.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/sim/body_join.hpp"
#include "app/model/sim/body_reader.hpp"
#include "app/model/sim/testing/long_bodies.hpp"
#include "app/model/sim_state/move_list_memory.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core_types/shared_text.hpp"

namespace {

constexpr std::size_t kLines = 2000000;

std::string generated_body() { return app::sim::test_jobs::long_body(kLines); }

// The least a reader does: every line found, every number read.
double plain_loop(std::string_view text) {
  double sum = 0.0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t stop = text.find('\n', at);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = text.substr(at, stop - at);
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        float value = 0.0f;
        const auto [end, ec] = std::from_chars(line.data() + i, line.data() + line.size(), value);
        if (ec == std::errc()) sum += value;
        i = static_cast<std::size_t>(end - line.data()) + 1;
      } else {
        ++i;
      }
    }
    at = stop + 1;
  }
  return sum;
}

void BM_SimulatorLoadAgainstPlainLoop(benchmark::State& state) {
  const std::string body = generated_body();
  app::toolpath_model::Toolpath toolpath =
      app::toolpath_model::Toolpath::new_for_unit("Job", core_types::units::Unit::Millimeter);
  toolpath.shape_indices = {0};
  const std::vector<core::project_store::Toolpath> stored = {
      app::toolpath_model::core_toolpath_from_sidebar_with_gcode(toolpath, core_types::SharedText(body))};
  const std::vector<app::toolpath_model::Toolpath> shown = {toolpath};
  core::project_store::Project project;
  project.machine_type = core_types::machine::MachineType::LaserCutter;  // no plunge rewrite

  bench::PairedRounds rounds;
  std::size_t segments = 0;
  const auto load = [&] {
    const app::sim::JoinedBodies joined =
        app::sim::simulator_join_toolpath_bodies(stored, shown, project, false, false, 0.0f);
    const app::sim::ParsedBody parsed = app::sim::parse_simulator_segments(joined.pieces(), false, 3.175f);
    benchmark::DoNotOptimize(parsed.segments.moves().data());
    segments = parsed.segments.size();
  };
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(plain_loop(body)); });
    app::sim::release_kept_move_memory();
    rounds.measured("first", load);
    state.SetIterationTime(rounds.measured(load));
  }
  rounds.report(state);
  state.counters["segments"] = static_cast<double>(segments);
}

}  // namespace

BENCHMARK(BM_SimulatorLoadAgainstPlainLoop)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
