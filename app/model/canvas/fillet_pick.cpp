/*
 * Finds the shape corner or edge under the pointer and turns a click into a fillet or a pending
 * pick. A shape is first reduced to numbered points in canvas-local pixels, both hover searches
 * run over those points, and handle_fillet_mode publishes the hit and acts on it. The point number
 * doubles as the corner index that with_radius edits, so the order of points must match the order
 * in which the shape stores its corner radii. Distances are measured in canvas-local pixels, and
 * only the reported positions are moved to window pixels.
 */
#include "app/model/canvas/fillet_pick.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/model/base/number_text.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/frame_overlays.hpp"
#include "app/model/drawing_ops/fillet_limits.hpp"
#include "app/model/drawing_ops/fillet_panel.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/gcode/profile/start_anchor.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas::fillet_pick {

using core::drawing::Shape;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

constexpr float kDegToRad = 0.017453292f;

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A shape's numbered points in canvas pixels, whether its edges have
// midpoints, whether the outline wraps round, and its class.
struct CornerPoints {
  std::vector<Point> points;
  bool midpoints = false;
  // Only the polyline branch of corner_points can turn this off. An open outline has no edge from
  // its last point back to its first.
  bool closed = true;
  CornerShapeClass shape_class = CornerShapeClass::Rectangle;
  bool edges = false;  // offers T-bone edge sides
};

// Keeps the order and number of the points, because their positions in the result serve as corner
// indices.
std::vector<Point> local_points(const CoordinateTransformer& transform, std::span<const core::geometry::PointF32> world) {
  std::vector<Point> out;
  out.reserve(world.size());
  for (const auto& p : world) out.push_back(transform.transform_point({p.x, p.y}));
  return out;
}

// Pixels per world unit, so the material width must not be zero. With 200 pixels across 200 units
// the result is 1.
float horizontal_scale(const CoordinateTransformer& t) {
  return (t.material_rect.right - t.material_rect.left) / t.material_width;
}
float vertical_scale(const CoordinateTransformer& t) {
  return (t.material_rect.bottom - t.material_rect.top) / t.material_height;
}

