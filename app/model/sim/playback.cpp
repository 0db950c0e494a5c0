/*
 * Moves a playhead, held as a move index and a fraction of that move, by a distance worked out
 * from frame time, speed and path length. On the shared route read_shared_playhead copies the
 * stored record into the simulator, and advance_shared_playhead then moves it and writes record
 * and simulator back, so the read must come first in a frame. The local route keeps its state in
 * the simulator and either raises a y level or walks the moves. An index equal to the move count
 * stands for the end of the path.
 */
#include "app/model/sim/playback.hpp"
#include "app/model/slots/sim_slots.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app::sim {

namespace {

constexpr float kWholePathSeconds = 5.0f;
constexpr float kRasterSweepSeconds = 0.92f;
constexpr std::uint64_t kLocalStepLimit = 65536;
constexpr std::uint64_t kRasterStepLimit = 2097152;

// NaN compares false with both bounds, so std::clamp would hand it back, and it is turned into the
// shortest frame first. The cap stops a stalled frame from throwing the playhead far ahead: with a
// cap of 0.1 a one-second frame counts as 0.1 s.
float clamp_frame(float seconds, float cap) {
  if (std::isnan(seconds)) return 1.0f / 240.0f;
  return std::clamp(seconds, 1.0f / 240.0f, cap);
}

}  // namespace

AdvanceResult advance_by_distance(const SegmentStore& segments, std::uint64_t n, std::uint64_t index,
                                  std::uint64_t max_steps, float fraction, float distance) {
  n = std::min<std::uint64_t>(n, segments.size());
  if (index >= n || max_steps == 0) return {std::min(index, n), fraction};
  // Only the ends matter here: the packed moves, not whole values.
  std::uint64_t steps = 0;
  float d = distance;
  while (d > 0.0f && steps < max_steps && index < n) {
    float length = segments.length_of(index);
    // Such a move has no usable length to divide by below, so the run of them is passed without
    // using up distance. Each one still counts against max_steps, which bounds the work in one
    // call.
    if (length <= 1e-9f) {
      while (index < n && steps < max_steps && segments.length_of(index) <= 1e-9f) {
        ++index;
        ++steps;
      }
      fraction = 0.0f;
      if (index >= n || steps >= max_steps) break;
      length = segments.length_of(index);
    }
    const float remaining = (1.0f - fraction) * length;
    // With lengths 1 and 3, start (0, 0.5) and distance 2, the first move takes 0.5 and the other
    // 1.5 ends at (1, 0.5). Landing exactly on a move's end gives the next index with fraction 0,
    // not this one with 1.
    if (d + 1e-9f < remaining) {
      fraction = std::clamp(fraction + d / length, 0.0f, 1.0f);
      break;
    }
    ++index;
    fraction = 0.0f;
    d -= remaining;
    ++steps;
  }
  return {std::min(index, n), fraction};
}

SharedPlayhead read_shared_playhead(const ui_memory::UiMemory& memory, ToolpathSimulator& simulator) {
  const std::uint64_t generation = memory.get_or(slots::simulator_load_generation, 0);
  const std::optional<SharedPlayhead> stored = memory.get(slots::simulator_shared_playhead);
  SharedPlayhead record;
  if (stored && stored->generation == generation) {
    record = *stored;
  } else {
    record.generation = generation;
    // kNever is cut down to the move count below, which puts the playhead at the end. As a frame
    // it matches no ordinary frame number, so the first advance is not held back.
    record.index = kNever;
    record.frame = kNever;
    record.fraction = 0.0f;
    record.playing = false;
    record.played = false;
    record.speed = stored ? stored->speed : 1.0f;
  }
  const std::uint64_t n = simulator.segment_count();
  simulator.playhead_index = std::min(record.index, n);
  simulator.playhead_fraction = record.index < n ? record.fraction : 0.0f;
  simulator.playing = n > 0 && record.playing;
  simulator.playback_speed = record.speed;
  simulator.played = record.played;
  return record;
}

