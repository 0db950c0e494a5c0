/*
 * Converts a luma grid into a chain of laser motions. The 256 possible powers are computed once
 * for the whole image, then each row looks up its cells, merges neighbours of equal power into
 * runs and emits approach, lead-in, burns and lead-out. The head position and sweep direction
 * carry over from row to row, so rows must be processed in order. The list-building function runs
 * the same scan with a sink that stores each motion.
 */
#include "core/gcode/laser/raster_scan.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/gcode/laser/image_white_gate.hpp"

namespace core::laser::image_engrave {
namespace {

// Positions no further apart than this, in project units, count as equal. It drops zero-length
// moves and treats a tiny overscan as none.
constexpr float kSameSpot = 0.000001f;

// The negated test also sends NaN to 0. Both limits are checked first because casting a float
// outside the target range is undefined behaviour.
std::uint32_t saturate_u32(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

// The power of each luma value; 0 for the cells that stay off.
std::array<std::uint32_t, 256> power_table(std::span<const std::uint8_t> luma, const RasterScanSettings& s) {
  const float percent = std::clamp(s.power_percent, 0.0f, 100.0f);
  const float gamma = std::clamp(s.gamma, 0.05f, 20.0f);
  const float threshold = std::clamp(s.threshold, 0.0f, 1.0f);
  const auto gate =
      image_white_gate::white_snap_otsu_gate_hist(image_white_gate::luma_histogram(luma), s.invert);

  // std::clamp lets NaN through, and fmax then picks the 0, so a NaN percentage means no power.
  const float p_full = std::fmax(percent / 100.0f, 0.0f);
  const float s_max = static_cast<float>(s.max_power_value);
  const float q = p_full * s_max;  // power of a fully dark cell
  // For q = 1000 a step is 62.5. For q = 10 a sixteenth would be 0.625, so the step is raised to
  // 1.
  const float step = std::fmax(q * 0.0625f, 1.0f);

  std::array<std::uint32_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const float d = std::clamp(s.invert ? static_cast<float>(v) / 255.0f : static_cast<float>(255 - v) / 255.0f,
                               0.0f, 1.0f);
    const float p = p_full * std::pow(d, gamma) * s_max;
    const bool dark_class = gate.enabled && v < gate.level;
    // The threshold is tested on the power before quantising. At q = 1000, luma 226 gives p =
    // 113.7: off under a threshold of 0.12 (120), unless the gate puts it in the dark class. The
    // dark class does not override a power that rounds to 0.
    if ((p < threshold * q && !dark_class) || std::round(p) == 0.0f) continue;
    // Luma 128 gives p = 498, 7.97 steps, so 8 × 62.5 = 500. A weak cell can still end at 0 here:
    // 19.6 is only 0.31 of a step.
    table[v] = saturate_u32(std::round(std::fmin(step * std::round(p / step), q)));
  }
  return table;
}

// Holds only the far end in travel direction; a run starts where the previous one ended, or at the
// start of the span.
struct Run {
  float end_x;
  std::uint32_t power;
};

}  // namespace

std::uint32_t scan_raster_motions(const RasterScanGrid& grid, const RasterScanSettings& settings, MotionSink& sink) {
  // An empty dimension counts as one cell, which keeps the divisions below defined.
  const std::size_t w = std::max<std::uint32_t>(grid.columns, 1);
  const std::size_t h = std::max<std::uint32_t>(grid.rows, 1);
  const auto table = power_table(grid.luma, settings);
  const float min_x = grid.bounds[0];
  const float min_y = grid.bounds[1];
  // The floor keeps the cell size positive when the bounds are flat or reversed.
  const float px = std::fmax((grid.bounds[2] - min_x) / static_cast<float>(w), 0.000000001f);
  const float py = std::fmax((grid.bounds[3] - min_y) / static_cast<float>(h), 0.000000001f);
  const float os = std::fmax(settings.overscan, 0.0f);
  const float cut = settings.cut_feed;

  const std::size_t n = grid.luma.size();
  std::vector<std::uint32_t> powers(w);
  std::vector<Run> runs;
  runs.reserve(w);
  float at_x = 0.0f, at_y = 0.0f;
  bool left_to_right = true;
  bool first_row = true;
  std::uint32_t highest = 0;

  // Each motion starts where the last one ended, so at_x and at_y may change only after the sink
  // has received it.
  const auto emit = [&](float x, float y, float feed, std::uint32_t power, bool rapid) {
    sink.add(LaserMotion{at_x, at_y, 0.0f, x, y, 0.0f, feed, power, rapid});
    at_x = x;
    at_y = y;
  };
  // Left edge of column c.
  const auto edge = [&](std::size_t c) { return c == 0 ? min_x : min_x + px * static_cast<float>(c); };

  for (std::size_t r = 0; r < h; ++r) {
    std::size_t first = w, last = 0;
    const std::size_t base = r * w;
    for (std::size_t c = 0; c < w; ++c) {
      const std::size_t k = base + c;
      const std::uint32_t p = table[k < n ? grid.luma[k] : 255];
      powers[c] = p;
      if (p != 0) {
        if (first == w) first = c;
        last = c;
      }
    }
    if (first == w) continue;  // nothing to burn: no motion, no turn

    // The line runs along the lower edge of the row, not through its middle.
    const float y = min_y + py * static_cast<float>(r);
    runs.clear();
    float span_start = 0.0f;
    if (left_to_right) {
      span_start = edge(first);
      // Off cells between the first and last burning cell form runs of power 0, crossed at the
      // cutting feed.
      for (std::size_t c = first; c <= last; ++c) {
        if (!runs.empty() && runs.back().power == powers[c]) {
          runs.back().end_x = edge(c + 1);
        } else {
          runs.push_back({edge(c + 1), powers[c]});
        }
      }
    } else {
      span_start = edge(last + 1);
      // Comparing before decrementing lets the body reach `first`, even column 0, without using a
      // wrapped index.
      for (std::size_t c = last + 1; c-- > first;) {
        if (!runs.empty() && runs.back().power == powers[c]) {
          runs.back().end_x = edge(c);
        } else {
          runs.push_back({edge(c), powers[c]});
        }
      }
    }
    const float span_end = runs.back().end_x;
    const float ov = left_to_right ? os : -os;
    const bool overscan = os > kSameSpot;
    const float lead_in = overscan ? span_start - ov : span_start;
    const float lead_out = overscan ? span_end + ov : span_end;

    if (first_row) {
      emit(lead_in, y, settings.travel_feed, 0, true);
    } else if (!(std::fabs(at_x - lead_in) <= kSameSpot && std::fabs(at_y - y) <= kSameSpot)) {
      emit(lead_in, y, cut, 0, false);
    }
    if (std::fabs(span_start - lead_in) > kSameSpot) emit(span_start, y, cut, 0, false);
    for (const Run& run : runs) {
      emit(run.end_x, y, cut, run.power, false);
      highest = std::max(highest, run.power);
    }
    if (std::fabs(lead_out - span_end) > kSameSpot) emit(lead_out, y, cut, 0, false);

    // Blank rows never get here, so the direction flips only after a row that burned.
    first_row = false;
    left_to_right = !left_to_right;
  }
  return highest;
}

LaserMotionPlan laser_image_bitmap_simulator_motions_from_luma(const RasterScanGrid& grid,
                                                               const RasterScanSettings& settings) {
  struct Collect final : MotionSink {
    std::vector<LaserMotion>& out;
    explicit Collect(std::vector<LaserMotion>& o) : out(o) {}
    void add(const LaserMotion& motion) override { out.push_back(motion); }
  };
  LaserMotionPlan plan;
  const std::size_t rows = std::max<std::uint32_t>(grid.rows, 1);
  // Only a capacity hint of four motions per row; the cap limits the up-front memory for very tall
  // grids.
  plan.motions.reserve(std::min<std::size_t>(rows * 4, 16'000'000) + 64);
  Collect collect(plan.motions);
  plan.max_power = scan_raster_motions(grid, settings, collect);
  return plan;
}

}  // namespace core::laser::image_engrave
