// The resize step of the transform tool: the box stretched in its own axes
// with the opposite side (or corner) kept, each shape kind taking the
// stretch its own way.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <variant>

#include "app/model/canvas/transform_tool.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas::transform_tool {

namespace transform_resize {

using core::drawing::Shape;
using DPoint = core::drawing::Point;

// Turns one resize drag into new shape geometry. stretch_of projects the pointer travel onto the
// axes of the start box and yields a Stretch: a new centre, a factor per axis and one proportional
// factor. apply then rewrites a copy of a snapshot with it, by shape kind. resize_members runs
// that pair for each snapshot, because whether proportions are forced depends on the shape, while
// resized_box returns the stretched box alone. Results come only from the step and the snapshots
// passed in; nothing is kept between calls.
constexpr float kRad = 0.017453292f;
// Half sizes are raised to this before stretch_of divides by them, so a flat line or a single
// point still gives finite factors.
constexpr float kHalfFloor = 0.005f;
// Twice kHalfFloor, so a full length and a half length bottom out at the same size.
constexpr float kLengthFloor = 0.01f;

// Both tables are indexed by the handle's numeric value: 0 to 3 are the corners, 4 to 7 the top,
// right, bottom and left edges, in the order compute_layout lists them. A zero marks an axis the
// handle does not drag. Values above 7 would read past the end.
constexpr std::array<float, 8> kSignX{-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f};
constexpr std::array<float, 8> kSignY{1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 0.0f, -1.0f, 0.0f};

// The larger of the two ratios when the box grows, else the smaller.
float proportional_factor(float a, float b, float big_a, float big_b) {
  const float ka = big_a / a;
  const float kb = big_b / b;
  // Growth is judged by the sum of the half sizes. From 10 by 5 to 15 by 5 the sum rises, so the
  // factor is 1.5 and not 1; from 10 by 5 to 5 by 5 it falls, so the factor is 0.5.
  return (big_a + big_b >= a + b) ? std::max(ka, kb) : std::min(ka, kb);
}

// Whether a joined path keeps its proportions: an arc segment cannot
// stretch unevenly, and scaling its radius by one factor while its ends
// follow the stretch would pull the segments apart.
bool has_arc_segment(const core::drawing::JoinedPath& path) {
  return std::any_of(path.segments.begin(), path.segments.end(), [](const auto& s) {
    return std::holds_alternative<core::drawing::ArcSegment>(s);
  });
}

// Polygons and arcs store a single radius and cannot hold two factors. A circle is absent here
// because apply can turn it into an ellipse.
bool forced_proportions(const Shape& shape, bool single_qr) {
  if (single_qr) return true;
  if (std::holds_alternative<core::drawing::Polygon>(shape.geometry)) return true;
  if (std::holds_alternative<core::drawing::Arc>(shape.geometry)) return true;
  if (const auto* path = std::get_if<core::drawing::JoinedPath>(&shape.geometry)) return has_arc_segment(*path);
  return false;
}

// The factors sx and sy come out of stretch_of above zero, so a shape is never mirrored. The
// fields a and b are the start half sizes after the floor.
struct Stretch {
  Obb box;   // the start box
  float cx2 = 0.0f;  // new centre
  float cy2 = 0.0f;
  float sx = 1.0f;
  float sy = 1.0f;
  float width = 0.0f;  // 2·A′
  float height = 0.0f;
  float f = 1.0f;  // proportional factor for polygons, arcs and joined paths
  float a = 0.0f;
  float b = 0.0f;

