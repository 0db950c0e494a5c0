#pragma once
// How far the simulated stock lies from the surface of the project's 3D
// models: the per-cell target range, computed on a background thread and
// cached while its inputs stay the same; the statistics of the cut against
// it; the colour scale; and the texts of the legend.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/model/base/kept_threads.hpp"
#include "app/model/sim/material_removal/model_heightmap.hpp"
#include "core/shapes/mesh/model.hpp"

namespace app::sim::material_removal {

inline constexpr float kNoTarget = 1e9f;

// Per cell the range of surface heights (below the stock top) that counts as
// on target; kNoTarget in both where no model covers the cell.
struct TargetSurface {
  std::vector<float> lo;
  std::vector<float> hi;
  std::uint64_t serial = 0;

  // From a model height map; steep model walls get a range, the rest a single
  // height. Each surface gets a new process-wide serial.
  static TargetSurface of(const Heightmap& map, float thickness);
};

// Positive: material left on above the target; negative: cut too deep; 0
// inside the range. Only meaningful where the target's hi is below kNoTarget.
float deviation_of(float height, float lo, float hi, float thickness);

bool same_grid(const HeightmapGrid& a, const HeightmapGrid& b);

struct TargetKey {
  std::vector<core::mesh::model::Model3d> models;
  HeightmapGrid grid;
  float thickness = 0.0f;
  bool operator==(const TargetKey& other) const;
};

// Keeps the target of the deviation view: one background computation at a
// time, replaced when its inputs change; the last finished target stays
// available on an equal grid while a new one is computed. A computation that
// is no longer wanted is told to stop and its thread handed to a keeper
// (kept_threads.hpp), so that nothing here waits for one.
class TargetCache {
 public:
  // Starts a thread running the body; throws when it cannot.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  // Works out the target of the models on the grid; none once the progress
  // callback has answered false. Runs on the computation's thread.
  using Compute = std::function<core_types::Result<std::optional<TargetSurface>>(
      const std::vector<core::mesh::model::Model3d>&, const HeightmapGrid&, float thickness,
      const HeightmapProgress&)>;

  TargetCache();
  explicit TargetCache(ThreadStarter starter);
  TargetCache(ThreadStarter starter, Compute compute, kept_threads::ThreadKeeper& keeper);
  // Stops the running computation and hands its thread to the keeper.
  ~TargetCache();
  TargetCache(const TargetCache&) = delete;
  TargetCache& operator=(const TargetCache&) = delete;

  // The target to show this frame for the models (taken over), the stock grid
  // and the thickness. A computation that cannot be started is noted on
  // standard error and tried again at the next call; the previous target
  // stays meanwhile. One that failed is not tried again until the inputs
  // change; `failure` says why.
  std::shared_ptr<const TargetSurface> update(std::vector<core::mesh::model::Model3d> models,
                                              const HeightmapGrid& grid, float thickness);
  // The view was switched off: stop the computation and forget the target.
  void cancel();

  bool computing() const { return job_ != nullptr; }
  // Why the computation for the current inputs failed, as a sentence to show
  // in the pane; none while nothing failed.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  struct Job;
  void drop_job();
  void retire(std::shared_ptr<Job> job);

  ThreadStarter starter_;
  Compute compute_;
  kept_threads::ThreadKeeper& keeper_;
  std::optional<TargetKey> cached_key_;
  std::shared_ptr<const TargetSurface> cached_;
  std::shared_ptr<Job> job_;
  std::optional<TargetKey> failed_key_;
  std::optional<std::string> failure_;
};

// The target of the models on the grid, as the cache computes it by default.
core_types::Result<std::optional<TargetSurface>> compute_target(const std::vector<core::mesh::model::Model3d>& models,
                                                                const HeightmapGrid& grid, float thickness,
                                                                const HeightmapProgress& progress);

struct DeviationStats {
  std::uint64_t cells = 0;
  std::uint64_t within = 0;
  float max_left = 0.0f;
  float max_deep = 0.0f;

  static DeviationStats of(const TargetSurface& target, const std::vector<float>& heights, float thickness,
                           float tolerance);
};

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};

// The colour of deviation v at tolerance t: neutral within ±t, then blue
// (left on) or red (too deep), saturating at 10 t.
Rgba8 color_of(float v, float t);

// The tolerances on offer in a project's unit.
const std::array<float, 4>& tolerances(bool inches);
// The choice a picked value selects: the entry exactly equal, else 0.
std::uint64_t tolerance_index_of(float picked, bool inches);
float tolerance_at(std::uint64_t index, bool inches);

// A length as the legend shows it: "0.25 mm" or "0.010 in".
std::string length_text(float value, bool inches);

// The legend's width in a pane `pane_width` points wide; none when too narrow.
std::optional<float> legend_width(float pane_width);

// The statistics lines of the legend; the flag marks a gouge beyond the
// tolerance, or the reason the target could not be computed (drawn as a
// warning).
struct LegendLine {
  std::string text;
  bool warning = false;
};
std::vector<LegendLine> legend_statistics(const std::optional<DeviationStats>& stats, float tolerance, bool inches,
                                          const std::optional<std::string>& failure = std::nullopt);

// The readout of the deviation under the pointer.
std::string deviation_readout(float v, float tolerance, bool inches);

}  // namespace app::sim::material_removal
