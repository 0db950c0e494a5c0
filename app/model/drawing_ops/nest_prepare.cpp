/*
 * Turns a set of picked shape indices into a packing job, and separately finds which shape of a
 * toolpath a tab point belongs to. Candidates are filtered, bundled by vector group and given a
 * bounding box, fill polygons and an anchor point; a unit whose box and anchor fall inside a
 * larger unit then joins that unit's part. The finished parts yield outlines and packer polygons,
 * and the shapes outside the parts may become obstacles. The order matters: owners are resolved
 * from the largest unit down, and obstacles are chosen only once the parts are known. The project
 * is only read, and the job holds its own copies of the geometry.
 */
#include "app/model/drawing_ops/nest_prepare.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core/geometry/robust_predicates.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace app::drawing_ops {

namespace {

using core::drawing::Shape;
using core::geometry::PointF32;
using core::geometry::PointF64;
using core::geometry::RingBox;
using core::geometry::RingF64;
using core::geometry::RingPosition;
using core_types::units::ReferencePoint;
using core_types::units::Unit;

struct Box {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// Bounds holding a NaN or an infinity fail here, so they cannot spoil a merged box or become a
// ring.
bool finite_box(const ShapeBounds& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) && std::isfinite(b.max_y);
}

// One group of shapes that cannot be separated.
struct Unit_ {
  IndexList indices;
  // Fill polygons of the members in ascending index order; empty when no member has a fill, as
  // with a lone open line.
  std::vector<PolygonF64> polygons;
  Box box;
  // The one point that stands for the whole unit when testing whether it lies in a larger unit's
  // fill.
  PointF64 anchor;
};

// Touching edges count as contained, so two equal boxes contain each other; the sort order in
// prepare_nest decides which of them can be the owner.
bool box_contains(const Box& outer, const Box& inner) {
  return outer.min_x <= inner.min_x && outer.min_y <= inner.min_y && inner.max_x <= outer.max_x &&
         inner.max_y <= outer.max_y;
}

// A key under which floats sort in their total order (negative NaN first,
// positive NaN last).
std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // The bits of negative floats grow with magnitude, so all but the sign bit are flipped to
  // reverse them. For example -2.0f (0xC0000000) becomes 0xBFFFFFFF and -1.0f (0xBF800000) becomes
  // 0xC07FFFFF, which puts -2 before -1 as signed integers.
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
}

// Gives none when no member has finite bounds, which drops the whole group from the parts. The
// indices are sorted first because prepare_nest reads the front one as the smallest when it breaks
// ties.
std::optional<Unit_> build_unit(const std::vector<Shape>& shapes, IndexList indices, Unit unit) {
  std::sort(indices.begin(), indices.end());
  Unit_ out;
  bool any = false;
  for (std::size_t index : indices) {
    const ShapeBounds b = get_shape_bounds(shapes[index]);
    // Such a member adds nothing to the box but stays in the index list, so it still travels with
    // its group.
    if (!finite_box(b)) continue;
    if (!any) {
      out.box = {b.min_x, b.min_y, b.max_x, b.max_y};
      any = true;
    } else {
      out.box.min_x = std::min(out.box.min_x, b.min_x);
      out.box.min_y = std::min(out.box.min_y, b.min_y);
      out.box.max_x = std::max(out.box.max_x, b.max_x);
      out.box.max_y = std::max(out.box.max_y, b.max_y);
    }
  }
  if (!any) return std::nullopt;
  for (std::size_t index : indices) {
    std::vector<PolygonF64> fill = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
    out.polygons.insert(out.polygons.end(), fill.begin(), fill.end());
  }
  // A vertex of the fill lies on the unit's own outline, while a box centre could fall in a hole
  // or a notch. The centre is only the fallback for units without a fill, summed in double so that
  // large floats neither overflow nor round.
  if (!out.polygons.empty() && !out.polygons.front().exterior.empty()) {
    out.anchor = out.polygons.front().exterior.front();
  } else {
    out.anchor = {(static_cast<double>(out.box.min_x) + out.box.max_x) / 2.0,
                  (static_cast<double>(out.box.min_y) + out.box.max_y) / 2.0};
  }
  out.indices = std::move(indices);
  return out;
}

