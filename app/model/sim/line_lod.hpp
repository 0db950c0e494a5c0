#pragma once
// The simulator's toolpath drawn with the interface painter: which moves
// become lines, in which colour and width. A large job is thinned out: a
// stride groups consecutive moves, straight runs of alike moves collapse
// into one line, and a line budget caps what one frame draws. Lines are in
// world coordinates; the caller projects them.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"

namespace app::sim {

struct ToolpathSimulator;

using Rgb = std::array<std::uint8_t, 3>;

inline constexpr Rgb kRapidColour{255, 145, 145};
inline constexpr Rgb kPlungeColour{255, 200, 0};
inline constexpr Rgb kCutColour{0, 127, 255};
inline constexpr Rgb kFinishColour{0, 255, 150};
inline constexpr Rgb kWhite{255, 255, 255};

// The colour of a move by its kind and pocket pass alone.
Rgb move_colour(const ToolpathSegment& segment);
// The laser power ramp, p clamped to 0..1.
Rgb laser_ramp(float p);

// What the painter needs to know of the simulator besides the moves.
struct PaintFacts {
  bool laser = false;  // the project is a laser cutter's
  bool raster_preview = false;
  bool spindle_varies = false;
  std::uint32_t max_spindle = 0;
  float laser_power_reference = 0.0f;
  bool show_rapids = true;
  bool inch = false;
};

PaintFacts paint_facts(const ToolpathSimulator& simulator, bool laser);

// The colour of one move as the painter draws it.
Rgb painter_colour(const ToolpathSegment& segment, const PaintFacts& facts);

// How far the drawing goes: every move before the playhead while playing or
// after a seek, every move before playback has run.
std::uint64_t visible_end(const ToolpathSimulator& simulator);

// The thinning of a job of n moves with `end` visible.
struct LodPlan {
  std::uint64_t stride = 1;
  std::optional<std::uint64_t> budget;  // none: no line budget
  std::uint64_t k = 32;                 // longest range drawn move by move
};
LodPlan lod_plan(std::uint64_t n, std::uint64_t end, bool playing, bool raster_preview_laser);

struct PainterLine {
  Vec3 a{};
  Vec3 b{};
  Rgb colour{};
  float width = 1.5f;
  bool operator==(const PainterLine&) const = default;
};

// Every line the painter draws for the simulator this frame, in order.
std::vector<PainterLine> painter_lines(const ToolpathSimulator& simulator, bool laser);

}  // namespace app::sim
