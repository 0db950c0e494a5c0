#pragma once
// How large a corner fillet may be so that it stays on its two edges once
// the fillets already on the neighbouring corners have taken their share of
// those edges: for one corner of a chain, for the picked corners of a
// regular polygon or a polyline, and the four radii of a rectangle reduced
// until each fits beside the others. Lengths are 32-bit floats in project
// units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <span>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

using core::geometry::PointF32;

// Stands for "no limit".
inline constexpr float kNoFilletLimit = std::numeric_limits<float>::max();

// The largest fillet at corner c of the chain a–b–c–d–e, where b and d carry
// fillets rb and rd and a and e lie beyond them. 0 at a straight, folded or
// degenerate corner and where a neighbour has used up an edge; never
// negative.
float ui_cap_fillet_with_neighbors(PointF32 a, PointF32 b, PointF32 c, PointF32 d, PointF32 e, float rb, float rd);

// The least cap over the picked vertices of a regular polygon of `sides`
// sides and vertex radius `radius`; no limit with fewer than 3 sides or
// when no picked vertex is below `sides`.
float ui_min_fillet_cap_polygon(std::uint64_t sides, float radius, const core::drawing::CornerMap<float>& radii,
                                const std::set<std::size_t>& picked);

// The least cap over the picked points of a polyline, its points as stored.
// A polyline of more than 3 points whose last point repeats the first is
// closed, and its repeated point is corner 0; otherwise only interior
// points have a cap. No limit with fewer than 3 points or when no picked
// point qualifies.
float ui_min_fillet_cap_polyline(std::span<const PointF32> points, const core::drawing::CornerMap<float>& radii,
                                 const std::set<std::size_t>& picked);

// A rectangle's corner radii (top left, top right, bottom right, bottom
// left) reduced until each fits beside the others: negative radii become 0,
// each pass caps the corners in turn with the radii of the pass so far, and
// passes repeat while one changed, at most 8. All zero when the width or
// height is not above 0.
std::array<float, 4> clamp_square_corner_radii_for_ui(std::array<float, 4> radii, float center_x, float center_y,
                                                      float width, float height, float rotation_degrees);

// One radius for all four corners of a rectangle: `radius` (negative taken
// as 0) cut to the largest radius that all four corners can share, so that
// `clamp_square_corner_radii_for_ui` keeps the four equal. 0 when the width
// or height is not above 0.
float clamp_equal_square_corner_radius(float radius, float center_x, float center_y, float width, float height,
                                       float rotation_degrees);

// The rectangle's corner points in that corner order, turned by the
// rotation about the centre.
std::array<PointF32, 4> square_corner_points(float center_x, float center_y, float width, float height,
                                             float rotation_degrees);

// The cap of corner i of a rectangle beside the radii it has now.
float square_corner_cap(const std::array<PointF32, 4>& corners, const std::array<float, 4>& radii, std::size_t i);

}  // namespace app::drawing_ops
