/*
 * Provides the model side of the transform box: its stored state, its handles on screen, the box
 * of each shape kind and the turning of shapes about a pivot. The state is one value in UiMemory,
 * read as a copy, so a change takes effect only through write_state. get_obb measures a shape,
 * compute_layout places handles around such a box, and hit_test maps a pointer back to a handle.
 * rotate_selection_member_about sends each shape kind to the fitting rotation code and wraps the
 * stored angles last.
 */
#include "app/model/canvas/transform_tool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas::transform_tool {

namespace transform_tool_impl {

using core::drawing::Shape;
using DPoint = core::drawing::Point;

constexpr float kRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
// Smallest half size of a measured box, so points on one line or a single point still give a box
// with some area.
constexpr float kHalfFloor = 0.005f;
constexpr float kHandleOffset = 8.0f;
constexpr float kHandleReach = 6.0f;
constexpr float kMoveReach = 7.0f;
constexpr float kRingInner = 7.0f;
constexpr float kRingOuter = 32.0f;

// Holds the sine and cosine of one angle so that many points can be turned without computing them
// again. With y up, a positive angle runs counterclockwise: (1, 0) turned by 90 about the origin
// lands on (0, 1). Turn(-angle) undoes Turn(angle).
struct Turn {
  float c = 1.0f;
  float s = 0.0f;
  explicit Turn(float degrees) : c(std::cos(degrees * kRad)), s(std::sin(degrees * kRad)) {}
  DPoint about(DPoint p, float qx, float qy) const {
    const float x = p.x - qx;
    const float y = p.y - qy;
    return {qx + (c * x - s * y), qy + (s * x + c * y)};
  }
};

// Bounds of a list of points: min, max; none when empty or not finite.
struct Box2 {
  // The limits start inverted, so the first point added sets all four, and a box that took no
  // point reports empty.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  void add(float x, float y) {
    // A point with one bad coordinate is dropped whole, so it cannot stretch the box to infinity
    // or poison it with NaN.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
  bool empty() const { return !(min_x <= max_x && min_y <= max_y); }
  float mid_x() const { return (min_x + max_x) / 2.0f; }
  float mid_y() const { return (min_y + max_y) / 2.0f; }
};

Obb axis_box(const Box2& box) {
  // Without usable points the result is a tiny box at the origin, not an error, so callers that
  // need to know must check beforehand.
  if (box.empty()) return {0.0f, 0.0f, kHalfFloor, kHalfFloor, 0.0f};
  return {box.mid_x(), box.mid_y(), std::max((box.max_x - box.min_x) / 2.0f, kHalfFloor),
          std::max((box.max_y - box.min_y) / 2.0f, kHalfFloor), 0.0f};
}

Obb bounds_box(const Shape& shape) {
  const auto b = drawing_ops::get_shape_bounds(shape);
  Box2 box;
  box.add(b.min_x, b.min_y);
  box.add(b.max_x, b.max_y);
  return axis_box(box);
}

// The signed sweep of an arc as its `clockwise` flag runs it.
float arc_sweep(float start, float end, bool clockwise) {
  float sweep = end - start;
  // One full turn brings the difference to the sign the flag asks for. A clockwise arc from 5.5 to
  // 0.5 gives -5, then about 1.283. Only one turn is added, and equal angles give a sweep of zero.
  if (clockwise && sweep < 0.0f) sweep += kTwoPi;
  if (!clockwise && sweep > 0.0f) sweep -= kTwoPi;
  return sweep;
}

// Whether the direction α lies within the sweep from `start`.
bool in_sweep(float alpha, float start, float sweep) {
  // Wraps the offset from the start into one turn in the running direction, then compares it with
  // the sweep. For start 5.5 and sweep 1.283, direction 0 has offset -5.5, wrapped to 0.783, and
  // is inside; direction 1.571 wraps to 2.354 and is outside.
  float w = alpha - start;
  if (sweep >= 0.0f) {
    w = std::fmod(w, kTwoPi);
    if (w < 0.0f) w += kTwoPi;
    return w <= sweep;
  }
  w = std::fmod(w, kTwoPi);
  if (w > 0.0f) w -= kTwoPi;
  return w >= sweep;
}

// A circle reaches its furthest points along the axes in these four directions, so together with
// its two ends they are enough to bound an arc.
constexpr std::array<float, 4> kQuarterAngles{0.0f, 1.5707964f, 3.1415927f, 4.712389f};

// Measures the arc in its own turned frame, so the box turns with the arc without changing size. A
// quarter arc of radius 10 from angle 0 spans 0 to 10 both ways: half sizes 5, centred (5, 5) from
// the arc's centre.
Obb arc_box(const core::drawing::Arc& arc, std::optional<WorldVector> pivot) {
  const float sweep = arc_sweep(arc.start_angle, arc.end_angle, arc.clockwise);
  const float rho = arc.rotation * kRad;
  std::vector<DPoint> points;
  auto at = [&](float theta) {
    points.push_back({arc.center_x + arc.radius * std::cos(rho + theta), arc.center_y + arc.radius * std::sin(rho + theta)});
  };
  at(arc.start_angle);
  at(arc.end_angle);
  for (const float alpha : kQuarterAngles) {
    // The test uses angles before rotation, because the extremes wanted are those along the arc's
    // own axes.
    if (in_sweep(alpha, arc.start_angle, sweep)) at(alpha);
  }
  // Undoes the rotation that `at` added, relative to the arc's centre, so the limits are read off
  // in the arc's frame.
  const Turn back(-arc.rotation);
  Box2 box;
  for (const DPoint& p : points) {
    const DPoint q = back.about({p.x - arc.center_x, p.y - arc.center_y}, 0.0f, 0.0f);
    box.add(q.x, q.y);
  }
  if (box.empty()) return {arc.center_x, arc.center_y, kHalfFloor, kHalfFloor, arc.rotation};
  const DPoint m = Turn(arc.rotation).about({box.mid_x(), box.mid_y()}, 0.0f, 0.0f);
  Obb out;
  // A given pivot replaces only the centre; the half sizes still come from the arc.
  out.center_x = pivot ? pivot->x : arc.center_x + m.x;
  out.center_y = pivot ? pivot->y : arc.center_y + m.y;
  out.half_width = std::max((box.max_x - box.min_x) / 2.0f, kHalfFloor);
  out.half_height = std::max((box.max_y - box.min_y) / 2.0f, kHalfFloor);
  out.rotation_deg = arc.rotation;
  return out;
}

// The box of points turned into a frame of angle `angle` about q.
Obb kept_angle_box(const std::vector<DPoint>& points, DPoint q, float angle) {
  // Turns the points back by the angle, takes plain limits, then turns the middle forward again.
  // The choice of q cancels out apart from rounding, except with no usable points, where q becomes
  // the centre.
  const Turn back(-angle);
  Box2 box;
  for (const DPoint& p : points) {
    const DPoint t = back.about(p, q.x, q.y);
    box.add(t.x, t.y);
  }
  if (box.empty()) return {q.x, q.y, kHalfFloor, kHalfFloor, angle};
  const DPoint m = Turn(angle).about({box.mid_x(), box.mid_y()}, q.x, q.y);
  return {m.x, m.y, std::max((box.max_x - box.min_x) / 2.0f, kHalfFloor),
          std::max((box.max_y - box.min_y) / 2.0f, kHalfFloor), angle};
}

std::vector<DPoint> joined_path_points(const core::drawing::JoinedPath& path) {
  std::vector<DPoint> points;
  for (const auto& segment : path.segments) {
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
      points.push_back(line->start);
      points.push_back(line->end);
      continue;
    }
    const auto& a = std::get<core::drawing::ArcSegment>(segment);
    const float rho = a.rotation * kRad;
    auto at = [&](float theta) {
      points.push_back({a.center_x + a.radius * std::cos(theta), a.center_y + a.radius * std::sin(theta)});
    };
    // Here the rotation is folded into the angles, so the quarter directions are compared in world
    // terms, unlike in arc_box.
    at(rho + a.start_angle);
    at(rho + a.end_angle);
    const float sweep = arc_sweep(a.start_angle, a.end_angle, a.clockwise);
    for (const float alpha : kQuarterAngles) {
      if (in_sweep(alpha, rho + a.start_angle, sweep)) at(alpha);
    }
  }
  return points;
}

}  // namespace transform_tool_impl

