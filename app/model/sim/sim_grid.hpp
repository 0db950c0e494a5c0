#pragma once
// The sheet grid of the simulator's view: major lines at every multiple of
// a step chosen from the zoom, minor lines between them when they are far
// enough apart, lines along the box edges that miss the grid, and the grid
// numbers. Everything is in world coordinates on the stock top; the caller
// projects and paints.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model/canvas/rulers.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core_types/units.hpp"

namespace app::sim {

enum class GridLineRole : std::uint8_t { zero, major, edge, minor };

struct GridLine {
  Vec3 a{};
  Vec3 b{};
  GridLineRole role = GridLineRole::major;
  float width = 1.0f;
  bool x_line = true;  // runs along y at a fixed x
  float value = 0.0f;  // the x or y it stands at
};

// Every multiple of `step` from `low` to `high`, both ends within 0.001.
std::vector<float> grid_positions(float low, float high, float step);

struct SimGrid {
  canvas::RulerInterval interval;
  std::vector<float> xs;
  std::vector<float> ys;
  // Major lines (x then y), then the edge lines, then the minor lines.
  std::vector<GridLine> lines;
};

// The grid over the box's x-y extent at height z, with `points_per_unit`
// screen points per project unit.
SimGrid plan_sim_grid(Vec3 box_min, Vec3 box_max, float z, core_types::units::Unit unit, float points_per_unit);

// A grid number: a whole number when within 0.01 above its whole part, else
// one decimal. The 3D labels write anything below 0.0005 in size as 0.
std::string grid_value_text(float value, bool three_d = false);

// Where a 3D grid number is centred: 12 points beyond the line's end that is
// higher on screen (x lines) or further left (y lines), along the line. None
// for a line shorter than 2 points on screen.
std::optional<canvas::Point> grid_label_anchor(canvas::Point p0, canvas::Point p1, bool x_line);

// The sides of the box (y min, y max, x min, x max) whose outward normal,
// turned by the camera orientation (x, y, z, w), points at the viewer.
std::array<bool, 4> sides_facing_viewer(const std::array<float, 4>& orientation);

}  // namespace app::sim
