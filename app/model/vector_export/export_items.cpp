/*
 * Turns drawing shapes into circles, ellipses and paths for export, keeping curves as curves
 * instead of breaking them into lines. A path holds its start point and then segments that store
 * only their end, so each segment begins where the one before it ended and their order must not
 * change. `shape_items` picks the conversion by geometry type, and arcs in paths go through
 * `push_arc`, which splits wide ones. `scale_item` changes the unit of a finished item. The
 * remaining functions work out sample counts, points for a bounding box, and layer numbers and
 * names.
 */
#include "app/model/vector_export/export_items.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "core/geometry/arc_sweep.hpp"
#include "core/shape_geometry/fillet_outline.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core_types/bounded_count.hpp"

namespace app::vector_export {

namespace {

constexpr float kTwoPi = core::geometry::kArcFullTurn;
constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = 0.017453292f;

// Compares each axis by itself, so the tolerance describes a square around the point, not a
// circle.
bool within(Point a, Point b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

Point on_circle(float cx, float cy, float r, float angle) {
  return {cx + r * std::cos(angle), cy + r * std::sin(angle)};
}

Point segment_end(const ExportSegment& segment) {
  return std::visit([](const auto& s) { return s.end; }, segment);
}

// Drops a closing line of a closed path that has other segments.
void drop_closing_line(PathItem& path) {
  // Closing the path draws this edge anyway. A lone segment is kept, since without it the path
  // would be empty.
  if (!path.closed || path.segments.size() <= 1) return;
  const auto* line = std::get_if<LineSeg>(&path.segments.back());
  // Only a line may be dropped: an arc that returns to the start is not the straight edge that
  // closing would draw.
  if (line != nullptr && within(line->end, path.start, 1e-6f)) path.segments.pop_back();
}

// A closed outline A B C D A becomes start A with lines to B, C and D; the repeated point goes, as
// closing the path supplies that edge. Fewer than two points left give no path.
std::optional<PathItem> plain_outline_path(std::vector<Point> points, bool closed) {
  if (points.empty()) return std::nullopt;
  if (closed && points.size() > 1 && within(points.back(), points.front(), 1e-6f)) points.pop_back();
  if (points.size() < 2) return std::nullopt;
  PathItem path;
  path.start = points.front();
  path.closed = closed;
  for (std::size_t i = 1; i < points.size(); ++i) path.segments.emplace_back(LineSeg{points[i]});
  return path;
}

// Direction 0 gives a sweep from 0 up to, but not including, a full turn; 1 the same range with
// negative sign; any other value the shorter way round. A difference of -6 becomes about 0.283 for
// 0 and stays -6 for 1. A sweep of zero stays zero here, unlike in `arc_geometry`.
float normalise_sweep(float sweep, std::uint8_t direction) {
  switch (direction) {
    case 0:
      while (sweep < 0.0f) sweep += kTwoPi;
      while (sweep >= kTwoPi) sweep -= kTwoPi;
      return sweep;
    case 1:
      while (sweep > 0.0f) sweep -= kTwoPi;
      while (sweep <= -kTwoPi) sweep += kTwoPi;
      return sweep;
    default:
      while (sweep > kPi) sweep -= kTwoPi;
      while (sweep <= -kPi) sweep += kTwoPi;
      return sweep;
  }
}

// The outline comes as points, with its rounded corners also listed as arcs. The walk puts one
// true arc in place of the points between an arc's start and end, and lines everywhere else.
std::optional<PathItem> filleted_outline_path(const core::geometry::fillet_outline::FilletedOutline& outline) {
  const std::vector<Point>& pts = outline.points;
  if (pts.empty()) return std::nullopt;
  float tolerance = 0.001f;
  if (!outline.arcs.empty()) {
    float largest = 0.0f;
    for (const auto& arc : outline.arcs) largest = std::max(largest, arc.radius);
    // Grows with the radius because float coordinates on large arcs are less exact: radius 50
    // gives 0.005, and up to radius 10 the floor of 0.001 holds.
    tolerance = std::max(0.001f, 0.0001f * largest);
  }
  PathItem path;
  path.start = pts.front();
  path.closed = outline.closed;
  Point current = pts.front();
  std::size_t k = 0;
  std::size_t j = 0;
  while (k < pts.size()) {
    // Only the next arc in the list is looked for, so the arcs must be listed in the order in
    // which the points pass them.
    if (j < outline.arcs.size() && within(pts[k], outline.arcs[j].start, tolerance)) {
      const auto& arc = outline.arcs[j];
      std::optional<std::size_t> matched;
      for (std::size_t m = k + 1; m < pts.size(); ++m) {
        if (within(pts[m], arc.end, tolerance)) {
          matched = m;
          break;
        }
      }
      // The line up to the arc is left out when the path already stands at its start, which would
      // give a line of no length.
      if (k != 0 && (std::fabs(current.x - pts[k].x) > 1e-6f || std::fabs(current.y - pts[k].y) > 1e-6f)) {
        path.segments.emplace_back(LineSeg{pts[k]});
      }
      const float a_start = std::atan2(arc.start.y - arc.center_y, arc.start.x - arc.center_x);
      const float a_end = std::atan2(arc.end.y - arc.center_y, arc.end.x - arc.center_x);
      const float sweep = normalise_sweep(a_end - a_start, arc.direction);
      push_arc(path.segments, arc.center_x, arc.center_y, arc.radius, a_start, sweep, arc.end.x, arc.end.y);
      current = arc.end;
      ++j;
      // No later point lies at the arc's end, as when the arc closes the outline at its first
      // point. The points left are then taken as part of the arc and the walk ends.
      if (!matched) break;
      // Jumps past the points the arc has replaced.
      k = *matched + 1;
      continue;
    }
    if (k != 0) {
      path.segments.emplace_back(LineSeg{pts[k]});
      current = pts[k];
    }
    ++k;
  }
  if (path.segments.empty()) return std::nullopt;
  drop_closing_line(path);
  return path;
}

// `start` already includes the rotation, and the sign of `sweep` gives the direction of travel, so
// an end angle is simply their sum.
struct ArcGeometry {
  float start = 0.0f;
  float sweep = 0.0f;
};

// The start angle and sweep of an arc the way the drawing reads it: the
// rotation added, the difference reduced to one turn, then brought to the
// travel direction (equal angles make a full turn).
ArcGeometry arc_geometry(float start_angle, float end_angle, float rotation_degrees, bool clockwise) {
  const float r = rotation_degrees * kDegToRad;
  const float start = start_angle + r;
  const float end = end_angle + r;
  // The result lies above 0 and up to a full turn when clockwise, and is negative in the same way
  // otherwise. From 0 to 1.571 counter-clockwise gives 1.571 - 6.283 = -4.712, the long way round.
  float sweep = std::fmod(end - start, kTwoPi);
  if (clockwise) {
    if (sweep <= 0.0f) sweep += kTwoPi;
  } else if (sweep >= 0.0f) {
    sweep -= kTwoPi;
  }
  return {start, sweep};
}

// Yields one path per contour run of each glyph, in layout order, with the curves kept. Geometry
// that gives no text parameters yields no items.
std::vector<ExportItem> text_items(const core::drawing::ShapeGeometry& geometry) {
  using namespace core_types::path;
  std::vector<ExportItem> items;
  const auto params = core::fonts::text_layout::TextLayoutParams::from_text_geometry(geometry);
  if (!params) return items;
  core::fonts::FontManager fonts;
  const auto layout = core::fonts::text_layout::layout_text_world_glyphs(fonts, *params);
  for (const auto& glyph : layout.glyphs) {
    for (const Path2D& contour : glyph.paths) {
      std::optional<PathItem> building;
      // Hands over the path being built if it has segments, and in either case clears it, so a
      // move without drawing leaves nothing behind.
      const auto emit = [&] {
        if (building && !building->segments.empty()) items.emplace_back(std::move(*building));
        building.reset();
      };
      for (const PathCommand& command : contour.commands()) {
        if (const auto* move = std::get_if<MoveTo>(&command)) {
          emit();
          building = PathItem{{}, Point{move->x, move->y}, false};
        } else if (!building) {
          // Drawing commands before the first move have no start point and are passed over.
          continue;
        } else if (const auto* line = std::get_if<LineTo>(&command)) {
          building->segments.emplace_back(LineSeg{{line->x, line->y}});
        } else if (const auto* quad = std::get_if<QuadTo>(&command)) {
          building->segments.emplace_back(QuadSeg{{quad->cx, quad->cy}, {quad->x, quad->y}});
        } else if (const auto* cubic = std::get_if<CubicTo>(&command)) {
          building->segments.emplace_back(
              CubicSeg{{cubic->c1x, cubic->c1y}, {cubic->c2x, cubic->c2y}, {cubic->x, cubic->y}});
        } else {
          // Closing only marks the path; it is handed over by the next move or at the end of the
          // contour.
          building->closed = true;
        }
      }
      // No move follows the last path, so it has to be handed over here.
      emit();
    }
  }
  return items;
}

// Takes the ring by value, so dropping the repeated closing point leaves the shape as it is. Two
// points or fewer enclose nothing and are left out.
void ring_item(std::vector<Point> ring, std::vector<ExportItem>& items) {
  if (ring.size() <= 2) return;
  if (within(ring.back(), ring.front(), 1e-6f)) ring.pop_back();
  if (ring.size() < 2) return;
  PathItem path;
  path.start = ring.front();
  path.closed = true;
  for (std::size_t i = 1; i < ring.size(); ++i) path.segments.emplace_back(LineSeg{ring[i]});
  items.emplace_back(std::move(path));
}

Point scaled(Point p, float f) { return {p.x * f, p.y * f}; }

}  // namespace

void push_arc(std::vector<ExportSegment>& segments, float center_x, float center_y, float radius, float start_angle,
              float sweep, float end_x, float end_y) {
  // Written as negated comparisons so that a radius or sweep that is not a number also ends here.
  // The line in place of the arc keeps the path connected to the point the next segment starts
  // from.
  if (!(radius > 0.0f) || !(std::fabs(sweep) >= 1e-7f)) {
    segments.emplace_back(LineSeg{{end_x, end_y}});
    return;
  }
  // Enough equal pieces to keep each within kMaxArcPieceSweep, at least one and no more than
  // kMaxArcPieces.
  const auto n =
      static_cast<int>(core_types::ceil_count(std::fabs(sweep) / kMaxArcPieceSweep, 1, core_types::kMaxArcPieces));
  const float piece = sweep / static_cast<float>(n);
  for (int i = 1; i <= n; ++i) {
    // Inner ends are computed from the start angle, so rounding does not add up from piece to
    // piece. The last piece ends exactly at the point given, where the next segment begins.
    const Point end = i == n ? Point{end_x, end_y}
                             : on_circle(center_x, center_y, radius, start_angle + static_cast<float>(i) * piece);
    segments.emplace_back(ArcSeg{radius, piece, {center_x, center_y}, end});
  }
}

// Geometry types without a branch below, such as raster images, give an empty list, which callers
// must expect.
std::vector<ExportItem> shape_items(const core::drawing::Shape& shape) {
  using namespace core::drawing;
  std::vector<ExportItem> items;
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Circle>) {
          if (g.radius > 0.0f) items.emplace_back(CircleItem{{g.center_x, g.center_y}, g.radius});
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          // A negative radius describes the same ellipse as a positive one, so only the size is
          // kept; a zero radius leaves no area and no item.
          if (g.radius_x != 0.0f && g.radius_y != 0.0f) {
            items.emplace_back(EllipseItem{{g.center_x, g.center_y}, std::fabs(g.radius_x), std::fabs(g.radius_y),
                                           g.rotation * kDegToRad});
          }
        } else if constexpr (std::is_same_v<G, Square> || std::is_same_v<G, Polygon> ||
                             std::is_same_v<G, Polyline>) {
          std::optional<PathItem> path;
          // The outline with rounded corners is tried first, because the plain one consists of
          // points alone and would lose the true arcs.
          if (const auto filleted = core::geometry::fillet_outline::filleted_shape_outline(shape)) {
            path = filleted_outline_path(*filleted);
          } else if (const auto outline = core::geometry::outline::shape_outline(shape)) {
            path = plain_outline_path(outline->points, outline->closed);
          }
          if (path) items.emplace_back(std::move(*path));
        } else if constexpr (std::is_same_v<G, Arc>) {
          const ArcGeometry a = arc_geometry(g.start_angle, g.end_angle, g.rotation, g.clockwise);
          PathItem path;
          path.start = on_circle(g.center_x, g.center_y, g.radius, a.start);
          // Computed from the same start and sweep as the pieces, so the last piece meets the
          // circle where its angles say.
          const Point end = on_circle(g.center_x, g.center_y, g.radius, a.start + a.sweep);
          push_arc(path.segments, g.center_x, g.center_y, g.radius, a.start, a.sweep, end.x, end.y);
          items.emplace_back(std::move(path));
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          // Leaves only the visitor; the function then returns the empty list. Without this test,
          // `front` would be called on an empty vector.
          if (g.segments.empty()) return;
          PathItem path;
          path.closed = g.closed;
          // Later segments contribute only their ends, so the start has to come from the first
          // one; for an arc it is the point at its rotated start angle.
          if (const auto* line = std::get_if<LineSegment>(&g.segments.front())) {
            path.start = line->start;
          } else {
            const auto& arc = std::get<ArcSegment>(g.segments.front());
            path.start = on_circle(arc.center_x, arc.center_y, arc.radius, arc.start_angle + arc.rotation * kDegToRad);
          }
          // The stored start of every segment after the first is not read: the path relies on each
          // one starting where the previous ended.
          for (const JoinedPathSegment& segment : g.segments) {
            if (const auto* line = std::get_if<LineSegment>(&segment)) {
              path.segments.emplace_back(LineSeg{line->end});
            } else {
              const auto& arc = std::get<ArcSegment>(segment);
              const ArcGeometry a = arc_geometry(arc.start_angle, arc.end_angle, arc.rotation, arc.clockwise);
              const Point end = on_circle(arc.center_x, arc.center_y, arc.radius, a.start + a.sweep);
              push_arc(path.segments, arc.center_x, arc.center_y, arc.radius, a.start, a.sweep, end.x, end.y);
            }
          }
          drop_closing_line(path);
          items.emplace_back(std::move(path));
        } else if constexpr (std::is_same_v<G, Text>) {
          items = text_items(shape.geometry);
        } else if constexpr (std::is_same_v<G, Region>) {
          // Outer rings and holes become closed paths of the same kind, each hole following its
          // exterior; nothing in the items marks which is which.
          for (const RegionComponent& component : g.components) {
            ring_item(component.exterior, items);
            for (const Ring& hole : component.holes) ring_item(hole, items);
          }
        }
      },
      shape.geometry);
  return items;
}