using namespace transform_tool_impl;
using core::drawing::Shape;

// --- state ----------------------------------------------------------------------

void TransformState::clear_drag() {
  // Resets what belongs to a single drag. The active and auto_activated flags are left alone, so
  // ending a drag does not switch the tool off.
  active_handle = TransformHandle::None;
  drag_start_pointer.reset();
  drag_start_box.reset();
  snapshots.reset();
  drag_start_rotation.reset();
  last_pointer_vector.reset();
  rotation_pivot.reset();
  qr_base_size.reset();
  qr_live_scale.reset();
  resized_group_box.reset();
  accumulated_rotation = 0.0f;
  applied_rotation = 0.0f;
  live_revisions.clear();
}

TransformState read_state(const ui_memory::UiMemory& memory) {
  return memory.get_or<TransformState>(slots::transform_tool_state, {});
}

void write_state(ui_memory::UiMemory& memory, const TransformState& state) {
  memory.set<TransformState>(slots::transform_tool_state, state);
}

void activate_transform_from_accel_click(ui_memory::UiMemory& memory) {
  TransformState state = read_state(memory);
  // Leaving early when the tool is already on keeps auto_activated as it was. A tool that was on
  // without that flag is therefore not switched off by a later deselect.
  if (state.active) return;
  state.active = true;
  state.auto_activated = true;
  state.clear_drag();
  write_state(memory, state);
}

