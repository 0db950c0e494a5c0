/*
 * Lays out a text shape, flattens each glyph's outlines into world-space polygons, and works out
 * which contour lies inside which. Contours and their nesting are parallel lists matched by index,
 * so nesting has to be computed again whenever the contour list changes. Depth then decides what
 * is material, and the parent link gathers an outer ring with its holes for letter regions and
 * laser fills. The Clipper helpers build solids and bands from the same contours. Integer paths do
 * not carry their scale: each conversion reads the current clipper multiplier, so paths must be
 * made and read back under the same one.
 */
#include "core/shape_geometry/text_letters.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/geometry/path_flatten.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::text_profile {

namespace {

namespace P = core_types::path;
using core::geometry::ClipperPath;
using core::geometry::ClipperPolygon;
using core::geometry::IntPoint;
using core::geometry::PointF64;
using core::fonts::text_layout::TextLayoutParams;

float clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// Places one outline in the world: scaled about the pivot, turned, moved.
P::Path2D world_path(const P::Path2D& local, const TextLayoutParams& params, double px, double py) {
  // A scale of practically zero counts as 1, so the glyph keeps its size instead of collapsing
  // onto the pivot. Negative scales pass through and mirror the glyph; with just one axis negative
  // this also flips the turn of every ring.
  const double sx = std::fabs(params.scale_x) <= 1e-18 ? 1.0 : params.scale_x;
  const double sy = std::fabs(params.scale_y) <= 1e-18 ? 1.0 : params.scale_y;
  // The rotation is in degrees; the factor is pi/180 in float precision.
  const double theta = static_cast<double>(params.rotation) * static_cast<double>(0.017453292f);
  const double c = std::cos(theta), s = std::sin(theta);
  // Scaling and turning act on the offset from the pivot, and the centre is added last, so the
  // pivot itself lands at pivot + centre. With scale 1 and a rotation of 90, the point one unit to
  // the right of the pivot ends one unit along +y from there.
  auto at = [&](float x, float y) {
    const double t = sx * (x - px), u = sy * (y - py);
    return std::pair<float, float>{static_cast<float>(px + params.center_x + c * t - s * u),
                                   static_cast<float>(py + params.center_y + s * t + c * u)};
  };
  P::Path2D out;
  for (const P::PathCommand& cmd : local.commands()) {
    if (const auto* m = std::get_if<P::MoveTo>(&cmd)) {
      const auto [x, y] = at(m->x, m->y);
      out.move_to(x, y);
    } else if (const auto* l = std::get_if<P::LineTo>(&cmd)) {
      const auto [x, y] = at(l->x, l->y);
      // Curves stay curves: mapping the control points by an affine map gives exactly the mapped
      // curve, so nothing has to be flattened here.
      out.line_to(x, y);
    } else if (const auto* q = std::get_if<P::QuadTo>(&cmd)) {
      const auto [cx, cy] = at(q->cx, q->cy);
      const auto [x, y] = at(q->x, q->y);
      out.quad_to(cx, cy, x, y);
    } else if (const auto* k = std::get_if<P::CubicTo>(&cmd)) {
      const auto [ax, ay] = at(k->c1x, k->c1y);
      const auto [bx, by] = at(k->c2x, k->c2y);
      const auto [x, y] = at(k->x, k->y);
      out.cubic_to(ax, ay, bx, by, x, y);
    } else {
      // Any command that is not a move, line, quadratic or cubic ends up here and closes the
      // contour.
      out.close();
    }
  }
  return out;
}

// The smallest ring kept for regions is a triangle that repeats its first point, which makes 4
// points. The fill filter also lets through rings without area, so the code behind it has to cope
// with them.
bool takes_part(const PolygonF64& p, ContourFilter filter) {
  if (filter == ContourFilter::Fill) return !p.exterior.empty();
  return p.exterior.size() > 3 && std::fabs(core::geometry::ring_shoelace_signed_area(p.exterior)) > 1e-12;
}

using core::geometry::ring_box;

// Measures of one contour, taken once up front because the containment test runs over every
// ordered pair. A missing box or centroid means the contour neither contains nor is contained
// wherever that value is needed.
struct ContourFacts {
  std::optional<core::geometry::RingBox> box;
  double area = 0;
  std::optional<PointF64> centroid;
};

bool contains(const TextContour& a, const ContourFacts& fa, const TextContour& b, const ContourFacts& fb) {
  // The area margin makes containment one-way: two contours can never contain each other, so the
  // nesting has no cycles. It also keeps near-duplicates side by side: areas 10 and 9.5 fail,
  // since 10 is not above 10.45.
  if (!(fa.area > 1.1 * fb.area)) return false;
  if (!fa.box || !fb.box) return false;
  constexpr double slack = 0.001;
  // A cheap rejection before the point tests. The slack only lets borderline boxes through to
  // them; it does not loosen the tests themselves.
  if (fb.box->min_x < fa.box->min_x - slack || fb.box->min_y < fa.box->min_y - slack ||
      fb.box->max_x > fa.box->max_x + slack || fb.box->max_y > fa.box->max_y + slack) {
    return false;
  }
  if (!fb.centroid) return false;
  if (a.polygon.exterior.empty()) return false;
  if (!core::geometry::point_in_filled_area(*fb.centroid, a.polygon)) return false;
  for (const PointF64& p : b.polygon.exterior) {
    if (!core::geometry::point_in_filled_area(p, a.polygon)) return false;
  }
  return true;
}

// Gives every path a polygon of its own, so which path was a hole of which is no longer recorded
// by grouping; only the turn of the points still tells.
ClipperPolygons one_path_each(const IntPaths& paths) {
  ClipperPolygons out;
  out.reserve(paths.size());
  for (const IntPath& p : paths) out.push_back(ClipperPolygon{ClipperPath{p, true}});
  return out;
}

}  // namespace