ExportItem scale_item(const ExportItem& item, float factor) {
  // Within float precision of 1 the item is returned unchanged, so millimetre projects gain no
  // rounding.
  if (std::fabs(factor - 1.0f) < 1.1920929e-7f) return item;
  ExportItem out = item;
  // Positions, radii and control points are scaled. Rotation and sweep are angles, which an even
  // scaling about the origin leaves alone.
  std::visit(
      [factor](auto& it) {
        using I = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<I, CircleItem>) {
          it.center = scaled(it.center, factor);
          it.radius *= factor;
        } else if constexpr (std::is_same_v<I, EllipseItem>) {
          it.center = scaled(it.center, factor);
          it.radius_x *= factor;
          it.radius_y *= factor;
        } else {
          it.start = scaled(it.start, factor);
          for (ExportSegment& segment : it.segments) {
            std::visit(
                [factor](auto& s) {
                  using S = std::decay_t<decltype(s)>;
                  s.end = scaled(s.end, factor);
                  if constexpr (std::is_same_v<S, ArcSeg>) {
                    s.radius *= factor;
                    s.center = scaled(s.center, factor);
                  } else if constexpr (std::is_same_v<S, QuadSeg>) {
                    s.control = scaled(s.control, factor);
                  } else if constexpr (std::is_same_v<S, CubicSeg>) {
                    s.control1 = scaled(s.control1, factor);
                    s.control2 = scaled(s.control2, factor);
                  }
                },
                segment);
          }
        }
      },
      out);
  return out;
}

