// Laser image engraving of a large photograph-like image.
//
// Fixture: a 4000 × 4000 grey image (a diagonal gradient with noise from a
// fixed seed) over 400 × 400 mm, scanned at 0.1 mm, so the grid keeps one
// cell a pixel. Each iteration times, in the same run:
//   - the baseline: a plain loop appending each of the 16,000,000 pixel
//     values as decimal text and a line feed;
//   - the grid preparation with Floyd–Steinberg dithering;
//   - the body of that grid (full power, no overscan).
// The counters give the three times, the ratios of preparation and body to
// the baseline (goals: within 4 and within 12) and the body's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/gcode/laser/image_engrave.hpp"

namespace {

using namespace core::laser::image_engrave;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSide = 4000;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<std::uint8_t> gradient_with_noise() {
  std::mt19937 rng(20240611u);
  std::uniform_int_distribution<int> noise(-24, 24);
  std::vector<std::uint8_t> luma(std::size_t{kSide} * kSide);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const int v = static_cast<int>((std::uint64_t{x} + y) * 255 / (2 * (kSide - 1))) + noise(rng);
      luma[std::size_t{y} * kSide + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
  return luma;
}

std::size_t plain_text_loop(const std::vector<std::uint8_t>& luma) {
  std::string out;
  char buf[8];
  for (const std::uint8_t v : luma) {
    const auto r = std::to_chars(buf, buf + sizeof buf, unsigned{v});
    out.append(buf, r.ptr);
    out += '\n';
  }
  benchmark::DoNotOptimize(out.data());
  return out.size();
}

void BM_LaserImageEngrave(benchmark::State& state) {
  const auto luma = gradient_with_noise();
  const WorldBounds bounds{0.0f, 0.0f, 400.0f, 400.0f};
  ImageGridOptions options;
  options.line_interval = 0.1f;
  options.dither = core::image_dither::ImageDitherMode::FloydSteinberg;
  ImageBodySettings body;
  body.scan.max_power_value = 1000;
  body.scan.power_percent = 100.0f;
  body.scan.cut_feed = 6000.0f;
  body.scan.travel_feed = 12000.0f;

  double loop = 0.0, prepare = 0.0, write = 0.0;
  std::size_t loop_bytes = 0, body_bytes = 0;
  std::uint32_t columns = 0, rows = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    loop_bytes = plain_text_loop(luma);
    loop += seconds_since(start);

    start = Clock::now();
    const PreparedImageGrid grid = prepare_image_grid(kSide, kSide, luma, bounds, options);
    prepare += seconds_since(start);
    columns = grid.columns;
    rows = grid.rows;

    body.scan.gamma = grid.gamma;
    body.scan.threshold = grid.threshold;
    body.scan.invert = grid.invert;
    start = Clock::now();
    const std::string text = generate_laser_image_gcode_in_bounds_from_luma(
        {grid.columns, grid.rows, grid.luma, grid.bounds}, body);
    const double t = seconds_since(start);
    write += t;
    body_bytes = text.size();
    benchmark::DoNotOptimize(text.data());
    state.SetIterationTime(t);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["grid_cells"] = static_cast<double>(columns) * rows;
  state.counters["loop_ms"] = loop / n * 1e3;
  state.counters["loop_bytes"] = static_cast<double>(loop_bytes);
  state.counters["prepare_ms"] = prepare / n * 1e3;
  state.counters["body_ms"] = write / n * 1e3;
  state.counters["body_bytes"] = static_cast<double>(body_bytes);
  state.counters["ratio_prepare_to_loop"] = prepare / loop;  // goal: at most 4
  state.counters["ratio_body_to_loop"] = write / loop;       // goal: at most 12
}
BENCHMARK(BM_LaserImageEngrave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
