#include "app/model/sim/material_removal/deviation.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "app/model/repaint_signal.hpp"

namespace app::sim::material_removal {

namespace deviation {

std::atomic<std::uint64_t> next_target_serial{1};

float clamp_into_stock(float h, float thickness) { return std::min(std::max(h, -thickness), 0.0f); }

std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

std::uint8_t channel(float base, float end, float s) {
  const float v = std::round((base + s * (end - base)) * 255.0f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace deviation

TargetSurface TargetSurface::of(const Heightmap& map, float thickness) {
  const std::uint64_t cols = map.grid.cols;
  const std::uint64_t rows = map.grid.rows;
  const std::uint64_t n = cols * rows;
  TargetSurface s;
  s.lo.assign(n, kNoTarget);
  s.hi.assign(n, kNoTarget);
  if (map.heights.size() == n) {
    const float wall = 4.0f * map.grid.cell;
    for (std::uint64_t r = 0; r < rows; ++r) {
      for (std::uint64_t c = 0; c < cols; ++c) {
        const float h = map.heights[r * cols + c];
        if (!std::isfinite(h)) continue;
        const float k = deviation::clamp_into_stock(h, thickness);
        float lo = k;
        float hi = k;
        for (std::uint64_t rr = r == 0 ? 0 : r - 1; rr <= std::min(rows - 1, r + 1); ++rr) {
          for (std::uint64_t cc = c == 0 ? 0 : c - 1; cc <= std::min(cols - 1, c + 1); ++cc) {
            const float nh = map.heights[rr * cols + cc];
            if (!std::isfinite(nh)) continue;
            const float v = deviation::clamp_into_stock(nh, thickness);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        }
        const std::uint64_t i = r * cols + c;
        if (hi - lo > wall) {
          s.lo[i] = lo;
          s.hi[i] = hi;
        } else {
          s.lo[i] = k;
          s.hi[i] = k;
        }
      }
    }
  }
  s.serial = deviation::next_target_serial.fetch_add(1);
  return s;
}

float deviation_of(float height, float lo, float hi, float thickness) {
  const float z = std::max(height, -thickness);
  return std::max(z - hi, 0.0f) + std::min(z - lo, 0.0f);
}

bool same_grid(const HeightmapGrid& a, const HeightmapGrid& b) {
  return a.origin[0] == b.origin[0] && a.origin[1] == b.origin[1] && a.cell == b.cell && a.cols == b.cols &&
         a.rows == b.rows;
}

bool TargetKey::operator==(const TargetKey& other) const {
  return thickness == other.thickness && models == other.models && same_grid(grid, other.grid);
}

// What a computation and the cache share: the result slot and the flags.
struct TargetCache::Job {
  TargetKey key;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::mutex mutex;
  // Pending (monostate), finished without a surface (nullptr) or with one.
  std::variant<std::monostate, std::shared_ptr<const TargetSurface>> slot;
  std::thread thread;
};

TargetCache::TargetCache() : TargetCache([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

TargetCache::TargetCache(ThreadStarter starter) : starter_(std::move(starter)) {}

TargetCache::~TargetCache() {
  drop_job();
  for (const std::shared_ptr<Job>& job : retired_) {
    if (job->thread.joinable()) job->thread.join();
  }
}

void TargetCache::drop_job() {
  if (!job_) return;
  job_->cancel.store(true);
  retired_.push_back(std::move(job_));
  job_ = nullptr;
}

void TargetCache::join_finished() {
  std::erase_if(retired_, [](const std::shared_ptr<Job>& job) {
    if (!job->done.load()) return false;
    if (job->thread.joinable()) job->thread.join();
    return true;
  });
}

void TargetCache::cancel() {
  drop_job();
  cached_key_.reset();
  cached_.reset();
  join_finished();
}

std::shared_ptr<const TargetSurface> TargetCache::update(std::vector<core::mesh::model::Model3d> models,
                                                         const HeightmapGrid& grid, float thickness) {
  join_finished();
  if (models.empty()) {
    cancel();
    return nullptr;
  }
  if (job_) {
    std::variant<std::monostate, std::shared_ptr<const TargetSurface>> taken;
    {
      const std::lock_guard<std::mutex> lock(job_->mutex);
      std::swap(taken, job_->slot);
    }
    if (const auto* finished = std::get_if<std::shared_ptr<const TargetSurface>>(&taken)) {
      if (*finished) {
        cached_key_ = job_->key;
        cached_ = *finished;
      }
      retired_.push_back(std::move(job_));
      job_ = nullptr;
      join_finished();
    }
  }
  TargetKey key{std::move(models), grid, thickness};
  if (cached_key_ && *cached_key_ == key) {
    drop_job();
    cached_key_->models = std::move(key.models);
    return cached_;
  }
  if (!job_ || !(job_->key == key)) {
    drop_job();
    auto job = std::make_shared<Job>();
    job->key = key;
    // The body holds its own copy of the inputs and the job itself, so a
    // cancelled computation may finish after the cache moved on.
    auto body = [job_state = job, models = key.models, grid, thickness]() {
      auto progress = [&job_state](float) { return !job_state->cancel.load(); };
      std::shared_ptr<const TargetSurface> surface;
      auto map = Heightmap::of_models(models, grid, progress, thickness);
      if (map && map.value()) {
        surface = std::make_shared<const TargetSurface>(TargetSurface::of(*map.value(), thickness));
      }
      {
        const std::lock_guard<std::mutex> lock(job_state->mutex);
        job_state->slot = std::move(surface);
      }
      job_state->done.store(true);
      repaint_signal::request_repaint();
    };
    try {
      job->thread = starter_(std::move(body));
      job_ = std::move(job);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "The model target could not be computed now (%s); trying again.\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "The model target could not be computed now; trying again.\n");
    }
  }
  if (cached_ && cached_key_ && same_grid(cached_key_->grid, grid)) return cached_;
  return nullptr;
}

DeviationStats DeviationStats::of(const TargetSurface& target, const std::vector<float>& heights, float thickness,
                                  float tolerance) {
  DeviationStats s;
  const std::size_t n = std::min({heights.size(), target.lo.size(), target.hi.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!(target.hi[i] < kNoTarget)) continue;
    const float d = deviation_of(heights[i], target.lo[i], target.hi[i], thickness);
    s.cells += 1;
    if (std::fabs(d) <= tolerance) s.within += 1;
    s.max_left = std::max(s.max_left, d);
    s.max_deep = std::max(s.max_deep, -d);
  }
  return s;
}

Rgba8 color_of(float v, float t) {
  const float a = std::fabs(v);
  if (a <= t) return Rgba8{230, 230, 217, 255};
  const float s = 0.35f + 0.65f * std::clamp((a - t) / (9.0f * t), 0.0f, 1.0f);
  const std::array<float, 3> base{0.9f, 0.9f, 0.85f};
  const std::array<float, 3> end =
      v > 0.0f ? std::array<float, 3>{0.16f, 0.42f, 0.85f} : std::array<float, 3>{0.86f, 0.20f, 0.12f};
  return Rgba8{deviation::channel(base[0], end[0], s), deviation::channel(base[1], end[1], s),
               deviation::channel(base[2], end[2], s), 255};
}

const std::array<float, 4>& tolerances(bool inches) {
  static const std::array<float, 4> mm{0.05f, 0.1f, 0.25f, 0.5f};
  static const std::array<float, 4> in{0.002f, 0.005f, 0.01f, 0.02f};
  return inches ? in : mm;
}

std::uint64_t tolerance_index_of(float picked, bool inches) {
  const std::array<float, 4>& table = tolerances(inches);
  for (std::uint64_t i = 0; i < table.size(); ++i) {
    if (table[i] == picked) return i;
  }
  return 0;
}

float tolerance_at(std::uint64_t index, bool inches) {
  const std::array<float, 4>& table = tolerances(inches);
  return table[index < table.size() ? index : 0];
}

std::string length_text(float value, bool inches) {
  const double v = std::isfinite(value) ? static_cast<double>(value) : 0.0;
  return inches ? deviation::fixed(v, 3) + " in" : deviation::fixed(v, 2) + " mm";
}

std::optional<float> legend_width(float pane_width) {
  const float w = std::min(pane_width - 24.0f, 250.0f);
  if (!(w >= 150.0f)) return std::nullopt;
  return w;
}

std::vector<LegendLine> legend_statistics(const std::optional<DeviationStats>& stats, float tolerance, bool inches) {
  if (!stats) return {{"Reading the model\u2026", false}};
  if (stats->cells == 0) return {{"The model is off the sheet.", false}};
  const double share = 100.0 * static_cast<double>(stats->within) / static_cast<double>(stats->cells);
  return {{deviation::fixed(share, 1) + "% on target", false},
          {"Most left on: " + length_text(stats->max_left, inches), false},
          {"Deepest gouge: " + length_text(stats->max_deep, inches), stats->max_deep > tolerance}};
}

std::string deviation_readout(float v, float tolerance, bool inches) {
  if (std::fabs(v) <= tolerance) return "Here: on target (" + length_text(v, inches) + ")";
  if (v > 0.0f) return "Here: " + length_text(v, inches) + " left on";
  return "Here: " + length_text(-v, inches) + " too deep";
}

}  // namespace app::sim::material_removal
