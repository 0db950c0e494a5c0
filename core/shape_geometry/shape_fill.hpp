#pragma once
// The fill polygons of a shape: the area it encloses, in project units. What
// a pocket clears, what the boolean and offset drawing operations combine,
// what nesting packs and what the keep-out check avoids.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/shape_geometry/laser/config.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::shape_fill {

using core::geometry::PointF32;
using core::geometry::PolygonF64;

// The fill polygons of the shape in the unit, from a process-wide cache of at
// most 128 entries. The cache key covers the shape's revision, name, layer,
// the unit, the kind and a few values of the geometry (for most kinds the
// bounding box), so a shape edited without a new revision may be served its
// old fill until the revision changes. Results are copies.
std::vector<PolygonF64> shape_fill_polygons_for_boolean(const core::drawing::Shape& shape,
                                                        core_types::units::Unit unit);

// Fill polygons computed from the geometry alone: corner radii and fillets
// are not applied; arcs, text, raster images and 3D models give none.
std::vector<PolygonF64> primitive_shape_fill_polygons(const core::drawing::Shape& shape);

// Points along a G2 (clockwise) or G3 arc from start to end about
// start + (i, j), start excluded, in `segments` equal steps (2 when fewer
// than 3). A start equal to the end gives a full turn. A positive
// `tolerance` adds steps by the rule of a joined path's arcs: steps of at
// most 7.5 degrees whose chords stray no more than that from the arc, at
// most kMaxJoinedArcSteps of them.
std::vector<PointF32> sample_g2g3_arc_to_points(bool clockwise, std::uint32_t segments, PointF32 start,
                                                PointF32 end, float i, float j, float tolerance = 0.0f);

// The laser settings a fill traces a shape's cut with, in the unit: "mm"
// with 3 decimals, feeds 6000 and 3000 (in inches "in", 4 decimals and the
// same feeds converted), 20 % of 1000, one pass, laser mode and air assist
// on, the bridge's two switches off.
core::laser::LaserOutputSettings fill_laser_settings(core_types::units::Unit unit);

// The route by which a fill gets the ring traced by a shape's on-line laser
// cut (closed, as its last point repeats its first), or nothing. The CNC
// writers and the program reader live in the G-code layer, above this one,
// which installs the route here when the program starts; while no route is
// installed, every kind that would be traced from its cut takes the fill
// computed from its geometry.
using OnLineCutRoute = std::optional<std::vector<PointF32>> (*)(const core::drawing::Shape&,
                                                                const core::laser::LaserOutputSettings&);
void set_on_line_cut_route(OnLineCutRoute route);
OnLineCutRoute on_line_cut_route();

namespace detail {
// For tests: how many fills were computed (not served from the cache) in
// this process, and how many entries the cache holds.
std::uint64_t fill_computation_count();
std::size_t fill_cache_size();
bool fill_cache_contains(std::uint64_t key);
std::vector<std::uint64_t> fill_cache_keys();
std::uint64_t fill_cache_key(const core::drawing::Shape& shape, core_types::units::Unit unit);
}  // namespace detail

}  // namespace core::shape_fill
