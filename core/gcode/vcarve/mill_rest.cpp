/*
 * Finds the parts of a region that a round mill leaves behind and writes the passes that clear
 * them with a V-bit. mill_rest_remainder gathers candidates from rounded-off corners, channels
 * between neighbouring holes and bays of concave holes, then trims them against the holes and
 * drops pieces that are too small or too large. For each piece, emit_mill_on_rest_piece first cuts
 * the narrow parts at varying depth and then hands the piece to emit_rest_with_tip, which covers
 * it with zigzag rows at one or more depths. Lengths and areas given in millimetres are scaled by
 * millimetre_units, so the limits hold in either unit.
 */
#include "core/gcode/vcarve/mill_rest.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/vcarve/bevel_rings.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/linking.hpp"
#include "core/gcode/carving/output.hpp"
#include "core/gcode/carving/region_carving.hpp"
#include "core/geometry/boolean.hpp"

namespace core::gcode::vcarve {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using Polygons = std::vector<PolygonF64>;

namespace boolean = core::geometry::boolean;
namespace pocket = core::gcode::pocket;

namespace {

// --- small geometry --------------------------------------------------------------

RingF64 closed(RingF64 ring) {
  if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
  return ring;
}

// Every hole as a polygon of its own, closed, when it has at least 4 points.
Polygons hole_polygons(const PolygonF64& region) {
  Polygons out;
  for (const RingF64& hole : region.holes) {
    // Closing comes before the count: a triangle has 4 points once it is closed, so anything
    // shorter encloses no area.
    RingF64 ring = closed(hole);
    if (ring.size() >= 4) out.push_back({std::move(ring), {}});
  }
  return out;
}

PolygonF64 exterior_polygon(const PolygonF64& region) { return {closed(region.exterior), {}}; }

std::optional<pocket::Bounds> grown(std::optional<pocket::Bounds> b, double g) {
  if (b) {
    b->min_x -= g;
    b->min_y -= g;
    b->max_x += g;
    b->max_y += g;
  }
  return b;
}

bool overlap(const std::optional<pocket::Bounds>& a, const std::optional<pocket::Bounds>& b) {
  // A missing box overlaps nothing, so an empty ring drops out here without a check of its own.
  return a && b && pocket::bounds_overlap(*a, *b);
}

// The polygons of `set` whose bounding box overlaps `box`.
Polygons near(const Polygons& set, const std::optional<pocket::Bounds>& box) {
  Polygons out;
  for (const PolygonF64& p : set) {
    // Boxes may overlap where the polygons do not, so this only narrows down what the costly
    // boolean operations get to see; it decides nothing about the result.
    if (overlap(pocket::ring_bounds(p.exterior), box)) out.push_back(p);
  }
  return out;
}

Polygons at_least(Polygons pieces, double area) {
  std::erase_if(pieces, [&](const PolygonF64& p) { return core::geometry::polygon_area(p) < area; });
  return pieces;
}

void append(Polygons& to, const Polygons& pieces) { to.insert(to.end(), pieces.begin(), pieces.end()); }

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, and 0 when all three are in line.
double cross(PointF64 o, PointF64 a, PointF64 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool segments_cross(PointF64 a, PointF64 b, PointF64 c, PointF64 d) {
  // Each segment must have its ends strictly on both sides of the other. Touching or collinear
  // segments give false here; outline_distance still returns 0 for them because an end then has
  // distance 0.
  const double d1 = cross(c, d, a);
  const double d2 = cross(c, d, b);
  const double d3 = cross(a, b, c);
  const double d4 = cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The least distance between the outlines of two closed rings; 0 when they
// cross or touch.
double outline_distance(const RingF64& p, const RingF64& q) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < p.size(); ++i) {
    for (std::size_t j = 1; j < q.size(); ++j) {
      const PointF64 a = p[i - 1], b = p[i], c = q[j - 1], d = q[j];
      if (segments_cross(a, b, c, d)) return 0.0;
      // Two segments that do not cross are nearest at an end of one of them, so the four distances
      // from end to segment are enough. Only outlines count: a ring inside another still has a
      // positive distance.
      best = std::min({best, point_segment_distance(a, c, d), point_segment_distance(b, c, d), point_segment_distance(c, a, b),
                       point_segment_distance(d, a, b)});
      if (best <= 0.0) return 0.0;
    }
  }
  return best;
}

Polygons hull_of(const RingF64& points) {
  RingF64 hull = pocket::convex_hull_ring(points);
  // A closed hull with fewer than 4 points has no area, as with points in one line. Callers take
  // the empty result as nothing to do.
  if (hull.size() < 4) return {};
  return {{std::move(hull), {}}};
}

// region ∩ hull, less the pieces of the swept area near the hull.
Polygons region_in_hull(const PolygonF64& region, const Polygons& hull, const Polygons& swept) {
  Polygons piece = pocket::region_intersection({region}, hull);
  if (!swept.empty()) piece = pocket::region_difference(piece, near(swept, pocket::polygons_bounds(hull)));
  return piece;
}

// --- tip rows ------------------------------------------------------------------

// The x of every crossing of the line at y with the ring's edges (the closing
// edge included when the ring is open).
void row_crossings(const RingF64& ring, double y, std::vector<double>& xs) {
  const std::size_t n = ring.size();
  if (n < 2) return;
  const bool is_closed = ring.front() == ring.back();
  // A closed ring repeats its first point and so has one edge less than it has points. In an open
  // ring the modulo below supplies the edge from the last point to the first.
  const std::size_t edges = is_closed ? n - 1 : n;
  for (std::size_t i = 0; i < edges; ++i) {
    const PointF64 p0 = ring[i];
    const PointF64 p1 = ring[(i + 1) % n];
    // A point exactly on the row counts as below it. With y = 5, the edge from 0 to 5 gives
    // nothing and the edge from 5 to 10 gives one crossing, so a vertex is not counted twice. Each
    // ring thus yields an even number, and level edges are skipped before they could divide by
    // zero.
    if ((p0.y > y) != (p1.y > y)) xs.push_back(p0.x + (y - p0.y) * (p1.x - p0.x) / (p1.y - p0.y));
  }
}

}  // namespace

// --- regions a round tool reaches -----------------------------------------------

Polygons expand_holes(const PolygonF64& region, double d) {
  // Cuts a margin of d around each hole out of the region. Rings of 3 points or fewer are ignored,
  // and without a usable hole the region comes back as it is.
  Polygons holes;
  for (const RingF64& hole : region.holes) {
    if (hole.size() > 3) holes.push_back({hole, {}});
  }
  if (holes.empty()) return {region};
  // The margin is at least 0.001, so the holes are still grown when d is 0.
  const double c = std::max(d, 0.001);
  Polygons grown_holes;
  if (auto band = boolean::clipper_swept_band_joined(holes, core::geometry::JoinType::Round, c)) grown_holes = *band;
  // The plain round offset is the second attempt when the band gives nothing. If that fails too,
  // the region is returned with its holes not widened.
  if (grown_holes.empty()) grown_holes = pocket::offset_round(holes, c);
  if (grown_holes.empty()) return {region};
  return pocket::region_difference({region}, grown_holes);
}

Polygons field_mill_region(const PolygonF64& region, double d) {
  const Polygons x = expand_holes(region, d);
  const Polygons inset = inset_polygon(exterior_polygon(region), d);
  if (x.empty() || inset.empty()) return {};
  // The first set keeps the distance d from the holes, the second from the exterior, so their
  // intersection keeps it from every wall. If either is empty, there is no room for the tool at
  // all.
  return pocket::region_intersection(x, inset);
}

// --- the mill's remainder --------------------------------------------------------

Polygons mill_rest_remainder(const PolygonF64& region, double a, double b) {
  // The value b is used as the mill's radius and a as the margin kept from the walls. With a
  // radius of practically 0 nothing is left behind, so there is no remainder.
  if (b <= 1e-6) return {};
  const double u = millimetre_units();
  const double w = std::max(a, 0.0001);
  const double small = 0.08 * u * u;
  const bool has_holes = !region.holes.empty();

  const Polygons mill_area =
      has_holes ? field_mill_region(region, w) : boolean::clipper_inset_exact_geo({region}, false, w);
  const Polygons centres = mill_area.empty() ? Polygons{} : pocket::inset_tool_centres(mill_area, b);
  // The centres are where the mill's middle may go; growing them by the radius again gives the
  // area it really clears. That area is later taken away from the channels and bays.
  const Polygons swept = centres.empty() ? Polygons{} : pocket::offset_round(centres, b);
  const double region_area = std::max(core::geometry::polygon_area(region), 1.0);

  // Corners of the mill's area that the mill's own roundness leaves.
  Polygons corners;
  if (has_holes && !mill_area.empty()) {
    // Shrinking by the radius and growing back rounds off what the mill cannot enter. A square
    // corner loses (1 - π/4)b²: with b = 1 that is about 0.215 mm² and is kept, with b = 0.5 about
    // 0.054 mm² and falls below the limit of 0.08. If nothing survives the shrinking, the whole
    // area is remainder.
    const Polygons shrunk = pocket::offset_round(mill_area, -b);
    const Polygons opened = shrunk.empty() ? Polygons{} : pocket::offset_round(shrunk, b);
    corners = opened.empty() ? mill_area : at_least(pocket::region_difference(mill_area, opened), small);
  }

  Polygons rest;
  if (!corners.empty()) {
    const PolygonF64 outline = exterior_polygon(region);
    // Corners are kept only near a wall. This band reaches one mill diameter beyond the margin
    // from the exterior; when the inset is empty, the whole outline counts as near.
    const Polygons inner = inset_polygon(outline, 2.0 * b + w);
    const Polygons outer_band = inner.empty() ? Polygons{outline} : pocket::region_difference({outline}, inner);
    const Polygons near_outline = at_least(pocket::region_intersection(corners, outer_band), small);

    const Polygons away = expand_holes(region, a + 2.0 * b);
    // The same band around the holes. An empty result on either side falls back to the whole
    // region, so corners are kept rather than lost.
    Polygons hole_band = away.empty() ? Polygons{region} : pocket::region_difference({region}, away);
    if (hole_band.empty()) hole_band = {region};
    const Polygons near_holes = at_least(pocket::region_intersection(corners, hole_band), small);

    if (near_outline.empty()) {
      rest = near_holes;
    } else {
      Polygons both = near_holes;
      append(both, near_outline);
      // A corner can lie in both bands, between a hole and the exterior, and would be cut twice
      // without the union.
      rest = pocket::region_union(both);
    }
  }

  const Polygons holes = hole_polygons(region);

  // Channels between holes that stand close together: each hole pairs with
  // its nearest later neighbour that no earlier hole has taken.
  if (holes.size() >= 2) {
    // Holes count as close up to twice this distance. With a = 2 and b = 1 it is max(3, 2.5) = 3,
    // so outlines up to 6 apart can pair. Boxes grown by the same distance overlap for each such
    // pair, so the box test loses none.
    const double g = std::max(a + b, 1.25 * a);
    std::vector<char> taken(holes.size(), 0);
    std::vector<std::optional<pocket::Bounds>> boxes;
    for (const PolygonF64& h : holes) boxes.push_back(grown(pocket::ring_bounds(h.exterior), g));
    for (std::size_t i = 0; i < holes.size(); ++i) {
      std::optional<std::size_t> partner;
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t j = i + 1; j < holes.size(); ++j) {
        if (taken[j] || !overlap(boxes[i], boxes[j])) continue;
        const double dist = outline_distance(holes[i].exterior, holes[j].exterior);
        if (dist <= 2.0 * g && dist < nearest) {
          nearest = dist;
          partner = j;
        }
      }
      if (!partner) continue;
      // Only the partner is marked, and it may still look for one of its own later. Three holes in
      // a row thus pair as 0 with 1 and 1 with 2, and both channels are found.
      taken[*partner] = 1;
      RingF64 both = holes[i].exterior;
      both.insert(both.end(), holes[*partner].exterior.begin(), holes[*partner].exterior.end());
      const Polygons hull = hull_of(both);
      // The hull covers both holes and the gap between them. Intersecting it with the region takes
      // the holes out again and leaves the channel.
      if (!hull.empty()) append(rest, region_in_hull(region, hull, swept));
    }
  }