  // Takes the point relative to the start centre, turns it into the box axes, scales it there,
  // turns it back and sets it down at the new centre. Scaling before the first turn would stretch
  // along the world axes and skew a rotated box.
  DPoint map(DPoint p) const {
    const float c = std::cos(box.rotation_deg * kRad);
    const float s = std::sin(box.rotation_deg * kRad);
    const float x = p.x - box.center_x;
    const float y = p.y - box.center_y;
    const float lx = (c * x + s * y) * sx;
    const float ly = (-s * x + c * y) * sy;
    return {cx2 + (c * lx - s * ly), cy2 + (s * lx + c * ly)};
  }
};

float floored(float v) { return std::max(v, kLengthFloor); }

// With `one` set, the box is the shape's own, so its new centre and size can be written straight
// into the shape. In a group the box surrounds all members, so each one has its centre mapped and
// its own size scaled.
Shape apply(const Shape& snapshot, const Stretch& st, bool one, TransformHandle handle,
            const std::optional<core::drawing::ShapeGeometry>& live_text) {
  namespace d = core::drawing;
  Shape out = snapshot;
  // The tolerance for calling a circle still round grows with the box: half sizes 500 and 200 give
  // 0.05.
  const float eps = std::max({st.a, st.b, 1.0f}) * 0.0001f;
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) {
          if (one) {
            g.width = floored(st.width);
            g.height = floored(st.height);
            g.center_x = st.cx2;
            g.center_y = st.cy2;
          } else {
            const DPoint c = st.map({g.center_x, g.center_y});
            g.center_x = c.x;
            g.center_y = c.y;
            g.width = floored(g.width * st.sx);
            g.height = floored(g.height * st.sy);
            // The smaller factor keeps a radius that fitted within half of each side fitting
            // afterwards: with factors 2 and 1 a radius of 3 stays 3.
            const float k = std::min(st.sx, st.sy);
            for (float& r : g.corner_radius) r = std::max(r * k, 0.0f);
          }
        } else if constexpr (std::is_same_v<G, d::Circle>) {
          const G circle = g;
          float cx = st.cx2;
          float cy = st.cy2;
          float rx = st.width / 2.0f;
          float ry = st.height / 2.0f;
          float turn = st.box.rotation_deg;
          bool round = std::abs(rx - ry) <= eps;
          if (!one) {
            const DPoint c = st.map({circle.center_x, circle.center_y});
            cx = c.x;
            cy = c.y;
            rx = circle.radius * st.sx;
            ry = circle.radius * st.sy;
            turn = 0.0f;
            round = std::abs(st.sx - st.sy) <= eps;
          }
          if (round) {
            g.center_x = cx;
            g.center_y = cy;
            g.radius = floored(rx);
          } else {
            // This assignment replaces the variant's alternative and ends the life of the circle
            // `g` refers to, so `g` must not be used after it.
            out.geometry = d::Ellipse{cx, cy, floored(rx), floored(ry), turn, circle.use_diameter,
                                      circle.start_point_index};
          }
        } else if constexpr (std::is_same_v<G, d::Ellipse>) {
          if (one) {
            g.center_x = st.cx2;
            g.center_y = st.cy2;
            g.radius_x = floored(st.width / 2.0f);
            g.radius_y = floored(st.height / 2.0f);
          } else {
            const DPoint c = st.map({g.center_x, g.center_y});
            g.center_x = c.x;
            g.center_y = c.y;
            g.radius_x = floored(g.radius_x * st.sx);
            g.radius_y = floored(g.radius_y * st.sy);
          }
        } else if constexpr (std::is_same_v<G, d::Polygon>) {
          g.radius = floored(std::abs(st.f * g.radius));
          const DPoint c = one ? DPoint{st.cx2, st.cy2} : st.map({g.center_x, g.center_y});
          g.center_x = c.x;
          g.center_y = c.y;
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          // The stored points are unturned and the rotation applies about their centroid. They are
          // therefore turned into world positions, stretched, and turned back about the new
          // centroid, which leaves g.rotation valid as it stands.
          const DPoint c0 = d::polyline_centroid(g.points);
          std::vector<DPoint> world = d::polyline_world_points_about(g.points, g.rotation, c0.x, c0.y);
          for (DPoint& p : world) p = st.map(p);
          const DPoint c1 = d::polyline_centroid(world);
          g.points = d::polyline_world_points_about(world, -g.rotation, c1.x, c1.y);
        } else if constexpr (std::is_same_v<G, d::Arc>) {
          g.radius = floored(std::abs(st.f * g.radius));
          const float k = std::max(std::abs(st.f), 0.000001f);
          // The arc's centre is usually not the box centre, so its offset from the box centre is
          // scaled too. One factor for both axes needs no turn into the box frame.
          g.center_x = st.cx2 + (g.center_x - st.box.center_x) * k;
          g.center_y = st.cy2 + (g.center_y - st.box.center_y) * k;
        } else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          for (auto& segment : g.segments) {
            if (auto* line = std::get_if<d::LineSegment>(&segment)) {
              line->start = st.map(line->start);
              line->end = st.map(line->end);
            } else {
              // Arc angles can stay as they are because forced_proportions makes stretch_of use
              // one factor for both axes when a path holds an arc.
              auto& arc = std::get<d::ArcSegment>(segment);
              const DPoint c = st.map({arc.center_x, arc.center_y});
              arc.center_x = c.x;
              arc.center_y = c.y;
              arc.radius *= std::abs(st.f);
            }
          }
        } else if constexpr (std::is_same_v<G, d::Text>) {
          // Corners change both scales, an edge only the scale it drags, even where forced
          // proportions give the other axis a factor.
          const auto code = static_cast<std::uint8_t>(handle);
          if (code <= 3 || handle == TransformHandle::Left || handle == TransformHandle::Right) g.scale_x *= st.sx;
          if (code <= 3 || handle == TransformHandle::Top || handle == TransformHandle::Bottom) g.scale_y *= st.sy;
          if (one) {
            const bool use_live = live_text && std::holds_alternative<d::Text>(*live_text);
            const std::optional<TextBounds> b =
                text_bounds_of_geometry(use_live ? *live_text : snapshot.geometry, g.scale_x, g.scale_y);
            const TextBounds t = b.value_or(TextBounds{});
            // Solves text_box backwards: finds the anchor that puts the middle of the newly scaled
            // text on the new box centre. With bounds 0 to 10 in x, pivot 0, no rotation and a new
            // centre at 20, mx is 5 and center_x becomes 15.
            const float mx = (t.min.x + t.max.x) / 2.0f - t.pivot.x;
            const float my = (t.min.y + t.max.y) / 2.0f - t.pivot.y;
            const float c = std::cos(g.rotation * kRad);
            const float s = std::sin(g.rotation * kRad);
            g.center_x = st.cx2 - (t.pivot.x + (c * mx - s * my));
            g.center_y = st.cy2 - (t.pivot.y + (s * mx + c * my));
          } else {
            const DPoint c = st.map({g.center_x, g.center_y});
            g.center_x = c.x;
            g.center_y = c.y;
          }
        } else if constexpr (std::is_same_v<G, d::RasterImage>) {
          std::array<DPoint, 4> corners = d::raster_image_corners(g.min_x, g.min_y, g.width, g.height, g.rotation);
          for (DPoint& p : corners) p = st.map(p);
          // The stretched corners may no longer form a rectangle, so one is rebuilt from their
          // average and two adjacent edge lengths, while the rotation is kept.
          const float cx = (corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0f;
          const float cy = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0f;
          g.width = floored(std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y));
          g.height = floored(std::hypot(corners[2].x - corners[1].x, corners[2].y - corners[1].y));
          g.min_x = cx - g.width / 2.0f;
          g.min_y = cy - g.height / 2.0f;
        } else if constexpr (std::is_same_v<G, d::Model3d>) {
          auto footprint = g.model->footprint_corners();
          std::array<DPoint, 4> corners{};
          for (std::size_t i = 0; i < 4; ++i) {
            corners[i] = st.map({static_cast<float>(footprint[i].x), static_cast<float>(footprint[i].y)});
          }
          g.model->center = {(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0f,
                            (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0f};
          g.model->size[0] = floored(std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y));
          g.model->size[1] = floored(std::hypot(corners[2].x - corners[1].x, corners[2].y - corners[1].y));
        } else if constexpr (std::is_same_v<G, d::Region>) {
          for (auto& component : g.components) {
            for (DPoint& p : component.exterior) p = st.map(p);
            for (auto& hole : component.holes) {
              for (DPoint& p : hole) p = st.map(p);
            }
          }
        }
      },
      out.geometry);
  return out;
}