bool advance_shared_playhead(ui_memory::UiMemory& memory, ToolpathSimulator& simulator, SharedPlayhead record,
                             std::uint64_t frame_number, float frame_seconds) {
  // After a seek the simulator holds the newer position, so it overwrites the record and this call
  // adds no movement.
  if (simulator.seeked_this_frame) {
    record.index = simulator.playhead_index;
    record.fraction = simulator.playhead_fraction;
    record.playing = simulator.playing;
    record.played = simulator.played;
    record.speed = simulator.playback_speed;
    memory.set(slots::simulator_shared_playhead, record);
    return false;
  }
  const std::uint64_t n = simulator.segment_count();
  const bool was_playing = simulator.playing;
  std::uint64_t index = simulator.playhead_index;
  float fraction = simulator.playhead_fraction;
  bool playing = simulator.playing;
  // The frame number stored here is what the second pane finds in the record, so it writes the
  // same position back without moving again.
  if (playing && record.frame != frame_number) {
    record.frame = frame_number;
    const float total = simulator.path_length();
    if (index >= n) {
      playing = false;
    } else if (total <= 1e-6f) {
      index = n;
      fraction = 0.0f;
      playing = false;
    } else {
      const float dt = clamp_frame(frame_seconds, 0.1f);
      // A path of 100 at speed 1 runs 20 units a second, so a frame of 0.1 s covers 2.
      const float d = dt * simulator.playback_speed * (total / kWholePathSeconds);
      const AdvanceResult r = advance_by_distance(*simulator.segments, n, index, kNever, fraction, d);
      index = r.index;
      fraction = r.fraction;
      if (index >= n) {
        fraction = 0.0f;
        playing = false;
      }
    }
  }
  const bool played = simulator.played || was_playing;
  record.index = index;
  record.fraction = fraction;
  record.speed = simulator.playback_speed;
  record.playing = playing;
  record.played = played;
  memory.set(slots::simulator_shared_playhead, record);
  simulator.playhead_index = index;
  simulator.playhead_fraction = fraction;
  simulator.playing = playing;
  simulator.played = played;
  return playing;
}

RepaintAsk advance_local_playhead(ToolpathSimulator& simulator, float frame_seconds) {
  const std::uint64_t n = simulator.segment_count();
  if (!simulator.playing || simulator.seeked_this_frame || n == 0) return RepaintAsk::none;
  const float dt = clamp_frame(frame_seconds, 0.25f);
  if (simulator.raster_sweep()) {
    simulator.raster_progress = std::min(simulator.raster_progress + dt * simulator.playback_speed / kRasterSweepSeconds,
                                         1.0f);
    const auto [lo, hi] = simulator.sweep_range();
    // The floor on the height keeps the level rising even when all moves lie on one row.
    simulator.raster_sweep_y = lo + simulator.raster_progress * std::max(hi - lo, 1e-6f);
    simulator.playhead_index =
        std::min(count_at_or_below(*simulator.raster_running_max_y, simulator.raster_sweep_y), n);
    simulator.playhead_fraction = 0.0f;
    // The end is set outright so that it does not hang on how the level above was rounded.
    if (simulator.raster_progress >= 1.0f) {
      simulator.playhead_index = n;
      simulator.playing = false;
    }
  } else if (simulator.playhead_index < n) {
    const float divisor = simulator.raster_preview ? kRasterSweepSeconds : kWholePathSeconds;
    const std::uint64_t limit = simulator.raster_preview ? kRasterStepLimit : kLocalStepLimit;
    const float total = simulator.path_length();
    if (total <= 1e-6f) {
      // With no length to walk, moves are counted instead, at 60 frames a second: 600 moves give
      // 600 / 5 / 60 = 2 a frame. The lower bound of 1 keeps a short list from standing still.
      const float k = std::clamp(static_cast<float>(n) / divisor / 60.0f * simulator.playback_speed, 1.0f,
                                 static_cast<float>(limit));
      simulator.playhead_index = std::min(simulator.playhead_index + static_cast<std::uint64_t>(k), n);
      simulator.playhead_fraction = 0.0f;
    } else {
      const AdvanceResult r =
          advance_by_distance(*simulator.segments, n, simulator.playhead_index, limit, simulator.playhead_fraction,
                              dt * (total / divisor) * simulator.playback_speed);
      simulator.playhead_index = r.index;
      simulator.playhead_fraction = r.fraction;
    }
    if (simulator.playhead_index >= n) {
      simulator.playhead_fraction = 0.0f;
      simulator.playing = false;
    }
  } else {
    simulator.playing = false;
  }
  // The frame that stops playback still asks for a repaint, and the next call returns none at the
  // top.
  return simulator.raster_preview ? RepaintAsk::after_raster_frame : RepaintAsk::now;
}

}  // namespace app::sim
