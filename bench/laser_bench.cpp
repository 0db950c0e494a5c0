// Laser image engraving of a large photograph-like image.
//
// Fixture: a 4000 × 4000 grey image (a diagonal gradient with noise from a
// fixed seed) over 400 × 400 mm, scanned at 0.1 mm, so the grid keeps one
// cell a pixel. Each round times, one after the other:
//   - the baseline: a plain loop appending each of the 16,000,000 pixel
//     values as decimal text and a line feed to a string reserved for them;
//   - the grid preparation with Floyd–Steinberg dithering ("prepare");
//   - the body of that grid, full power, no overscan ("body").
// The counters give the minimum and median of each and the ratios to the
// baseline (goals: preparation within 4, body within 12; see
// bench/paired_rounds.hpp), and the body's size.
//
// A second benchmark saves that engraving body (dynamic power, M4) as a
// laser program through "Marlin Laser" (M4 to M3, inline power, power
// rescaled to 255, motion word on every move) and through "GRBL 1.1 Laser".
// Each round first times the baseline: splitting every line of the body at
// blanks and joining the words again. Goal: each program within 20 times the
// baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/paired_rounds.hpp"
#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/laser_program.hpp"

namespace {

using namespace core::laser::image_engrave;
constexpr std::uint32_t kSide = 4000;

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
  out.reserve(luma.size() * 4);  // "255\n" at most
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

  bench::PairedRounds rounds;
  std::size_t loop_bytes = 0, body_bytes = 0;
  std::uint32_t columns = 0, rows = 0;
  for (auto _ : state) {
    rounds.baseline([&] { loop_bytes = plain_text_loop(luma); });
    PreparedImageGrid grid;
    rounds.measured("prepare", [&] { grid = prepare_image_grid(kSide, kSide, luma, bounds, options); });
    columns = grid.columns;
    rows = grid.rows;
    body.scan.gamma = grid.gamma;
    body.scan.threshold = grid.threshold;
    body.scan.invert = grid.invert;
    state.SetIterationTime(rounds.measured("body", [&] {
      const std::string text = generate_laser_image_gcode_in_bounds_from_luma(
          {grid.columns, grid.rows, grid.luma, grid.bounds}, body);
      body_bytes = text.size();
      benchmark::DoNotOptimize(text.data());
    }));
  }
  rounds.report(state);
  state.counters["grid_cells"] = static_cast<double>(columns) * rows;
  state.counters["loop_bytes"] = static_cast<double>(loop_bytes);
  state.counters["body_bytes"] = static_cast<double>(body_bytes);
}
BENCHMARK(BM_LaserImageEngrave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

// Every line of the text split at blanks and the words joined again with
// single blanks, each line ended by a line feed.
std::size_t split_and_join(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    words.clear();
    std::size_t k = 0;
    while (k < line.size()) {
      const std::size_t blank = std::min(line.find(' ', k), line.size());
      words.push_back(line.substr(k, blank - k));
      k = blank + 1;
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
      if (w > 0) out += ' ';
      out += words[w];
    }
    out += '\n';
    start = end + 1;
  }
  benchmark::DoNotOptimize(out.data());
  return out.size();
}

void BM_LaserProgramExport(benchmark::State& state) {
  const auto luma = gradient_with_noise();
  ImageGridOptions options;
  options.line_interval = 0.1f;
  options.dither = core::image_dither::ImageDitherMode::FloydSteinberg;
  const PreparedImageGrid grid = prepare_image_grid(kSide, kSide, luma, {0.0f, 0.0f, 400.0f, 400.0f}, options);
  ImageBodySettings settings;
  settings.scan.max_power_value = 1000;
  settings.scan.power_percent = 100.0f;
  settings.scan.cut_feed = 6000.0f;
  settings.scan.travel_feed = 12000.0f;
  settings.scan.gamma = grid.gamma;
  settings.scan.threshold = grid.threshold;
  settings.scan.invert = grid.invert;
  settings.dynamic_power = true;
  const std::string body =
      generate_laser_image_gcode_in_bounds_from_luma({grid.columns, grid.rows, grid.luma, grid.bounds}, settings);

  core::project_store::Toolpath toolpath;
  toolpath.name = "Photo";
  core::project_store::LaserParams laser;
  laser.max_power_value = 1000;
  laser.dynamic_power = true;
  toolpath.params = laser;
  toolpath.gcode = core_types::SharedText(body);

  const core::gcode::post_processor::manager::PostProcessorManager registry;
  namespace saving = core::gcode::format_toolpaths_for_saving;
  saving::LaserProgramJob marlin;
  marlin.post = registry.get_by_name("Marlin Laser");
  marlin.job_name = "Photo";
  saving::LaserProgramJob grbl = marlin;
  grbl.post = registry.get_by_name("GRBL 1.1 Laser");
  if (!marlin.post || !grbl.post) {
    state.SkipWithError("a built-in laser definition is missing");
    return;
  }

  bench::PairedRounds rounds;
  std::size_t marlin_bytes = 0, grbl_bytes = 0;
  for (auto _ : state) {
    rounds.baseline([&] { split_and_join(body); });
    state.SetIterationTime(rounds.measured("marlin", [&] {
      const std::string program = saving::format_multiple_laser_toolpaths(std::span(&toolpath, 1), marlin);
      marlin_bytes = program.size();
      benchmark::DoNotOptimize(program.data());
    }));
    rounds.measured("grbl", [&] {
      const std::string program = saving::format_multiple_laser_toolpaths(std::span(&toolpath, 1), grbl);
      grbl_bytes = program.size();
      benchmark::DoNotOptimize(program.data());
    });
  }
  rounds.report(state);
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["marlin_bytes"] = static_cast<double>(marlin_bytes);
  state.counters["grbl_bytes"] = static_cast<double>(grbl_bytes);
}
BENCHMARK(BM_LaserProgramExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

}  // namespace
