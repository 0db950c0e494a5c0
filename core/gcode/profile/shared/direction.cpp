/*
 * Rotates a profile's point list to a chosen start vertex, finds where the cut begins, and
 * re-indexes per-corner radii for the rotated or the reversed list. The rotation entry point
 * bundles its arguments, picks the start vertex, asks the corner helpers for the end of the
 * rounding arc, then builds the new points and radius map. Corners are looked up by their original
 * indices throughout, and no state outlives a call.
 */
#include "core/gcode/profile/shared/direction.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/motion/fillet_arc.hpp"
#include "core/gcode/profile/shared/offset_helpers.hpp"
#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::shared::direction {

using namespace core::geometry::vector_math;

namespace {

bool same_point(PointF32 a, PointF32 b) { return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f; }

// Reads path[0] unchecked, so the path must not be empty. The strict comparison keeps the first of
// equal distances, so a closing point equal to vertex 0 never displaces it.
std::uint64_t nearest_vertex(const std::vector<PointF32>& path, PointF32 to) {
  std::uint64_t best = 0;
  float best_distance = distance(path[0], to);
  for (std::uint64_t i = 1; i < path.size(); ++i) {
    const float d = distance(path[i], to);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// Holds references, so it must not outlive the call's arguments. When the contour is set, one
// index names the same corner in both lists.
struct Inputs {
  const std::vector<PointF32>& path;
  const CornerRadii& radii;
  const CornerTypes& types;
  bool use_default_radius;
  const std::vector<PointF32>* contour;  // null when not used
  ProfileType side;
  bool contour_clockwise;
  float default_radius;
  float unit_scale;
};

// The rounding made on the path itself, reduced to what its edges allow.
PointF32 leave_on_path(const Inputs& in, std::uint64_t p, std::uint64_t c, std::uint64_t q, float radius) {
  const float limit = offset_helpers::fillet_radius_limit(in.path[p], in.path[c], in.path[q]);
  const float r = std::min(radius, limit);
  // A corner with too little room stays sharp: a requested 5 cut down to 0.4 is under a tenth of
  // it (0.5), so the vertex itself is returned.
  if (r < 0.1f * radius || r < 0.1f * in.unit_scale) return in.path[c];
  const std::optional<fillet::FilletArc> arc = fillet::calculate_fillet_arc(in.path[p], in.path[c], in.path[q], r);
  return arc ? arc->end : in.path[c];
}

// Where the cut leaves corner c (neighbours p and q).
PointF32 leaving_point(const Inputs& in, std::uint64_t p, std::uint64_t c, std::uint64_t q) {
  const auto entry = in.radii.find(c);
  float radius = 0.0f;
  if (entry != in.radii.end()) {
    radius = entry->second;
  } else if (in.use_default_radius) {
    radius = in.default_radius;
  } else {
    return in.path[c];
  }
  const auto type = in.types.find(c);
  const bool regular = type == in.types.end() || type->second == FilletType::Regular;
  if (!in.contour || !regular) return leave_on_path(in, p, c, q, radius);

  const std::vector<PointF32>& contour = *in.contour;
  if (in.side == ProfileType::Outside) {
    const bool explicit_radius = entry != in.radii.end() && std::fabs(entry->second) > 1e-6f;
    // The cross product's sign gives the bend and the winding tells convex from reflex. At (10,
    // 10) of the clockwise square in the tests it is 100, so the comparison is false, differs from
    // true, and the corner is convex.
    const bool convex = (cross(sub(contour[p], contour[c]), sub(contour[q], contour[c])) <= 0.0f) !=
                        in.contour_clockwise;
    if (!explicit_radius && !convex) return in.path[c];
    // An entry equal to the default counts as the default. With the path 1 outside the contour, a
    // default of 1 leaves (11, 11) at (11, 10), while an explicit 2 goes on below, becomes radius
    // 3 and leaves at (11, 8).
    if (in.use_default_radius &&
        (entry == in.radii.end() || std::fabs(entry->second - in.default_radius) <= 1e-6f))
      return leave_on_path(in, p, c, q, radius);
  }
  const std::optional<fillet::FilletArc> arc = offset_helpers::calculate_offset_regular_fillet(
      contour[p], contour[c], contour[q], in.path[p], in.path[c], in.path[q], radius, in.unit_scale);
  return arc ? arc->end : in.path[c];
}

}  // namespace

AdjustedStart calculate_adjusted_start_and_reorder_points(
    const std::vector<PointF32>& path, const CornerRadii& radii, const CornerTypes& types, bool use_default_radius,
    bool closed, const std::optional<std::vector<PointF32>>& contour, bool use_contour, ProfileType side,
    bool contour_clockwise, std::optional<std::uint64_t> start_index, float default_radius, PointF32 start_position,
    float unit_scale) {
  const std::uint64_t n = path.size();
  if (n < 3) return AdjustedStart{path, start_position, radii};
  const bool contour_used = contour && use_contour && contour->size() == n;
  const Inputs in{path,       radii,          types, use_default_radius, contour_used ? &*contour : nullptr,
                  side,       contour_clockwise,     default_radius,     unit_scale};
  const std::uint64_t s = start_index ? *start_index : nearest_vertex(path, start_position);

  AdjustedStart result;
  // The cut begins where the path leaves the last corner it visits: the
  // start vertex itself for a closed path, the last inner vertex of an open
  // one (none when the start leaves no corner ahead of it).
  if (closed) {
    const std::uint64_t corners = n - 1;
    const std::uint64_t c = s % corners;
    // Adding the count before subtracting 1 keeps the unsigned index from wrapping at vertex 0,
    // whose predecessor is n − 2.
    result.start = leaving_point(in, (c + corners - 1) % corners, c, (c + 1) % corners);
  } else if (s < n && n - s > 2) {
    // Testing s < n first keeps n − s from wrapping. With 4 points, s = 1 leaves 3 and uses corner
    // 2; s = 2 takes the fallback.
    result.start = leaving_point(in, n - 3, n - 2, n - 1);
  } else {
    result.start = start_position;
  }

  if (closed) {
    // A closing duplicate is left out of the rotation, or it would land mid-list; the new first
    // point is repeated at the end instead.
    const std::uint64_t m = same_point(path.front(), path.back()) ? n - 1 : n;
    const std::uint64_t first = s % m;
    result.points.reserve(n);
    for (std::uint64_t k = 0; k < m; ++k) result.points.push_back(path[(first + k) % m]);
    if (m < n) result.points.push_back(result.points.front());
    for (const auto& [i, radius] : radii) {
      // With m = 4 and first = 2, entry 3 moves to 1 and entry 0 to 2.
      if (i < m) result.radii[(i + m - first) % m] = radius;
    }
  } else {
    const std::uint64_t first = s % n;
    result.points.reserve(n);
    for (std::uint64_t k = 0; k < n; ++k) result.points.push_back(path[(first + k) % n]);
    for (const auto& [i, radius] : radii) result.radii[i < first ? i + n - first : i - first] = radius;
  }
  return result;
}

CornerRadii map_corner_fillets_for_reversal_with_points(const CornerRadii& radii, std::uint64_t n, bool closed,
                                                        const std::vector<PointF32>& points) {
  std::uint64_t m = n;
  if (closed && n > 1 && (points.empty() || (points.size() >= 2 && same_point(points.front(), points.back()))))
    m = n - 1;
  CornerRadii mapped;
  for (const auto& [i, radius] : radii) {
    // Dropping these first keeps m − 1 − i from wrapping, and for n = 0 the modulo by zero is
    // never reached.
    if (i >= m) continue;
    mapped[closed ? (m - i) % m : m - 1 - i] = radius;
  }
  return mapped;
}

// A missing type counts as Regular; the corner's convexity is not tested here.
bool is_global_natural_outside_corner(ProfileType side, bool applies, const CornerRadii& radii,
                                      const CornerTypes& types, std::uint64_t index, float global_radius) {
  if (side != ProfileType::Outside || !applies) return false;
  const auto type = types.find(index);
  if (type != types.end() && type->second != FilletType::Regular) return false;
  const auto entry = radii.find(index);
  return entry == radii.end() || std::fabs(entry->second - global_radius) <= 1e-6f;
}

}  // namespace core::gcode::profile::shared::direction
