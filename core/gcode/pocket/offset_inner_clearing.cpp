/*
 * Looks for uncut room inside the front ring of each eligible group and adds the rings that fill
 * it. The front ring is inset step by step on its own, and each resulting ring must then pass
 * three filters in turn: inside a shell, clear of the islands, and not a repeat of a ring already
 * held. Survivors go in front of the group's existing rings. Offsets are signed totals measured
 * from the boundary, so inward steps make them more negative.
 */
#include "core/gcode/pocket/offset_inner_clearing.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/region_matching.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket {

namespace {

constexpr double kMiterLimit = 3.0;
constexpr int kMaxInnerLevels = 500;

using core::geometry::RingPosition;
namespace robust = core::geometry::robust;

// A point on the exterior or on a hole's edge counts as outside, because both comparisons demand a
// strict position.
bool strictly_in_filled(const PointF64& p, const PolygonF64& ring) {
  if (robust::point_ring_position(p, ring.exterior) != RingPosition::Inside) return false;
  return std::none_of(ring.holes.begin(), ring.holes.end(), [&](const RingF64& h) {
    return robust::point_ring_position(p, h) != RingPosition::Outside;
  });
}

// The box comparison is a cheap rejection before the point tests. A vertex on the shell's outline
// fails, since only Inside passes. Holes of the shell are not consulted; holes of the first inset
// arrive separately as islands.
bool lies_in_shell(const PolygonF64& candidate, const PolygonF64& shell) {
  const std::optional<Bounds> cb = ring_box(candidate.exterior);
  const std::optional<Bounds> sb = ring_box(shell.exterior);
  if (!cb || !sb) return false;
  if (cb->min_x < sb->min_x || cb->max_x > sb->max_x || cb->min_y < sb->min_y || cb->max_y > sb->max_y) return false;
  return std::all_of(candidate.exterior.begin(), candidate.exterior.end(), [&](const PointF64& p) {
    return robust::point_ring_position(p, shell.exterior) == RingPosition::Inside;
  });
}

bool meets_island(const PolygonF64& candidate, const Polygons& islands) {
  return std::any_of(islands.begin(), islands.end(), [&](const PolygonF64& island) {
    return ring_line_meets_region(candidate.exterior, island) || region_lies_within(candidate, island);
  });
}

double ring_length(const RingF64& ring) {
  double total = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    total += std::hypot(ring[i + 1].x - ring[i].x, ring[i + 1].y - ring[i].y);
  }
  // Closes an open ring; for one already closed this adds zero, so both forms of a unit square
  // give 4. With two points the closing leg is left out, or the single segment would count twice.
  if (ring.size() > 2) total += std::hypot(ring.front().x - ring.back().x, ring.front().y - ring.back().y);
  return total;
}

double region_length(const PolygonF64& p) {
  double total = ring_length(p.exterior);
  for (const RingF64& h : p.holes) total += ring_length(h);
  return total;
}

// Whether the candidate repeats a ring already cut: areas and centres match
// loosely, and the mean distance between the two (the area between them
// over the longer outline) is under half a ring step. Area alone takes the
// ring one step inside a large ring for that ring and leaves two steps, more
// than the tool's width, between the rings that are cut.
bool repeats_ring(const PolygonF64& candidate, const PolygonF64& ring, const OffsetPocketSettings& s) {
  if (!polygons_loosely_same_offset_ring(candidate, ring)) return false;
  const double length = std::max(region_length(candidate), region_length(ring));
  // Guards the division below: a zero or NaN length counts as a repeat, so the candidate is
  // dropped.
  if (!(length > 0.0)) return true;
  const double between = std::fabs(ring_region_area(candidate) - ring_region_area(ring));
  // For example, a 100 by 60 ring and the one 3.6 inside it differ by 1100.16 in area over a
  // length of 320, about 3.44. That exceeds half the step, 1.8, so the inner ring is kept as new.
  return between / length < 0.5 * s.ring_step;
}

}  // namespace

bool island_lies_within_ring(const PolygonF64& island, const PolygonF64& ring) {
  const std::optional<PointF64> c = polygon_centre(island);
  // An island with no centre counts as not inside, so it does not stop its group from being
  // cleared.
  if (!c || !strictly_in_filled(*c, ring)) return false;
  return std::all_of(island.exterior.begin(), island.exterior.end(),
                     [&](const PointF64& p) { return strictly_in_filled(p, ring); });
}

