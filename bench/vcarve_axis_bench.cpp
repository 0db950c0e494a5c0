// The medial axis of a page of text, as a V-carve of lettering needs it.
//
// Fixture: glyph-like outlines (stroke skeletons swept by a round pen, see
// core/gcode/vcarve/testing/glyph_outlines.hpp) of 10 mm capitals and
// figures in lines of 40, about 100 000 boundary segments in all.
//
// Each round times, glyph by glyph, Boost.Polygon's construction of the
// segment Voronoi diagram (copied into the form the axis reads) as the
// baseline and, separately, the rest of the axis work: the sites and their
// crossing test, the axis graph, pruning, components and chains. The
// benchmark's own time is the rest; the counters give the minimum and median
// of both and their ratios (bench/paired_rounds.hpp).

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/paired_rounds.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"

namespace {

namespace axis = core::gcode::vcarve::medial_axis;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_MedialAxisOfText(benchmark::State& state) {
  const auto glyphs = core::gcode::vcarve::testing::text_outlines(static_cast<std::size_t>(state.range(0)), 10.0);
  std::size_t segments = 0;
  for (const auto& g : glyphs) {
    segments += g.exterior.size() - 1;
    for (const auto& h : g.holes) segments += h.size() - 1;
  }
  bench::PairedRounds rounds;
  std::size_t polylines = 0;
  for (auto _ : state) {
    double rest_now = 0.0, voronoi = 0.0;
    polylines = 0;
    for (const auto& glyph : glyphs) {
      auto start = Clock::now();
      std::optional<axis::Sites> sites = axis::Sites::make(glyph);
      if (sites) sites = axis::Sites::without_touches(std::move(*sites));
      rest_now += seconds_since(start);
      if (!sites) continue;

      start = Clock::now();
      std::optional<axis::Diagram> diagram = axis::build_voronoi(sites->segments);
      voronoi += seconds_since(start);

      start = Clock::now();
      const axis::DiagramBuilder built = [&](const std::vector<axis::SiteSegment>&) { return std::move(diagram); };
      const auto lines = axis::axis_polylines(glyph, std::move(*sites), true, built);
      rest_now += seconds_since(start);
      polylines += lines.size();
      benchmark::DoNotOptimize(lines.data());
    }
    rounds.add_baseline(voronoi);
    rounds.add_measured("rest", rest_now);
    state.SetIterationTime(rest_now);
  }
  rounds.report(state);
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["polylines"] = static_cast<double>(polylines);
}
BENCHMARK(BM_MedialAxisOfText)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::kRounds);

}  // namespace
