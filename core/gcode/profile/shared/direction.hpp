#pragma once
// Where a closed or open profile starts, and how its per-corner settings
// follow the rotation and reversal of its point list.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shapes/kinds/fillet.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"

namespace core::gcode::profile::shared::direction {

using core::gcode::fillet::FilletType;
using core::gcode::tool_compensation::ProfileType;
using core::geometry::PointF32;

// Corner settings by vertex index, as the shapes keep them.
using CornerRadii = std::unordered_map<std::uint64_t, float>;
using CornerTypes = std::unordered_map<std::uint64_t, FilletType>;

struct AdjustedStart {
  std::vector<PointF32> points;  // the path rotated to begin at the start vertex
  PointF32 start;                // where the cut begins
  CornerRadii radii;             // the radius map re-indexed for `points`
  bool operator==(const AdjustedStart&) const = default;
};

// Rotates the tool-centre `path` to begin at vertex `start_index` (or, when
// none is given, at the vertex nearest `start_position`, the lower index on
// a tie) and finds where the cut leaves that vertex: the end of its rounding
// arc when it is rounded, the vertex itself when sharp.
//
// A closed path repeats its first point at the end; its corners count modulo
// n − 1. A corner's radius is its entry in `radii`, else `default_radius`
// when `use_default_radius` is set, else the corner is sharp. With a usable
// `contour` (present, `use_contour` set, one point per path point) a
// Regular corner's arc is the contour's rounding carried onto the path
// (outside cuts round only convex corners and explicit radii); otherwise the
// rounding is made on the path itself, reduced to what its edges allow.
// Radius entries follow the rotation (those past the ring's vertices are
// dropped); `types` is not re-indexed. Fewer than 3 points: the path, the
// start position and the radii unchanged.
AdjustedStart calculate_adjusted_start_and_reorder_points(
    const std::vector<PointF32>& path, const CornerRadii& radii, const CornerTypes& types, bool use_default_radius,
    bool closed, const std::optional<std::vector<PointF32>>& contour, bool use_contour, ProfileType side,
    bool contour_clockwise, std::optional<std::uint64_t> start_index, float default_radius, PointF32 start_position,
    float unit_scale);

// The radius map of a path of `n` points re-indexed for the reversed path.
// A closed path whose `points` repeat the first point at the end (or are not
// given) has n − 1 vertices and vertex 0 stays 0; an open one maps i to
// m − 1 − i. Entries past the vertices are dropped.
CornerRadii map_corner_fillets_for_reversal_with_points(const CornerRadii& radii, std::uint64_t n, bool closed,
                                                        const std::vector<PointF32>& points);

// True for an outside cut where `applies` is set and the corner at `index`
// is a Regular corner rounded only by the global radius (no radius entry, or
// one within 1e-6 of `global_radius`).
bool is_global_natural_outside_corner(ProfileType side, bool applies, const CornerRadii& radii,
                                      const CornerTypes& types, std::uint64_t index, float global_radius);

}  // namespace core::gcode::profile::shared::direction