// Gives none for kinds without numbered points, which both hover searches then skip. Circles,
// ellipses and raster images can be hovered here although with_radius takes no fillet on them.
std::optional<CornerPoints> corner_points(const Shape& shape, const CoordinateTransformer& transform) {
  namespace d = core::drawing;
  using core::gcode::profile::start_anchor::square_world_corners;
  return std::visit(
      [&](const auto& g) -> std::optional<CornerPoints> {
        using G = std::decay_t<decltype(g)>;
        CornerPoints out;
        if constexpr (std::is_same_v<G, d::Square>) {
          const auto c = square_world_corners(g.center_x, g.center_y, g.width, g.height, g.rotation);
          out.points = local_points(transform, c);
          out.midpoints = true;
          out.edges = true;
        } else if constexpr (std::is_same_v<G, d::RasterImage>) {
          // The image is stored by its minimum corner, while the corner helper wants a centre,
          // hence the half sizes. Midpoints stay off, so only the four corners answer in the
          // corner search, though the edges still answer in the T-bone search.
          const auto c = square_world_corners(g.min_x + g.width / 2.0f, g.min_y + g.height / 2.0f, g.width, g.height,
                                              g.rotation);
          out.points = local_points(transform, c);
          out.edges = true;
        } else if constexpr (std::is_same_v<G, d::Polygon>) {
          out.points = local_points(transform, core::geometry::outline::regular_polygon_world_vertices(
                                                   g.sides, g.center_x, g.center_y, g.radius, g.rotation));
          out.midpoints = true;
          out.edges = true;
          out.shape_class = CornerShapeClass::Polygon;
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          std::vector<core::geometry::PointF32> world = d::polyline_world_points(g.points, g.rotation);
          // Closed means that the first and last points agree within 1e-6 on both axes and that
          // there are at least three points. A last point of (0, 0.0000005) closes a line that
          // starts at (0, 0).
          out.closed = world.size() >= 3 && std::abs(world.front().x - world.back().x) < 1e-6f &&
                       std::abs(world.front().y - world.back().y) < 1e-6f;
          // Drops the repeated end point. Otherwise the first corner would exist twice, and the
          // wrap from the last point to the first would be an edge of almost no length.
          if (out.closed) world.pop_back();
          out.points = local_points(transform, world);
          out.midpoints = out.closed;
          out.edges = true;
          out.shape_class = CornerShapeClass::Polyline;
        } else if constexpr (std::is_same_v<G, d::Circle>) {
          const Point c = transform.transform_point({g.center_x, g.center_y});
          const auto ring = GfxCornerDetection::get_circle_points(c.x, c.y, g.radius * horizontal_scale(transform));
          out.points.assign(ring.begin(), ring.end());
          out.shape_class = CornerShapeClass::Oval;
        } else if constexpr (std::is_same_v<G, d::Ellipse>) {
          // Turned as a plain rotation on screen, as the canvas draws the
          // selected-corner marks of ellipses.
          const Point c = transform.transform_point({g.center_x, g.center_y});
          // The axes are scaled separately, since the view may stretch x and y differently. The
          // turn is applied after scaling, so it is a rotation in pixels.
          const float rx = g.radius_x * horizontal_scale(transform);
          const float ry = g.radius_y * vertical_scale(transform);
          const float ct = std::cos(g.rotation * kDegToRad);
          const float st = std::sin(g.rotation * kDegToRad);
          for (int k = 0; k < 8; ++k) {
            // Starts at -90 degrees, which is straight up because canvas y grows downward, and
            // moves 45 degrees a step: k = 2 gives 0 degrees, the right-hand end before the turn.
            const float t = (-90.0f + 45.0f * static_cast<float>(k)) * kDegToRad;
            const float x = rx * std::cos(t);
            const float y = ry * std::sin(t);
            out.points.push_back({c.x + x * ct - y * st, c.y + x * st + y * ct});
          }
          out.shape_class = CornerShapeClass::Oval;
        } else {
          return std::nullopt;
        }
        return out;
      },
      shape.geometry);
}

Point to_window(const CoordinateTransformer& t, Point local) {
  return {local.x + t.canvas_rect.left, local.y + t.canvas_rect.top};
}