std::vector<OffsetRing> clipper_inward_layers_below_shell(const PolygonF64& shell, double offset,
                                                          const OffsetPocketSettings& s, const Inflater& inflate) {
  std::vector<OffsetRing> out;
  ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(shell);
  double off = offset;
  for (int i = 0; i < kMaxInnerLevels; ++i) {
    double widest = 0.0;
    for (const ClipperPolygon& p : paths) {
      for (const PolygonF64& ring : clipper_polygon_to_geo_rings(p)) {
        // Measured before the inset, because after a collapse nothing is left to measure. Rings of
        // practically no area are ignored so that they cannot prompt the search for a smaller
        // step.
        if (ring_region_area(ring) > 1e-12) widest = std::max(widest, narrow_width(ring));
      }
    }
    ClipperPolygons next = try_clipper_inflate(paths, -s.ring_step, kMiterLimit, s.arc_tolerance, inflate);
    double step = -s.ring_step;
    if (next.empty()) {
      // With a diameter of 6 the limit is 4.5; the tiny excess in the factor keeps a ring of
      // exactly that width from passing through rounding.
      if (widest <= 0.750000001 * s.diameter) break;
      std::optional<OffsetResult> largest =
          try_clipper_inflate_largest_step(paths, -s.ring_step, kMiterLimit, s.arc_tolerance, s.min_step, inflate);
      if (!largest) break;
      next = std::move(largest->polygons);
      step = largest->distance;
    }
    Polygons kept = kept_offset_rings(next, s);
    if (kept.empty()) break;
    for (PolygonF64& ring : kept) out.push_back(OffsetRing{off + step, std::move(ring)});
    // The distance actually taken is added, since it may be a shortened one. The next pass starts
    // from the unfiltered result, so a ring dropped by the filter still takes part in later
    // insets.
    off += step;
    paths = std::move(next);
  }
  return out;
}

void clear_inside_innermost_rings(OffsetGroups& groups, const ToolCenterBounds& bounds,
                                  const OffsetPocketSettings& s, const Inflater& inflate) {
  // The prefix count is capped at the number of groups, which keeps the index in range.
  const std::size_t eligible = groups.reordered ? std::min(groups.prefixes, groups.groups.size()) : groups.groups.size();
  for (std::size_t gi = 0; gi < eligible; ++gi) {
    OffsetRingGroup& group = groups.groups[gi];
    if (group.empty()) continue;
    // A reference into the group, so the group must stay unchanged until all candidates have been
    // made and filtered.
    const PolygonF64& ring0 = group.front().ring;
    const double off0 = group.front().offset;
    if (std::any_of(bounds.islands.begin(), bounds.islands.end(),
                    [&](const PolygonF64& island) { return island_lies_within_ring(island, ring0); })) {
      continue;
    }
    if (!(narrow_width(ring0) > 0.750000001 * s.diameter)) continue;

    std::vector<OffsetRing> accepted;
    for (OffsetRing& candidate : clipper_inward_layers_below_shell(ring0, off0, s, inflate)) {
      const PolygonF64& c = candidate.ring;
      // An empty shell list switches this filter off instead of rejecting every candidate.
      if (!bounds.shells.empty()) {
        if (c.exterior.empty()) continue;
        if (std::none_of(bounds.shells.begin(), bounds.shells.end(),
                         [&](const PolygonF64& shell) { return lies_in_shell(c, shell); })) {
          continue;
        }
      }
      if (!bounds.islands.empty() && meets_island(c, bounds.islands)) continue;
      const auto same = [&](const OffsetRing& other) { return repeats_ring(c, other.ring, s); };
      if (std::any_of(group.begin(), group.end(), same) || std::any_of(accepted.begin(), accepted.end(), same)) {
        continue;
      }
      // Moving comes last because c and the repeat test both refer to this candidate's ring.
      accepted.push_back(std::move(candidate));
    }
    if (accepted.empty()) continue;
    for (OffsetRing& pair : group) accepted.push_back(std::move(pair));
    group = std::move(accepted);
  }
}

}  // namespace core::gcode::pocket