// In millimetres a size of 10 gives 0.008, a size of 5 is raised from 0.004 to 0.005, and a size
// of 30 is cut from 0.024 to 0.02. The inch factor scales only the limits; the font size is taken
// to be in project units already.
float letter_region_tolerance(float font_size, bool inch) {
  const float u = inch ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
  return clamp(font_size * 0.0008f, 0.005f * u, 0.02f * u);
}

// Coarser than the region tolerance: a size of 20 gives 0.024, a size of 5 is raised from 0.006 to
// 0.012, and the upper limit takes over a little above size 29.
float fill_polygon_tolerance(float font_size, bool inch) {
  const float u = inch ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
  return clamp(font_size * 0.0012f, 0.012f * u, 0.035f * u);
}

std::vector<std::vector<TextContour>> text_world_glyph_contours(const core::drawing::Shape& shape, float tolerance,
                                                                ContourFilter filter) {
  const std::optional<TextLayoutParams> params = TextLayoutParams::from_text_geometry(shape.geometry);
  if (!params) return {};
  core::fonts::FontManager fonts;
  const core::fonts::text_layout::TextLayoutResult layout = core::fonts::text_layout::layout_text_glyphs(fonts, *params);
  std::vector<std::vector<TextContour>> glyphs;
  glyphs.reserve(layout.glyphs.size());
  for (const auto& glyph : layout.glyphs) {
    std::vector<TextContour> contours;
    for (std::size_t i = 0; i < glyph.paths.size(); ++i) {
      if (glyph.paths[i].empty()) continue;
      // Placing comes before flattening so that the tolerance is measured in world units. The
      // other way round, the text's scale would enlarge or shrink the flattening error.
      const P::Path2D placed = world_path(glyph.paths[i], *params, layout.pivot.x, layout.pivot.y);
      PolygonF64 polygon = core::geometry::path_to_polygon(placed, tolerance);
      if (takes_part(polygon, filter)) contours.push_back({i, std::move(polygon)});
    }
    // A glyph is added even when no contour is left, as with a space, because callers match glyphs
    // to characters by position.
    glyphs.push_back(std::move(contours));
  }
  return glyphs;
}

