// Follows the playhead over a whole job into the stock grid, against a plain
// loop that lowers the cells of each stamp's rectangle lying within the
// cutter's radius of the move. Both start from an uncut grid every round.
//
// Fixture: a 100 by 100 mm stock (556 by 556 cells), a 6 mm flat end mill
// running 20,000 zigzag feed moves at two depths, then a 60 degree V-bit
// running 5,000 moves. The measured sides are one worker and up to eight.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim/material_removal/sweep.hpp"
#include "app/model/sim/material_removal/testing/long_jobs.hpp"
#include "app/model/sim/material_removal/tool_stamps.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "bench/paired_rounds.hpp"
#include "core_types/units.hpp"

namespace {

namespace mr = app::sim::material_removal;
using app::sim::ToolpathSegment;

std::vector<ToolpathSegment> job() {
  std::vector<ToolpathSegment> out;
  mr::test_jobs::append_zigzag(out);
  mr::test_jobs::append_spiral(out);
  return out;
}

mr::MaterialRemovalSimulator stock(const app::sim::SegmentList& segments) {
  mr::MaterialRemovalSimulator sim;
  mr::size_for_material(sim, 100.0f, 100.0f, 20.0f, core_types::units::ReferencePoint::BottomLeft,
                        core_types::units::Unit::Millimeter);
  mr::allocate_heightmap(sim);
  sim.segments = segments;
  sim.target_index = segments->size();
  return sim;
}

// min(height, stamp depth) for the cells of each rectangle within the
// cutter's radius of the move.
void plain_loop(mr::MaterialRemovalSimulator& sim, const std::vector<mr::Stamp>& stamps) {
  std::vector<float>& h = sim.heights.write();
  for (const mr::Stamp& st : stamps) {
    const float r2 = st.radius * st.radius;
    for (std::uint64_t row = st.row0; row <= st.row1; ++row) {
      const float py = sim.origin[1] + (static_cast<float>(row) + 0.5f) * sim.cell - st.start[1];
      for (std::uint64_t col = st.col0; col <= st.col1; ++col) {
        const float px = sim.origin[0] + (static_cast<float>(col) + 0.5f) * sim.cell - st.start[0];
        const float t =
            st.len2 > 1e-12f ? std::clamp((px * st.delta[0] + py * st.delta[1]) / st.len2, 0.0f, 1.0f) : 0.0f;
        const float qx = px - t * st.delta[0];
        const float qy = py - t * st.delta[1];
        if (qx * qx + qy * qy <= r2) {
          float& cell = h[row * sim.cols + col];
          cell = std::min(cell, st.zmin);
        }
      }
    }
  }
}

void BM_FollowPlayheadAgainstPlainLoop(benchmark::State& state) {
  const app::sim::SegmentList segments = app::sim::make_segment_list(job());
  std::vector<mr::Stamp> stamps;
  {
    const mr::MaterialRemovalSimulator sim = stock(segments);
    for (const ToolpathSegment& s : *segments) {
      if (auto st = mr::stamp_for(sim, s, 0.0f, 1.0f)) stamps.push_back(*st);
    }
  }
  bench::PairedRounds rounds;
  for (auto _ : state) {
    mr::MaterialRemovalSimulator plain = stock(segments);
    rounds.baseline([&] { plain_loop(plain, stamps); });
    benchmark::DoNotOptimize(plain.heights.read().data());
    mr::MaterialRemovalSimulator one = stock(segments);
    mr::ApplyOptions single;
    single.max_threads = 1;
    const double seconds = rounds.measured("one_thread", [&] { mr::follow_playhead(one, false, single); });
    benchmark::DoNotOptimize(one.heights.read().data());
    mr::MaterialRemovalSimulator many = stock(segments);
    rounds.measured("workers", [&] { mr::follow_playhead(many, false); });
    benchmark::DoNotOptimize(many.heights.read().data());
    state.SetIterationTime(seconds);
  }
  rounds.report(state);
}
BENCHMARK(BM_FollowPlayheadAgainstPlainLoop)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
