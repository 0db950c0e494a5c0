/*
 * Turns the measure tool's state into points and text rows, and condenses a joined path to a
 * segment count and a closed flag. measure_points and clear_measurement work on the stored state,
 * while the text functions depend just on the values passed to them.
 */
#include "app/model/drawing_ops/read_only_sidebars.hpp"

#include <cmath>
#include <variant>

#include "app/model/drawing_ops/qr_code.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

MeasurePoints measure_points(const state::MeasureState& measure) {
  MeasurePoints points;
  // In mode 0 without a second point, `first` may be left over from an earlier measurement, so it
  // is held back.
  if (measure.mode == 1 || measure.second) points.first = measure.first;
  points.second = measure.second;
  points.cursor = measure.live;
  return points;
}

void clear_measurement(state::MeasureState& measure) {
  measure.mode = 0;
  measure.first = {};
  measure.second.reset();
  measure.live.reset();
}

std::string measure_point_text(state::PointF32 point, int decimals, std::string_view unit) {
  std::string out = "(" + format_coord(point.x, decimals) + ", " + format_coord(point.y, decimals) + ") ";
  out += unit;
  return out;
}

MeasureValues measure_values(state::PointF32 first, state::PointF32 second, int decimals, std::string_view unit) {
  const float dx = second.x - first.x;
  const float dy = second.y - first.y;
  const std::string u(unit);
  MeasureValues values;
  values.distance = format_coord(std::sqrt(dx * dx + dy * dy), decimals) + " " + u;
  // atan2 uses the signs of both offsets and gives 0 when they are both zero; the factor turns
  // radians into degrees, so (3, 4) gives 53.1.
  values.angle = format_coord(std::atan2(dy, dx) * 57.29578f, 1) + "\u00b0";
  values.delta = "X " + format_coord(dx, decimals) + ", Y " + format_coord(dy, decimals) + " " + u;
  return values;
}

std::optional<JoinedPathSummary> joined_path_summary(const core::drawing::Shape& shape) {
  const auto* path = std::get_if<core::drawing::JoinedPath>(&shape.geometry);
  if (path == nullptr) return std::nullopt;
  return JoinedPathSummary{path->segments.size(), path->closed};
}

}  // namespace app::drawing_ops