bool fill_crossing_glyph(std::vector<TextContour>& contours) {
  const auto crosses = [](const TextContour& c) {
    return core::geometry::ring_crosses_itself(c.polygon.exterior) ||
           std::any_of(c.polygon.holes.begin(), c.polygon.holes.end(), core::geometry::ring_crosses_itself);
  };
  if (!std::any_of(contours.begin(), contours.end(), crosses)) return false;
  // Every ring keeps the turn the font drew it with: the non-zero rule
  // needs it to tell a counter from a second layer of the letter.
  std::vector<RingF64> rings =
      core::geometry::with_clipper_multiplier(core::geometry::clipper_multiplier() * 10.0, [&] {
        // The multiplier is read inside the callback, where it is ten times the thread's usual
        // one. A value read outside would put the points on a different scale from the one
        // clipper_rings uses below.
        const double m = core::geometry::clipper_multiplier();
        ClipperPolygons drawn;
        const auto add = [&](const RingF64& ring) {
          IntPath path;
          for (std::size_t i = 0; i < ring.size(); ++i) {
            // Drops the closing point when it exactly repeats the first, as the integer path is
            // closed without it.
            if (i + 1 == ring.size() && ring.size() > 1 && ring[i] == ring.front()) break;
            path.push_back(core::geometry::to_clipper_point(ring[i], m));
          }
          if (path.size() >= 3) drawn.push_back(ClipperPolygon{ClipperPath{std::move(path), true}});
        };
        for (const TextContour& c : contours) {
          add(c.polygon.exterior);
          for (const RingF64& hole : c.polygon.holes) add(hole);
        }
        // Converting back to project units has to happen inside the callback too, while the finer
        // multiplier still applies.
        return clipper_rings(core::geometry::clipper_union(drawn));
      });
  contours.clear();
  // From here on path_index counts the rings of the union, not the font's outlines. Holes come out
  // as contours of their own, so the nesting still has to be found for them.
  for (std::size_t k = 0; k < rings.size(); ++k) contours.push_back({k, PolygonF64{std::move(rings[k]), {}}});
  return true;
}

std::vector<TextLetterRegion> text_letter_regions(const core::drawing::Shape& shape, bool inch) {
  const auto* text = std::get_if<core::drawing::Text>(&shape.geometry);
  if (!text) return {};
  const auto glyphs = text_world_glyph_contours(shape, letter_region_tolerance(text->font_size, inch),
                                                ContourFilter::Regions);
  const std::u32string chars =
      core::fonts::utf8_chars(TextLayoutParams::from_text_geometry(shape.geometry)->layout_text());
  // Line breaks are removed so that letter g belongs to glyph g, while spaces stay in the count.
  // For "AB", a line break and "C", glyph 2 is paired with C.
  std::u32string letters;
  for (char32_t c : chars) {
    if (c != U'\n') letters.push_back(c);
  }
  std::vector<TextLetterRegion> regions;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    const std::vector<TextContour>& contours = glyphs[g];
    if (contours.empty()) continue;
    const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
    TextLetterRegion region;
    region.character = g < letters.size() ? letters[g] : U'?';
    for (std::size_t i = 0; i < contours.size(); ++i) {
      // Each even depth starts a component of its own, so islands are kept here. In a ring with a
      // letter O inside it, the outer circle (0) and the O (2) become two components, with depths
      // 1 and 3 as their holes.
      if (nesting[i].depth % 2 != 0) continue;
      const PolygonF64 pocket = build_text_pocket_polygon_for_outer(contours, nesting, i);
      std::optional<core::drawing::Ring> exterior = core::drawing::linestring_to_closed_ring(pocket.exterior);
      // An outer ring that cannot be closed loses its whole component, holes included, whereas a
      // failing hole further down is left out alone.
      if (!exterior) continue;
      core::drawing::RegionComponent component;
      component.exterior = std::move(*exterior);
      for (const RingF64& hole : pocket.holes) {
        if (auto ring = core::drawing::linestring_to_closed_ring(hole)) component.holes.push_back(std::move(*ring));
      }
      region.components.push_back(std::move(component));
    }
    if (!region.components.empty()) regions.push_back(std::move(region));
  }
  return regions;
}

