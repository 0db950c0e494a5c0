/*
 * Turns the keep-out shapes of a project into triangles and hatch lines in window pixels. A
 * shape's outline is fetched as polygons in world units, each polygon is cut into triangles there,
 * and corners and rings are then mapped to the screen, where the hatch is made from the mapped
 * rings. `keep_out_paint` runs this whole path on each call, while `KeepOutOverlayCache` keeps the
 * world part and the pixel part under separate keys. The triangle code works on counter-clockwise
 * outlines with clockwise holes, an order that `triangulate_polygon` sets up before it calls the
 * helpers.
 */
#include "app/model/canvas_draw/keep_out_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/shape_geometry/shape_fill.hpp"

namespace app::canvas {
namespace {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

// More hatch lines than any canvas shows: a guard against absurd boxes.
constexpr double kMostHatchLines = 20000.0;

// Twice the signed area of the triangle o, a, b: positive for a left turn with y up, negative for
// a right turn, zero when the three are in line. For (0,0), (10,0), (10,10) it is 100.
double cross(const PointF64& o, const PointF64& a, const PointF64& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The ring without its closing point and without repeated neighbours.
std::vector<PointF64> open_ring(const RingF64& ring) {
  std::vector<PointF64> out;
  for (const PointF64& p : ring) {
    // Points that are not finite are left out, since every later comparison and area would be
    // spoiled by them. Their neighbours are then joined directly.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  while (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

// The shoelace sum: positive for a counter-clockwise ring, negative for a clockwise one. The
// modulo closes the ring, so the first point must not be repeated at the end. An empty ring gives
// 0, as the loop with its modulo does not run.
double signed_area(const std::vector<PointF64>& ring) {
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2.0;
}

// The corners must run counter-clockwise. Points on an edge count as inside, so a vertex that
// merely touches a candidate ear blocks it.
bool inside_triangle(const PointF64& p, const PointF64& a, const PointF64& b, const PointF64& c) {
  return cross(a, b, p) >= 0.0 && cross(b, c, p) >= 0.0 && cross(c, a, p) >= 0.0;
}

// Joins a hole (clockwise) into the outer ring (counter-clockwise) by a
// bridge from the hole's rightmost vertex to an outer vertex it can see.
// False when no outer edge lies to the right of the hole.
bool bridge_hole(std::vector<PointF64>& outer, const std::vector<PointF64>& hole) {
  // The hole must not be empty; the caller has dropped holes of fewer than three points. Of
  // several vertices equally far right the first is taken.
  std::size_t mi = 0;
  for (std::size_t i = 1; i < hole.size(); ++i) {
    if (hole[i].x > hole[mi].x) mi = i;
  }
  const PointF64 m = hole[mi];
  // The nearest crossing of the ray from m towards +x with an outer edge.
  std::optional<std::size_t> edge;
  double best_x = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const PointF64& a = outer[i];
    const PointF64& b = outer[(i + 1) % outer.size()];
    // An edge wholly above or below the ray is passed over. One that ends exactly on the ray is
    // kept, so a ray through an outer vertex still finds it.
    if ((a.y > m.y) == (b.y > m.y) && a.y != m.y && b.y != m.y) continue;
    // A level edge would divide by zero below. Nothing is lost, because its ends are also found
    // through the edges next to it.
    if (a.y == b.y) continue;
    const double t = (m.y - a.y) / (b.y - a.y);
    if (t < 0.0 || t > 1.0) continue;
    const double x = a.x + t * (b.x - a.x);
    // Only crossings at or right of m count. Of equal ones the first edge stays.
    if (x < m.x || x >= best_x) continue;
    best_x = x;
    edge = i;
  }
  // `outer` has not been touched yet, so a hole with nothing to its right leaves the ring as it
  // was.
  if (!edge) return false;
  const PointF64 hit{best_x, m.y};
  const std::size_t ia = *edge;
  const std::size_t ib = (*edge + 1) % outer.size();
  // The first candidate is the end of the crossed edge that lies further right. If the ray meets
  // that vertex exactly, the bridge runs along the ray up to the nearest edge and needs no further
  // search.
  std::size_t visible = outer[ia].x > outer[ib].x ? ia : ib;
  if (!(outer[visible] == hit)) {
    // A reflex outer vertex inside the triangle (m, hit, candidate) would
    // block the bridge: take the one making the smallest angle with the ray.
    const PointF64 p = outer[visible];
    double best_cos = -2.0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < outer.size(); ++i) {
      if (i == visible) continue;
      const PointF64& v = outer[i];
      const PointF64& prev = outer[(i + outer.size() - 1) % outer.size()];
      const PointF64& next = outer[(i + 1) % outer.size()];
      if (cross(prev, v, next) > 0.0) continue;  // convex
      // `inside_triangle` needs counter-clockwise corners. With p level with or above the ray that
      // order is m, hit, p; with p below it the last two change places.
      const bool in = m.y <= p.y ? inside_triangle(v, m, hit, p) : inside_triangle(v, m, p, hit);
      if (!in) continue;
      const double dx = v.x - m.x;
      const double dy = v.y - m.y;
      const double distance = std::hypot(dx, dy);
      if (distance == 0.0) continue;
      // dx / distance is the cosine of the angle with the ray, so the largest value marks the
      // smallest angle. On a tie the nearer vertex wins, since the further one lies behind it.
      const double cos = dx / distance;
      if (cos > best_cos || (cos == best_cos && distance < best_distance)) {
        best_cos = cos;
        best_distance = distance;
        visible = i;
      }
    }
  }
  std::vector<PointF64> joined;
  joined.reserve(outer.size() + hole.size() + 2);
  joined.insert(joined.end(), outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(visible) + 1);
  // Goes once round the hole from m and back to m, hence <= and not <. Together with the outer
  // vertex, which is written before and after, the bridge is walked both ways and two points are
  // added. An outer ring of 4 and a hole of 4 give a ring of 10, still in one piece.
  for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
  joined.insert(joined.end(), outer.begin() + static_cast<std::ptrdiff_t>(visible), outer.end());
  outer = std::move(joined);
  return true;
}

// Cuts corners off a counter-clockwise ring until three are left. For the square (0,0), (10,0),
// (10,10), (0,10) the corner at (0,0) goes first as triangle (0,10), (0,0), (10,0), and the
// remaining three corners make the second. `idx` holds the corners still there; `ring` itself does
// not change.
void ear_clip(const std::vector<PointF64>& ring, std::vector<PointF64>& out) {
  std::vector<std::size_t> idx(ring.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::size_t guard = 0;
  // Each pass removes a corner or returns, so a ring of n corners needs at most n − 3 passes. The
  // limit is only a backstop.
  const std::size_t most_passes = ring.size() * ring.size() + 16;
  std::size_t i = 0;
  while (idx.size() > 3 && guard++ < most_passes) {
    const std::size_t n = idx.size();
    bool clipped = false;
    for (std::size_t step = 0; step < n; ++step, i = (i + 1) % n) {
      const PointF64& a = ring[idx[(i + n - 1) % n]];
      const PointF64& b = ring[idx[i]];
      const PointF64& c = ring[idx[(i + 1) % n]];
      const double turn = cross(a, b, c);
      // A right turn is a reflex corner, and the triangle over it would lie outside the ring.
      if (turn < 0.0) continue;
      bool blocked = false;
      if (turn > 0.0) {
        for (std::size_t k = 0; k < n && !blocked; ++k) {
          const PointF64& p = ring[idx[k]];
          // Compared by position and not by index: a bridge puts the same point into the ring
          // twice, and the second copy would otherwise block the ears at the bridge.
          if (p == a || p == b || p == c) continue;
          blocked = inside_triangle(p, a, b, c);
        }
      }
      if (blocked) continue;
      // A corner with zero turn is taken out without a triangle, since it covers no area. Left in,
      // it could keep the ring from ever coming down to three corners.
      if (turn > 0.0) out.insert(out.end(), {a, b, c});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      // After the removal i already names the following corner, and the break skips the loop's own
      // step. It only has to wrap when the last corner went.
      if (i >= idx.size()) i = 0;
      clipped = true;
      break;
    }
    if (!clipped) return;  // a self-touching ring left over; what is made stays
  }
  if (idx.size() == 3 && cross(ring[idx[0]], ring[idx[1]], ring[idx[2]]) > 0.0) {
    out.insert(out.end(), {ring[idx[0]], ring[idx[1]], ring[idx[2]]});
  }
}

Rgba8 with_alpha(const Rgba8& c, std::uint8_t alpha) { return {c[0], c[1], c[2], alpha}; }

}  // namespace

std::vector<PolygonF64> fill_outlines(const core::drawing::Drawing& drawing, std::size_t shape_index,
                                      core_types::units::Unit unit) {
  // An index past the last shape gives no polygons.
  if (shape_index >= drawing.shapes().size()) return {};
  return core::shape_fill::shape_fill_polygons_for_boolean(drawing.shapes()[shape_index], unit);
}

std::vector<PointF64> triangulate_polygon(const PolygonF64& polygon) {
  std::vector<PointF64> out;
  std::vector<PointF64> outer = open_ring(polygon.exterior);
  if (outer.size() < 3) return out;
  // The outline is made counter-clockwise and, below, each hole clockwise. The joined ring then
  // has the region on its left all the way round, which is what the turn tests in `ear_clip` rely
  // on.
  if (signed_area(outer) < 0.0) std::reverse(outer.begin(), outer.end());
  std::vector<std::vector<PointF64>> holes;
  for (const RingF64& h : polygon.holes) {
    std::vector<PointF64> hole = open_ring(h);
    if (hole.size() < 3) continue;
    if (signed_area(hole) > 0.0) std::reverse(hole.begin(), hole.end());
    holes.push_back(std::move(hole));
  }
  // Holes are joined from right to left. The ray of a hole looks towards +x and must meet any hole
  // lying there as part of the outer ring already, or the bridge could run straight through it.
  std::sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) {
    const auto right = [](const std::vector<PointF64>& r) {
      double x = -std::numeric_limits<double>::infinity();
      for (const PointF64& p : r) x = std::max(x, p.x);
      return x;
    };
    return right(a) > right(b);
  });
  for (const std::vector<PointF64>& hole : holes) bridge_hole(outer, hole);
  ear_clip(outer, out);
  return out;
}

std::vector<Segment> hatch_lines(std::span<const std::vector<Point>> rings, const Rect& clip) {
  std::vector<Segment> out;
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = min_x;
  double max_x = -min_x;
  double max_y = -min_x;
  bool any = false;
  for (const std::vector<Point>& ring : rings) {
    for (const Point& p : ring) {
      // One point that is not finite ends the whole hatch, as no box could be trusted to bound the
      // lines.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return out;
      min_x = std::min(min_x, static_cast<double>(p.x));
      min_y = std::min(min_y, static_cast<double>(p.y));
      max_x = std::max(max_x, static_cast<double>(p.x));
      max_y = std::max(max_y, static_cast<double>(p.y));
      any = true;
    }
  }
  if (!any) return out;
  const double low = min_x + min_y;
  const double high = max_x + max_y;
  // Lines sit on multiples of 9 in window coordinates, not relative to the zone, so neighbouring
  // zones share one pattern. A box from 20 to 26 starts at 27, past its end, and gets no line.
  double first = std::ceil(low / kKeepOutHatchSpacing) * kKeepOutHatchSpacing;
  double last = high;
  // Only lines that can cross the clip rectangle.
  const double clip_low = static_cast<double>(clip.left) + clip.top;
  const double clip_high = static_cast<double>(clip.right) + clip.bottom;
  // The start is again rounded up to a multiple of 9, so narrowing the clip drops lines without
  // shifting those that stay.
  if (first < clip_low) first = std::ceil(clip_low / kKeepOutHatchSpacing) * kKeepOutHatchSpacing;
  last = std::min(last, clip_high);
  if (!(first <= last) || (last - first) / kKeepOutHatchSpacing > kMostHatchLines) return out;
  std::vector<double> xs;
  for (double c = first; c <= last; c += kKeepOutHatchSpacing) {
    xs.clear();
    for (const std::vector<Point>& ring : rings) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        const double sa = static_cast<double>(a.x) + a.y;
        const double sb = static_cast<double>(b.x) + b.y;
        // An end exactly on the line counts as below it. A line through a vertex is thus met twice
        // or not at all, the number of crossings in each ring stays even, and sb − sa is not zero
        // in the division.
        if ((sa > c) == (sb > c)) continue;
        xs.push_back(a.x + (c - sa) / (sb - sa) * (static_cast<double>(b.x) - a.x));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Crossings of all rings are sorted together, so a hole cuts the piece it lies in. A square
    // from 0 to 90 with a hole from 30 to 60 has the crossings 0, 30, 60, 90 at c = 90, drawn as 0
    // to 30 and 60 to 90.
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      out.push_back({{static_cast<float>(xs[k]), static_cast<float>(c - xs[k])},
                     {static_cast<float>(xs[k + 1]), static_cast<float>(c - xs[k + 1])}});
    }
  }
  return out;
}