// Collinearity is decided first, then the range check limits the line to the segment. For a
// zero-length segment every point counts as collinear, and the range check alone reduces the test
// to p being equal to a.
bool on_segment(const PointF64& p, const PointF64& a, const PointF64& b) {
  if (core::geometry::robust::orientation(a, b, p) != 0) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The winding number of the ring about p, or none when p lies on an edge.
std::optional<int> winding_number(const PointF64& p, const RingF64& ring) {
  if (ring.empty()) return 0;
  // A single point encloses nothing but still counts as boundary when p equals it.
  if (ring.size() == 1) {
    if (ring.front() == p) return std::nullopt;
    return 0;
  }
  int winding = 0;
  // The last vertex connects back to the first. A ring that already repeats its first point just
  // gains a zero-length edge, so both ways of storing a ring give the same answer.
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    if (on_segment(p, a, b)) return std::nullopt;
    // Each edge includes its lower end and excludes its upper one, so a vertex at the height of p
    // is not counted twice and horizontal edges are not counted at all. For p (5, 5) in a 10 by 10
    // square, both vertical edges cross its height but only one has p on the side that counts,
    // giving a non-zero result.
    if (a.y <= p.y) {
      if (b.y > p.y && core::geometry::robust::orientation(a, b, p) > 0) ++winding;
    } else if (b.y <= p.y && core::geometry::robust::orientation(a, b, p) < 0) {
      --winding;
    }
  }
  return winding;
}

RingF64 box_ring(const ShapeBounds& b) {
  return {{b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}, {b.min_x, b.min_y}};
}

// Projects p onto the line and clamps the position to the segment's ends. For p (13, 0) and the
// segment (10, -10) to (10, 10), t is 200 / 400 = 0.5, the nearest point is (10, 0) and the
// distance 3. A zero-length segment is handled first, since it would divide by zero.
double distance_to_segment(PointF32 p, core::drawing::Point a, core::drawing::Point b) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y, px = p.x, py = p.y;
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0.0) return std::hypot(px - ax, py - ay);
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// With an outline the distance is to the line itself, so a point deep inside a closed shape is
// still some way off; without one it is to the bounds box, where any inside point is at 0.
double distance_to_shape(const Shape& shape, PointF32 p) {
  if (const auto outline = core::geometry::outline::shape_outline(shape)) {
    const auto& pts = outline->points;
    // Infinity makes tab_owner skip the shape.
    if (pts.empty()) return std::numeric_limits<double>::infinity();
    if (pts.size() == 1) return std::hypot(static_cast<double>(p.x) - pts[0].x, static_cast<double>(p.y) - pts[0].y);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) best = std::min(best, distance_to_segment(p, pts[i], pts[i + 1]));
    // The closing segment is added only from three points on, because with two it would retrace
    // the one already measured.
    if (outline->closed && pts.size() >= 3) best = std::min(best, distance_to_segment(p, pts.back(), pts.front()));
    return best;
  }
  const ShapeBounds b = get_shape_bounds(shape);
  // On each axis at most one of the differences is positive for an ordered box, and 0.0 wins when
  // p lies between the two sides.
  const double dx = std::max({static_cast<double>(b.min_x) - p.x, static_cast<double>(p.x) - b.max_x, 0.0});
  const double dy = std::max({static_cast<double>(b.min_y) - p.y, static_cast<double>(p.y) - b.max_y, 0.0});
  return std::hypot(dx, dy);
}

}  // namespace