std::vector<PolygonF64> laser_text_fill_polygons(const core::drawing::Shape& shape, std::string_view unit_text,
                                                 bool use_given_tolerance, float tolerance) {
  const auto* text = std::get_if<core::drawing::Text>(&shape.geometry);
  if (!text) return {};
  if (TextLayoutParams::from_text_geometry(shape.geometry)->layout_text().empty()) return {};
  const bool inch = unit_text == "in";
  // A given tolerance is used as it is, without the limits that apply to the derived one.
  const float tol = use_given_tolerance ? tolerance : fill_polygon_tolerance(text->font_size, inch);
  std::vector<PolygonF64> out;
  for (std::vector<TextContour>& contours : text_world_glyph_contours(shape, tol, ContourFilter::Fill)) {
    std::vector<PolygonF64> glyph = glyph_fill_polygons(std::move(contours));
    out.insert(out.end(), std::make_move_iterator(glyph.begin()), std::make_move_iterator(glyph.end()));
  }
  return out;
}

std::vector<PolygonF64> glyph_fill_polygons(std::vector<TextContour> contours) {
  // This must come before the nesting, since it may replace the whole list. Taking the contours by
  // value keeps that rewrite away from the caller's copy.
  fill_crossing_glyph(contours);
  if (contours.empty()) return {};
  const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
  std::vector<PolygonF64> out;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (nesting[i].depth == 0) out.push_back(build_text_pocket_polygon_for_outer(contours, nesting, i));
  }
  return out;
}

// Works in three steps: list all containers of each contour, estimate the depths in one pass and
// correct them until they settle, then choose the parents from the final depths.
std::vector<ContourNesting> compute_text_contour_nesting(std::span<const TextContour> contours) {
  const std::size_t n = contours.size();
  std::vector<ContourFacts> facts(n);
  for (std::size_t i = 0; i < n; ++i) {
    facts[i].box = ring_box(contours[i].polygon.exterior);
    facts[i].area = polygon_exterior_ring_area(contours[i].polygon);
    facts[i].centroid = core::geometry::polygon_centroid(contours[i].polygon);
  }
  // Holds every container, not just the nearest, in rising index order. The tie rule for parents
  // relies on that order.
  std::vector<std::vector<std::size_t>> containers(n);
  for (std::size_t b = 0; b < n; ++b) {
    for (std::size_t a = 0; a < n; ++a) {
      if (a != b && contains(contours[a], facts[a], contours[b], facts[b])) containers[b].push_back(a);
    }
  }

  std::vector<ContourNesting> nesting(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (containers[i].empty()) continue;
    std::size_t best = 0;
    std::size_t best_container = containers[i].front();
    bool first = true;
    for (std::size_t c : containers[i]) {
      std::size_t estimate;
      if (c < i) {
        estimate = nesting[c].depth;
      } else {
        // Not placed yet in this pass: judged by its own placed containers.
        std::optional<std::size_t> deepest;
        for (std::size_t k : containers[c]) {
          if (k < i) deepest = std::max(deepest.value_or(0), nesting[k].depth);
        }
        estimate = deepest ? 1 + *deepest : 0;
      }
      if (first || estimate >= best) {
        best = estimate;
        best_container = c;
        first = false;
      }
    }
    // Provisional values. With island 0, hole 1 and outline 2, the island sees both containers
    // estimated at 0 and gets depth 1 with parent 2. The passes below raise it to depth 2, and the
    // last loop moves its parent to 1.
    nesting[i].depth = 1 + best;
    nesting[i].parent = best_container;
  }
  // Containment only runs from larger to smaller, so depths settle within n
  // passes.
  for (std::size_t pass = 0; pass <= n; ++pass) {
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (containers[i].empty()) continue;
      std::size_t deepest = 0;
      for (std::size_t c : containers[i]) deepest = std::max(deepest, nesting[c].depth);
      // Once settled, a depth is the length of the longest chain of containers around the contour.
      if (nesting[i].depth != deepest + 1) {
        nesting[i].depth = deepest + 1;
        changed = true;
      }
    }
    if (!changed) break;
  }
  // The parent is the innermost container: the deepest one, the later on
  // equal depths. The first pass can only guess the depth of a container
  // that comes later in the list, and for an island listed before both its
  // hole and the outline around that hole it would pick the outline, which
  // would then take the island as a second hole inside the first.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c : containers[i]) {
      // A match is certain for every contained contour, because its depth was set to one more than
      // its deepest container. The provisional parent is therefore always replaced.
      if (nesting[c].depth + 1 == nesting[i].depth) nesting[i].parent = c;
    }
  }
  return nesting;
}