// The widest angle a chord may span while staying within 0.01 of the arc, from r * (1 - cos(a /
// 2)) = 0.01. Radius 5 gives 2 * acos(0.998), about 0.1265. The lower limits keep a tiny radius
// from dividing by zero and a huge one from giving a step of zero.
float arc_step(float radius) {
  const float c = std::clamp(1.0f - 0.01f / std::max(radius, 1e-6f), -1.0f, 1.0f);
  return std::max(2.0f * std::acos(c), 0.001f);
}

// The farther the control point lies from the middle of the chord, the more the curve bends: a
// distance of 1 gives sqrt(1 / 0.01) = 10 pieces. A straight curve gets 1, and 256 is the limit.
std::size_t quad_sample_count(Point from, Point control, Point end) {
  const float d = std::hypot(control.x - (from.x + end.x) / 2.0f, control.y - (from.y + end.y) / 2.0f);
  const float n = std::ceil(std::sqrt(std::max(d, 1e-9f) / 0.01f));
  return static_cast<std::size_t>(std::clamp(n, 1.0f, 256.0f));
}

// On an evenly run straight line the control points lie at one and two thirds of the chord, so the
// larger distance from those places measures the bend. A distance of 3 gives sqrt(3 * 0.75 / 0.01)
// = 15 pieces.
std::size_t cubic_sample_count(Point from, Point control1, Point control2, Point end) {
  const float d1 = std::hypot(control1.x - (2.0f * from.x + end.x) / 3.0f, control1.y - (2.0f * from.y + end.y) / 3.0f);
  const float d2 = std::hypot(control2.x - (from.x + 2.0f * end.x) / 3.0f, control2.y - (from.y + 2.0f * end.y) / 3.0f);
  const float n = std::ceil(std::sqrt(std::max(std::max(d1, d2), 1e-9f) * 0.75f / 0.01f));
  return static_cast<std::size_t>(std::clamp(n, 1.0f, 256.0f));
}