// The start box stretched by the step; `forced` keeps its proportions.
Stretch stretch_of(const ResizeStep& step, bool forced) {
  const Obb& box = step.start_box;
  const float c = std::cos(box.rotation_deg * kRad);
  const float s = std::sin(box.rotation_deg * kRad);
  const float dx0 = step.pointer.x - step.start_pointer.x;
  const float dy0 = step.pointer.y - step.start_pointer.y;
  // Pointer travel along the box axes. For a box turned 90 degrees, a move of (0, 10) gives u = 10
  // and w = 0.
  const float u = c * dx0 + s * dy0;
  const float w = c * dy0 - s * dx0;
  const float a = std::max(box.half_width, kHalfFloor);
  const float b = std::max(box.half_height, kHalfFloor);
  const auto code = static_cast<std::uint8_t>(step.handle);
  const bool corner = code <= 3;
  const bool keep_aspect = corner && (step.single_qr || !step.shift);
  const float sign_x = kSignX[code];
  const float sign_y = kSignY[code];

  // The table: the dragged sides follow the pointer, the opposite ones stay.
  float big_a = a + sign_x * u / 2.0f;
  float big_b = b + sign_y * w / 2.0f;
  float dx = sign_x != 0.0f ? u / 2.0f : 0.0f;
  float dy = sign_y != 0.0f ? w / 2.0f : 0.0f;
  if (forced) {
    const float k = proportional_factor(a, b, big_a, big_b);
    big_a = a * k;
    big_b = b * k;
    // On an edge handle one sign is zero, so the undragged axis grows evenly about its centre.
    dx = (big_a - a) * sign_x;
    dy = (big_b - b) * sign_y;
  } else if (keep_aspect) {
    // The axis with the longer travel sets the factor for both, and a tie goes to u.
    const float k = std::abs(u) >= std::abs(w) ? big_a / a : big_b / b;
    big_a = a * k;
    big_b = b * k;
    dx = (big_a - a) * sign_x;
    dy = (code <= 1) ? (big_b - b) : -(big_b - b);
  }
  Stretch st;
  st.box = box;
  st.a = a;
  st.b = b;
  st.cx2 = box.center_x + (dx * c - dy * s);
  st.cy2 = box.center_y + (dx * s + dy * c);
  // Dragging past the kept side makes the half size negative; its magnitude is used while the
  // centre keeps the signed shift. Half width 10 at centre 0 with u = -30 gives -5, so the box
  // spans -20 to -10 and still touches the kept side.
  const float fa = std::max(std::abs(big_a), kHalfFloor);
  const float fb = std::max(std::abs(big_b), kHalfFloor);
  st.sx = fa / a;
  st.sy = fb / b;
  st.width = 2.0f * fa;
  st.height = 2.0f * fb;
  st.f = proportional_factor(a, b, fa, fb);
  return st;
}

}  // namespace transform_resize

std::vector<core::drawing::Shape> resize_members(
    const ResizeStep& step, std::span<const std::pair<std::size_t, core::drawing::Shape>> snapshots) {
  using namespace transform_resize;
  std::vector<core::drawing::Shape> out;
  out.reserve(snapshots.size());
  for (const auto& [index, snapshot] : snapshots) {
    (void)index;
    const Stretch st = stretch_of(step, forced_proportions(snapshot, step.single_qr));
    out.push_back(apply(snapshot, st, snapshots.size() == 1, step.handle, step.live_text));
  }
  return out;
}

Obb resized_box(const ResizeStep& step) {
  using namespace transform_resize;
  // Proportions are not forced here, so beside a polygon this box can differ from the shape's own
  // stretch. The aspect rule for corners still applies.
  const Stretch st = stretch_of(step, false);
  return Obb{st.cx2, st.cy2, st.width / 2.0f, st.height / 2.0f, step.start_box.rotation_deg};
}

}  // namespace app::canvas::transform_tool