PolygonF64 build_text_pocket_polygon_for_outer(std::span<const TextContour> contours,
                                               std::span<const ContourNesting> nesting, std::size_t outer) {
  PolygonF64 out;
  const RingF64& exterior = contours[outer].polygon.exterior;
  // Only the contours' exterior rings are used here; holes stored in a contour's own polygon are
  // not carried over.
  out.exterior = core::geometry::ring_shoelace_signed_area(exterior) < 0 ? reverse_closed_linestring(exterior) : exterior;
  for (std::size_t j = 0; j < contours.size() && j < nesting.size(); ++j) {
    // A contour without a parent never equals `outer`, so top-level neighbours stay out.
    // Grandchildren stay out too, as their parent is the hole.
    if (j == outer || nesting[j].parent != outer) continue;
    const RingF64& ring = contours[j].polygon.exterior;
    out.holes.push_back(core::geometry::ring_shoelace_signed_area(ring) > 0 ? reverse_closed_linestring(ring) : ring);
  }
  return out;
}

ClipperPolygons character_solid(std::span<const TextContour> contours, std::span<const ContourNesting> nesting) {
  const std::size_t n = std::min(contours.size(), nesting.size());
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < n; ++i) deepest = std::max(deepest, nesting[i].depth);
  ClipperPolygons solid;
  // The order of levels matters: an island added before its surrounding hole is subtracted would
  // be cut away again. Nested squares with sides 10, 6 and 2 give 100 - 36 + 4 = 68.
  for (std::size_t level = 0; level <= deepest && n > 0; ++level) {
    IntPaths collected;
    for (std::size_t i = 0; i < n; ++i) {
      if (nesting[i].depth != level) continue;
      const PolygonF64& polygon = contours[i].polygon;
      // Rings are turned counter-clockwise first, so the font's drawing direction has no say; the
      // level alone decides between adding and removing.
      const ClipperPolygons outline = one_path_each({ccw_clipper_path(polygon.exterior)});
      if (polygon.holes.empty()) {
        collected.push_back(ccw_clipper_path(polygon.exterior));
        continue;
      }
      IntPaths holes;
      for (const RingF64& h : polygon.holes) holes.push_back(ccw_clipper_path(h));
      // A contour's own holes are cut out before it joins its level, so they do not reach into
      // neighbours on that level.
      const IntPaths rest = clipper_paths(core::geometry::clipper_difference(outline, one_path_each(holes)));
      collected.insert(collected.end(), rest.begin(), rest.end());
    }
    if (collected.empty()) continue;
    const ClipperPolygons united = core::geometry::clipper_union(one_path_each(collected));
    if (level % 2 == 0) {
      ClipperPolygons both = solid;
      both.insert(both.end(), united.begin(), united.end());
      solid = core::geometry::clipper_union(both);
    } else {
      solid = core::geometry::clipper_difference(solid, united);
    }
  }
  return solid;
}