SheetRectangle nest_sheet_rectangle(float width, float height, ReferencePoint reference) {
  const float w = width;
  const float h = height;
  float min_x = 0, max_x = w, min_y = 0, max_y = h;
  // The reference point is the origin with y up, so the top references put the sheet at negative
  // y. The starting values above already describe the bottom left case.
  switch (reference) {
    case ReferencePoint::TopLeft:
      min_x = 0, max_x = w, min_y = -h, max_y = 0;
      break;
    case ReferencePoint::TopRight:
      min_x = -w, max_x = 0, min_y = -h, max_y = 0;
      break;
    case ReferencePoint::Center:
      min_x = -w / 2, max_x = w / 2, min_y = -h / 2, max_y = h / 2;
      break;
    case ReferencePoint::BottomLeft:
      break;
    case ReferencePoint::BottomRight:
      min_x = -w, max_x = 0;
      break;
  }
  // The result is rebuilt from centre and half size in double. For 100 by 40 at the top right, the
  // centre is (-50, -20) and the half sizes 50 and 20, giving -100, -40, 0, 0.
  const double cx = (static_cast<double>(min_x) + max_x) / 2.0;
  const double cy = (static_cast<double>(min_y) + max_y) / 2.0;
  const double hw = static_cast<double>(w) / 2.0;
  const double hh = static_cast<double>(h) / 2.0;
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

bool on_keep_out_layer(const core::project_store::Project& project, const Shape& shape) {
  return shape.layer_index < project.layer_keep_out.size() && project.layer_keep_out[shape.layer_index];
}

bool anchor_in_polygon(const PointF64& anchor, const PolygonF64& polygon) {
  const std::optional<int> winding = winding_number(anchor, polygon.exterior);
  // Any non-zero winding counts as inside, so the direction in which the ring runs does not
  // matter.
  if (!winding || *winding == 0) return false;
  for (const RingF64& hole : polygon.holes) {
    const std::optional<int> in_hole = winding_number(anchor, hole);
    if (!in_hole || *in_hole != 0) return false;
  }
  return true;
}

// Candidates may come in any order, repeat or point past the end of the shapes. The parts do not
// depend on their order, because every later sort ends in a tie-break on shape indices that no two
// units share.
NestJob prepare_nest(const core::project_store::Project& project, const IndexList& candidates,
                     const NestOptions& options) {
  const std::vector<Shape>& shapes = project.drawing().shapes();
  const Unit unit = project.unit;

  // Filter and group.
  std::vector<IndexList> singles;
  std::map<std::uint32_t, IndexList> groups;
  std::unordered_set<std::size_t> seen;
  for (std::size_t index : candidates) {
    // The range check must come first, as the layer test already reads the shape.
    if (index >= shapes.size() || on_keep_out_layer(project, shapes[index])) continue;
    if (!seen.insert(index).second) continue;
    if (const auto group = shapes[index].vector_group_id) {
      groups[*group].push_back(index);
    } else {
      singles.push_back({index});
    }
  }
  for (auto& [id, list] : groups) singles.push_back(std::move(list));

  std::vector<Unit_> units;
  for (IndexList& group : singles) {
    if (auto built = build_unit(shapes, std::move(group), unit)) units.push_back(std::move(*built));
  }
  // Largest box first, so that a possible owner stands before what it holds. The integer keys keep
  // the ordering valid even when an extreme box gives an infinite or NaN area, where a plain float
  // comparison would break the sort's requirements.
  std::stable_sort(units.begin(), units.end(), [](const Unit_& a, const Unit_& b) {
    const float area_a = (a.box.max_x - a.box.min_x) * (a.box.max_y - a.box.min_y);
    const float area_b = (b.box.max_x - b.box.min_x) * (b.box.max_y - b.box.min_y);
    const std::int32_t ka = total_order_key(area_a), kb = total_order_key(area_b);
    if (ka != kb) return ka > kb;
    return a.indices.front() < b.indices.front();
  });

  // Owners: the next larger unit whose box holds this one and whose filled
  // area holds its anchor.
  std::vector<std::size_t> owner(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) owner[i] = i;
  for (std::size_t i = 1; i < units.size(); ++i) {
    // Counts from i - 1 down to 0, trying the closest larger unit first; the decrement inside the
    // condition avoids unsigned wrap-around.
    for (std::size_t j = i; j-- > 0;) {
      if (!box_contains(units[j].box, units[i].box)) continue;
      // The box test alone is not enough: a unit in a hole of this one, or between two distant
      // members of a group, has its anchor outside the fill and is not taken in.
      const bool inside = std::any_of(units[j].polygons.begin(), units[j].polygons.end(), [&](const PolygonF64& p) {
        return anchor_in_polygon(units[i].anchor, p);
      });
      if (!inside) continue;
      // owner[j] is already final because j < i, so chains collapse to the outermost unit. If 2
      // lies in 1 and 1 in 0, owner[1] is 0 and owner[2] becomes 0 as well.
      owner[i] = owner[j];
      break;
    }
  }

  std::map<std::size_t, IndexList> by_owner;
  for (std::size_t i = 0; i < units.size(); ++i) {
    IndexList& list = by_owner[owner[i]];
    list.insert(list.end(), units[i].indices.begin(), units[i].indices.end());
  }
  NestJob job;
  for (auto& [o, list] : by_owner) {
    // Merging appended whole units one after another, so the list is sorted again; the next sort
    // relies on its front being the smallest index.
    std::sort(list.begin(), list.end());
    job.parts.push_back(std::move(list));
  }
  std::stable_sort(job.parts.begin(), job.parts.end(),
                   [](const IndexList& a, const IndexList& b) { return a.front() < b.front(); });

  for (const IndexList& part : job.parts) job.outlines.push_back(part_shape_outline(shapes, part, unit));
  for (std::size_t p = 0; p < job.parts.size(); ++p) {
    core::nesting::NestPart nest_part;
    // The true outlines stay in the job even when the packer is given box polygons instead.
    nest_part.polygons = options.true_shape ? job.outlines[p] : part_box_outline(shapes, job.parts[p], unit);
    nest_part.copies = static_cast<std::uint32_t>(options.copies);
    job.nest_parts.push_back(std::move(nest_part));
  }

  // Obstacles.
  std::unordered_set<std::size_t> part_shapes;
  // A picked shape that was filtered out or dropped by build_unit is not in this set, so it can
  // still become an obstacle.
  for (const IndexList& part : job.parts) part_shapes.insert(part.begin(), part.end());
  const bool keep_out_active = project.keep_out_active();
  for (std::size_t index = 0; index < shapes.size(); ++index) {
    if (part_shapes.count(index) != 0) continue;
    // Shapes on a keep-out layer follow the project's keep-out state alone and ignore keep_clear,
    // which governs the remaining shapes.
    const bool obstacle = on_keep_out_layer(project, shapes[index]) ? keep_out_active : options.keep_clear;
    if (!obstacle) continue;
    std::vector<PolygonF64> outline = part_shape_outline(shapes, {index}, unit);
    job.obstacles.insert(job.obstacles.end(), outline.begin(), outline.end());
  }

  const SheetRectangle rect = nest_sheet_rectangle(project.width(), project.height(), project.reference_point);
  job.settings.obstacles = job.obstacles;
  job.settings.sheet_min_x = rect.min_x;
  job.settings.sheet_min_y = rect.min_y;
  job.settings.sheet_max_x = rect.max_x;
  job.settings.sheet_max_y = rect.max_y;
  job.settings.margin = options.margin;
  job.settings.gap = options.gap;
  job.settings.true_shape = options.true_shape;
  job.settings.parts_in_holes = options.parts_in_holes;
  // Values above 3 are capped before the cast, so the enum receives nothing beyond its last
  // documented option.
  job.settings.rotation = static_cast<core::nesting::Rotation>(std::min<std::uint8_t>(options.rotation, 3));
  job.settings.start_corner = static_cast<core::nesting::StartCorner>(std::min<std::uint8_t>(options.start_corner, 3));
  job.new_sheets = options.new_sheets;
  job.unit = unit;
  return job;
}

// Pools the rings of all shapes and works out afresh which are outer and which are holes by
// counting how many larger rings surround each: an even count means outer, an odd one means hole.
std::vector<PolygonF64> part_shape_outline(const std::vector<Shape>& shapes, const IndexList& indices, Unit unit) {
  std::vector<RingF64> rings;
  for (std::size_t index : indices) {
    if (index >= shapes.size()) continue;
    const std::vector<PolygonF64> fill = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
    // A shape without a fill, such as an open line, is represented by its bounds box so that it
    // still takes up room.
    if (fill.empty()) {
      const ShapeBounds b = get_shape_bounds(shapes[index]);
      if (finite_box(b)) rings.push_back(box_ring(b));
      continue;
    }
    for (const PolygonF64& polygon : fill) {
      rings.push_back(polygon.exterior);
      // Existing holes go in as plain rings, which lets a separate shape drawn inside a hole come
      // out as an island.
      rings.insert(rings.end(), polygon.holes.begin(), polygon.holes.end());
    }
  }
  std::vector<double> area(rings.size());
  std::vector<std::optional<RingBox>> boxes(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    area[i] = std::abs(core::geometry::ring_shoelace_signed_area(rings[i]));
    boxes[i] = core::geometry::ring_box(rings[i]);
  }
  std::vector<std::optional<std::size_t>> hole_of(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].empty() || !boxes[i]) continue;
    std::size_t containers = 0;
    std::optional<std::size_t> smallest;
    for (std::size_t j = 0; j < rings.size(); ++j) {
      // Demanding a strictly larger area stops identical rings from containing each other; written
      // as a negated comparison, it also skips a NaN area.
      if (j == i || !(area[j] > area[i]) || !boxes[j]) continue;
      const RingBox& a = *boxes[j];
      const RingBox& b = *boxes[i];
      if (!(a.min_x <= b.min_x && a.min_y <= b.min_y && b.max_x <= a.max_x && b.max_y <= a.max_y)) continue;
      // One vertex decides for the whole ring, which presumes the rings do not cross. A vertex
      // lying on the other ring is not Inside and does not count.
      if (core::geometry::robust::point_ring_position(rings[i].front(), rings[j]) != RingPosition::Inside) continue;
      ++containers;
      if (!smallest || area[j] < area[*smallest]) smallest = j;
    }
    // For a plate, a circle in it and a smaller circle in that, the counts are 0, 1 and 2: outer,
    // hole of the plate, and outer again. The smallest container is the immediate parent.
    if (containers % 2 == 1) hole_of[i] = smallest;
  }
  std::vector<PolygonF64> out;
  // Maps a ring to its place in the output. All outer rings are placed before any hole is
  // attached, because a hole can come before its outer ring in the pool.
  std::vector<std::optional<std::size_t>> slot(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (hole_of[i]) continue;
    slot[i] = out.size();
    out.push_back(PolygonF64{rings[i], {}});
  }
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (!hole_of[i]) continue;
    const std::size_t container = *hole_of[i];
    if (slot[container]) {
      out[*slot[container]].holes.push_back(rings[i]);
    }
  }
  return out;
}

