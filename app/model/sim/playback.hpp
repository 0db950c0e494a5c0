#pragma once
// Playback moves the playhead along the loaded moves by distance: at speed 1
// the whole path takes 5 seconds whatever its number of moves. Router
// projects share one playhead between the two panes through a record in
// interface memory, advanced once per frame by whichever pane runs first;
// laser projects advance locally, large raster engravings by sweeping y.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"

namespace app::sim {

inline constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

struct AdvanceResult {
  std::uint64_t index = 0;
  float fraction = 0.0f;
};

// Walks `distance` along the moves from (index, fraction), taking at most
// `max_steps` moves; zero-length moves are passed over as steps.
AdvanceResult advance_by_distance(const SegmentStore& segments, std::uint64_t n, std::uint64_t index,
                                  std::uint64_t max_steps, float fraction, float distance);

// The value under "simulator_shared_playhead".
struct SharedPlayhead {
  std::uint64_t generation = 0;
  std::uint64_t index = 0;
  std::uint64_t frame = kNever;
  float fraction = 0.0f;
  float speed = 1.0f;
  bool playing = false;
  bool played = false;
};


// The shared record as a pane reads it at the start of a router frame: the
// stored one when of the current generation, else a stopped playhead at the
// end with the stale record's speed (1 without one). The simulator's fields
// are set from it.
SharedPlayhead read_shared_playhead(const ui_memory::UiMemory& memory, ToolpathSimulator& simulator);

// The router frame's advance, once per frame number whichever pane asks;
// writes the record and the simulator back. Returns whether playback runs
// (the caller then asks for a repaint).
bool advance_shared_playhead(ui_memory::UiMemory& memory, ToolpathSimulator& simulator, SharedPlayhead record,
                             std::uint64_t frame_number, float frame_seconds);

// What the laser frame asks of the frame loop afterwards.
enum class RepaintAsk : std::uint8_t { none, now, after_raster_frame };
inline constexpr std::uint64_t kRasterFrameNanoseconds = 20833334;

// The laser frame's local advance.
RepaintAsk advance_local_playhead(ToolpathSimulator& simulator, float frame_seconds);

}  // namespace app::sim