void deactivate_transform_if_auto_on_deselect(ui_memory::UiMemory& memory) {
  TransformState state = read_state(memory);
  // Only an activation marked as automatic is undone, and the flag is cleared with it so that it
  // cannot affect the next activation.
  if (!state.active || !state.auto_activated) return;
  state.active = false;
  state.auto_activated = false;
  state.clear_drag();
  write_state(memory, state);
}

// --- layout ---------------------------------------------------------------------

TransformLayout compute_layout(const Obb& box, const CoordinateTransformer& transformer) {
  const Turn turn(box.rotation_deg);
  // Takes an offset in the box's own axes, turns it, adds the box centre and converts the world
  // point to screen units.
  auto screen = [&](float x, float y) {
    const DPoint w = turn.about({x, y}, 0.0f, 0.0f);
    return transformer.to_screen({box.center_x + w.x, box.center_y + w.y});
  };
  TransformLayout layout;
  layout.center = screen(0.0f, 0.0f);
  auto outward = [&](Point p) {
    const float dx = p.x - layout.center.x;
    const float dy = p.y - layout.center.y;
    // Handles are pushed out in screen space, so their distance from the box does not depend on
    // the zoom. With the centre at (100, 100), a corner at (130, 60) is 50 away and its handle
    // sits at (134.8, 53.6). The lower limit on the length avoids dividing by zero when a corner
    // falls on the centre.
    const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    return Point{p.x + kHandleOffset * dx / len, p.y + kHandleOffset * dy / len};
  };
  const float hw = box.half_width;
  const float hh = box.half_height;
  // The order is a contract: hit_test casts the index straight to a TransformHandle, and the
  // resize sign tables follow the same order. Reordering one means changing all of them.
  layout.corners = {screen(-hw, hh), screen(hw, hh), screen(-hw, -hh), screen(hw, -hh)};
  for (std::size_t i = 0; i < 4; ++i) layout.corner_handles[i] = outward(layout.corners[i]);
  const std::array<Point, 4> edges{screen(0.0f, hh), screen(hw, 0.0f), screen(0.0f, -hh), screen(-hw, 0.0f)};
  for (std::size_t i = 0; i < 4; ++i) layout.edge_handles[i] = outward(edges[i]);
  return layout;
}