// The larger radius sets the step for the whole turn: with 5 it is 6.283 / 0.1265, rounded up to
// 50.
std::size_t ellipse_sample_count(float radius_x, float radius_y) {
  const float n = std::ceil(kTwoPi / arc_step(std::max(radius_x, radius_y)));
  return static_cast<std::size_t>(std::clamp(n, 4.0f, 4096.0f));
}

// Gives points whose bounding box stands for that of the item. They are not an outline to draw: a
// circle gives just two opposite corners of its box, while curves are sampled.
std::vector<Point> item_bounds_points(const ExportItem& item) {
  std::vector<Point> out;
  if (const auto* circle = std::get_if<CircleItem>(&item)) {
    out.push_back({circle->center.x - circle->radius, circle->center.y - circle->radius});
    out.push_back({circle->center.x + circle->radius, circle->center.y + circle->radius});
    return out;
  }
  if (const auto* ellipse = std::get_if<EllipseItem>(&item)) {
    const std::size_t n = ellipse_sample_count(ellipse->radius_x, ellipse->radius_y);
    const float cos_phi = std::cos(ellipse->rotation);
    const float sin_phi = std::sin(ellipse->rotation);
    for (std::size_t i = 0; i < n; ++i) {
      const float t = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
      const float ct = std::cos(t);
      const float st = std::sin(t);
      // The point at parameter t on the upright ellipse, turned by the rotation and moved to the
      // centre.
      out.push_back({ellipse->center.x + ellipse->radius_x * ct * cos_phi - ellipse->radius_y * st * sin_phi,
                     ellipse->center.y + ellipse->radius_x * ct * sin_phi + ellipse->radius_y * st * cos_phi});
    }
    return out;
  }
  const auto& path = std::get<PathItem>(item);
  out.push_back(path.start);
  Point c = path.start;
  for (const ExportSegment& segment : path.segments) {
    if (const auto* arc = std::get_if<ArcSeg>(&segment)) {
      // An arc segment stores no start angle, so it is recovered from the point where the previous
      // segment ended.
      const float a0 = std::atan2(c.y - arc->center.y, c.x - arc->center.x);
      const float n = std::clamp(std::ceil(std::fabs(arc->sweep) / arc_step(arc->radius)), 4.0f, 4096.0f);
      const std::size_t count = static_cast<std::size_t>(n);
      for (std::size_t i = 1; i < count; ++i) {
        out.push_back(on_circle(arc->center.x, arc->center.y, arc->radius,
                                a0 + arc->sweep * static_cast<float>(i) / static_cast<float>(count)));
      }
      // Added as stored instead of computed, so the box contains the exact point at which the next
      // segment starts.
      out.push_back(arc->end);
    } else if (const auto* quad = std::get_if<QuadSeg>(&segment)) {
      const std::size_t n = quad_sample_count(c, quad->control, quad->end);
      // Runs up to n, where t is 1 and the formula gives the end point itself.
      for (std::size_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        out.push_back({u * u * c.x + 2.0f * u * t * quad->control.x + t * t * quad->end.x,
                       u * u * c.y + 2.0f * u * t * quad->control.y + t * t * quad->end.y});
      }
    } else if (const auto* cubic = std::get_if<CubicSeg>(&segment)) {
      const std::size_t n = cubic_sample_count(c, cubic->control1, cubic->control2, cubic->end);
      for (std::size_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        out.push_back({u * u * u * c.x + 3.0f * u * u * t * cubic->control1.x + 3.0f * u * t * t * cubic->control2.x +
                           t * t * t * cubic->end.x,
                       u * u * u * c.y + 3.0f * u * u * t * cubic->control1.y + 3.0f * u * t * t * cubic->control2.y +
                           t * t * t * cubic->end.y});
      }
    } else {
      out.push_back(std::get<LineSeg>(segment).end);
    }
    // Must come after the branches above, which read `c` as the start of the segment just handled.
    c = segment_end(segment);
  }
  return out;
}

// Lists each layer once, in the order its first shape with items appears. Shapes without items do
// not count, so no layer is listed that would have nothing on it.
std::vector<std::uint64_t> used_layers(const std::vector<ExportShape>& shapes) {
  std::vector<std::uint64_t> out;
  for (const ExportShape& shape : shapes) {
    if (shape.items.empty()) continue;
    if (std::find(out.begin(), out.end(), shape.layer_index) == out.end()) out.push_back(shape.layer_index);
  }
  return out;
}

// The name is trimmed; a blank one, or an index past the list, gives a number counted from one, so
// index 2 becomes "Layer 3".
std::string layer_name(const std::vector<std::string>& layers, std::uint64_t index) {
  if (index < layers.size()) {
    std::string_view name = layers[static_cast<std::size_t>(index)];
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!name.empty() && space(name.front())) name.remove_prefix(1);
    while (!name.empty() && space(name.back())) name.remove_suffix(1);
    if (!name.empty()) return std::string(name);
  }
  return "Layer " + std::to_string(index + 1);
}

}  // namespace app::vector_export