  // Bays of concave holes.
  for (const PolygonF64& h : holes) {
    const Polygons hull = hull_of(h.exterior);
    if (hull.empty()) continue;
    // The hull has to exceed the hole clearly, so that nearly convex outlines are passed over: for
    // a hole of area 100 it must be larger than 102.5.
    if (core::geometry::polygon_area(hull[0]) > 1.02 * core::geometry::polygon_area(h) + 0.5) {
      append(rest, region_in_hull(region, hull, swept));
    }
  }

  // Keep the pieces off the standing shapes.
  if (!rest.empty() && !holes.empty()) {
    // The margin is 4 percent of the mill's radius but at least 0.05 mm; with b = 3 mm it is 0.12
    // mm. If growing fails, the bare holes still protect the shapes.
    Polygons keep_out = pocket::offset_round(holes, std::max(0.04 * b, 0.05 * u));
    if (keep_out.empty()) keep_out = holes;
    Polygons kept;
    for (const PolygonF64& p : rest) {
      const Polygons local = near(keep_out, pocket::ring_bounds(p.exterior));
      append(kept, local.empty() ? Polygons{p} : pocket::region_difference({p}, local));
    }
    std::erase_if(kept, [](const PolygonF64& p) { return p.exterior.empty(); });
    rest = std::move(kept);
  }