// None means that no radius can be applied, and the caller then toggles the corner instead. That
// covers a missing field, text that does not read as a number, zero, negative values, NaN and
// infinity.
std::optional<float> typed_radius(const UiMemory& memory) {
  const std::optional<std::string> text = memory.get<std::string>(slots::fillet_radius_value);
  if (!text) return std::nullopt;
  const std::optional<float> value = number_text::read_number(*text);
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well.
  if (!value || !(*value > 0.0f) || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// std::fmin returns the other argument when one is NaN, so a cap that comes out as NaN leaves the
// requested radius in force.
float smaller_ignoring_nan(float a, float b) { return std::fmin(a, b); }

// Applies the radius to one corner of a copy of the shape; none when the
// kind or the corner takes no fillet. Gives the shape and the applied radius.
std::optional<std::pair<Shape, float>> with_radius(const Shape& shape, std::size_t corner, float radius,
                                                   FilletType type) {
  namespace d = core::drawing;
  // The visitor edits the geometry inside this copy through a reference, so returning the copy
  // carries the edits. The drawing's own shape stays as it was until the caller hands the result
  // to modify_shape.
  Shape copy = shape;
  return std::visit(
      [&](auto& g) -> std::optional<std::pair<Shape, float>> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) {
          if (corner >= 4) return std::nullopt;
          std::array<float, 4> radii = g.corner_radius;
          radii[corner] = radius;
          // All four radii go through the clamp together, and the applied value is read back
          // afterwards. A request of 8 on a 10 by 10 square comes back as about 4.142.
          g.corner_radius = drawing_ops::clamp_square_corner_radii_for_ui(radii, g.center_x, g.center_y, g.width,
                                                                          g.height, g.rotation);
          // A corner given a fillet stops being an internal corner.
          g.internal_corners[corner] = false;
          g.fillet_type[corner] = type;
          const float applied = g.corner_radius[corner];
          return std::pair{copy, applied};
        } else if constexpr (std::is_same_v<G, d::Polygon>) {
          if (corner >= g.sides) return std::nullopt;
          // The cap is worked out from the fillets as they stand before this corner's value is
          // replaced.
          const float cap = drawing_ops::ui_min_fillet_cap_polygon(g.sides, g.radius, g.corner_fillets, {corner});
          const float applied = smaller_ignoring_nan(radius, cap);
          g.corner_fillets[corner] = applied;
          g.fillet_type[corner] = type;
          return std::pair{copy, applied};
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          // For a closed polyline this count includes the repeated end point, which the hover
          // search has dropped, so a hovered index is always below it.
          if (corner >= g.points.size()) return std::nullopt;
          const float cap = drawing_ops::ui_min_fillet_cap_polyline(g.points, g.corner_fillets, {corner});
          const float applied = smaller_ignoring_nan(radius, cap);
          g.corner_fillets[corner] = applied;
          g.fillet_type[corner] = type;
          return std::pair{copy, applied};
        } else {
          return std::nullopt;
        }
      },
      copy.geometry);
}

// Erase reports how many entries it removed, so zero means that the corner was not picked and has
// to be added. Removing the last corner leaves an empty set under the shape's index, unlike the
// T-bone version below.
void toggle_corner(UiMemory& memory, std::size_t shape, std::size_t corner) {
  auto corners = memory.get_or<drawing_ops::SelectedCorners>(slots::selected_corners, {});
  std::set<std::size_t>& picked = corners[shape];
  if (!picked.erase(corner)) picked.insert(corner);
  memory.set(slots::selected_corners, std::move(corners));
}

// Keeps two records in step: the picked corners and the side chosen for each. Clicking the side
// already chosen removes the corner from both; clicking the other side keeps the corner and
// overwrites its side, so a corner has at most one side.
void toggle_tbone_side(UiMemory& memory, std::size_t shape, std::size_t corner, EdgeSide side) {
  auto corners = memory.get_or<drawing_ops::SelectedCorners>(slots::selected_corners, {});
  auto sides = memory.get_or<drawing_ops::TboneSides>(slots::selected_tbone_sides, {});
  std::set<std::size_t>& picked = corners[shape];
  const auto key = std::pair{shape, corner};
  const auto found = sides.find(key);
  // Stored as a plain number, 0 for Exit and 1 for Entry, so the values of EdgeSide are part of
  // the stored data.
  const auto side_value = static_cast<std::uint8_t>(side);
  if (picked.contains(corner) && found != sides.end() && found->second == side_value) {
    picked.erase(corner);
    sides.erase(found);
  } else {
    picked.insert(corner);
    sides[key] = side_value;
  }
  if (picked.empty()) corners.erase(shape);
  memory.set(slots::selected_corners, std::move(corners));
  memory.set(slots::selected_tbone_sides, std::move(sides));
}

}  // namespace

std::array<Point, 8> GfxCornerDetection::get_circle_points(float center_x, float center_y, float radius) {
  std::array<Point, 8> out;
  for (int k = 0; k < 8; ++k) {
    const float a = (-90.0f + 45.0f * static_cast<float>(k)) * kDegToRad;
    // Around (100, 100) with radius 10, k = 0 gives (100, 90) and k = 2 gives (110, 100), up to
    // rounding.
    out[static_cast<std::size_t>(k)] = {center_x + radius * std::cos(a), center_y + radius * std::sin(a)};
  }
  return out;
}

