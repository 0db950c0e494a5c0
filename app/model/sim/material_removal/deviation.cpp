/*
 * Compares the simulated stock with the model surface and words the outcome for the legend.
 * TargetCache::update, called once per frame, starts a computation on its own thread, collects the
 * result from the job's slot at a later call and returns the surface to show. DeviationStats::of
 * then measures the cut heights against that surface, cell by cell, through deviation_of. The
 * cache's own fields belong to the calling thread; a computation shares only its Job with it,
 * where the mutex guards the slot and atomics carry the cancel and ended flags.
 */
#include "app/model/sim/material_removal/deviation.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "app/model/base/repaint_signal.hpp"

namespace app::sim::material_removal {

namespace deviation {

// Atomic because surfaces are made on computation threads. Counting from 1 keeps the default
// serial of 0 for a surface that did not come from TargetSurface::of.
std::atomic<std::uint64_t> next_target_serial{1};

float clamp_into_stock(float h, float thickness) { return std::min(std::max(h, -thickness), 0.0f); }

// std::to_chars ignores the locale, so the decimal separator is a point everywhere. A number too
// long for the buffer comes out as "0".
std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

std::uint8_t channel(float base, float end, float s) {
  // An end value of 0.16 at s = 1 gives 40.8, rounded to 41. The clamp comes before the cast
  // because converting a float outside the range of the integer type is undefined.
  const float v = std::round((base + s * (end - base)) * 255.0f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace deviation

TargetSurface TargetSurface::of(const Heightmap& map, float thickness) {
  const std::uint64_t cols = map.grid.cols;
  const std::uint64_t rows = map.grid.rows;
  const std::uint64_t n = cols * rows;
  TargetSurface s;
  // Cells passed over below keep kNoTarget, and so does the whole surface when the map's heights
  // do not match its grid in number.
  s.lo.assign(n, kNoTarget);
  s.hi.assign(n, kNoTarget);
  if (map.heights.size() == n) {
    // A wall is a height spread of more than four cell widths within a cell's 3 x 3 neighbourhood.
    const float wall = 4.0f * map.grid.cell;
    for (std::uint64_t r = 0; r < rows; ++r) {
      for (std::uint64_t c = 0; c < cols; ++c) {
        const float h = map.heights[r * cols + c];
        if (!std::isfinite(h)) continue;
        const float k = deviation::clamp_into_stock(h, thickness);
        float lo = k;
        float hi = k;
        // The window is cut off at the edges of the grid. The test for row or column 0 comes
        // before the subtraction, since the unsigned index would wrap around.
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
        // On a wall any height between the lowest and highest neighbour counts as on target: with
        // cells of 1, neighbours at -1 and -5.5 differ by 4.5, so the range is -5.5 to -1.
        // Elsewhere the cell keeps its own height alone.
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
  // A cut through the bottom counts as ending there: at thickness 12, a height of -50 over a
  // target of -11 gives -1, not -39.
  const float z = std::max(height, -thickness);
  // With lo no higher than hi, at most one of the two terms differs from zero.
  return std::max(z - hi, 0.0f) + std::min(z - lo, 0.0f);
}

bool same_grid(const HeightmapGrid& a, const HeightmapGrid& b) {
  // The comparison is exact, as cells of two grids correspond by index only when origin, cell size
  // and counts all agree.
  return a.origin[0] == b.origin[0] && a.origin[1] == b.origin[1] && a.cell == b.cell && a.cols == b.cols &&
         a.rows == b.rows;
}

bool TargetKey::operator==(const TargetKey& other) const {
  return thickness == other.thickness && models == other.models && same_grid(grid, other.grid);
}

// How a computation failed; made without allocating where memory ran out.
struct ComputeFailure {
  bool no_memory = false;
  std::string detail;  // the error's own sentence, or what an exception said
  // Decides whether failure_text wraps the detail in a sentence or shows it as it is.
  bool exception = false;
};

// Pending (monostate), finished without a surface (nullptr), with one, or
// failed.
using SlotValue = std::variant<std::monostate, std::shared_ptr<const TargetSurface>, ComputeFailure>;

// What a computation and the cache share: the result slot and the flags.
struct TargetCache::Job {
  // The inputs this job works for; update compares them with the current ones and files the result
  // under them.
  TargetKey key;
  // Set by the cache and read through the progress callback, so a computation stops only when it
  // next reports progress.
  std::atomic<bool> cancel{false};
  // Set by the thread as the last thing it does, for the keeper.
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  std::mutex mutex;
  SlotValue slot;
  // Must be handed over by retire before the job goes away after a successful start, because
  // destroying a joinable std::thread ends the program. The body never touches it.
  std::thread thread;
};

namespace deviation {

std::string failure_text(const ComputeFailure& failure) {
  if (failure.no_memory) return "There is not enough memory to compare the cut with the model.";
  if (!failure.exception) return failure.detail;
  if (failure.detail.empty()) return "The cut could not be compared with the model.";
  return "The cut could not be compared with the model (" + failure.detail + ").";
}

// What one computation comes to; an exception is caught here, on the
// computation's thread, so that the program keeps running.
SlotValue computed(const TargetCache::Compute& compute, const std::vector<core::mesh::model::Model3d>& models,
                   const HeightmapGrid& grid, float thickness, const std::atomic<bool>& cancel) {
  try {
    // The progress value itself is ignored; the callback serves only to pass on the cancel flag.
    const HeightmapProgress progress = [&cancel](float) { return !cancel.load(); };
    auto made = compute(models, grid, thickness, progress);
    if (!made.ok()) return ComputeFailure{false, made.message(), false};
    // A null surface means the computation ended without a result. Unlike the empty slot, it tells
    // update that the run is over.
    if (!made.value()) return std::shared_ptr<const TargetSurface>();
    return std::make_shared<const TargetSurface>(std::move(*made.value()));
  } catch (const std::bad_alloc&) {
    return ComputeFailure{true, {}, true};
  } catch (const std::exception& e) {
    ComputeFailure failure{false, {}, true};
    // Copying the message may itself run out of memory, which is then reported as the failure in
    // place of the message.
    try {
      failure.detail = e.what();
    } catch (...) {
      failure.no_memory = true;
    }
    return failure;
  } catch (...) {
    return ComputeFailure{false, {}, true};
  }
}

}  // namespace deviation

core_types::Result<std::optional<TargetSurface>> compute_target(const std::vector<core::mesh::model::Model3d>& models,
                                                                const HeightmapGrid& grid, float thickness,
                                                                const HeightmapProgress& progress) {
  // An error is passed on as it is, while a map that is absent without an error becomes an absent
  // surface.
  auto map = Heightmap::of_models(models, grid, progress, thickness);
  if (!map.ok()) return map.error();
  if (!map.value()) return std::optional<TargetSurface>{};
  return std::optional<TargetSurface>{TargetSurface::of(*map.value(), thickness)};
}

TargetCache::TargetCache() : TargetCache([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

TargetCache::TargetCache(ThreadStarter starter)
    : TargetCache(std::move(starter), compute_target, kept_threads::program_threads()) {}

// The keeper is held by reference and has to outlive the cache, whose destructor may still hand it
// a thread.
TargetCache::TargetCache(ThreadStarter starter, Compute compute, kept_threads::ThreadKeeper& keeper)
    : starter_(std::move(starter)), compute_(std::move(compute)), keeper_(keeper) {}

TargetCache::~TargetCache() { drop_job(); }

void TargetCache::retire(std::shared_ptr<Job> job) {
  // The ended flag is shared separately from the job, so the keeper can see that the thread is
  // done without holding the job or its models.
  if (job->thread.joinable()) keeper_.keep(std::move(job->thread), job->ended);
}

void TargetCache::drop_job() {
  if (!job_) return;
  // The computation may still deliver after this, but into the slot of a job that update no longer
  // looks at.
  job_->cancel.store(true);
  retire(std::move(job_));
  job_ = nullptr;
}

void TargetCache::cancel() {
  drop_job();
  cached_key_.reset();
  cached_.reset();
  failed_key_.reset();
  failure_.reset();
  keeper_.join_ended();
}

std::shared_ptr<const TargetSurface> TargetCache::update(std::vector<core::mesh::model::Model3d> models,
                                                         const HeightmapGrid& grid, float thickness) {
  // Each call first collects a delivered result, then looks for the inputs in the cache, then
  // starts a computation if one is needed, and last falls back on the previous target.
  keeper_.join_ended();
  if (models.empty()) {
    cancel();
    return nullptr;
  }
  if (job_) {
    SlotValue taken;
    {
      const std::lock_guard<std::mutex> lock(job_->mutex);
      // The swap takes the result and leaves the slot empty, holding the lock only briefly. An
      // empty value means that the computation is still running.
      std::swap(taken, job_->slot);
    }
    if (!std::holds_alternative<std::monostate>(taken)) {
      if (const auto* finished = std::get_if<std::shared_ptr<const TargetSurface>>(&taken); finished && *finished) {
        // The result is filed under the job's key, because the inputs of this call may already be
        // different.
        cached_key_ = job_->key;
        cached_ = *finished;
      } else if (const auto* failed = std::get_if<ComputeFailure>(&taken)) {
        failed_key_ = job_->key;
        failure_ = deviation::failure_text(*failed);
      }
      // The thread has delivered but may not have returned yet, so it is handed over and not
      // joined here.
      retire(std::move(job_));
      job_ = nullptr;
    }
  }
  TargetKey key{std::move(models), grid, thickness};
  // The inputs went back to those of the cached target, so a computation for others is dropped and
  // its failure forgotten.
  if (cached_key_ && *cached_key_ == key) {
    drop_job();
    failed_key_.reset();
    failure_.reset();
    cached_key_->models = std::move(key.models);
    return cached_;
  }
  if (failed_key_ && !(*failed_key_ == key)) {
    failed_key_.reset();
    failure_.reset();
  }
  // A failure still recorded here belongs to these same inputs and blocks another attempt. A
  // running job with the same key is left to finish.
  if (!failed_key_ && (!job_ || !(job_->key == key))) {
    drop_job();
    auto job = std::make_shared<Job>();
    job->key = key;
    // The body holds its own copy of the inputs and the job itself, so a
    // cancelled computation may finish after the cache moved on.
    auto body = [job_state = job, compute = compute_, models = key.models, grid, thickness]() {
      // Computed outside the lock, so that update never waits for the computation itself.
      SlotValue result = deviation::computed(compute, models, grid, thickness, job_state->cancel);
      {
        const std::lock_guard<std::mutex> lock(job_state->mutex);
        job_state->slot = std::move(result);
      }
      // Asked for only once the result is in the slot, so that the frame it brings about can find
      // it.
      repaint_signal::request_repaint();
      job_state->ended->store(true, std::memory_order_release);
    };
    try {
      job->thread = starter_(std::move(body));
      // Assigned only after the thread has started. When the starter throws, job_ stays null and
      // the next call tries again.
      job_ = std::move(job);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "The model target could not be computed now (%s); trying again.\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "The model target could not be computed now; trying again.\n");
    }
  }
  // The previous target may stand in only on an equal grid, because its cells are looked up by
  // index.
  if (cached_ && cached_key_ && same_grid(cached_key_->grid, grid)) return cached_;
  return nullptr;
}

DeviationStats DeviationStats::of(const TargetSurface& target, const std::vector<float>& heights, float thickness,
                                  float tolerance) {
  DeviationStats s;
  // The shortest of the three lengths bounds the loop, so arrays of different sizes are not read
  // past their end.
  const std::size_t n = std::min({heights.size(), target.lo.size(), target.hi.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!(target.hi[i] < kNoTarget)) continue;
    const float d = deviation_of(heights[i], target.lo[i], target.hi[i], thickness);
    s.cells += 1;
    if (std::fabs(d) <= tolerance) s.within += 1;
    // Both extremes start at zero and take opposite signs of d: a cell 0.3 too deep raises
    // max_deep to 0.3 and leaves max_left alone.
    s.max_left = std::max(s.max_left, d);
    s.max_deep = std::max(s.max_deep, -d);
  }
  return s;
}

Rgba8 color_of(float v, float t) {
  const float a = std::fabs(v);
  if (a <= t) return Rgba8{230, 230, 217, 255};
  // The tint starts at 35 % just past the tolerance, so the limit shows as an edge, and is full at
  // ten times it. With t = 0.1 and a = 0.55 it is 0.35 + 0.65 x 0.5 = 0.675.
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
    // Exact equality works because picked values are meant to come from this same table; a value
    // from the other unit's table falls back to entry 0 unless both hold it.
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
  // Written as a negation so that a NaN width is turned away too. A pane of 200 gives 176.
  if (!(w >= 150.0f)) return std::nullopt;
  return w;
}

std::vector<LegendLine> legend_statistics(const std::optional<DeviationStats>& stats, float tolerance, bool inches,
                                          const std::optional<std::string>& failure) {
  std::vector<LegendLine> lines;
  if (!stats) {
    if (!failure) lines.push_back({"Reading the model\u2026", false});
  } else if (stats->cells == 0) {
    lines.push_back({"The model is off the sheet.", false});
  } else {
    const double share = 100.0 * static_cast<double>(stats->within) / static_cast<double>(stats->cells);
    lines.push_back({deviation::fixed(share, 1) + "% on target", false});
    lines.push_back({"Most left on: " + length_text(stats->max_left, inches), false});
    // Strictly greater, in step with the statistics and colours, where a deviation of exactly the
    // tolerance is still on target.
    lines.push_back({"Deepest gouge: " + length_text(stats->max_deep, inches), stats->max_deep > tolerance});
  }
  if (failure) lines.push_back({*failure, true});
  return lines;
}

std::string deviation_readout(float v, float tolerance, bool inches) {
  // On target the sign is kept; past the tolerance the words give the direction and the length is
  // shown as positive.
  if (std::fabs(v) <= tolerance) return "Here: on target (" + length_text(v, inches) + ")";
  if (v > 0.0f) return "Here: " + length_text(v, inches) + " left on";
  return "Here: " + length_text(-v, inches) + " too deep";
}

}  // namespace app::sim::material_removal