std::vector<PolygonF64> part_box_outline(const std::vector<Shape>& shapes, const IndexList& indices, Unit unit) {
  std::vector<PolygonF64> out;
  for (std::size_t index : indices) {
    if (index >= shapes.size()) continue;
    const ShapeBounds b = get_shape_bounds(shapes[index]);
    // The ring runs along the diagonal and back, so it has no area yet spans the full bounds,
    // including those of an open line that has no fill.
    if (finite_box(b)) out.push_back(PolygonF64{{{b.min_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.min_y}}, {}});
    std::vector<PolygonF64> fill = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
    out.insert(out.end(), fill.begin(), fill.end());
  }
  return out;
}

std::optional<std::size_t> tab_owner(const std::vector<Shape>& shapes, const core::project_store::Toolpath& toolpath,
                                     Unit unit, PointF32 point) {
  float reach = unit == Unit::Inch ? 0.08f : 2.0f;
  if (const core::project_store::ToolInfo* tool = core::project_store::tool_of(toolpath.params)) {
    const float d = tool->diameter;
    // A NaN or negative diameter leaves the base reach alone; a 6 mm tool makes it 8 mm.
    if (!std::isnan(d)) reach += std::max(d, 0.0f);
  }
  std::optional<std::size_t> best;
  float best_distance = 0.0f;
  for (std::uint64_t index : toolpath.shape_indices) {
    if (index >= shapes.size()) continue;
    const float distance = static_cast<float>(distance_to_shape(shapes[index], point));
    if (!std::isfinite(distance)) continue;
    // Only a strictly smaller distance replaces the best, which is what lets the earlier shape win
    // a tie.
    if (!best || total_order_key(distance) < total_order_key(best_distance)) {
      best = static_cast<std::size_t>(index);
      best_distance = distance;
    }
  }
  // The limit is inclusive: a point exactly at the reach still has an owner.
  if (!best || !(best_distance <= reach)) return std::nullopt;
  return best;
}

}  // namespace app::drawing_ops
