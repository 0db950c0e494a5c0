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
#include "app/model/sim/material_removal/tool_stamps.hpp"
#include "app/model/sim/sim_records.hpp"
#include "bench/paired_rounds.hpp"
#include "core_types/units.hpp"

namespace {

namespace mr = app::sim::material_removal;
using app::sim::ToolpathSegment;

std::vector<ToolpathSegment> job() {
  std::vector<ToolpathSegment> out;
  const auto add = [&](float x0, float y0, float x1, float y1, float z, float diameter, bool vee) {
    ToolpathSegment s;
    s.kind = app::sim::SimMoveKind::Linear;
    s.start = {x0, y0, z};
    s.end = {x1, y1, z};
    s.tool_diameter = diameter;
    if (vee) s.vbit = app::sim::SimVbit{60.0f, 0.0f, 12.0f, false};
    out.push_back(s);
  };
  // 20,000 zigzag moves: two depths of 10,000 moves, rows 2.5 mm apart,
  // each row cut into short moves.
  for (int pass = 0; pass < 2; ++pass) {
    const float z = pass == 0 ? -2.0f : -4.0f;
    int made = 0;
    for (int row = 0; made < 10000; ++row) {
      const float y = 5.0f + std::fmod(2.5f * static_cast<float>(row), 90.0f);
      const bool back = row % 2 == 1;
      for (int k = 0; k < 250 && made < 10000; ++k, ++made) {
        const float a = 5.0f + 0.36f * static_cast<float>(k);
        const float b = a + 0.36f;
        add(back ? 100.0f - a : a, y, back ? 100.0f - b : b, y, z, 6.0f, false);
      }
    }
  }
  // 5,000 V-bit moves round a spiral.
  for (int k = 0; k < 5000; ++k) {
    const float t0 = 0.01f * static_cast<float>(k);
    const float t1 = t0 + 0.01f;
    const float r0 = 10.0f + 0.006f * static_cast<float>(k);
    const float r1 = r0 + 0.006f;
    add(50.0f + r0 * std::cos(t0), 50.0f + r0 * std::sin(t0), 50.0f + r1 * std::cos(t1), 50.0f + r1 * std::sin(t1),
        -1.5f, 0.0f, true);
  }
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