TransformHandle hit_test(const TransformLayout& layout, bool rotation_allowed, float x, float y) {
  auto within = [&](Point p, float reach) { return std::abs(x - p.x) <= reach && std::abs(y - p.y) <= reach; };
  // The order decides overlaps. On a small box the targets cover each other, and corners win over
  // edges, edges over the centre.
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (within(layout.corner_handles[i], kHandleReach)) return static_cast<TransformHandle>(i);
  }
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (within(layout.edge_handles[i], kHandleReach)) return static_cast<TransformHandle>(4 + i);
  }
  if (within(layout.center, kMoveReach)) return TransformHandle::Move;
  if (!rotation_allowed) return TransformHandle::None;
  for (const Point& h : layout.corner_handles) {
    const float d = std::hypot(x - h.x, y - h.y);
    // The ring starts past 7 while the handle's square reaches 6 along each axis and about 8.5 at
    // its corners; the square was tested first, so it wins there. A pointer 6.5 straight to the
    // side of a handle is in neither.
    if (d > kRingInner && d <= kRingOuter) return TransformHandle::Rotate;
  }
  return TransformHandle::None;
}

TransformCursor cursor_for(TransformHandle active, TransformHandle hovered) {
  const bool dragging = active != TransformHandle::None;
  // During a drag the grabbed handle decides, so the cursor holds steady when the pointer passes
  // over other handles. The choice depends on the handle alone, not on the box's angle.
  switch (dragging ? active : hovered) {
    case TransformHandle::TopLeft:
    case TransformHandle::BottomRight:
      return TransformCursor::resize_nwse;
    case TransformHandle::TopRight:
    case TransformHandle::BottomLeft:
      return TransformCursor::resize_nesw;
    case TransformHandle::Top:
    case TransformHandle::Bottom:
      return TransformCursor::resize_vertical;
    case TransformHandle::Right:
    case TransformHandle::Left:
      return TransformCursor::resize_horizontal;
    case TransformHandle::Move:
      return dragging ? TransformCursor::hand_closed : TransformCursor::hand_open;
    case TransformHandle::Rotate:
      return TransformCursor::rotate;
    case TransformHandle::None:
      break;
  }
  return TransformCursor::unchanged;
}

std::optional<TransformOverlay> read_overlay(const ui_memory::UiMemory& memory) {
  return memory.get<TransformOverlay>(slots::transform_tool_overlay);
}

// Thirteen points of a small arc, radius 5, centred 10 beyond the handle on the line from the box
// centre. It covers 126 degrees in twelve steps of 10.5, and point 6 lies exactly outward.
std::array<Point, 13> rotate_mark_arc(Point handle, Point center) {
  const float dx = handle.x - center.x;
  const float dy = handle.y - center.y;
  // Keeps the division valid when handle and centre coincide; the direction is then zero and atan2
  // gives angle 0.
  const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
  const float ux = dx / len;
  const float uy = dy / len;
  const float phi = std::atan2(uy, ux);
  const Point middle{handle.x + 10.0f * ux, handle.y + 10.0f * uy};
  constexpr float kPi = 3.1415927f;
  std::array<Point, 13> arc{};
  for (std::size_t k = 0; k < arc.size(); ++k) {
    const float a = phi - 0.35f * kPi + static_cast<float>(k) * 0.7f * kPi / 12.0f;
    arc[k] = {middle.x + 5.0f * std::cos(a), middle.y + 5.0f * std::sin(a)};
  }
  return arc;
}

std::string_view handle_name(TransformHandle handle) {
  // The returned views refer to string literals, so they stay valid for as long as the program
  // runs.
  switch (handle) {
    case TransformHandle::TopLeft: return "TopLeft";
    case TransformHandle::TopRight: return "TopRight";
    case TransformHandle::BottomLeft: return "BottomLeft";
    case TransformHandle::BottomRight: return "BottomRight";
    case TransformHandle::Top: return "Top";
    case TransformHandle::Right: return "Right";
    case TransformHandle::Bottom: return "Bottom";
    case TransformHandle::Left: return "Left";
    case TransformHandle::Move: return "Move";
    case TransformHandle::Rotate: return "Rotate";
    case TransformHandle::None: break;
  }
  return "None";
}

// --- rotations ------------------------------------------------------------------

