// Nesting of irregular parts by both methods (true shape and rectangles).
// Two fixed-seed sets of 40 and 200 distinct concave outlines (stars, combs
// and L shapes, 30 to 300 mm, many with holes), one copy each, on 600 × 400
// sheets, so that every set needs several sheets. Each case nests sheet after
// sheet until every part is placed (or a sheet takes none). Every round also
// runs the baseline, a shelf packing of bounding boxes (decreasing height,
// left to right, rows upward), and the benchmark prints for the method and
// for the shelf the sheets used and the utilisation, with the minimum and
// median time of both and their ratios (see bench/paired_rounds.hpp).
// BM_NestAnyAngle nests 200 circles and the 200 outlines with parts free to
// turn in 15-degree steps, beside the same shelf. Each layout is also written
// as an SVG into the working directory (nesting_<set>_<method>.svg).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "bench/paired_rounds.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/geometry/nesting/nesting_test_support.hpp"

namespace {

using namespace core::nesting;

constexpr double kSheetW = 600.0;
constexpr double kSheetH = 400.0;
constexpr double kMargin = 5.0;
constexpr double kGap = 3.0;

// Circles of 20 to 100 mm across, 72 points each, one copy of each.
std::vector<NestPart> make_circles(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<NestPart> parts;
  for (int i = 0; i < count; ++i) {
    const double r = 10.0 + 40.0 * unit(rng);
    PolygonF64 polygon;
    for (int k = 0; k <= 72; ++k) {
      const double a = 2.0 * std::numbers::pi * (k % 72) / 72.0;
      polygon.exterior.push_back({r * std::cos(a), r * std::sin(a)});
    }
    parts.push_back(NestPart{{polygon}, 1});
  }
  return parts;
}

// Concave outlines: stars, combs and L shapes, 30 to 300 mm, some with holes.
std::vector<NestPart> make_parts(int distinct, std::uint32_t copies, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<NestPart> parts;
  for (int i = 0; i < distinct; ++i) {
    const double size = 30.0 * std::pow(10.0, unit(rng));
    PolygonF64 polygon;
    const int kind = i % 3;
    if (kind == 0) {
      const int spikes = 5 + static_cast<int>(unit(rng) * 6);
      for (int k = 0; k < 2 * spikes; ++k) {
        const double a = std::numbers::pi * k / spikes;
        const double r = size * 0.5 * ((k % 2) ? 0.45 + 0.2 * unit(rng) : 0.85 + 0.15 * unit(rng));
        polygon.exterior.push_back({r * std::cos(a), r * std::sin(a)});
      }
    } else if (kind == 1) {
      const int teeth = 2 + static_cast<int>(unit(rng) * 4);
      const double w = size;
      const double h = size * (0.3 + 0.4 * unit(rng));
      const double pitch = w / (2 * teeth - 1);
      polygon.exterior.push_back({0, 0});
      polygon.exterior.push_back({w, 0});
      for (int t = 2 * teeth - 1; t > 0; --t) {
        const double x1 = t * pitch;
        const double x0 = (t - 1) * pitch;
        const double y = (t % 2) ? h : h * 0.4;
        polygon.exterior.push_back({x1, y});
        polygon.exterior.push_back({x0, y});
      }
    } else {
      const double w = size;
      const double h = size * (0.5 + 0.5 * unit(rng));
      const double t = size * (0.25 + 0.15 * unit(rng));
      polygon.exterior = {{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}};
    }
    polygon.exterior.push_back(polygon.exterior.front());
    if (unit(rng) < 0.5) {
      // A square hole in the star's middle, the comb's spine or the L's corner.
      const double k = kind == 1 ? polygon.exterior[2].y * 0.15 : size * 0.08;
      const double cx = kind == 0 ? 0.0 : kind == 1 ? size * 0.5 : size * 0.15;
      const double cy = kind == 0 ? 0.0 : kind == 1 ? polygon.exterior[2].y * 0.2 : size * 0.15;
      polygon.holes.push_back(RingF64{{cx - k, cy - k}, {cx - k, cy + k}, {cx + k, cy + k}, {cx + k, cy - k}, {cx - k, cy - k}});
    }
    parts.push_back(NestPart{{polygon}, copies});
  }
  return parts;
}

double part_area(const NestPart& part) {
  double a = 0.0;
  for (const PolygonF64& p : part.polygons) a += core::geometry::polygon_area(p);
  return a;
}

struct Sheet {
  std::vector<std::pair<std::uint32_t, Placement>> placed;  // part index, placement
};

struct Outcome {
  std::vector<Sheet> sheets;
  double placed_area = 0.0;
  std::size_t unplaced = 0;
  double seconds = 0.0;
  double utilisation() const {
    const double usable = (kSheetW - 2 * kMargin) * (kSheetH - 2 * kMargin);
    return sheets.empty() ? 0.0 : placed_area / (usable * static_cast<double>(sheets.size()));
  }
};

Outcome nest_all(const std::vector<NestPart>& parts, bool true_shape, Rotation rotation = Rotation::QuarterTurns) {
  const auto start = std::chrono::steady_clock::now();
  NestSettings settings;
  settings.sheet_max_x = kSheetW;
  settings.sheet_max_y = kSheetH;
  settings.margin = kMargin;
  settings.gap = kGap;
  settings.true_shape = true_shape;
  settings.parts_in_holes = true;
  settings.rotation = rotation;
  std::atomic<bool> cancel{false};
  Outcome out;
  std::vector<NestPart> remaining = parts;
  for (;;) {
    std::uint32_t left = 0;
    for (const NestPart& p : remaining) left += p.copies;
    if (left == 0) break;
    auto result = nest_cancellable(remaining, settings, cancel);
    if (!result || result->placements.empty()) {
      out.unplaced = left;
      break;
    }
    Sheet sheet;
    for (const Placement& p : result->placements) {
      sheet.placed.emplace_back(p.part, p);
      out.placed_area += part_area(remaining[p.part]);
    }
    out.sheets.push_back(std::move(sheet));
    for (NestPart& p : remaining) p.copies = 0;
    for (const UnplacedCopy& u : result->unplaced) {
      if (u.reason == UnplacedReason::NoRoom) ++remaining[u.part].copies;
    }
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

// Shelf packing of the bounding boxes, tallest first, without turning.
Outcome shelf_baseline(const std::vector<NestPart>& parts) {
  const auto start = std::chrono::steady_clock::now();
  struct Box {
    std::uint32_t part;
    Bounds b;
  };
  std::vector<Box> boxes;
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    const auto b = outline_bounds(parts[i].polygons);
    for (std::uint32_t c = 0; c < parts[i].copies; ++c) boxes.push_back(Box{i, *b});
  }
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.b.height() > b.b.height(); });
  Outcome out;
  const double x_end = kSheetW - kMargin;
  const double y_end = kSheetH - kMargin;
  double x = kMargin, y = kMargin, row = 0.0;
  out.sheets.emplace_back();
  for (const Box& box : boxes) {
    const double w = box.b.width();
    const double h = box.b.height();
    if (x + w > x_end) {
      x = kMargin;
      y += row + kGap;
      row = 0.0;
    }
    if (y + h > y_end) {
      out.sheets.emplace_back();
      x = kMargin;
      y = kMargin;
      row = 0.0;
    }
    Placement p;
    p.pivot_x = (box.b.min_x + box.b.max_x) / 2;
    p.pivot_y = (box.b.min_y + box.b.max_y) / 2;
    p.dx = x - box.b.min_x;
    p.dy = y - box.b.min_y;
    out.sheets.back().placed.emplace_back(box.part, p);
    out.placed_area += part_area(parts[box.part]);
    x += w + kGap;
    row = std::max(row, h);
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

PointF64 place(const Placement& p, const PointF64& q) {
  const double a = p.angle_deg * std::numbers::pi / 180.0;
  const double x = q.x - p.pivot_x;
  const double y = q.y - p.pivot_y;
  return {p.pivot_x + std::cos(a) * x - std::sin(a) * y + p.dx, p.pivot_y + std::sin(a) * x + std::cos(a) * y + p.dy};
}

void write_svg(const std::string& path, const std::vector<NestPart>& parts, const Outcome& outcome) {
  std::ofstream out(path);
  const double pitch = kSheetH + 40.0;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-10 -10 " << kSheetW + 20 << ' '
      << pitch * static_cast<double>(outcome.sheets.size()) + 20 << "\">\n";
  for (std::size_t s = 0; s < outcome.sheets.size(); ++s) {
    const double top = pitch * static_cast<double>(s);
    out << "<rect x=\"0\" y=\"" << top << "\" width=\"" << kSheetW << "\" height=\"" << kSheetH
        << "\" fill=\"#f4f1ea\" stroke=\"#555\"/>\n";
    for (const auto& [part, placement] : outcome.sheets[s].placed) {
      out << "<path fill=\"#6a9fd4\" fill-rule=\"evenodd\" stroke=\"#234\" stroke-width=\"0.5\" d=\"";
      for (const PolygonF64& polygon : parts[part].polygons) {
        std::vector<const RingF64*> rings{&polygon.exterior};
        for (const RingF64& h : polygon.holes) rings.push_back(&h);
        for (const RingF64* ring : rings) {
          for (std::size_t k = 0; k < ring->size(); ++k) {
            const PointF64 q = place(placement, (*ring)[k]);
            out << (k == 0 ? 'M' : 'L') << q.x << ' ' << top + kSheetH - q.y << ' ';
          }
          out << "Z ";
        }
      }
      out << "\"/>\n";
    }
  }
  out << "</svg>\n";
}

void BM_Nest(benchmark::State& state) {
  const int distinct = static_cast<int>(state.range(0));
  const bool true_shape = state.range(1) != 0;
  const std::vector<NestPart> parts = make_parts(distinct, 1, 20261214u + static_cast<unsigned>(distinct));
  bench::PairedRounds rounds;
  Outcome ours, baseline;
  for (auto _ : state) {
    rounds.baseline([&] { baseline = shelf_baseline(parts); });
    state.SetIterationTime(rounds.measured([&] { ours = nest_all(parts, true_shape); }));
  }
  rounds.report(state);
  state.counters["parts"] = distinct;
  state.counters["sheets"] = static_cast<double>(ours.sheets.size());
  state.counters["utilisation"] = ours.utilisation();
  state.counters["unplaced"] = static_cast<double>(ours.unplaced);
  state.counters["shelf_sheets"] = static_cast<double>(baseline.sheets.size());
  state.counters["shelf_utilisation"] = baseline.utilisation();
  const std::string name = std::to_string(distinct) + (true_shape ? "_true_shape" : "_rectangles");
  write_svg("nesting_" + name + ".svg", parts, ours);
  write_svg("nesting_" + name + "_shelf.svg", parts, baseline);
}
BENCHMARK(BM_Nest)
    ->ArgsProduct({{40, 200}, {0, 1}})
    ->ArgNames({"distinct", "true_shape"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::kRounds);

// --- the gap, measured on the placed outlines --------------------------------

// The least distance between two parts on one sheet, over pairs whose boxes
// come within the gap (0 when two overlap); infinite when none do.
double least_gap(const std::vector<NestPart>& parts, const Outcome& outcome) {
  double least = std::numeric_limits<double>::infinity();
  for (const Sheet& sheet : outcome.sheets) {
    std::vector<std::vector<RingF64>> rings;
    std::vector<Bounds> boxes;
    for (const auto& [part, placement] : sheet.placed) {
      const std::vector<PolygonF64> polygons = core::nesting::testing::placed_polygons(parts[part], placement);
      rings.push_back(core::nesting::testing::rings_of(polygons));
      boxes.push_back(*outline_bounds(polygons));
    }
    for (std::size_t i = 0; i < rings.size(); ++i) {
      for (std::size_t j = i + 1; j < rings.size(); ++j) {
        const Bounds& a = boxes[i];
        const Bounds& b = boxes[j];
        if (a.min_x - b.max_x >= kGap || b.min_x - a.max_x >= kGap || a.min_y - b.max_y >= kGap ||
            b.min_y - a.max_y >= kGap) {
          continue;
        }
        least = std::min(least, core::nesting::testing::part_distance(rings[i], rings[j]));
      }
    }
  }
  return least;
}

// "Any angle" on 200 circles and on the 200 concave outlines of BM_Nest, with
// the least distance between placed parts, which keeps the gap.
void BM_NestAnyAngle(benchmark::State& state) {
  const bool circles = state.range(0) == 0;
  const std::vector<NestPart> parts = circles ? make_circles(200, 20261216u) : make_parts(200, 1, 20261214u + 200u);
  bench::PairedRounds rounds;
  Outcome ours, baseline;
  for (auto _ : state) {
    rounds.baseline([&] { baseline = shelf_baseline(parts); });
    state.SetIterationTime(rounds.measured([&] { ours = nest_all(parts, true, Rotation::AnyAngle); }));
  }
  rounds.report(state);
  state.counters["sheets"] = static_cast<double>(ours.sheets.size());
  state.counters["utilisation"] = ours.utilisation();
  state.counters["unplaced"] = static_cast<double>(ours.unplaced);
  state.counters["shelf_sheets"] = static_cast<double>(baseline.sheets.size());
  state.counters["shelf_utilisation"] = baseline.utilisation();
  // At least the gap less the nesting's own tolerance (0.005 mm).
  state.counters["least_gap_mm"] = least_gap(parts, ours);
  const std::string name = circles ? "circles_any_angle" : "200_any_angle";
  write_svg("nesting_" + name + ".svg", parts, ours);
}
BENCHMARK(BM_NestAnyAngle)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("concave")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::kRounds);

}  // namespace