namespace {

using WorldPolygon = KeepOutOverlayCache::WorldPolygon;

// The layer colour the zones are tinted with; none when nothing is painted:
// no keep-out layer, the switch off, the layer hidden or no view.
std::optional<Rgba8> keep_out_colour(const core::project_store::Project& project,
                                     const CoordinateTransformer& transformer) {
  const std::optional<std::size_t> layer = project.keep_out_layer();
  if (!layer || !project.keep_out_enabled) return std::nullopt;
  // Visibility and colour lists may be shorter than the list of layers: a layer without an entry
  // counts as shown, and below it takes the default colour.
  if (*layer < project.layer_visibility.size() && !project.layer_visibility[*layer]) return std::nullopt;
  if (!transformer.has_view()) return std::nullopt;
  return *layer < project.layer_colors.size() ? project.layer_colors[*layer] : kKeepOutDefaultColor;
}

std::vector<WorldPolygon> world_polygons(const core::project_store::Project& project,
                                         const KeepOutOutlines& outlines) {
  std::vector<WorldPolygon> out;
  for (const std::size_t index : project.keep_out_shape_indices()) {
    // The polygons are moved out of the list the call returned, which lives until the loop ends.
    // Triangles are left unset here and made by whoever needs them first.
    for (PolygonF64& polygon : outlines(project.drawing(), index, project.unit)) {
      out.push_back({std::move(polygon), std::nullopt});
    }
  }
  return out;
}

// The paint in window pixels. Polygons whose mapped box misses `clip` are
// skipped; the others are triangulated here when they are not yet.
KeepOutPaint paint_polygons(std::vector<WorldPolygon>& polygons, const Rgba8& base,
                            const CoordinateTransformer& transformer, const Rect& clip) {
  KeepOutPaint paint;
  paint.fill = with_alpha(base, kKeepOutFillAlpha);
  paint.hatch = with_alpha(base, kKeepOutHatchAlpha);
  // World coordinates are doubles up to this point and narrow to float only for the mapping, after
  // the triangles have been worked out.
  const auto to_screen = [&](const PointF64& p) {
    return transformer.to_screen({static_cast<float>(p.x), static_cast<float>(p.y)});
  };
  for (WorldPolygon& world : polygons) {
    const PolygonF64& polygon = world.polygon;
    std::vector<std::vector<Point>> rings;
    const auto map_ring = [&](const RingF64& ring) {
      std::vector<Point> mapped;
      mapped.reserve(ring.size());
      for (const PointF64& p : ring) mapped.push_back(to_screen(p));
      rings.push_back(std::move(mapped));
    };
    map_ring(polygon.exterior);
    for (const RingF64& hole : polygon.holes) map_ring(hole);
    std::optional<Rect> box;
    for (const std::vector<Point>& ring : rings) {
      for (const Point& p : ring) {
        if (!box) {
          box = Rect{p.x, p.y, p.x, p.y};
        } else {
          box = Rect{std::min(box->left, p.x), std::min(box->top, p.y), std::max(box->right, p.x),
                     std::max(box->bottom, p.y)};
        }
      }
    }
    if (!box) continue;
    // The comparisons are strict, so a box that only touches the clip is still painted.
    if (box->right < clip.left || box->left > clip.right || box->bottom < clip.top || box->top > clip.bottom) continue;
    if (!world.triangles) world.triangles = triangulate_polygon(polygon);
    KeepOutPolygonPaint piece;
    piece.triangles.reserve(world.triangles->size());
    for (const PointF64& corner : *world.triangles) piece.triangles.push_back(to_screen(corner));
    // The rings of a polygon go in together; hatching the hole on its own would fill it instead of
    // leaving it clear.
    piece.hatch = hatch_lines(rings, clip);
    paint.polygons.push_back(std::move(piece));
  }
  return paint;
}

}  // namespace