float normalize_angle(float degrees) { return core::drawing::wrap_stored_rotation(degrees); }

float shape_rotation_deg(const Shape& shape) {
  return std::visit(
      [](const auto& g) -> float {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::RasterImage>) {
          // An image splits its angle into a free part and quarter turns: rotation 10 with 3
          // quarter turns reads as 280. The sum is not wrapped.
          return g.rotation + static_cast<float>(g.quarter_turns % 4) * 90.0f;
        } else if constexpr (std::is_same_v<G, core::drawing::Circle> || std::is_same_v<G, core::drawing::JoinedPath> ||
                             std::is_same_v<G, core::drawing::Model3d>) {
          // These kinds read as 0, and set_shape_rotation_deg leaves them as they are.
          return 0.0f;
        } else {
          return g.rotation;
        }
      },
      shape.geometry);
}

void set_shape_rotation_deg(Shape& shape, float degrees) {
  const float angle = normalize_angle(degrees);
  std::visit(
      [angle](auto& g) {
        using G = std::decay_t<decltype(g)>;
        // Images, circles, joined paths and 3D models pass through unchanged and without any
        // signal to the caller. For the other kinds only the stored angle changes; centres and
        // points stay put.
        if constexpr (!std::is_same_v<G, core::drawing::RasterImage> && !std::is_same_v<G, core::drawing::Circle> &&
                      !std::is_same_v<G, core::drawing::JoinedPath> && !std::is_same_v<G, core::drawing::Model3d>) {
          g.rotation = angle;
        }
      },
      shape.geometry);
}

std::optional<TextBounds> text_bounds_of_geometry(const core::drawing::ShapeGeometry& geometry, float scale_x,
                                                  float scale_y) {
  const auto* text = std::get_if<core::drawing::Text>(&geometry);
  if (text == nullptr) return std::nullopt;
  // Works on a copy with the scales swapped in, so bounds can be asked for a scale the shape does
  // not have yet, as the resize step does.
  core::drawing::Text scaled = *text;
  scaled.scale_x = scale_x;
  scaled.scale_y = scale_y;
  const drawing_ops::TextLocalBox box = drawing_ops::text_local_aligned_bounds_and_pivot(scaled);
  return TextBounds{{box.min.x, box.min.y}, {box.max.x, box.max.y}, {box.pivot.x, box.pivot.y}};
}

namespace transform_tool_impl {

Obb text_box(const core::drawing::Text& text, const core::drawing::ShapeGeometry& geometry) {
  const std::optional<TextBounds> b = text_bounds_of_geometry(geometry, text.scale_x, text.scale_y);
  if (!b) return {text.center_x, text.center_y, kHalfFloor, kHalfFloor, text.rotation};
  // The text turns about its pivot, so the middle of the bounds is taken relative to it, turned,
  // and added to the anchor plus the pivot. With bounds 0 to 10 by 0 to 4, pivot (0, 0) and
  // rotation 90, the offset (5, 2) becomes (-2, 5).
  const DPoint mid{(b->min.x + b->max.x) / 2.0f - b->pivot.x, (b->min.y + b->max.y) / 2.0f - b->pivot.y};
  const DPoint turned = Turn(text.rotation).about(mid, 0.0f, 0.0f);
  return {text.center_x + b->pivot.x + turned.x, text.center_y + b->pivot.y + turned.y,
          std::max((b->max.x - b->min.x) / 2.0f, kHalfFloor), std::max((b->max.y - b->min.y) / 2.0f, kHalfFloor),
          text.rotation};
}

Obb polyline_box(const core::drawing::Polyline& line, bool oriented) {
  if (line.points.empty()) return {0.0f, 0.0f, kHalfFloor, kHalfFloor, 0.0f};
  if (const auto star = drawing_ops::parse_star_polyline(line.points)) {
    float hx = 0.0f;
    float hy = 0.0f;
    // Half sizes are the furthest reach from the star's centre, not half the extent, so the box
    // stays centred on it. A regular five-pointed star of radius 10 with a tip up reaches 10 above
    // but about 8.1 below, and its half height is 10.
    for (const DPoint& p : line.points) {
      hx = std::max(hx, std::abs(p.x - star->center_x));
      hy = std::max(hy, std::abs(p.y - star->center_y));
    }
    return {star->center_x, star->center_y, std::max(hx, kHalfFloor), std::max(hy, kHalfFloor), line.rotation};
  }
  if (oriented) {
    // Measures the unturned points and turns the middle about the centroid, the point the stored
    // rotation applies to. Points 10 wide and 2 high at 90 degrees give half sizes 5 and 1 with
    // angle 90; the path below gives 1 and 5 with angle 0.
    Box2 box;
    for (const DPoint& p : line.points) box.add(p.x, p.y);
    Obb out = axis_box(box);
    const DPoint c = core::drawing::polyline_centroid(line.points);
    const DPoint m = Turn(line.rotation).about({out.center_x, out.center_y}, c.x, c.y);
    out.center_x = m.x;
    out.center_y = m.y;
    out.rotation_deg = line.rotation;
    return out;
  }
  Box2 box;
  for (const DPoint& p : core::drawing::polyline_world_points(line.points, line.rotation)) box.add(p.x, p.y);
  return axis_box(box);
}

}  // namespace transform_tool_impl