  // Slivers under 0.02 mm² are not worth a pass, and a piece of half the region or more is not
  // treated as a remainder. The region's area is taken as at least 1, so the upper limit never
  // falls below 0.5.
  std::erase_if(rest, [&](const PolygonF64& p) {
    const double area = core::geometry::polygon_area(p);
    return area < 0.02 * u * u || area >= 0.5 * region_area;
  });
  return rest;
}

// --- cutting the rest --------------------------------------------------------------

void emit_mill_on_rest_piece(std::string& out, const PolygonF64& piece, const EdgeIndex& index,
                             const VCarveEmitConfig& settings, double a) {
  const double f = std::max(a, 0.0001);
  const Polygons inner = inset_polygon(piece, f);
  // When the inset leaves nothing, the piece is too narrow for the margin everywhere and is cut as
  // a whole at varying depth.
  if (inner.empty()) {
    emit_variable_z_piece(out, piece, index, settings, a);
  } else if (const auto box = pocket::ring_bounds(piece.exterior);
             box && std::max(box->max_x - box->min_x, box->max_y - box->min_y) < 28.0 * millimetre_units()) {
    // For pieces under 28 mm in both directions, growing the inset back shows what a circle of
    // radius f can reach. Only the corners outside it get varying depth; in larger pieces this
    // step is skipped.
    const Polygons reached = pocket::offset_round(inner, f);
    if (!reached.empty()) {
      for (const PolygonF64& corner : pocket::region_difference({piece}, reached)) {
        emit_variable_z_piece(out, corner, index, settings, a);
      }
    }
  }
  // The rows follow in every case, so the varying-depth cuts come first in the output.
  emit_rest_with_tip(out, piece, index, settings, false, a);
}

