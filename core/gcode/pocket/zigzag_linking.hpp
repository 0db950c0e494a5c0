#pragma once
// Links between the cuts of a zigzag pocket: a link is fed at depth only
// when every piece of it keeps the tool centre inside the region the centre
// may reach. Segments are tested by sampling, never by exact intersection,
// and a point on a boundary (of the exterior or of a hole) counts as inside.
//
// Where a link may run ("the allowed area"): the union set when one is given
// and holds at least one polygon, else the pocket region.
//
// Lengths are in project units; u is one millimetre in project units at the
// calling thread's precision multiplier.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket::zigzag {

using core::geometry::PointF32;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using Polygons = std::vector<PolygonF64>;
using UnionSet = std::optional<Polygons>;

// --- clearance tests -----------------------------------------------------------

// Whether the polygon accepts the point: on the exterior's boundary, or inside
// it and not strictly inside a hole. A point within a rounding step of a
// 32-bit coordinate (at least 1e-5 u) of a ring counts as on it. An empty
// exterior accepts nothing.
bool zigzag_point_accepted(const PolygonF64& polygon, const PointF64& p);
// The same against the allowed area.
bool zigzag_point_allowed(const PolygonF64& region, const UnionSet& union_set, const PointF64& p);

// The n of the segment test: ⌈|B − A| / step⌉ held to 3 .. 64 for an
// axis-parallel segment up to 20 u long, to 8 .. 128 otherwise (a ceiling
// that is not a number counts as 0).
std::size_t zigzag_segment_sample_count(PointF64 a, PointF64 b, double step);

// Samples A + (i/n)(B − A), i = 0 .. n, all accepted, and so is the middle
// of every piece between two places where the segment meets a ring edge (a
// corner shorter than the sample spacing is not cut off unseen).
bool zigzag_segment_fully_inside_pocket(const PolygonF64& region, PointF64 a, PointF64 b, double step);
// The same, each sample accepted by at least one of the polygons.
bool zigzag_segment_fully_inside_union(const Polygons& polygons, PointF64 a, PointF64 b, double step);
// The segment test against the allowed area.
bool zigzag_segment_inside_link_discovery(const PolygonF64& region, const UnionSet& union_set, PointF64 a,
                                          PointF64 b, double step);

// Every leg start → waypoints → end passes the segment test; legs no longer
// than `min_leg` are not tested and the next leg starts where they began.
bool zigzag_strict_validate_feed_link(const PolygonF64& region, const UnionSet& union_set,
                                      const std::vector<PointF32>& waypoints, PointF32 start, PointF32 end,
                                      float min_leg, double step);

// Points along the straight chord A → B, B last and A left out, such that
// every piece between consecutive points passes the segment test; pieces
// that fail are halved (their midpoint must be allowed) down to depth 19.
// Points under 1e-5 apart give an empty list; nothing when no run is found.
std::optional<std::vector<PointF64>> zigzag_chord_interior_waypoints(const PolygonF64& region,
                                                                     const UnionSet& union_set,
                                                                     std::uint8_t depth, PointF64 a, PointF64 b,
                                                                     double step);

// --- in-plane links ----------------------------------------------------------------

// A → (Ax, y) → (Bx, y) → B; legs shorter than 1e-5 are not tested.
bool zigzag_vhv_bridge_ok(const PolygonF64& region, const UnionSet& union_set, PointF64 a, PointF64 b, double y,
                          double step);
// (Ax, y) when more than 1e-5 from Ay, (Bx, y) when Ax and Bx differ by more
// than 1e-5, then B.
std::vector<PointF32> zigzag_vhv_waypoints(PointF64 a, PointF64 b, double y);
// A → (x, Ay) → (x, By) → B; legs shorter than 1e-5 are not tested.
bool zigzag_hvh_bridge_ok(const PolygonF64& region, const UnionSet& union_set, PointF64 a, PointF64 b, double x,
                          double step);
// (x, Ay) when more than 1e-5 from Ax, (x, By) when Ay and By differ by more
// than 1e-5, then B.
std::vector<PointF32> zigzag_hvh_waypoints(PointF64 a, PointF64 b, double x);
// P1 when more than `threshold` from A, P2 when more than it from B, then B.
std::vector<PointF32> shifted_link(PointF64 a, PointF64 b, PointF64 p1, PointF64 p2, double threshold);

// The abscissae to try for HVH bridges, in trial order: all of at most 6 in
// list order, else the 6 of smallest bridge length, shortest first.
std::vector<double> zigzag_pick_best_candidates_by_cost(const std::vector<double>& candidates, PointF64 a,
                                                        PointF64 b);
// The same for the ordinates of VHV bridges.
std::vector<double> zigzag_pick_best_ordinates_by_cost(const std::vector<double>& candidates, PointF64 a,
                                                       PointF64 b);

// At most n values of the ascending list, evenly spread, both ends kept,
// values within 1e-6 of the one before dropped.
std::vector<double> zigzag_subsample_sorted_f64(const std::vector<double>& sorted, std::size_t n);

// The first link that passes, axis-parallel legs preferred: straight or
// shifted for nearly axis-parallel links, the chord, the corners, then VHV
// and HVH bridges through the midpoint, the ends and the candidates. The
// waypoints leave A out and end at B; nothing when no shape passes.
std::optional<std::vector<PointF32>> zigzag_in_plane_link_waypoints(const PolygonF64& region,
                                                                    const UnionSet& union_set,
                                                                    const std::vector<double>& ordinates,
                                                                    const std::vector<double>& abscissae,
                                                                    PointF64 a, PointF64 b, double step);

// --- boundary chains -----------------------------------------------------------------

struct RingHit {
  PointF64 point;
  std::size_t ring = 0;
  std::size_t edge = 0;
};

// The closest point on the ring made of its first `count` points (closing
// edge included) and the edge it lies on; the first edge wins ties.
std::pair<PointF64, std::size_t> zigzag_closest_point_on_ring(const std::vector<PointF64>& ring, std::size_t count,
                                                             PointF64 p);
// The closest point over the rings of at least 3 points; the earlier ring
// wins ties. Nothing when no ring qualifies.
std::optional<RingHit> zigzag_closest_on_all_rings(const std::vector<std::vector<PointF64>>& rings, PointF64 p);
double zigzag_polyline_len(const std::vector<PointF64>& points);

// A link from A along the nearer boundary ring the shorter way round to B
// (along the exterior when A and B are nearest to different rings),
// simplified to tolerance t; with a finite bulge limit a chord may only cut
// a bend deeper than the limit when its foot point is allowed. [B] when A
// and B see each other; nothing when no chain is found.
std::optional<std::vector<PointF32>> zigzag_boundary_chain_waypoints(const PolygonF64& region,
                                                                     const UnionSet& union_set, PointF64 a,
                                                                     PointF64 b, double step, double tolerance,
                                                                     double bulge_limit);

}  // namespace core::gcode::pocket::zigzag