// The extra arguments matter only to some kinds: polyline_oriented to polylines, pivot to arcs,
// and pivot with the kept angle to joined paths and regions.
Obb get_obb(const Shape& shape, bool polyline_oriented, bool use_kept_angle, std::optional<WorldVector> pivot,
            float kept_angle) {
  namespace d = core::drawing;
  return std::visit(
      [&](const auto& g) -> Obb {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) {
          return {g.center_x, g.center_y, g.width / 2.0f, g.height / 2.0f, g.rotation};
        } else if constexpr (std::is_same_v<G, d::Circle>) {
          return {g.center_x, g.center_y, g.radius, g.radius, 0.0f};
        } else if constexpr (std::is_same_v<G, d::Ellipse>) {
          return {g.center_x, g.center_y, g.radius_x, g.radius_y, g.rotation};
        } else if constexpr (std::is_same_v<G, d::Polygon>) {
          // The square follows the radius, not the vertices, so the box centre is the polygon's
          // centre. The resize step depends on that when it writes the new box centre into the
          // shape.
          return {g.center_x, g.center_y, g.radius, g.radius, g.rotation};
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          return polyline_box(g, polyline_oriented);
        } else if constexpr (std::is_same_v<G, d::Arc>) {
          return arc_box(g, pivot);
        } else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          const Obb plain = bounds_box(shape);
          // A joined path has no angle of its own, so unless the caller supplies one its box lies
          // along the world axes.
          if (!use_kept_angle || g.segments.empty()) return plain;
          const DPoint q = pivot ? DPoint{pivot->x, pivot->y} : DPoint{plain.center_x, plain.center_y};
          return kept_angle_box(joined_path_points(g), q, kept_angle);
        } else if constexpr (std::is_same_v<G, d::Text>) {
          return text_box(g, shape.geometry);
        } else if constexpr (std::is_same_v<G, d::RasterImage>) {
          // The minimum corner belongs to the unturned image, so adding half the size gives the
          // centre at any rotation.
          return {g.min_x + g.width / 2.0f, g.min_y + g.height / 2.0f, std::max(g.width / 2.0f, kHalfFloor),
                  std::max(g.height / 2.0f, kHalfFloor), g.rotation};
        } else if constexpr (std::is_same_v<G, d::Model3d>) {
          return {g.model->center[0], g.model->center[1], std::max(g.model->size[0] / 2.0f, kHalfFloor),
                  std::max(g.model->size[1] / 2.0f, kHalfFloor), g.model->rotation};
        } else {
          // This branch serves regions. Their points are stored already turned, so the plain box
          // carries angle 0 even when the region records a rotation.
          const Obb plain = bounds_box(shape);
          if (!use_kept_angle) return plain;
          std::vector<DPoint> points;
          for (const auto& component : g.components) {
            points.insert(points.end(), component.exterior.begin(), component.exterior.end());
            for (const auto& hole : component.holes) points.insert(points.end(), hole.begin(), hole.end());
          }
          const DPoint q = pivot ? DPoint{pivot->x, pivot->y} : DPoint{plain.center_x, plain.center_y};
          return kept_angle_box(points, q, kept_angle);
        }
      },
      shape.geometry);
}

