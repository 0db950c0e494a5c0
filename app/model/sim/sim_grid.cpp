/*
 * Works out the grid drawn on a box in the simulator view, along with the text and place of its
 * labels. plan_sim_grid takes a step from the ruler intervals, turns it into positions along x and
 * y, and adds major lines first, then box edges, then minor lines. The label and side functions
 * hold no state and work from their arguments alone.
 */
#include "app/model/sim/sim_grid.hpp"

#include <charconv>
#include <cmath>

#include "app/model/sim3d/projection.hpp"

namespace app::sim {

namespace {

constexpr float kTolerance = 0.001f;

// The remainder can fall just above 0 or just below a full step, so both sides are tested. With
// first 0 and step 10, an edge at 29.9995 leaves 9.9995, which is 0.0005 short of a step and
// counts as on the grid.
bool on_grid(float edge, float first, float step) {
  const float d = std::fmod(std::fabs(edge - first), step);
  return d <= kTolerance || step - d <= kTolerance;
}

}  // namespace

std::vector<float> grid_positions(float low, float high, float step) {
  std::vector<float> out;
  // Written as a negation so that a NaN step is turned away along with zero and negative ones.
  if (!(step > 0.0f) || !std::isfinite(low) || !std::isfinite(high) || !std::isfinite(step)) return out;
  // Positions are whole multiples of the step: from -5 to 25 by 10 the indices are 0 to 2, giving
  // 0, 10 and 20. The tolerance keeps a line that sits on the limit but was rounded just past it.
  const double first = std::ceil((static_cast<double>(low) - kTolerance) / step);
  const double last = std::floor((static_cast<double>(high) + kTolerance) / step);
  if (last - first > 100000.0) return out;  // a degenerate step: nothing sensible to draw
  // Multiplying the index each time avoids the drift that adding the step over and over would
  // build up.
  for (double i = first; i <= last; i += 1.0) out.push_back(static_cast<float>(i * step));
  return out;
}

SimGrid plan_sim_grid(Vec3 box_min, Vec3 box_max, float z, core_types::units::Unit unit, float points_per_unit) {
  SimGrid grid;
  grid.interval = canvas::compute_ruler_intervals(unit, points_per_unit);
  const float step = grid.interval.step;
  grid.xs = grid_positions(box_min[0], box_max[0], step);
  grid.ys = grid_positions(box_min[1], box_max[1], step);
  auto major = [&](float v, bool x_line) {
    const bool zero = std::fabs(v) < kTolerance;
    GridLine line;
    line.a = x_line ? Vec3{v, box_min[1], z} : Vec3{box_min[0], v, z};
    line.b = x_line ? Vec3{v, box_max[1], z} : Vec3{box_max[0], v, z};
    line.role = zero ? GridLineRole::zero : GridLineRole::major;
    line.width = zero ? 2.0f : 1.0f;
    line.x_line = x_line;
    line.value = v;
    grid.lines.push_back(line);
  };
  for (float x : grid.xs) major(x, true);
  for (float y : grid.ys) major(y, false);

  auto edge = [&](float v, bool x_line, const std::vector<float>& positions) {
    // An edge that falls on a major line is left out so the two are not drawn over each other. For
    // a box from 0 to 25 with step 10, the edge at 0 is dropped and the one at 25 stays.
    if (!positions.empty() && on_grid(v, positions.front(), step)) return;
    GridLine line;
    line.a = x_line ? Vec3{v, box_min[1], z} : Vec3{box_min[0], v, z};
    line.b = x_line ? Vec3{v, box_max[1], z} : Vec3{box_max[0], v, z};
    line.role = GridLineRole::edge;
    line.x_line = x_line;
    line.value = v;
    grid.lines.push_back(line);
  };
  edge(box_min[0], true, grid.xs);
  edge(box_max[0], true, grid.xs);
  edge(box_min[1], false, grid.ys);
  edge(box_max[1], false, grid.ys);

  const std::uint32_t n = grid.interval.subdivisions;
  // Minor lines appear only when they are more than 3 points apart. A step of 10 at 2 points per
  // unit with 5 subdivisions gives 4 and draws them, while 10 subdivisions give 2 and do not.
  if (n >= 2 && step * points_per_unit / static_cast<float>(n) > 3.0f) {
    auto minors = [&](const std::vector<float>& positions, bool x_line) {
      const float low = x_line ? box_min[0] : box_min[1];
      const float high = x_line ? box_max[0] : box_max[1];
      for (float p : positions) {
        for (std::uint32_t k = 1; k < n; ++k) {
          const float v = p + step * static_cast<float>(k) / static_cast<float>(n);
          // The subdivisions after the last major line can run past the box, so they are cut off
          // here.
          if (v < low - kTolerance || v > high + kTolerance) continue;
          GridLine line;
          line.a = x_line ? Vec3{v, box_min[1], z} : Vec3{box_min[0], v, z};
          line.b = x_line ? Vec3{v, box_max[1], z} : Vec3{box_max[0], v, z};
          line.role = GridLineRole::minor;
          line.width = 0.5f;
          line.x_line = x_line;
          line.value = v;
          grid.lines.push_back(line);
        }
      }
    };
    minors(grid.xs, true);
    minors(grid.ys, false);
  }
  return grid;
}

std::string grid_value_text(float value, bool three_d) {
  if (!std::isfinite(value)) return {};
  if (three_d && std::fabs(value) < 0.0005f) return "0";
  char buffer[64];
  const double whole = std::trunc(static_cast<double>(value));
  std::to_chars_result result;
  // A value just above a whole number is written without decimals, so 12.004 becomes 12 while 12.5
  // keeps its one digit.
  if (std::fabs(static_cast<double>(value) - whole) < 0.01) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(whole));
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 1);
  }
  // std::to_chars writes no terminating zero, so the string's end has to come from the returned
  // pointer.
  return std::string(buffer, result.ptr);
}

std::optional<canvas::Point> grid_label_anchor(canvas::Point p0, canvas::Point p1, bool x_line) {
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A line this short has no dependable direction and the division below could be by zero. The
  // negated test also catches NaN.
  if (!(length >= 2.0f)) return std::nullopt;
  const bool first_end = x_line ? p0.y < p1.y : p0.x < p1.x;
  const canvas::Point end = first_end ? p0 : p1;
  const canvas::Point other = first_end ? p1 : p0;
  const float ux = (end.x - other.x) / length, uy = (end.y - other.y) / length;
  // The label sits 12 points beyond the chosen end, along the line. An x line from (100, 20) to
  // (100, 220) picks the first end and puts its label at (100, 8).
  return canvas::Point{end.x + ux * 12.0f, end.y + uy * 12.0f};
}

std::array<bool, 4> sides_facing_viewer(const std::array<float, 4>& orientation) {
  const sim3d::Vec3f normals[4] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::array<bool, 4> out{};
  // The results follow the order of the normals: low y, high y, low x, high x. A side faces the
  // viewer when its turned normal has a positive z, and the small threshold leaves out sides seen
  // edge-on.
  for (int i = 0; i < 4; ++i) out[i] = sim3d::view_rotate(orientation, normals[i])[2] > 0.001f;
  return out;
}

}  // namespace app::sim
