#pragma once
// Keeps the stock grid in step with the playhead: stamps every move from
// where the grid was last brought to up to the playhead, rebuilds from the
// start when the playhead moves back, and sweeps each stamp into the cells
// it touches, on several threads when the work is large.

#include <cstdint>
#include <functional>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim/material_removal/tool_stamps.hpp"

namespace app::sim::material_removal {

inline constexpr std::size_t kStampBatch = 8192;
inline constexpr std::uint64_t kParallelWork = 32000;

struct BandContext {
  std::uint64_t cols = 0;
  float origin[2] = {0.0f, 0.0f};
  float cell = 1.0f;
  float thickness = 1.0f;
  float ramp = 3.0f;
  float floor_tolerance = 0.01f;
  float through_offset = 0.75f;
  static BandContext of(const MaterialRemovalSimulator& sim);
};

// How `apply_stamps` may spread its work. `max_threads` 0 means
// min(cores, 8). `after_worker_band` is called on a worker thread after each
// band it stamped (never when the caller stamps a band itself); a throw
// there counts as that worker failing.
struct ApplyOptions {
  std::uint64_t max_threads = 0;
  std::function<void(std::uint64_t first_row)> after_worker_band;
  // Called with every batch handed to `apply_stamps` by `follow_playhead`.
  std::function<void(std::size_t stamps)> on_batch;
};

// Sweeps the stamps into rows [first_row, first_row + fields.rows); returns
// the changed cells.
DirtyRect stamp_band(const Fields& fields, std::uint64_t first_row, const BandContext& context,
                     const std::vector<Stamp>& stamps);

// Writes a batch into the six lists and returns the changed cells. A worker
// that fails has its bands put back and stamped again on the calling thread,
// so a batch is always applied whole.
DirtyRect apply_stamps(MaterialRemovalSimulator& sim, const std::vector<Stamp>& stamps,
                       const ApplyOptions& options = {});

// Brings the grid from the stamped position to the target position. With
// `hold_rewind` a backward move of the target is left for a later call.
void follow_playhead(MaterialRemovalSimulator& sim, bool hold_rewind, const ApplyOptions& options = {});

// The worker count of a large batch: min(cores, 8), 1 when the count is not
// known.
std::uint64_t stamp_thread_limit();

}  // namespace app::sim::material_removal