Obb get_obb_previewed(const Shape& shape, bool polyline_oriented, bool use_kept_angle,
                      std::optional<WorldVector> pivot, float kept_angle,
                      const std::optional<core::drawing::ShapeGeometry>& live_text) {
  const auto* own = std::get_if<core::drawing::Text>(&shape.geometry);
  const auto* live = live_text ? std::get_if<core::drawing::Text>(&*live_text) : nullptr;
  if (own == nullptr || live == nullptr) return get_obb(shape, polyline_oriented, use_kept_angle, pivot, kept_angle);
  // Copies over only what decides the look of the live text: content, font and curve. Position,
  // scale and rotation stay the shape's own, so the box grows with the edited text without moving
  // to the live copy's place. When either side is not text, the shape is measured as it is.
  Shape shown = shape;
  auto& text = std::get<core::drawing::Text>(shown.geometry);
  text.text = live->text;
  text.font_type = live->font_type;
  text.curved = live->curved;
  text.curve_bulge = live->curve_bulge;
  text.curve_path = live->curve_path;
  text.curve_path_start = live->curve_path_start;
  return get_obb(shown, polyline_oriented, use_kept_angle, pivot, kept_angle);
}

Obb union_box(std::span<const Shape> shapes, std::span<const std::size_t> members) {
  Box2 box;
  for (const std::size_t index : members) {
    // An index past the end, such as one left from before a deletion, is skipped rather than read.
    if (index >= shapes.size()) continue;
    const auto b = drawing_ops::get_shape_bounds(shapes[index]);
    // The shape is dropped as a whole here. Box2::add would reject only the bad corner and let the
    // other one pull the box towards it.
    if (!std::isfinite(b.min_x) || !std::isfinite(b.min_y) || !std::isfinite(b.max_x) || !std::isfinite(b.max_y)) {
      continue;
    }
    box.add(b.min_x, b.min_y);
    box.add(b.max_x, b.max_y);
  }
  return axis_box(box);
}

void rotate_region_components_about(std::vector<core::drawing::RegionComponent>& components, float pivot_x,
                                    float pivot_y, float degrees) {
  // Works in place, and the holes must turn with their exterior or they would no longer line up
  // with it.
  const Turn turn(degrees);
  for (auto& component : components) {
    for (DPoint& p : component.exterior) p = turn.about(p, pivot_x, pivot_y);
    for (auto& hole : component.holes) {
      for (DPoint& p : hole) p = turn.about(p, pivot_x, pivot_y);
    }
  }
}

std::vector<core::drawing::JoinedPathSegment> rotate_joined_path_segments(
    const std::vector<core::drawing::JoinedPathSegment>& segments, float pivot_x, float pivot_y, float degrees) {
  const Turn turn(degrees);
  std::vector<core::drawing::JoinedPathSegment> out;
  out.reserve(segments.size());
  for (const auto& segment : segments) {
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
      out.emplace_back(core::drawing::LineSegment{turn.about(line->start, pivot_x, pivot_y),
                                                  turn.about(line->end, pivot_x, pivot_y)});
      continue;
    }
    core::drawing::ArcSegment arc = std::get<core::drawing::ArcSegment>(segment);
    const DPoint c = turn.about({arc.center_x, arc.center_y}, pivot_x, pivot_y);
    arc.center_x = c.x;
    arc.center_y = c.y;
    // The arc's start and end angles count from its rotation, so adding the degrees here turns
    // both ends. Changing those angles as well would turn the arc twice.
    arc.rotation = normalize_angle(arc.rotation + degrees);
    out.emplace_back(arc);
  }
  return out;
}

