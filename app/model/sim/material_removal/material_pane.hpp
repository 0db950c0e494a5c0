#pragma once
// Plain decisions of the material-removal pane: when the material changed
// enough to rebuild the grid, how far playback moves in a frame, the ball
// radius the stock renderer rounds walls with, and the colours of the
// toolpath lines drawn over the stock.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "core_types/units.hpp"

namespace app::sim::material_removal {

// Whether the project's material differs from the one the grid was sized
// for: a size differing by more than float epsilon, or another reference.
bool material_differs(const MaterialKey& key, float width, float height, float thickness,
                      core_types::units::ReferencePoint reference);

// The path distance one frame of playback covers: the whole path takes five
// seconds at speed 1; the frame interval counts between 1/240 and 0.1 s.
float playback_distance(double frame_interval, float total_length, float speed);

// Half the ball diameter shared by every ball-nose move (within 1e-4), else
// 0; 0 also without ball-nose moves.
float common_ball_radius(const SegmentStore& segments);

// The ball radius kept per loaded list, keyed by the load generation and the
// list itself so that a new list is never taken for the old one.
struct BallRadiusCache {
  std::optional<std::uint64_t> generation;
  SegmentList source;
  float radius = 0.0f;

  float update(const SegmentList& segments, std::uint64_t load_generation);
};

// The colour of a move drawn as a 2D line over the stock.
std::array<std::uint8_t, 4> path_line_colour(const ToolpathSegment& segment);
inline constexpr float kPathLineWidth = 1.5f;

}  // namespace app::sim::material_removal