void emit_rest_with_tip(std::string& out, const PolygonF64& piece, const EdgeIndex& index,
                        const VCarveEmitConfig& settings, bool single_level, double a) {
  if (piece.exterior.empty()) return;
  double y_min = piece.exterior[0].y;
  double y_max = y_min;
  for (const PointF64& p : piece.exterior) {
    y_min = std::min(y_min, p.y);
    y_max = std::max(y_max, p.y);
  }

  const float floor = settings.floor_depth();
  const std::vector<float> levels = single_level || settings.quality == VCarveEmitQuality::Coarse
                                        ? std::vector<float>{floor}
                                        : bevel_depth_levels(settings);

  const core::project_store::ToolInfo& vbit = *settings.tool;
  const double u = millimetre_units();
  // The lower bound of 0.05 mm keeps the row loop moving forward even when the tool's step is 0.
  const double s = std::max(static_cast<double>(vbit.step_over), 0.05 * u);
  const double c = vbit.clearance_step_over > 0.0001f ? static_cast<double>(vbit.clearance_step_over)
                                                      : std::max(0.2 * static_cast<double>(vbit.diameter), 0.0001);
  const double wide = std::max(c, s);
  const VBitShape shape = VBitShape::of(vbit);
  const float span = std::max(settings.depth_span(), 0.0001f);

  std::string runs;
  std::vector<double> xs;
  for (const float level : levels) {
    const float z = std::min(level, floor);
    // The bit is wider the deeper it goes, so each level has its own radius, limited to a. It is
    // the clearance that clear_spans has to keep along the row.
    const double r = std::min(static_cast<double>(shape.radius_at_depth(z)), a);
    const bool at_floor = !(z < floor - 0.0001f);
    // Above the floor the rows may lie further apart, but at most 1.8 radii, so neighbouring rows
    // overlap. With s = 0.2, a wide step of 1 and r = 0.3 the spacing is 0.54. At the floor the
    // fine step s applies.
    const double spacing = at_floor ? s : std::max(std::min(wide, 1.8 * r), s);
    const float cut_z = settings.top_z() - std::clamp(z, 0.0f, span);

    std::size_t row = 0;
    // The first row lies half a spacing inside, so no row runs along the lowest edge. The row
    // number goes up on empty rows as well.
    for (double y = y_min + spacing / 2.0; y < y_max; y += spacing, ++row) {
      xs.clear();
      row_crossings(piece.exterior, y, xs);
      for (const RingF64& hole : piece.holes) row_crossings(hole, y, xs);
      std::sort(xs.begin(), xs.end());
      std::vector<RunSpan> spans;
      // Sorted crossings of exterior and holes together alternate between entering and leaving the
      // piece, so each pair from an even index is a stretch inside it.
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        if (xs[k + 1] - xs[k] < 1e-6) continue;
        for (const RunSpan& span_x : clear_spans(index, y, xs[k], xs[k + 1], r)) spans.push_back(span_x);
      }
      const bool backwards = row % 2 == 1;
      // Odd rows run from right to left. Both the order of the spans and the ends of each are
      // swapped, which makes a zigzag with short ways between rows.
      if (backwards) std::reverse(spans.begin(), spans.end());
      for (const RunSpan& sp : spans) {
        const PointF64 from{backwards ? sp.end : sp.start, y};
        const PointF64 to{backwards ? sp.start : sp.end, y};
        emit_constant_depth_run(runs, {from, to}, settings, cut_z);
      }
    }
    // Levels are clamped to the floor, so going on after reaching it could cut the same depth
    // again.
    if (at_floor) break;
  }
  // The runs of all levels are collected apart from the output, so that linking works on this
  // piece's passes alone and not on text written earlier.
  out += link_region_passes_in(runs, index, settings);
}

}  // namespace core::gcode::vcarve
