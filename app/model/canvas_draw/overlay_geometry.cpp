/*
 * Maps world points to screen pixels, turns joined-path segments, and builds the screen outline of
 * a polygon with filleted corners. The list functions apply a per-item function in order and
 * return a new list. For picking, polygon_screen_corner_records first turns each vertex into a
 * record with a start, an end and, where the corner is rounded, a centre and radius.
 * polygon_screen_outline then walks those records and samples their arcs into points. World y
 * points up and screen y down, so a positive turn is counter-clockwise in the first and looks
 * clockwise in the second.
 */
#include "app/model/canvas_draw/overlay_geometry.hpp"

#include <cmath>
#include <variant>

#include "core/geometry/corner_relief.hpp"

namespace app::canvas_draw {
namespace {

using core_types::units::ReferencePoint;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = 0.017453292f;

// Rotates p about (qx, qy) from a cosine and sine worked out beforehand, so a whole list needs the
// trigonometry only once.
PointF32 turned(PointF32 p, float qx, float qy, float c, float s) {
  const float dx = p.x - qx, dy = p.y - qy;
  return {(qx + dx * c) - dy * s, (qy + dx * s) + dy * c};
}

struct Vec {
  float x = 0.0f;
  float y = 0.0f;
};

// Points that nearly coincide have no usable direction; the zero vector avoids dividing by a
// length near 0. A T-bone built on it collapses onto its corner.
Vec unit_or_zero(PointF32 from, PointF32 to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::hypot(dx, dy);
  if (length <= 1e-6f) return {};
  return {dx / length, dy / length};
}

}  // namespace

PointF32 ScreenMapping::world_to_screen(float x, float y) const {
  // The world origin starts at the middle of the material, which is why the Center case has
  // nothing to set.
  float ox = (left + right) * 0.5f, oy = (top + bottom) * 0.5f;
  switch (reference_point) {
    case ReferencePoint::TopLeft:
      ox = left, oy = top;
      break;
    case ReferencePoint::TopRight:
      ox = right, oy = top;
      break;
    case ReferencePoint::BottomLeft:
      ox = left, oy = bottom;
      break;
    case ReferencePoint::BottomRight:
      ox = right, oy = bottom;
      break;
    case ReferencePoint::Center:
      break;
  }
  // y is subtracted because it grows upwards in the world. With the material at (100, 50)–(500,
  // 250), 2 pixels a unit and a bottom-left origin, (1, 1) maps to (100 + 2, 250 − 2). The pan is
  // added last and is already in pixels, so it is not scaled.
  return {offset_x + (ox + x * scale_x()), offset_y + (oy - y * scale_y())};
}

std::vector<PointF32> world_to_screen_points(const ScreenMapping& mapping, std::span<const PointF32> points) {
  std::vector<PointF32> out;
  out.reserve(points.size());
  for (const PointF32& p : points) out.push_back(mapping.world_to_screen(p.x, p.y));
  return out;
}

std::vector<PointF32> world_to_screen_points(const ScreenMapping& mapping, std::span<const PointF64> points) {
  std::vector<PointF32> out;
  out.reserve(points.size());
  for (const PointF64& p : points) out.push_back(mapping.world_to_screen(static_cast<float>(p.x), static_cast<float>(p.y)));
  return out;
}

// ---- Turning joined paths ---------------------------------------------------------

float wrap_rotation(float degrees) {
  // fmod of an infinite value is NaN, which would then stay in the stored rotation.
  if (!std::isfinite(degrees)) return 0.0f;
  const float r = std::fmod(degrees, 360.0f);
  // Rounding can leave a whole turn slightly off, on either side: 0.00005 and 359.99995 both count
  // as no turn. The sign is otherwise kept, so −370 becomes −10.
  if (std::fabs(r) < 0.0001f || std::fabs(r) >= 359.9999f) return 0.0f;
  return r;
}

// `degrees` must be the same angle that the cosine and sine were taken from, or an arc's centre
// and its own rotation drift apart.
core::drawing::JoinedPathSegment rotate_joined_path_segment(const core::drawing::JoinedPathSegment& segment,
                                                            float pivot_x, float pivot_y, float cosine, float sine,
                                                            float degrees) {
  if (const auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
    return core::drawing::LineSegment{turned(line->start, pivot_x, pivot_y, cosine, sine),
                                      turned(line->end, pivot_x, pivot_y, cosine, sine)};
  }
  // Anything that isn't a line is taken as an arc; std::get throws for another kind. Working on a
  // copy keeps the fields not set below.
  core::drawing::ArcSegment arc = std::get<core::drawing::ArcSegment>(segment);
  const PointF32 centre = turned({arc.center_x, arc.center_y}, pivot_x, pivot_y, cosine, sine);
  arc.center_x = centre.x;
  arc.center_y = centre.y;
  arc.rotation = wrap_rotation(arc.rotation + degrees);
  return arc;
}

std::vector<core::drawing::JoinedPathSegment> rotate_joined_path_segments(
    std::span<const core::drawing::JoinedPathSegment> segments, float pivot_x, float pivot_y, float degrees) {
  const float radians = degrees * kDegreesToRadians;
  const float c = std::cos(radians), s = std::sin(radians);
  std::vector<core::drawing::JoinedPathSegment> out;
  out.reserve(segments.size());
  for (const auto& segment : segments) out.push_back(rotate_joined_path_segment(segment, pivot_x, pivot_y, c, s, degrees));
  return out;
}

// ---- Picking filleted polygons ------------------------------------------------------

std::vector<CornerRecord> polygon_screen_corner_records(std::span<const PointF32> vertices,
                                                        const CornerMap<float>& radii,
                                                        const CornerMap<FilletType>& types, float pixels_per_unit) {
  const std::size_t n = vertices.size();
  std::vector<CornerRecord> records;
  records.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0,
    // where the previous vertex is n − 1.
    const PointF32 p = vertices[i], a = vertices[(i + n - 1) % n], b = vertices[(i + 1) % n];
    const auto radius = radii.find(i);
    // Written as a negated comparison so that a NaN radius also gives a plain corner.
    if (radius == radii.end() || !(radius->second > 0.001f)) {
      records.push_back(plain_corner(p));
      continue;
    }
    const float r = radius->second * pixels_per_unit;
    const auto type_entry = types.find(i);
    const FilletType type = type_entry == types.end() ? FilletType::Regular : type_entry->second;
    // u points along the edge to the previous vertex and v along the edge to the next one.
    const Vec u = unit_or_zero(p, a), v = unit_or_zero(p, b);
    switch (type) {
      case FilletType::Regular: {
        // No arc comes back when the fillet can't be formed, and the corner then stays sharp.
        const auto arc = core::geometry::corner_relief::calculate_fillet_arc(a, p, b, r);
        records.push_back(arc ? CornerRecord{CornerKind::Round, arc->clockwise, arc->start, arc->end, arc->center, arc->radius}
                              : plain_corner(p));
        break;
      }
      case FilletType::DogBone:
        records.push_back(dogbone_corner(a, p, b, r));
        break;
      case FilletType::TBoneEntry:
        // The half circle's diameter lies on the incoming edge and ends at the corner. With r = 6
        // it starts 12 pixels before the corner and has its centre 6 pixels before it. The exit
        // case mirrors this along v.
        records.push_back(CornerRecord{CornerKind::TBoneEntry, false, {p.x + 2 * r * u.x, p.y + 2 * r * u.y}, p,
                                       {p.x + r * u.x, p.y + r * u.y}, r});
        break;
      case FilletType::TBoneExit:
        records.push_back(CornerRecord{CornerKind::TBoneExit, false, p, {p.x + 2 * r * v.x, p.y + 2 * r * v.y},
                                       {p.x + r * v.x, p.y + r * v.y}, r});
        break;
    }
  }
  return records;
}

