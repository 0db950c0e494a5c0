/*
 * Fits regions of tool-centre positions into a limit region. A region that strays past the limit
 * only within a small tolerance keeps its shape, with stray vertices pulled back; any other is cut
 * to the limit and its slivers are dropped. The group form runs the same clamp on one entry at a
 * time.
 */
#include "core/gcode/pocket/centre_limits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry/boolean.hpp"

namespace core::gcode::pocket {

namespace {

namespace gb = core::geometry::boolean;

// Open rings and rings of fewer than three points count as no area. The sign is dropped, so the
// winding direction does not matter.
double ring_abs_area(const RingF64& ring) {
  if (ring.size() < 3 || !(ring.front() == ring.back())) return 0.0;
  return std::fabs(core::geometry::ring_signed_area(ring));
}

double region_area(const PolygonF64& p) {
  double a = ring_abs_area(p.exterior);
  for (const RingF64& h : p.holes) a -= ring_abs_area(h);
  return std::fabs(a);
}

bool strictly_inside(const PointF64& v, const Polygons& grown) {
  using core::geometry::RingPosition;
  for (const PolygonF64& g : grown) {
    if (core::geometry::point_position_in_ring(v, g.exterior) != RingPosition::Inside) continue;
    bool in_hole = false;
    for (const RingF64& h : g.holes) {
      // A point on a hole's edge counts as in the hole, just as one on the exterior's edge is
      // refused above.
      if (core::geometry::point_position_in_ring(v, h) != RingPosition::Outside) in_hole = true;
    }
    if (!in_hole) return true;
  }
  return false;
}

// Returns p itself when the limit has no segment; of equally near points the first found wins.
PointF64 closest_on_rings(const PointF64& p, const Polygons& limit) {
  PointF64 best = p;
  double best_d = std::numeric_limits<double>::infinity();
  auto visit = [&](const RingF64& ring) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const PointF64& a = ring[i];
      const PointF64& b = ring[i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      // The projection is held to the segment: from (0,0) to (10,0) with p at (12,3), t is 1.2,
      // clamped to 1, which gives (10,0). A zero-length segment uses its start.
      const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      const PointF64 c{a.x + t * dx, a.y + t * dy};
      const double d = std::hypot(p.x - c.x, p.y - c.y);
      if (d < best_d) {
        best_d = d;
        best = c;
      }
    }
  };
  for (const PolygonF64& l : limit) {
    visit(l.exterior);
    for (const RingF64& h : l.holes) visit(h);
  }
  return best;
}

}  // namespace

Polygons tool_centre_limit(const PolygonF64& limit, double a) {
  if (a > 1e-9) return gb::clipper_offset_geo({limit}, false, -a);
  return {limit};
}

Polygons clamp_tool_centres_to(Polygons centres, const Polygons& limit, float u) {
  if (limit.empty()) return centres;
  const double ud = static_cast<double>(u);
  const Polygons grown = gb::clipper_offset_geo(limit, false, 0.01 * ud);
  // Scales with u squared because it is compared with areas.
  const double e = 1e-4 * ud * ud;
  Polygons out;
  for (PolygonF64& p : centres) {
    const Polygons outside = gb::boolean_combine_geo({p}, grown, gb::kCombineDifference);
    // True as well when the difference is empty, the case of a region wholly inside.
    const bool inside = std::all_of(outside.begin(), outside.end(),
                                    [&](const PolygonF64& piece) { return region_area(piece) < e; });
    if (inside) {
      auto fix = [&](RingF64& ring) {
        for (PointF64& v : ring) {
          // Tested against the grown limit but moved to the limit itself, so a vertex between the
          // two stays where it is.
          if (!strictly_inside(v, grown)) v = closest_on_rings(v, limit);
        }
      };
      fix(p.exterior);
      for (RingF64& h : p.holes) fix(h);
      out.push_back(std::move(p));
      continue;
    }
    for (PolygonF64& piece : gb::boolean_combine_geo({p}, limit, gb::kCombineIntersection)) {
      if (region_area(piece) >= e) out.push_back(std::move(piece));
    }
  }
  return out;
}

std::vector<OffsetRingGroup> clamp_tool_centre_groups_to(std::vector<OffsetRingGroup> groups, const Polygons& limit,
                                                         float u) {
  std::vector<OffsetRingGroup> out;
  for (OffsetRingGroup& group : groups) {
    OffsetRingGroup kept;
    for (OffsetRing& entry : group) {
      for (PolygonF64& p : clamp_tool_centres_to({std::move(entry.ring)}, limit, u)) {
        // When a ring is split, each piece keeps the offset of the entry it came from.
        kept.push_back({entry.offset, std::move(p)});
      }
    }
    if (!kept.empty()) out.push_back(std::move(kept));
  }
  return out;
}

}  // namespace core::gcode::pocket
