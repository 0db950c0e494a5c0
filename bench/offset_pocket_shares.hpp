#pragma once
// The offset pocket of a region weighed against the clipping library, in the
// same loop: every round times, as the baseline, one round-joined inward
// offset of the region's outline by the library alone (through the kernel's
// adapter, by the cutter radius and the stock allowance, as the first ring
// takes it), then the whole pocket, counting the CPU time the pocket's own
// clipping calls spend inside the library (all threads summed).
//
// Counters (milliseconds, minimum and median over the rounds):
//   base_*          the one offset;
//   min_ms, med_ms  the whole pocket, wall clock; ratio_* = whole / base;
//   clip_*          the clipping calls inside the pocket (CPU);
//   own_*           the generator's own work: CPU of the whole less the
//                   clipping calls; own_per_clip_* = own / clip per round.
// Under `taskset -c 0` wall clock and CPU agree; on several cores the whole
// runs its workers in parallel and its wall clock falls below its CPU.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "bench/paired_rounds.hpp"
#include "core/geometry/clipper_adapter.hpp"
#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/polygon.hpp"

namespace bench {

inline double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

class OffsetPocketShares {
 public:
  OffsetPocketShares() { core::geometry::clipper::count_library_time(true); }
  ~OffsetPocketShares() { core::geometry::clipper::count_library_time(false); }
  OffsetPocketShares(const OffsetPocketShares&) = delete;
  OffsetPocketShares& operator=(const OffsetPocketShares&) = delete;

  // One round: the baseline offset of the outline by `inset` (negative,
  // project units) with the arc tolerance, then `whole`. Returns the whole's
  // wall-clock seconds.
  template <class F>
  double round(const core::geometry::PolygonF64& outline, double inset, double arc_tolerance, F&& whole) {
    const core::geometry::ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(outline);
    rounds_.baseline([&] {
      benchmark::DoNotOptimize(core::geometry::clipper_inflate(paths, core::geometry::JoinType::Round,
                                                               core::geometry::EndType::Polygon, inset, 3.0,
                                                               arc_tolerance));
    });
    const double clip_before = core::geometry::clipper::library_seconds();
    const double cpu_before = process_cpu_seconds();
    const double wall = rounds_.measured(whole);
    const double cpu = process_cpu_seconds() - cpu_before;
    const double clip = core::geometry::clipper::library_seconds() - clip_before;
    rounds_.add_measured("clip", clip);
    rounds_.add_measured("own", cpu - clip);
    own_per_clip_.push_back(clip > 0 ? (cpu - clip) / clip : 0.0);
    return wall;
  }

  void report(benchmark::State& state) const {
    rounds_.report(state);
    if (own_per_clip_.empty()) return;
    std::vector<double> v = own_per_clip_;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    state.counters["own_per_clip_min"] = v.front();
    state.counters["own_per_clip_med"] = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  }

 private:
  PairedRounds rounds_;
  std::vector<double> own_per_clip_;
};

}  // namespace bench