void GfxCornerDetection::update_hovered_corner(std::span<const Shape> shapes, const CoordinateTransformer& transform,
                                               float pointer_x, float pointer_y) {
  // Cleared first, so a pointer that has moved away from everything leaves no hit from the frame
  // before.
  hovered_corner.reset();
  const Point pointer{pointer_x, pointer_y};
  // Shared by all shapes, so a later shape wins only by being strictly nearer.
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const std::optional<CornerPoints> corners = corner_points(shapes[s], transform);
    if (!corners) continue;
    const std::vector<Point>& pts = corners->points;
    const auto consider = [&](Point p, std::size_t index, CornerPointKind kind) {
      const float d = distance(pointer, p);
      if (d < best && d < corner_tolerance) {
        best = d;
        hovered_corner = HoveredCornerInfo{s, index, to_window(transform, p), corners->shape_class, kind};
      }
    };
    for (std::size_t i = 0; i < pts.size(); ++i) consider(pts[i], i, CornerPointKind::Vertex);
    // A midpoint carries the index of the corner where its edge starts, so clicking it acts on
    // that corner. On a square the middle of the left edge, from corner 3 back to corner 0, has
    // index 3.
    if (corners->midpoints && pts.size() >= 2) {
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point a = pts[i];
        const Point b = pts[(i + 1) % pts.size()];
        consider({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, i, CornerPointKind::EdgeMidpoint);
      }
    }
  }
}

void GfxCornerDetection::update_hovered_edge_side(std::span<const Shape> shapes,
                                                  const CoordinateTransformer& transform, float pointer_x,
                                                  float pointer_y) {
  hovered_edge_side.reset();
  const Point pointer{pointer_x, pointer_y};
  const float h = edge_tolerance;
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const std::optional<CornerPoints> corners = corner_points(shapes[s], transform);
    if (!corners || !corners->edges) continue;
    const std::vector<Point>& pts = corners->points;
    const std::size_t n = pts.size();
    if (n < 2) continue;
    const auto consider = [&](std::size_t corner, Point start, Point end, EdgeSide side) {
      const float dx = end.x - start.x;
      const float dy = end.y - start.y;
      const float len2 = dx * dx + dy * dy;
      Point q = start;
      // An edge of almost no length is treated as its start point, which avoids dividing by a
      // squared length near zero.
      if (!(len2 < 1e-6f)) {
        // Projects the pointer onto the edge; t is the fraction of the way along it. The clamp
        // keeps the nearest point between the two ends instead of on the endless line.
        const float t = std::clamp(((pointer.x - start.x) * dx + (pointer.y - start.y) * dy) / len2, 0.0f, 1.0f);
        q = {start.x + t * dx, start.y + t * dy};
      }
      const float d = distance(pointer, q);
      // With a tolerance of 20, a pointer 15 pixels from an edge and 30 along from the corner
      // counts, since 30 is below 40. At 45 along it does not, so the middle of a long edge
      // belongs to no corner.
      if (d < h && distance(q, pts[corner]) < 2.0f * h && d < best) {
        best = d;
        hovered_edge_side = HoveredEdgeSideInfo{s, corner, to_window(transform, q), corners->shape_class, side};
      }
    };
    for (std::size_t i = 0; i < n; ++i) {
      // Adding n before subtracting 1 keeps the unsigned index from going below zero at corner 0.
      // Entry is tried before Exit, so a pointer equally near both edges of a corner gets Entry.
      if (corners->closed || i > 0) consider(i, pts[(i + n - 1) % n], pts[i], EdgeSide::Entry);
      if (corners->closed || i + 1 < n) consider(i, pts[i], pts[(i + 1) % n], EdgeSide::Exit);
    }
  }
}

