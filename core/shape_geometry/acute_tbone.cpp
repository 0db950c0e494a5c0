/*
 * Turns T-bone fillets at acute corners into dog-bone fillets. Polylines have each marked corner
 * measured, three-sided polygons are converted without measuring, and other geometry is left
 * alone. The input is never modified: a result is a changed copy, and an empty result means there
 * was nothing to change.
 */
#include "core/shape_geometry/acute_tbone.hpp"

#include <cmath>

namespace core::geometry::acute_tbone {

namespace {

using core::drawing::FilletType;

bool is_tbone(FilletType type) { return type == FilletType::TBoneEntry || type == FilletType::TBoneExit; }

}  // namespace

bool polyline_corner_is_acute(std::span<const core::drawing::Point> points, std::size_t index) {
  const std::size_t count = points.size();
  if (count < 3) return false;
  std::size_t prev = 0, next = 0, at = index;
  // A closed ring needs at least four points, a triangle plus its repeated start; three points
  // with equal ends are handled as an open line.
  const bool ring = count > 3 && std::fabs(points[count - 1].x - points[0].x) <= 0.0001f &&
                    std::fabs(points[count - 1].y - points[0].y) <= 0.0001f;
  if (ring) {
    // The last point repeats the first, so there are m distinct corners. In a closed square, m = 4
    // and index 4 means corner 0, with neighbours 3 and 1; using the repeat as a neighbour would
    // give an edge of almost no length.
    const std::size_t m = count - 1;
    if (index > m) return false;
    at = index % m;
    prev = (at + m - 1) % m;
    next = (at + 1) % m;
  } else {
    if (index < 1 || index + 1 >= count) return false;
    prev = index - 1;
    next = index + 1;
  }
  const float ax = points[prev].x - points[at].x, ay = points[prev].y - points[at].y;
  const float bx = points[next].x - points[at].x, by = points[next].y - points[at].y;
  const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  // An edge this short has no usable direction, and a zero length would divide by zero below.
  if (la <= 0.000001f || lb <= 0.000001f) return false;
  // The cosine of the corner is positive only below 90°: edges (1, 0) and (1, 1) give about 0.71,
  // while a right angle gives 0 and stays a T-bone.
  return (ax * bx + ay * by) / (la * lb) > 0.0f;
}

std::optional<core::drawing::ShapeGeometry> geometry_with_acute_tbones_as_dogbones(
    const core::drawing::ShapeGeometry& geometry) {
  if (const auto* line = std::get_if<core::drawing::Polyline>(&geometry)) {
    auto turns = [&](const auto& entry) {
      return is_tbone(entry.second) && polyline_corner_is_acute(line->points, static_cast<std::size_t>(entry.first));
    };
    // Look first, so that a line with nothing to convert is not copied.
    bool any = false;
    for (const auto& entry : line->fillet_type) any = any || turns(entry);
    if (!any) return std::nullopt;
    core::drawing::Polyline copy = *line;
    for (auto& entry : copy.fillet_type) {
      if (turns(entry)) entry.second = FilletType::DogBone;
    }
    return core::drawing::ShapeGeometry(std::move(copy));
  }
  if (const auto* polygon = std::get_if<core::drawing::Polygon>(&geometry)) {
    // In a regular polygon only three sides give acute corners, 60° against 90° for four. Entries
    // numbered 3 or more match no corner of a triangle and are kept as they are.
    if (polygon->sides != 3) return std::nullopt;
    auto turns = [](const auto& entry) { return entry.first < 3 && is_tbone(entry.second); };
    bool any = false;
    for (const auto& entry : polygon->fillet_type) any = any || turns(entry);
    if (!any) return std::nullopt;
    core::drawing::Polygon copy = *polygon;
    for (auto& entry : copy.fillet_type) {
      if (turns(entry)) entry.second = FilletType::DogBone;
    }
    return core::drawing::ShapeGeometry(std::move(copy));
  }
  return std::nullopt;
}

std::optional<core::drawing::Shape> shape_with_acute_tbones_as_dogbones(const core::drawing::Shape& shape) {
  auto geometry = geometry_with_acute_tbones_as_dogbones(shape.geometry);
  if (!geometry) return std::nullopt;
  core::drawing::Shape copy = shape;
  copy.geometry = std::move(*geometry);
  return copy;
}

}  // namespace core::geometry::acute_tbone
