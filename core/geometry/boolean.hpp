#pragma once
// Set operations and offsets of polygon sets in project units, at the calling
// thread's precision multiplier. Results have their winding normalised
// (exterior counter-clockwise, holes clockwise) and their holes regrouped.
// Degenerate input (empty sets, zero distances) gives empty or unchanged
// results, never an error.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/result.hpp"

namespace core::geometry::boolean {

using PolygonSet = std::vector<PolygonF64>;

// Combination codes of `boolean_combine_geo`.
inline constexpr std::uint8_t kCombineUnion = 0;
inline constexpr std::uint8_t kCombineDifference = 1;  // 2 means the same
inline constexpr std::uint8_t kCombineIntersection = 3;
inline constexpr std::uint8_t kCombineXor = 4;  // and every higher code

// max((100 / m) × 0.01, |d| × 0.001): 0.01 mm at least.
double standard_arc_tolerance(double distance);
// max((100 / m) × 0.002, |d| × 0.0002, 0.0001).
double smooth_arc_tolerance(double distance);
// (100 / m) × 0.001: for round joins that put a tool centre at its distance
// from a wall. The library places the vertices of a join on the radius and
// may make the last step of a join one and a half steps long, so its chords
// come inside the radius by up to 2.25 × the tolerance, here 0.00225 mm.
double wall_arc_tolerance();

PolygonSet boolean_union_geo(const PolygonSet& polygons);
PolygonSet boolean_combine_geo(const PolygonSet& first, const PolygonSet& second, std::uint8_t code);
ClipperPolygons clipper_boolean_raw(const ClipperPolygons& first, const ClipperPolygons& second,
                                    std::uint8_t code);

// Folds, front to back.
PolygonSet boolean_xor_many(const std::vector<PolygonSet>& sets);
PolygonSet boolean_intersect_many(const std::vector<PolygonSet>& sets);
PolygonSet boolean_difference_first_from_rest(const PolygonSet& first, const std::vector<PolygonSet>& rest);
PolygonSet boolean_union_shape_fills(const std::vector<PolygonSet>& sets);

// Offset with miter joins (falling back to round joins when the miter offset
// vanishes) or round joins; outward for positive d. Round joins take the wall
// arc tolerance: callers put tool centres on these offsets.
PolygonSet clipper_offset_geo(const PolygonSet& polygons, bool miter, double d);
// Round joins with the smooth arc tolerance.
PolygonSet clipper_offset_geo_smooth(const PolygonSet& polygons, double d);
// Shrinks by the inset distance by taking away the band around every ring;
// pieces smaller than 0.05 mm² are dropped.
PolygonSet clipper_inset_exact_geo(const PolygonSet& polygons, bool miter, double inset);
// Round-ended bands of half width w around open polylines.
PolygonSet inflate_open_polylines(const std::vector<std::vector<PointF64>>& lines, double half_width);

// Union of the bands reaching w to either side of every ring, with the given
// join. Large inputs are split over worker threads (one chunk per 1500 points,
// at most 8 workers), where every ring's band is made alone and merged with
// its neighbours' in list order; a worker that fails makes the call fail with
// "swept band chunk".
core_types::Result<PolygonSet> clipper_swept_band_joined(const PolygonSet& polygons, JoinType join, double w);
// The polygons grown by w with the given join, at the arc tolerance and grid
// the swept bands take: the outer side of the band around each outer ring,
// with all it encloses.
PolygonSet clipper_grown_as_band(const PolygonSet& polygons, JoinType join, double w);

// The offset result r of polygons by d, or a replacement that keeps the rings
// the offset lost: outward offsets keep holes when the band shows more rings,
// inward offsets that vanished become the exact inset.
PolygonSet keep_rings_clipper_dropped(const PolygonSet& polygons, bool miter, const PolygonSet& r, double d);

// Offset for profiling a closed joined path with a tool of the given diameter.
// Ring points within 0.0001 of the point before them on both axes (and a
// last point that close to the first) count as that point.
PolygonSet clipper_offset_geo_for_joined_path_closed_profile(const PolygonSet& polygons, bool miter, double d,
                                                             double tool_diameter);

namespace detail {

// Polygon index ranges [begin, end) of the swept band's chunks; one range
// means the work stays on the calling thread.
std::vector<std::pair<std::size_t, std::size_t>> swept_band_chunks(const PolygonSet& polygons);

// The band of one chunk, as clipping paths. Tests put their own in its place.
using SweptBandChunkWork =
    std::function<ClipperPolygons(std::span<const PolygonF64> chunk, JoinType join, double w, double arc_tolerance)>;

ClipperPolygons swept_band_chunk(std::span<const PolygonF64> chunk, JoinType join, double w, double arc_tolerance);

core_types::Result<PolygonSet> swept_band_joined(const PolygonSet& polygons, JoinType join, double w,
                                                 const SweptBandChunkWork& work);

}  // namespace detail

}  // namespace core::geometry::boolean
