/*
 * Takes in a finished load, moves the playhead to a requested progress and reports the progress it
 * stands for. The playhead is a move index plus a fraction of that move, and an index equal to the
 * move count means the end of the job. Seeking goes by path length, or by move count when the path
 * has almost no length; a raster sweep goes by Y instead. That sweep searches a running-maximum
 * table matching the list move for move, so a load replaces both together.
 */
#include "app/model/sim_state/toolpath_simulator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace app::sim {

namespace {
constexpr std::size_t kRunningMaxThreshold = 320000;
}  // namespace

void ToolpathSimulator::clear() {
  // The other methods dereference the list without a null check, so an empty one goes in.
  segments = make_segment_list();
  playhead_index = 0;
  playhead_fraction = 0.0f;
  total_length = 0.0f;
  playing = false;
  played = false;
  seeked_this_frame = false;
  view_preset = 0;
  bounds_min = {-50.0f, -50.0f, 0.0f};
  bounds_max = {50.0f, 50.0f, 10.0f};
  top_view_zoom = 1.0f;
  top_view_pan = {0.0f, 0.0f};
  loaded_label.reset();
  job_estimate.reset();
  raster_backdrop_bounds.reset();
  raster_running_max_y.reset();
  raster_y_range.reset();
  drill_points.clear();
  keep_out_warnings.clear();
  refit_requested = false;
  project_is_inch = false;
  raster_preview = false;
  spindle_varies = false;
  stock_top_z = 0.0f;
  max_spindle = 0;
  laser_power_reference = 0.0f;
  raster_progress = 0.0f;
  raster_sweep_y = 0.0f;
  raster_slot.clear();
}

void ToolpathSimulator::apply_simulator_load_success(SimulatorLoadSuccess success) {
  // Must be summed before the list is moved out of `success` on the next line.
  const float total = success.segments.path_length();
  segments = make_segment_list(std::move(success.segments));
  total_length = total;
  max_spindle = success.max_spindle;
  laser_power_reference = success.laser_power_reference;
  job_estimate = success.job_estimate;
  keep_out_warnings = std::move(success.keep_out_warnings);
  bounds_min = success.bounds_min;
  bounds_max = success.bounds_max;
  drill_points = std::move(success.drill_points);
  stock_top_z = success.stock_top_z;
  project_is_inch = success.project_is_inch;
  loaded_label = std::move(success.loaded_label);
  raster_backdrop_bounds = success.raster_backdrop_bounds;
  raster_preview = success.raster_preview;
  spindle_varies = success.spindle_varies;
  raster_slot.clear();

  playhead_fraction = 0.0f;
  playing = false;
  played = false;
  seeked_this_frame = false;
  raster_y_range.reset();
  raster_progress = 0.0f;
  raster_sweep_y = 0.0f;

  const MoveList& list = segments->moves();
  if (raster_preview && list.size() >= kRunningMaxThreshold) {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    std::vector<float> running;
    running.reserve(list.size());
    // Each entry is the highest Y reached so far, so tops of 2, 5, 3 give 2, 5, 5. With `hi` first
    // in std::max, a NaN coordinate is passed over and the table stays sorted.
    segments->for_each_move([&](std::size_t, const Vec3& start, const PackedMove& s) {
      lo = std::min({lo, start[1], s.end[1]});
      hi = std::max({hi, start[1], s.end[1]});
      running.push_back(hi);
    });
    raster_y_range = (std::isfinite(lo) && std::isfinite(hi)) ? std::array<float, 2>{lo, hi}
                                                               : std::array<float, 2>{0.0f, 0.0f};
    raster_running_max_y = std::move(running);
  } else {
    raster_running_max_y.reset();
  }

  // A new load shows the finished job, with the playhead past the last move.
  playhead_index = list.size();
  raster_progress = 1.0f;
  if (raster_y_range) raster_sweep_y = (*raster_y_range)[1];
  refit_requested = true;
}

float ToolpathSimulator::path_length() const {
  if (total_length > 1e-6f) return total_length;
  return segments->path_length();
}

std::array<float, 2> ToolpathSimulator::sweep_range() const {
  if (raster_y_range) return *raster_y_range;
  return {std::min(bounds_min[1], bounds_max[1]), std::max(bounds_min[1], bounds_max[1])};
}

// The binary search needs a non-decreasing table: for {1, 3, 3, 5} and y = 3 it returns 3.
std::uint64_t count_at_or_below(const std::vector<float>& running_max_y, float y) {
  return static_cast<std::uint64_t>(std::upper_bound(running_max_y.begin(), running_max_y.end(), y) -
                                    running_max_y.begin());
}

void ToolpathSimulator::seek_to_progress(float p) {
  // std::clamp would let a NaN through, so it is tested first.
  p = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
  played = true;
  playing = false;
  seeked_this_frame = true;
  const std::uint64_t n = segment_count();
  if (raster_sweep()) {
    const auto [lo, hi] = sweep_range();
    raster_progress = p;
    raster_sweep_y = lo + p * std::max(std::fabs(hi - lo), 1e-6f);
    // Full progress takes the count directly, since rounding could leave the sweep just below the
    // highest Y.
    playhead_index = p >= 1.0f ? n : std::min(count_at_or_below(*raster_running_max_y, raster_sweep_y), n);
    playhead_fraction = 0.0f;
    return;
  }
  playhead_fraction = 0.0f;
  if (p <= 0.0f || n == 0) {
    playhead_index = 0;
    return;
  }
  if (p >= 1.0f) {
    playhead_index = n;
    return;
  }
  const SegmentStore& list = *segments;
  const float total = path_length();
  if (total <= 1e-9f) {
    // Without length, progress counts moves: 0.6 of 4 moves gives index 2.
    const auto k = static_cast<std::uint64_t>(p * static_cast<float>(n));
    playhead_index = std::min(k, n - 1);
    return;
  }
  const float target = p * total;
  float sum = 0.0f;
  bool found = false;
  list.for_each_move(
      [&](std::uint64_t j, const Vec3& start, const PackedMove& m) {
        // The walk cannot be stopped early, so later moves are skipped here.
        if (found) return;
        const float length = move_length(start, m.end);
        if (sum + length >= target - 1e-9f) {
          found = true;
          // Steps past a move without length, which would otherwise be divided by below.
          if (length <= 1e-9f) {
            playhead_index = std::min(j + 1, n);
            return;
          }
          // With lengths 10 and 30 and p = 0.5, the target is 20: move 0 leaves sum at 10, and
          // move 1 gets (20 - 10) / 30, about 0.33.
          const float f = std::clamp((target - sum) / length, 0.0f, 1.0f);
          if (f >= 1.0f) {
            playhead_index = std::min(j + 1, n);
          } else {
            playhead_index = j;
            playhead_fraction = f;
          }
          return;
        }
        sum += length;
      },
      n);
  // Reached when no comparison held, as with a NaN length.
  if (!found) playhead_index = n;
}

float ToolpathSimulator::playback_progress() const {
  const std::uint64_t n = segment_count();
  if (n == 0) return 0.0f;
  if (raster_sweep() && playing) return raster_progress;
  const float total = path_length();
  if (total <= 1e-6f) return static_cast<float>(playhead_index) / static_cast<float>(n);
  const SegmentStore& list = *segments;
  const std::uint64_t upto = std::min<std::uint64_t>(playhead_index, n);
  float sum = list.path_length(upto);
  // At the end there is no current move to measure, hence the index test.
  if (upto < n && playhead_fraction > 0.0f) sum += std::min(playhead_fraction, 1.0f) * list.length_of(upto);
  return sum / total;
}

}  // namespace app::sim