Shape rotate_polyline_shape_world_about(const Shape& shape, float pivot_x, float pivot_y, float degrees) {
  Shape out = shape;
  auto* line = std::get_if<core::drawing::Polyline>(&out.geometry);
  if (line == nullptr) return out;
  const Turn turn(degrees);
  std::vector<DPoint> points = core::drawing::polyline_world_points(line->points, line->rotation);
  for (DPoint& p : points) p = turn.about(p, pivot_x, pivot_y);
  line->points = std::move(points);
  // The points now contain the old rotation as well as the new one, so the stored angle must
  // become zero or it would be applied a second time.
  line->rotation = 0.0f;
  if (line->points.size() >= 3) {
    double area = 0.0;
    for (std::size_t i = 0; i < line->points.size(); ++i) {
      const DPoint& a = line->points[i];
      const DPoint& b = line->points[(i + 1) % line->points.size()];
      // Sums the shoelace terms in double to limit cancellation far from the origin; the modulo
      // joins the last point to the first. With y up, (0, 0), (0, 1), (1, 1) sum to -1, an area of
      // -0.5, hence clockwise.
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    line->clockwise = area / 2.0 < 0.0;
  } else {
    // Fewer than three points enclose nothing and have no direction, so the flag gets a fixed
    // value.
    line->clockwise = false;
  }
  return out;
}

Shape rotate_selection_member_about(const Shape& shape, float pivot_x, float pivot_y, float degrees) {
  namespace d = core::drawing;
  // Polylines rotate about their own centroid, so for an outside pivot the turn is written into
  // their points instead of being added to the angle.
  if (std::holds_alternative<d::Polyline>(shape.geometry)) {
    Shape out = rotate_polyline_shape_world_about(shape, pivot_x, pivot_y, degrees);
    out.wrap_stored_rotations();
    return out;
  }
  Shape out = shape;
  const Turn turn(degrees);
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square> || std::is_same_v<G, d::Ellipse> || std::is_same_v<G, d::Polygon> ||
                      std::is_same_v<G, d::Arc> || std::is_same_v<G, d::Text> || std::is_same_v<G, d::Circle>) {
          // The centre travels around the pivot and the shape's own angle grows by the same
          // amount, so a group turns as one body. About the origin by 90 degrees, a shape at (10,
          // 0) with angle 0 moves to (0, 10) with angle 90.
          const DPoint c = turn.about({g.center_x, g.center_y}, pivot_x, pivot_y);
          g.center_x = c.x;
          g.center_y = c.y;
          if constexpr (!std::is_same_v<G, d::Circle>) g.rotation += degrees;
        } else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          g.segments = rotate_joined_path_segments(g.segments, pivot_x, pivot_y, degrees);
        } else if constexpr (std::is_same_v<G, d::RasterImage>) {
          // The minimum corner describes the unturned rectangle, so it cannot be turned itself.
          // The centre is turned and the corner worked out again from it.
          const DPoint c = turn.about({g.min_x + g.width / 2.0f, g.min_y + g.height / 2.0f}, pivot_x, pivot_y);
          g.min_x = c.x - g.width / 2.0f;
          g.min_y = c.y - g.height / 2.0f;
          g.rotation += degrees;
          d::normalize_raster_rotation(g);
        } else if constexpr (std::is_same_v<G, d::Model3d>) {
          const DPoint c = turn.about({g.model->center[0], g.model->center[1]}, pivot_x, pivot_y);
          g.model->center = {c.x, c.y};
          g.model->rotation += degrees;
        } else if constexpr (std::is_same_v<G, d::Region>) {
          rotate_region_components_about(g.components, pivot_x, pivot_y, degrees);
          // The points have already been turned; the angle is only recorded, and get_obb does not
          // apply it to them again.
          g.rotation += degrees;
        }
      },
      out.geometry);
  // Runs after the additions above, which can push an angle out of the stored range.
  out.wrap_stored_rotations();
  return out;
}

float snapped_rotation(float accumulated, bool shift) {
  if (!shift) return accumulated;
  // Snaps to the nearest multiple of 45 within 5 degrees: 48 becomes 45, 52 stays 52, and -43
  // becomes -45.
  const float s = std::round(accumulated / 45.0f) * 45.0f;
  return std::abs(accumulated - s) <= 5.0f ? s : accumulated;
}

}  // namespace app::canvas::transform_tool