// The paths are offset as closed loops to both sides, so outlines and holes alike become bands.
// Paths of fewer than 3 vertices drop out in clipper_paths.
ClipperPolygons edge_band(const ClipperPolygons& set, double half_width, double arc_tolerance) {
  return core::geometry::clipper_inflate(one_path_each(clipper_paths(set)), core::geometry::JoinType::Round,
                                         core::geometry::EndType::Joined, half_width, 2.0, arc_tolerance);
}

// Unites the set with a band around its edges: the inner half falls on material already there, the
// outer half adds the growth. A square of side 10 grown by 1 becomes 12 across, and a hole 4 wide
// shrinks to 2.
ClipperPolygons grow_by_edge_band(const ClipperPolygons& set, double distance, double arc_tolerance) {
  ClipperPolygons all = one_path_each(clipper_paths(set));
  const ClipperPolygons band = edge_band(set, distance, arc_tolerance);
  for (const ClipperPolygon& p : band) {
    for (const ClipperPath& path : p) all.push_back(ClipperPolygon{ClipperPath{path.points, true}});
  }
  return core::geometry::clipper_union(all);
}

// Flattens the set into one list in its existing order; the grouping into polygons is lost, and
// only each ring's turn is kept.
std::vector<RingF64> clipper_rings(const ClipperPolygons& set) {
  const double m = core::geometry::clipper_multiplier();
  std::vector<RingF64> rings;
  for (const ClipperPolygon& polygon : set) {
    for (const ClipperPath& path : polygon) {
      if (path.points.size() < 3) continue;
      RingF64 ring;
      ring.reserve(path.points.size() + 1);
      for (const IntPoint& p : path.points) ring.push_back(core::geometry::from_clipper_point(p, m));
      if (!(ring.back() == ring.front())) ring.push_back(ring.front());
      rings.push_back(std::move(ring));
    }
  }
  return rings;
}

IntPaths clipper_paths(const ClipperPolygons& set) {
  const double m = core::geometry::clipper_multiplier();
  IntPaths paths;
  for (const RingF64& ring : clipper_rings(set)) {
    IntPath path;
    // Cannot wrap around, since every ring from clipper_rings has at least 3 points.
    path.reserve(ring.size() - 1);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) path.push_back(core::geometry::to_clipper_point(ring[i], m));
    paths.push_back(std::move(path));
  }
  return paths;
}

IntPath ccw_clipper_path(const RingF64& ring) {
  RingF64 points = ring;
  if (points.size() > 1 && points.back() == points.front()) points.pop_back();
  // A ring with zero area has no turn and keeps its order.
  if (core::geometry::ring_shoelace_signed_area(points) < 0) std::reverse(points.begin(), points.end());
  const double m = core::geometry::clipper_multiplier();
  IntPath path;
  path.reserve(points.size());
  for (const PointF64& p : points) path.push_back(core::geometry::to_clipper_point(p, m));
  return path;
}

RingF64 reverse_closed_linestring(const RingF64& ring) {
  if (ring.size() <= 1) return ring;
  RingF64 out = ring;
  const auto agree = [](const PointF64& a, const PointF64& b) {
    return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9;
  };
  // The old closing point goes before reversing and a new one is added after, so A B C A becomes C
  // B A C: the start moves to the former last corner. Ends that only nearly agreed are exactly
  // equal afterwards, and an open ring comes back closed.
  if (agree(out.front(), out.back())) out.pop_back();
  std::reverse(out.begin(), out.end());
  if (out.size() >= 2 && !agree(out.front(), out.back())) out.push_back(out.front());
  return out;
}

// The sign is dropped so that size comparisons between contours do not depend on the direction
// they were drawn in. Holes are not subtracted.
double polygon_exterior_ring_area(const PolygonF64& polygon) {
  return std::fabs(core::geometry::ring_shoelace_signed_area(polygon.exterior));
}

}  // namespace core::gcode::profile::text_profile