bool handle_fillet_mode(const FilletModeInput& in, GfxCornerDetection& detection, UiMemory& memory,
                        core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo,
                        const CoordinateTransformer& transform, std::optional<std::size_t>& primary_shape) {
  // Leaving here touches neither the published hover keys nor the detection, so both keep their
  // last values while the mode is off or the pointer is away.
  if (!in.active || !in.pointer_local) return false;
  const auto& shapes = drawing.shapes();
  if (in.tbone) {
    detection.update_hovered_edge_side(shapes, transform, in.pointer_local->x, in.pointer_local->y);
  } else {
    detection.update_hovered_corner(shapes, transform, in.pointer_local->x, in.pointer_local->y);
  }
  if (detection.hovered_corner) {
    memory.set(slots::fillet_hovered_corner_info,
               HoveredFilletCorner{detection.hovered_corner->shape_index, detection.hovered_corner->corner_index});
  } else {
    memory.remove(slots::fillet_hovered_corner_info);
  }
  if (in.tbone && detection.hovered_edge_side) {
    const HoveredEdgeSideInfo& e = *detection.hovered_edge_side;
    memory.set(
        slots::fillet_hovered_edge_side_info,
        HoveredTBoneSide{e.shape_index, e.corner_index, e.side == EdgeSide::Exit ? TBoneSide::Exit : TBoneSide::Entry});
  } else {
    memory.remove(slots::fillet_hovered_edge_side_info);
  }

  // Tested only after publishing, so the hover keys follow the pointer on frames without a click
  // too.
  if (!in.primary_clicked) return false;
  // A click on empty canvas ends here, before the selection is touched.
  if (in.tbone ? !detection.hovered_edge_side : !detection.hovered_corner) return false;
  const std::size_t shape = in.tbone ? detection.hovered_edge_side->shape_index : detection.hovered_corner->shape_index;
  const std::size_t corner =
      in.tbone ? detection.hovered_edge_side->corner_index : detection.hovered_corner->corner_index;

  bool changed = false;
  if (const std::optional<float> radius = typed_radius(memory)) {
    if (shape < shapes.size()) {
      // For T-bones the side under the pointer decides the type, and in.fillet_type is ignored: an
      // Entry edge gives TBoneEntry whatever type was passed in.
      const FilletType type = !in.tbone ? in.fillet_type
                              : detection.hovered_edge_side->side == EdgeSide::Entry ? FilletType::TBoneEntry
                                                                                     : FilletType::TBoneExit;
      // None for kinds that take no fillet, such as a circle. The drawing then stays unchanged,
      // but the click still selects the shape below.
      if (auto edited = with_radius(shapes[shape], corner, *radius, type)) {
        changed = drawing.modify_shape(shape, std::move(edited->first), undo);
        // An applied T-bone drops the pending picks, both sides and corners, so that they are not
        // left waiting for the panel.
        if (in.tbone) {
          memory.remove(slots::selected_tbone_sides);
          memory.set(slots::selected_corners, drawing_ops::SelectedCorners{});
        }
        // Gets the typed and the applied radius, which differ when the corner could not take the
        // full size.
        project_screen::notify_if_fillet_clamped(memory, in.unit, *radius, edited->second);
      }
    }
  } else if (in.tbone) {
    toggle_tbone_side(memory, shape, corner, detection.hovered_edge_side->side);
  } else {
    toggle_corner(memory, shape, corner);
  }

  // Reached by applied radii and toggles alike, including a toggle that removed a corner.
  primary_shape = shape;
  memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{shape});
  std::vector<std::size_t> picked =
      memory.get_or<std::vector<std::size_t>>(slots::fillet_selected_indices, {});
  picked.push_back(shape);
  // Sorting brings equal indices together, which std::unique needs to drop repeats. Clicking shape
  // 0 when the list holds {1} gives {0, 1}, and a second click leaves it so.
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  memory.set(slots::fillet_selected_indices, std::move(picked));
  return changed;
}

}  // namespace app::canvas::fillet_pick