std::vector<PointF32> polygon_screen_outline(std::span<const CornerRecord> records) {
  std::vector<PointF32> points;
  if (records.empty()) return points;
  const std::size_t n = records.size();
  points.push_back(records[0].end);
  // Runs to n inclusive, and the modulo brings record 0 back at the end. Its arc is therefore
  // drawn last and closes the outline at the point pushed first.
  for (std::size_t i = 1; i <= n; ++i) {
    const CornerRecord& r = records[i % n];
    points.push_back(r.start);
    switch (r.kind) {
      case CornerKind::Plain:
        break;
      case CornerKind::Round:
        append_corner_arc(points, r, 16);
        break;
      case CornerKind::DogBone:
        append_corner_arc(points, r, 32);
        break;
      case CornerKind::TBoneEntry:
      case CornerKind::TBoneExit: {
        // Half circles, always swept the same way (positive angles).
        const float a0 = std::atan2(r.start.y - r.centre.y, r.start.x - r.centre.x);
        for (int k = 1; k <= 32; ++k) {
          const float a = a0 + kPi * static_cast<float>(k) / 32.0f;
          points.push_back({r.centre.x + r.radius * std::cos(a), r.centre.y + r.radius * std::sin(a)});
        }
        break;
      }
    }
  }
  return points;
}

}  // namespace app::canvas_draw