KeepOutPaint keep_out_paint(const core::project_store::Project& project, const CoordinateTransformer& transformer,
                            const Rect& clip, const KeepOutOutlines& outlines) {
  const std::optional<Rgba8> colour = keep_out_colour(project, transformer);
  // An empty `outlines` is checked because calling an empty std::function throws.
  if (!colour || !outlines) return {};
  std::vector<WorldPolygon> polygons = world_polygons(project, outlines);
  return paint_polygons(polygons, *colour, transformer, clip);
}

// Two stages, each behind its own key: first outlines and triangles in world units, then the paint
// in pixels. The result is a reference to a member that a later call may overwrite, so a caller
// that wants to compare or keep it must copy it.
const KeepOutPaint& KeepOutOverlayCache::paint(const core::project_store::Project& project,
                                               std::uint64_t view_generation,
                                               const CoordinateTransformer& transformer, const Rect& clip) {
  const std::optional<Rgba8> colour = keep_out_colour(project, transformer);
  // Both keys are left alone here, so zones that are shown again unchanged are handed out without
  // being made anew.
  if (!colour) return none_;
  // The drawing's address is used for comparison only.
  WorldKey world_key{view_generation, &project.drawing(), project.unit, {}};
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  for (const std::size_t index : project.keep_out_shape_indices()) {
    world_key.shapes.emplace_back(index, shapes[index].geometry_revision);
  }
  if (world_key_ != world_key) {
    world_ = world_polygons(project, fill_outlines);
    // Every outline is triangulated now, so that panning and zooming only
    // map what is made.
    for (WorldPolygon& polygon : world_) polygon.triangles = triangulate_polygon(polygon.polygon);
    world_key_ = std::move(world_key);
    // The serial is part of the screen key, so new outlines also force new pixels when view, clip
    // and colour are the same. This is why the world stage has to come first.
    ++world_serial_;
  }
  const CoordinateTransformer& t = transformer;
  // All values from the transformer that the mapping depends on must appear here, 16 floats and
  // the reference point; a value left out would leave old pixels on screen when it changes.
  ScreenKey screen_key{world_serial_,
                       {t.canvas_rect.left, t.canvas_rect.top, t.canvas_rect.right, t.canvas_rect.bottom,
                        t.fit_rect.left, t.fit_rect.top, t.fit_rect.right, t.fit_rect.bottom, t.material_rect.left,
                        t.material_rect.top, t.material_rect.right, t.material_rect.bottom, t.material_width,
                        t.material_height, t.offset.x, t.offset.y},
                       t.reference_point,
                       {clip.left, clip.top, clip.right, clip.bottom},
                       *colour};
  if (screen_key_ != screen_key) {
    paint_ = paint_polygons(world_, *colour, transformer, clip);
    screen_key_ = screen_key;
  }
  return paint_;
}

}  // namespace app::canvas
