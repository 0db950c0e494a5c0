/*
 * Writes the cuts for a carving region wider than the V-bit's full-depth cone. The region is
 * cleared by valley roughing, by a V-bit pocket or, after an end mill, by a wall bevel and corner
 * cuts, and runs along the medial axis follow in each case. The corners come from polygon
 * arithmetic: the floor less what the mill sweeps, then inset rings clipped to that remainder,
 * then stretches of the axis that the rings pass too far from. Everything is appended to one
 * string, so the order of calls is the order of cuts.
 */
#include "core/gcode/vcarve/wide_region.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/gcode/vcarve/mill_rest.hpp"
#include "core/gcode/carving/output.hpp"
#include "core/gcode/vcarve/raised_carving.hpp"
#include "core/gcode/carving/region_carving.hpp"
#include "core/geometry/boolean.hpp"

namespace core::gcode::vcarve {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
namespace gb = core::geometry::boolean;

// The floor is the region inset by `reach`. Insetting it by the mill's radius and growing it back
// gives what the mill sweeps, and the difference is the corners. With no mill, or one that fits
// nowhere, the whole floor is left over.
std::vector<PolygonF64> floor_leftovers(const PolygonF64& region, const VCarveEmitConfig& config, double reach) {
  const double u = millimetre_units();
  const double m = static_cast<double>(config.rest_diameter) * 0.5;
  std::vector<PolygonF64> floor = gb::clipper_inset_exact_geo({region}, false, reach);
  if (!(m > 1e-6) || floor.empty()) return floor;
  const std::vector<PolygonF64> centres = core::gcode::pocket::inset_tool_centres(floor, m);
  if (centres.empty()) return floor;
  // The round joins' chords come inside the reach of the mill by up to
  // 2.25 times their tolerance; what lies there is swept all the same.
  const std::vector<PolygonF64> swept = gb::clipper_offset_geo(centres, false, m + 2.25 * gb::wall_arc_tolerance());
  std::vector<PolygonF64> left = gb::boolean_combine_geo(floor, swept, gb::kCombineDifference);
  // A mill of radius 3 mm leaves about 1.9 square millimetres in a square corner, which stays; one
  // of radius 0.5 mm leaves about 0.05, which is dropped. A NaN area is dropped too.
  std::erase_if(left, [&](const PolygonF64& p) { return !(core::geometry::polygon_area(p) >= 0.08 * u * u); });
  return left;
}

namespace {

// The rings as one set of segments for distance queries: closed rings as
// they are, open pieces out and back so that no chord joins their ends.
PolygonF64 ring_segments(const std::vector<RingPath>& rings) {
  PolygonF64 all;
  for (const RingPath& ring : rings) {
    RingF64 r = ring;
    // An open piece A, B, C becomes A, B, C, B, A.
    if (!ring.empty() && !(ring.front() == ring.back())) r.insert(r.end(), std::next(ring.rbegin()), ring.rend());
    // Exterior and holes are just places to keep the rings here and say nothing about which lies
    // inside which.
    if (all.exterior.empty()) {
      all.exterior = std::move(r);
    } else {
      all.holes.push_back(std::move(r));
    }
  }
  return all;
}

}  // namespace

std::vector<RingPath> floor_axis_gaps(const PolygonF64& region, const RegionEdges& leftovers,
                                      const std::vector<RingPath>& rings, double reach, double step) {
  const EdgeIndex walls(region);
  const EdgeIndex cut(ring_segments(rings));
  const double spacing = 0.1 * step;
  // Midway between two rings one step apart a point is half a step from each, under this gap, so
  // evenly spaced rings leave nothing to add.
  const double gap = 0.6 * step;
  std::vector<RingPath> out;
  // Each straight piece of the axis on its own; what is kept of consecutive
  // pieces is joined end to start.
  auto keep = [&](PointF64 from, PointF64 to) {
    if (!out.empty() && out.back().back() == from) {
      out.back().push_back(to);
    } else {
      out.push_back({from, to});
    }
  };
  for (const medial_axis::Polyline& line : medial_axis::polylines(region, true)) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const PointF64 a = line[i], b = line[i + 1];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const int n = static_cast<int>(std::max(1.0, std::ceil(length / spacing)));
      const double margin = length > 0.0 ? gap / length : 1.0;
      // Returning b itself at the end, not a computed value, makes it equal to the next piece's
      // start to the last bit, which the comparison in `keep` needs.
      auto at = [&](double t) { return t >= 1.0 ? b : PointF64{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
      // Along the piece: where it is inside, and where it passes far
      // from the rings; the far stretch is cut with a margin each side.
      std::optional<double> in_from, far_from;
      double in_to = 0.0, far_to = 0.0;
      for (int k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / n;
        const PointF64 p = at(t);
        // Besides lying in the leftovers, the point must be on the floor: inside the region and at
        // least `reach` from its walls.
        const bool in = leftovers.inside(p) && walls.distance(p.x, p.y) >= reach && walls.inside(p.x, p.y);
        if (in) {
          if (!in_from) in_from = t;
          in_to = t;
          if (cut.distance(p.x, p.y) > gap) {
            if (!far_from) far_from = t;
            far_to = t;
          }
        }
        // A stretch closes on leaving the inside or at the last sample. It yields one run from its
        // first far point to its last: far samples at 0.2 to 0.3 and at 0.7 to 0.8 give a single
        // run from 0.2 to 0.8 plus the margins.
        if ((!in || k == n) && in_from) {
          if (far_from) {
            const double t0 = std::max(*in_from, *far_from - margin), t1 = std::min(in_to, far_to + margin);
            if (t1 > t0) keep(at(t0), at(t1));
          }
          in_from.reset();
          far_from.reset();
        }
      }
    }
  }
  return out;
}

void emit_floor_corners(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config, double reach) {
  const std::vector<PolygonF64> left = floor_leftovers(region, config, reach);
  if (left.empty()) return;
  out += "(V-carve region — floor corners the end mill could not reach)\n";

  const double u = millimetre_units();
  const float floor = config.floor_depth();
  // The floor of 0.05 mm keeps the step above zero, as it divides the radius below and spaces the
  // rings.
  const double step = std::max({static_cast<double>(config.tool->step_over),
                                static_cast<double>(config.tool->tip_diameter), 0.05 * u});
  // Half a step of growth lets the clipped passes overlap what the mill has already cut.
  const std::vector<PolygonF64> grown = gb::clipper_offset_geo(left, false, step * 0.5);
  if (grown.empty()) return;
  const RegionEdges edges(grown);

  const double m = static_cast<double>(config.rest_diameter) * 0.5;
  // A mill radius of 3 and a step of 0.5 give 7 rings; without a mill there is one.
  const double rings_wanted = std::ceil((m > 0.0 ? m : 0.0) / step) + 1.0;
  std::vector<RingPath> paths;
  for (double k = 1.0; k <= rings_wanted; k += 1.0) {
    const std::vector<RingPath> rings = region_rings(region, config.climb, reach + k * step);
    // Rings further in shrink away as well.
    if (rings.empty()) break;
    for (const RingPath& ring : rings) {
      for (RingPath& piece : clip_ring_to_region(ring, edges)) paths.push_back(std::move(piece));
    }
  }

  // The bevel's last ring runs along the floor's edge: the gaps are
  // measured from it too.
  std::vector<RingPath> cut = region_rings(region, config.climb, reach);
  // This list is for measuring only: the bevel's ring in it is not written out here, while the
  // gaps found join `paths`.
  cut.insert(cut.end(), paths.begin(), paths.end());
  for (RingPath& run : floor_axis_gaps(region, edges, cut, reach, step)) paths.push_back(std::move(run));

  const std::vector<float> levels =
      config.quality == VCarveEmitQuality::Coarse ? std::vector<float>{floor} : bevel_depth_levels(config);
  const float span = std::max(config.depth_span(), 0.0001f);
  const float top = std::fabs(config.start_depth);
  for (const float level : levels) {
    const float capped = std::min(level, floor);
    // The level counts from the start depth and is held within the depth span: a start depth of 1
    // and a level of 2 give Z -3 when the span is at least 2.
    const float z = -(top + std::min(std::max(capped, 0.0f), span));
    for (const RingPath& path : paths) emit_path_at_z(out, path, config, z);
    // Levels past the floor are capped to it, so going on would repeat the same passes.
    if (capped >= floor - 0.0001f) break;
  }
}

void emit_wide_region(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config, bool follow_valleys) {
  const double reach = static_cast<double>(config.r_max());
  // Stays infinite when valleys are followed; the other two branches, which cut the floor out to
  // `reach`, lower it to just under that radius.
  double limit = std::numeric_limits<double>::infinity();
  if (follow_valleys) {
    emit_valley_roughing(out, region, config);
    out += floor_seams(region, config, reach);
  } else if (!config.end_mill_cleared) {
    out += "(V-carve region — V-bit pocket wider than the full-depth cone)\n";
    emit_raised_vbit_field_pocket(out, region, config, VBitPocketKind::WideFloor);
    out += floor_seams(region, config, reach);
    const EdgeIndex edges(region);
    emit_rest_with_tip(out, region, edges, config, true, reach);
    limit = reach - 0.001;
  } else {
    out += "(V-carve region — wall bevel and mill rest; end mill cleared the floor)\n";
    emit_island_v_walls(out, region, config, reach);
    emit_floor_corners(out, region, config, reach);
    limit = reach - 0.001;
  }

  const AxisPolylines axis = medial_axis::polylines(region, true);
  const std::string runs = corner_slivers_are_thin(region, *config.tool, config.step_down)
                               ? corner_finish_runs(axis, region, config, limit)
                               : depth_runs_of(axis, region, config, limit, 0.0);
  // With no axis run to cut, a single plunge at the centroid takes its place. The centroid of a
  // bent or ring-shaped region can lie outside the fill, and then no plunge is made.
  if (follow_valleys && runs.empty()) {
    const std::optional<PointF64> c = core::geometry::polygon_centroid(region);
    if (c && point_in_fill(region, c->x, c->y)) {
      double r = line_string_distance(*c, region.exterior);
      // The radius goes to the nearest boundary, holes included, so the plunge's circle does not
      // reach past an island's edge.
      for (const RingF64& hole : region.holes) r = std::min(r, line_string_distance(*c, hole));
      emit_plunge_to_radius(out, config, c->x, c->y, r);
    }
  }
  out += runs;
}

}  // namespace core::gcode::vcarve
