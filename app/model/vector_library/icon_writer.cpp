/*
 * Turns selected drawing shapes into a small SVG icon and stores it in a category folder of the
 * user's library. shape_subpaths converts a shape to subpaths in drawing coordinates, held either
 * as points or as move, line and arc segments. icon_svg_text then measures them together and
 * derives one Frame, through which write_subpath maps them into path elements. Because the frame
 * is shared, several shapes keep their relative places and sizes. The export runs these steps
 * before it asks for a folder, so a selection that cannot be drawn fails without creating one.
 */
#include "app/model/vector_library/icon_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "app/model/vector_library/catalog.hpp"
#include "app/platform/app_paths.hpp"
#include "core/document/project/project.hpp"
#include "core/document/project/project_file.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/path.hpp"
#include "core_types/bounded_count.hpp"
#include "core_types/utf8.hpp"

namespace app::vector_library::icon_export {

namespace {

namespace dr = core::drawing;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegToRad = kPi / 180.0f;

PointF32 operator+(PointF32 a, PointF32 b) { return {a.x + b.x, a.y + b.y}; }
PointF32 operator-(PointF32 a, PointF32 b) { return {a.x - b.x, a.y - b.y}; }
PointF32 operator*(PointF32 a, float s) { return {a.x * s, a.y * s}; }
float dot(PointF32 a, PointF32 b) { return a.x * b.x + a.y * b.y; }
float cross(PointF32 a, PointF32 b) { return a.x * b.y - a.y * b.x; }
float length(PointF32 a) { return std::sqrt(dot(a, a)); }
// A vector shorter than 1e-6 gives the zero vector, which avoids a division by zero. Callers must
// therefore cope with a result that is not of length one.
PointF32 unit(PointF32 a) {
  const float l = length(a);
  return l < 1e-6f ? PointF32{} : a * (1.0f / l);
}

// Drawing y runs up, so positive angles turn counterclockwise: (1, 0) turned a quarter about the
// origin lands on (0, 1).
PointF32 turned(PointF32 p, PointF32 about, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  const PointF32 d = p - about;
  return {about.x + d.x * c - d.y * s, about.y + d.x * s + d.y * c};
}

SvgSubpath closed_points(std::vector<PointF32> points) { return {std::move(points), std::nullopt, true}; }

SvgSubpath circle_points(float cx, float cy, float r) {
  std::vector<PointF32> points;
  // The loop includes 64, so the last of the 65 points falls back on the first, up to rounding.
  for (int i = 0; i <= 64; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / 64.0f;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return closed_points(std::move(points));
}

SvgSubpath ellipse_points(const dr::Ellipse& e) {
  const float phi = e.rotation * kDegToRad;
  const float c = std::cos(phi), s = std::sin(phi);
  std::vector<PointF32> points;
  for (int i = 0; i <= 64; ++i) {
    const float t = kTwoPi * static_cast<float>(i) / 64.0f;
    // The point is taken on an unturned ellipse about the origin, then turned by phi and moved to
    // the centre. t is the curve parameter, which equals the angle seen from the centre only on
    // the axes or when both radii match.
    const float x = e.radius_x * std::cos(t), y = e.radius_y * std::sin(t);
    points.push_back({e.center_x + x * c - y * s, e.center_y + x * s + y * c});
  }
  return closed_points(std::move(points));
}

SvgSubpath polygon_points(const dr::Polygon& p) {
  // Fewer than three sides are raised to three, which also keeps the division by n below away from
  // zero.
  const auto n = static_cast<int>(std::max<std::uint64_t>(p.sides, 3));
  const float phi = p.rotation * kDegToRad;
  std::vector<PointF32> points;
  for (int i = 0; i < n; ++i) {
    // The added quarter turn puts the first vertex straight above the centre at rotation 0. Four
    // sides give 90, 180, 270 and 360 degrees, a square standing on its tip.
    const float a = phi + kPi / 2.0f + kTwoPi * static_cast<float>(i) / static_cast<float>(n);
    points.push_back({p.center_x + p.radius * std::cos(a), p.center_y + p.radius * std::sin(a)});
  }
  points.push_back(points.front());
  return closed_points(std::move(points));
}

std::vector<SvgSubpath> polyline_subpaths(const dr::Polyline& p) {
  std::vector<PointF32> points = dr::polyline_world_points(p.points, p.rotation);
  if (points.size() < 2) return {};
  // A polyline has no closed flag read here, so closure is judged by its ends meeting within
  // 0.0001 on both axes. Two points never count as closed, even if they coincide.
  const bool closed = points.size() >= 3 && std::fabs(points.front().x - points.back().x) < 0.0001f &&
                      std::fabs(points.front().y - points.back().y) < 0.0001f;
  return {SvgSubpath{std::move(points), std::nullopt, closed}};
}

// The sweep in the drawing's travel direction: a clockwise arc runs through
// increasing angles.
float travel_sweep(float start, float end, bool clockwise) {
  // One turn is added or taken off at most, so the angles, in radians, should lie less than two
  // turns apart. Clockwise from 3 to 1 gives -2 + 6.283 = 4.283; equal angles give a sweep of 0.
  float sweep = end - start;
  if (clockwise && sweep < 0.0f) sweep += kTwoPi;
  if (!clockwise && sweep > 0.0f) sweep -= kTwoPi;
  return sweep;
}

SvgSubpath arc_points(const dr::Arc& a) {
  const float sweep = travel_sweep(a.start_angle, a.end_angle, a.clockwise);
  // The rotation is in degrees while the start and end angles are in radians, so only the rotation
  // is converted.
  const float phi = a.rotation * kDegToRad;
  // Pieces span about a sixteenth of a half turn: a half turn needs about 16. Short arcs still get
  // 8, and kMaxArcPieces bounds the list for very large sweeps.
  const auto n =
      static_cast<int>(core_types::ceil_count(std::fabs(sweep) / (kPi / 16.0f), 8, core_types::kMaxArcPieces));
  std::vector<PointF32> points;
  for (int i = 0; i <= n; ++i) {
    const float angle = a.start_angle + sweep * static_cast<float>(i) / static_cast<float>(n) + phi;
    points.push_back({a.center_x + a.radius * std::cos(angle), a.center_y + a.radius * std::sin(angle)});
  }
  return {std::move(points), std::nullopt, false};
}

std::vector<SvgSubpath> joined_subpaths(const dr::JoinedPath& path) {
  if (path.segments.empty()) return {};
  std::vector<SvgSegment> segments;
  // The path becomes one subpath of true lines and arcs. Only the first segment writes its start;
  // later ones continue from the previous end, so the segments must already be connected and in
  // order.
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    if (const auto* line = std::get_if<dr::LineSegment>(&path.segments[i])) {
      if (i == 0) segments.emplace_back(MoveTo{line->start});
      segments.emplace_back(LineTo{line->end});
      continue;
    }
    const auto& arc = std::get<dr::ArcSegment>(path.segments[i]);
    const float phi = arc.rotation * kDegToRad;
    auto at = [&](float angle) {
      return PointF32{arc.center_x + arc.radius * std::cos(angle + phi), arc.center_y + arc.radius * std::sin(angle + phi)};
    };
    if (i == 0) segments.emplace_back(MoveTo{at(arc.start_angle)});
    // No through point is given, so arc_flags later picks the arc's side from this centre.
    segments.emplace_back(ArcTo{arc.radius, at(arc.end_angle), {arc.center_x, arc.center_y}, std::nullopt});
  }
  return {SvgSubpath{{}, std::move(segments), path.closed}};
}

std::vector<SvgSubpath> region_subpaths(const dr::Region& region) {
  std::vector<SvgSubpath> out;
  // A ring of fewer than three points encloses nothing and is dropped. Holes become closed
  // outlines of their own, which works because the paths are written without fill.
  auto ring = [&](const core::geometry::RingF64& r) {
    if (r.size() < 3) return;
    std::vector<PointF32> points;
    for (const auto& p : r) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    out.push_back(closed_points(std::move(points)));
  };
  for (const dr::RegionComponent& component : region.components) {
    const auto polygon = component.to_polygon();
    if (!polygon) continue;
    ring(polygon->exterior);
    for (const auto& hole : polygon->holes) ring(hole);
  }
  return out;
}

// ---- filleted rectangles -----------------------------------------------------

struct Corner {
  // A corner stays sharp when its radius is negligible or no dog-bone can be worked out.
  enum class Kind { sharp, rounded, dogbone, tbone } kind = Kind::sharp;
  PointF32 start;  // rounded, T-bone; the leave point of a dog-bone
  PointF32 end;    // rounded, T-bone; the rejoin point of a dog-bone
  float radius = 0.0f;
  // Read for rounded corners alone: true makes the arc curve into the rectangle around the corner
  // point instead of rounding it off.
  bool internal = false;
  PointF32 centre;  // dog-bone centre, T-bone midpoint
};

}  // namespace

// The treatment of corner `i` of the rectangle `c` (corners in order,
// turned), with the side directions `d`.
std::vector<SvgSegment> square_fillets_to_subpath(const dr::Square& square, const std::array<PointF32, 4>& c,
                                                  const std::array<PointF32, 4>& d) {
  // Works in two passes: the first settles the geometry of the four corners, the second walks
  // around them and writes a line to each treatment followed by its arc.
  const PointF32 centre{square.center_x, square.center_y};
  std::array<Corner, 4> corners;
  for (int i = 0; i < 4; ++i) {
    // din is the direction of the side arriving at corner i and dout that of the side leaving it.
    // Adding 3 modulo 4 steps back one side without going negative.
    const PointF32 din = d[(i + 3) % 4], dout = d[i];
    // The radius stays just under half the shorter side, so two neighbouring roundings cannot
    // overlap. A 10 by 20 rectangle with radius 8 gets 4.995, and a T-bone's chord of 2r, 9.99,
    // still fits on the side of 10.
    const float r = std::min({square.corner_radius[i], 0.999f * square.width / 2.0f, 0.999f * square.height / 2.0f});
    Corner& k = corners[i];
    k.end = c[i];
    // Written as a negated comparison so that a NaN radius also leaves the corner sharp.
    if (!(r > 0.000001f)) continue;
    switch (square.fillet_type[i]) {
      case dr::FilletType::Regular:
        // The arc starts r before the corner and ends r after it. For corner (10, 10), din (1, 0),
        // dout (0, -1) and r 2 it runs from (8, 10) to (10, 8).
        k = {Corner::Kind::rounded, c[i] - din * r, c[i] + dout * r, r, square.internal_corners[i], {}};
        break;
      case dr::FilletType::DogBone: {
        const auto relief =
            core::gcode::profile::shared::fillet_math::calculate_dogbone_fillet(c[(i + 3) % 4], c[i], c[(i + 1) % 4],
                                                                                r, 1.0f);
        if (!relief) break;
        // The relief gives its centre as an offset from the start point. The arc's radius is taken
        // from that offset, not from r, so that start, centre and radius agree.
        const PointF32 v{relief->i, relief->j};
        k = {Corner::Kind::dogbone, relief->start, relief->end, std::max(length(v), 0.000001f), false,
             relief->start + v};
        break;
      }
      case dr::FilletType::TBoneEntry: {
        // The entry form lays a half circle's diameter of 2r on the arriving side, ending at the
        // corner. The exit form below lays it on the leaving side, starting at the corner.
        const PointF32 s = c[i] - din * (2.0f * r);
        k = {Corner::Kind::tbone, s, c[i], r, false, (s + c[i]) * 0.5f};
        break;
      }
      case dr::FilletType::TBoneExit: {
        const PointF32 e = c[i] + dout * (2.0f * r);
        k = {Corner::Kind::tbone, c[i], e, r, false, (c[i] + e) * 0.5f};
        break;
      }
    }
  }
  std::vector<SvgSegment> out;
  // The walk starts where corner 0 is left, then visits corners 1, 2, 3 and finally 0, so the arc
  // of corner 0 comes last and ends on this point.
  out.emplace_back(MoveTo{corners[0].kind == Corner::Kind::sharp ? c[0] : corners[0].end});
  for (int step = 1; step <= 4; ++step) {
    const int i = step % 4;
    const Corner& k = corners[i];
    const PointF32 din = d[(i + 3) % 4], dout = d[i];
    switch (k.kind) {
      case Corner::Kind::sharp: out.emplace_back(LineTo{c[i]}); break;
      case Corner::Kind::rounded: {
        // The arc has two possible centres, one on each side of its chord, and the hint decides
        // between them. An internal corner uses the corner point itself; otherwise the centre lies
        // inward on the bisector at r / sin(theta / 2). With the corner (10, 10) and r 2 from
        // above, theta is 90 degrees, the distance is 2.828 and the centre is (8, 8).
        PointF32 hint = c[i];
        if (!k.internal) {
          const float theta = std::acos(std::clamp(-dot(din, dout), -1.0f, 1.0f));
          const float s = std::sin(theta / 2.0f);
          hint = c[i] + unit(dout - din) * (s <= 0.001f ? k.radius * 1.4142135f : k.radius / s);
        }
        out.emplace_back(LineTo{k.start});
        out.emplace_back(ArcTo{k.radius, c[i] + dout * k.radius, hint, std::nullopt});
        break;
      }
      case Corner::Kind::dogbone:
        out.emplace_back(LineTo{k.start});
        // The corner is passed as the through point, because the relief has to reach it and its
        // chord alone does not tell which way to bulge.
        out.emplace_back(ArcTo{k.radius, k.end, k.centre, c[i]});
        break;
      case Corner::Kind::tbone: {
        const PointF32 chord = k.end - k.start;
        // The chord is a full diameter, so the centre cannot tell the two half circles apart. The
        // normal is flipped to point away from the rectangle's centre, and the through point at
        // its tip selects the outer half.
        PointF32 normal = unit(PointF32{-chord.y, chord.x});
        if (dot(normal, k.centre - centre) < 0.0f) normal = normal * -1.0f;
        out.emplace_back(LineTo{k.start});
        out.emplace_back(ArcTo{k.radius, k.end, k.centre, k.centre + normal * k.radius});
        break;
      }
    }
  }
  return out;
}

namespace {

SvgSubpath square_subpath(const dr::Square& s) {
  const PointF32 centre{s.center_x, s.center_y};
  const float hw = s.width / 2.0f, hh = s.height / 2.0f, rot = s.rotation * kDegToRad;
  // The order is top left, top right, bottom right, bottom left before turning. The indices of
  // corner_radius, fillet_type and internal_corners follow the same order.
  const std::array<PointF32, 4> c{turned({s.center_x - hw, s.center_y + hh}, centre, rot),
                                  turned({s.center_x + hw, s.center_y + hh}, centre, rot),
                                  turned({s.center_x + hw, s.center_y - hh}, centre, rot),
                                  turned({s.center_x - hw, s.center_y - hh}, centre, rot)};
  // The threshold matches the one in square_fillets_to_subpath, so a plain rectangle skips the
  // fillet work and becomes five points, the last repeating the first.
  const bool any_radius = std::any_of(s.corner_radius.begin(), s.corner_radius.end(),
                                      [](float r) { return r > 0.000001f; });
  if (!any_radius) return closed_points({c[0], c[1], c[2], c[3], c[0]});
  std::array<PointF32, 4> d;
  for (int k = 0; k < 4; ++k) {
    const PointF32 side = c[(k + 1) % 4] - c[k];
    d[k] = length(side) < 0.000001f ? PointF32{} : unit(side);
  }
  return {{}, square_fillets_to_subpath(s, c, d), true};
}

}  // namespace

// Appends the curve's points without p0, which the caller must already have added. The first half
// is handled by recursion and the second by the loop, so points come out in order along the curve.
void flatten_quadratic_recur(int depth, PointF32 p0, PointF32 c, PointF32 p2, std::vector<PointF32>& out) {
  while (depth < 8) {
    // The curve strays from its chord by half of `off`, so the limit of 0.0625, which is 0.25
    // squared, keeps the error to 0.125. Halving the curve cuts `off` to a quarter: a length of 2
    // becomes 0.5, then 0.125, giving four pieces. Depth 8 caps the output at 256 points.
    const PointF32 off = c - (p0 + p2) * 0.5f;
    if (!(dot(off, off) > 0.0625f)) break;
    const PointF32 a = (p0 + c) * 0.5f, b = (c + p2) * 0.5f, m = (a + b) * 0.5f;
    flatten_quadratic_recur(depth + 1, p0, a, m, out);
    p0 = m;
    c = b;
    ++depth;
  }
  out.push_back(p2);
}

// Splits at the midpoint and orders its output as the quadratic version does, again leaving out p0
// and stopping at depth 8. The inner maximum keeps the limit at 0.0625 or more when the curve's
// ends meet.
void flatten_cubic_recur(int depth, PointF32 p0, PointF32 p1, PointF32 p2, PointF32 p3, std::vector<PointF32>& out) {
  while (depth < 8 && std::fabs(cross(p1 - p0, p2 - p3)) > 0.25f * std::max(length(p3 - p0), 0.25f)) {
    const PointF32 a = (p0 + p1) * 0.5f, b = (p1 + p2) * 0.5f, cc = (p2 + p3) * 0.5f;
    const PointF32 ab = (a + b) * 0.5f, bc = (b + cc) * 0.5f, m = (ab + bc) * 0.5f;
    flatten_cubic_recur(depth + 1, p0, a, ab, m, out);
    p0 = m;
    p1 = bc;
    p2 = cc;
    ++depth;
  }
  out.push_back(p3);
}

namespace {

std::vector<SvgSubpath> text_subpaths(const dr::ShapeGeometry& geometry) {
  using namespace core_types::path;
  std::vector<SvgSubpath> out;
  const auto params = core::fonts::text_layout::TextLayoutParams::from_text_geometry(geometry);
  // Geometry that yields no text layout parameters gives an empty list, which the export treats as
  // nothing to draw.
  if (!params) return out;
  core::fonts::FontManager fonts;
  const auto layout = core::fonts::text_layout::layout_text_world_glyphs(fonts, *params);
  for (const auto& glyph : layout.glyphs) {
    for (const Path2D& contour : glyph.paths) {
      std::vector<PointF32> points;
      bool closed = false;
      PointF32 current{};
      for (const PathCommand& command : contour.commands()) {
        // Cleared at each command, so a contour counts as closed only when its last command is the
        // close.
        closed = false;
        // The qualified names are needed because this namespace has its own MoveTo and LineTo,
        // which hold a `point` instead of x and y.
        if (const auto* m = std::get_if<core_types::path::MoveTo>(&command)) {
          current = {m->x, m->y};
          points.push_back(current);
        } else if (const auto* l = std::get_if<core_types::path::LineTo>(&command)) {
          current = {l->x, l->y};
          points.push_back(current);
        } else if (const auto* q = std::get_if<QuadTo>(&command)) {
          // The start of the curve is already in `points` from the command before, so the
          // flattener adds just what follows it.
          flatten_quadratic_recur(0, current, {q->cx, q->cy}, {q->x, q->y}, points);
          current = {q->x, q->y};
        } else if (const auto* cu = std::get_if<CubicTo>(&command)) {
          flatten_cubic_recur(0, current, {cu->c1x, cu->c1y}, {cu->c2x, cu->c2y}, {cu->x, cu->y}, points);
          current = {cu->x, cu->y};
        } else {
          closed = true;
        }
      }
      if (points.size() >= 2) out.push_back({std::move(points), std::nullopt, closed});
    }
  }
  return out;
}

// ---- bounds, scale and text ----------------------------------------------------

struct Frame {
  // Maps `centre` to (50, 50) and flips y, since SVG's y runs down. With scale 4.6 and centre (10,
  // 10), the point (10, 20) lands on (50, 4).
  float scale = 1.0f;
  PointF32 centre;
  PointF32 map(PointF32 p) const {
    return {scale * (p.x - centre.x) + 50.0f, 100.0f - (scale * (p.y - centre.y) + 50.0f)};
  }
};

// The limits start inverted at infinity, so the first point sets all four. `any` tells an empty
// box apart, as its limits must not be used for a size.
struct Box {
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -std::numeric_limits<float>::infinity(), max_y = max_x;
  bool any = false;
  void add(PointF32 p) {
    min_x = std::min(min_x, p.x), min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
    any = true;
  }
};

// One correction is enough because the input is the difference of two atan2 results, at most a
// full turn either way: 3 - (-3) = 6 becomes about -0.283.
float wrap_pi(float a) {
  if (a > kPi) return a - kTwoPi;
  if (a < -kPi) return a + kTwoPi;
  return a;
}

void add_bounds(const SvgSubpath& subpath, Box& box) {
  if (!subpath.segments) {
    for (PointF32 p : subpath.points) box.add(p);
    return;
  }
  std::optional<PointF32> current;
  for (const SvgSegment& segment : *subpath.segments) {
    if (const auto* m = std::get_if<MoveTo>(&segment)) {
      box.add(m->point), current = m->point;
    } else if (const auto* l = std::get_if<LineTo>(&segment)) {
      box.add(l->point), current = l->point;
    } else {
      const auto& a = std::get<ArcTo>(segment);
      box.add(a.end);
      if (current) {
        const float from = std::atan2(current->y - a.centre.y, current->x - a.centre.x);
        const float diff = wrap_pi(std::atan2(a.end.y - a.centre.y, a.end.x - a.centre.x) - from);
        // An arc can reach beyond its end points, so seven points between them are added too. Both
        // ends are in the box already: the start came with the previous segment and the end just
        // above.
        for (int k = 1; k <= 7; ++k) {
          const float t = from + diff * static_cast<float>(k) / 8.0f;
          box.add({a.centre.x + a.radius * std::cos(t), a.centre.y + a.radius * std::sin(t)});
        }
      }
      current = a.end;
    }
  }
}

// Writes three fixed decimals. to_chars ignores the locale, so the decimal separator is a point
// and cannot be confused with the comma between coordinates. If the conversion fails, nothing is
// appended.
void number(std::string& out, float v) {
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 3);
  out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

void pair(std::string& out, PointF32 p) {
  number(out, p.x);
  out += ',';
  number(out, p.y);
}

// The arc an SVG renderer draws from f to e with radius r under a flag pair
// (view-box coordinates, y down), sampled at a quarter, half, three quarters
// and the whole of its sweep.
std::array<PointF32, 4> rendered_arc_samples(PointF32 f, PointF32 e, float r, bool large, bool sweep) {
  // Follows SVG's conversion from end points to a centre. For f (0, 0), e (2, 0) and r 1.414 the
  // centres are (1, -1) and (1, 1); with both flags off the first is taken, giving a quarter turn.
  const PointF32 h = (f - e) * 0.5f;
  // The floor avoids dividing by zero when both ends coincide. A radius shorter than half the
  // chord is then raised to it, as SVG renderers do.
  const float h2 = std::max(dot(h, h), 1e-12f);
  r = std::max(r, std::sqrt(h2));
  float coef = std::sqrt(std::max(0.0f, (r * r - h2) / h2));
  if (large == sweep) coef = -coef;
  const PointF32 c = PointF32{coef * h.y, -coef * h.x} + (f + e) * 0.5f;
  const float from = std::atan2(f.y - c.y, f.x - c.x);
  float delta = std::fmod(std::atan2(e.y - c.y, e.x - c.x) - from, kTwoPi);
  // A set sweep flag means increasing angles in these y-down coordinates, so the difference is
  // moved by a turn when its sign disagrees.
  if (!sweep && delta > 0.0f) delta -= kTwoPi;
  if (sweep && delta < 0.0f) delta += kTwoPi;
  std::array<PointF32, 4> out{};
  for (int k = 1; k <= 4; ++k) {
    const float t = from + delta * static_cast<float>(k) / 4.0f;
    out[static_cast<std::size_t>(k - 1)] = {c.x + r * std::cos(t), c.y + r * std::sin(t)};
  }
  return out;
}

std::pair<int, int> arc_flags(PointF32 f, PointF32 e, float r, PointF32 c0, const std::optional<PointF32>& q) {
  // With a through point, the four flag pairs are tried and the one whose samples lie closest to
  // it wins. For f (0, 0), e (2, 0), r 1 and q (1, 1), sweep 0 passes through q and sums to about
  // 3.17, against 12.83 for sweep 1. On an exact tie the earlier pair stays.
  if (q) {
    std::pair<int, int> best{0, 0};
    float best_sum = std::numeric_limits<float>::infinity();
    for (int large = 0; large <= 1; ++large) {
      for (int sweep = 0; sweep <= 1; ++sweep) {
        float sum = 0.0f;
        for (PointF32 p : rendered_arc_samples(f, e, r, large == 1, sweep == 1)) sum += dot(p - *q, p - *q);
        if (sum < best_sum) best_sum = sum, best = {large, sweep};
      }
    }
    return best;
  }
  // Without a through point, the short arc is used and the candidate centre nearer to c0 decides
  // the sweep. For f (0, 0), e (2, 2), r 2 and c0 (0, 2) the candidates are (0, 2) and (2, 0); the
  // first wins, the cross product is 4 and sweep is 1. A radius too small for the chord puts both
  // on its midpoint.
  const PointF32 fe = e - f;
  const float d = std::max(length(fe), 0.000001f);
  const float h = std::sqrt(std::max(r * r - (d / 2.0f) * (d / 2.0f), 0.0f));
  const PointF32 m = (f + e) * 0.5f;
  const PointF32 n{-fe.y / d, fe.x / d};
  const PointF32 a = m + n * h, b = m - n * h;
  const PointF32 c = dot(a - c0, a - c0) <= dot(b - c0, b - c0) ? a : b;
  return {0, cross(fe, c - f) > 0.0f ? 1 : 0};
}

void write_subpath(std::string& out, const SvgSubpath& subpath, const Frame& frame) {
  // An empty subpath writes no element at all, since a path needs at least its opening move.
  if (!subpath.segments && subpath.points.empty()) return;
  if (subpath.segments && subpath.segments->empty()) return;
  out += "<path fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\" d=\"";
  if (!subpath.segments) {
    out += 'M';
    pair(out, frame.map(subpath.points.front()));
    for (std::size_t i = 1; i < subpath.points.size(); ++i) {
      out += " L";
      pair(out, frame.map(subpath.points[i]));
    }
  } else {
    std::optional<PointF32> current;
    bool first = true;
    for (const SvgSegment& segment : *subpath.segments) {
      if (const auto* m = std::get_if<MoveTo>(&segment)) {
        out += first ? "M" : " M";
        current = frame.map(m->point);
        pair(out, *current);
      } else if (const auto* l = std::get_if<LineTo>(&segment)) {
        out += " L";
        current = frame.map(l->point);
        pair(out, *current);
      } else {
        const auto& a = std::get<ArcTo>(segment);
        // End, centre and through point are mapped before the flags are chosen, because the y flip
        // reverses the arc's direction. The radius needs scaling alone.
        const PointF32 end = frame.map(a.end);
        const float r = a.radius * frame.scale;
        std::optional<PointF32> through;
        if (a.through) through = frame.map(*a.through);
        const auto [large, sweep] = arc_flags(current.value_or(end), end, r, frame.map(a.centre), through);
        out += " A";
        number(out, r);
        out += ',';
        number(out, r);
        out += " 0 ";
        out += large ? '1' : '0';
        out += ' ';
        out += sweep ? '1' : '0';
        out += ' ';
        pair(out, end);
        current = end;
      }
      first = false;
    }
  }
  if (subpath.closed) out += " Z";
  out += "\" />\n";
}

}  // namespace

// Coordinates stay those of the drawing, so the results of several shapes can be joined in one
// list. A geometry kind without a branch here, such as a raster image, gives an empty list.
std::vector<SvgSubpath> shape_subpaths(const dr::Shape& shape) {
  const dr::ShapeGeometry& g = shape.geometry;
  if (const auto* s = std::get_if<dr::Square>(&g)) return {square_subpath(*s)};
  if (const auto* c = std::get_if<dr::Circle>(&g)) return {circle_points(c->center_x, c->center_y, c->radius)};
  if (const auto* e = std::get_if<dr::Ellipse>(&g)) return {ellipse_points(*e)};
  if (const auto* p = std::get_if<dr::Polygon>(&g)) return {polygon_points(*p)};
  if (const auto* p = std::get_if<dr::Polyline>(&g)) return polyline_subpaths(*p);
  if (const auto* a = std::get_if<dr::Arc>(&g)) return {arc_points(*a)};
  if (const auto* j = std::get_if<dr::JoinedPath>(&g)) return joined_subpaths(*j);
  if (std::holds_alternative<dr::Text>(g)) return text_subpaths(g);
  if (const auto* r = std::get_if<dr::Region>(&g)) return region_subpaths(*r);
  return {};
}

// Makes two passes over the subpaths: the shared box must be complete before the first one is
// written, as the scale and centre depend on them all.
core_types::Result<std::string> icon_svg_text(std::span<const SvgSubpath> subpaths) {
  Box box;
  for (const SvgSubpath& subpath : subpaths) add_bounds(subpath, box);
  if (!box.any) return core_types::Error("No geometry to export.");
  const float w = std::max(box.max_x - box.min_x, 0.000001f);
  const float h = std::max(box.max_y - box.min_y, 0.000001f);
  Frame frame;
  // The larger side fills 92 of the 100 units, leaving 4 on either side, which also holds half the
  // 1.5 stroke. A 20 by 10 box gets scale 4.6 and covers x 4 to 96 and y 27 to 73.
  frame.scale = std::min(92.0f / w, 92.0f / h);
  frame.centre = {(box.min_x + box.max_x) / 2.0f, (box.min_y + box.max_y) / 2.0f};
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">\n";
  for (const SvgSubpath& subpath : subpaths) write_subpath(out, subpath, frame);
  out += "</svg>\n";
  return out;
}

// Returns the name of the file written, or the first error met. The data folder is a parameter
// here, so a caller can direct the export to another place.
core_types::Result<std::string> export_shapes_to_user_library_in(
    const std::optional<std::filesystem::path>& data_dir, const core::project_store::Project& project,
    std::span<const std::size_t> indices, std::string_view category, const std::optional<std::string>& icon_name,
    const std::optional<std::vector<std::string>>& known_keys) {
  if (indices.empty()) return core_types::Error("No shapes selected.");
  const std::vector<dr::Shape>& shapes = project.drawing().shapes();
  std::vector<SvgSubpath> subpaths;
  std::string stem;
  for (const std::size_t index : indices) {
    // Indices past the end of the drawing are skipped without an error; if none is left, the
    // export fails below for want of paths.
    if (index >= shapes.size()) continue;
    const dr::Shape& shape = shapes[index];
    // One raster image rejects the entire selection, even when the other shapes could be drawn.
    if (std::holds_alternative<dr::RasterImage>(shape.geometry)) {
      return core_types::Error("Raster image shapes cannot be saved to the vector library.");
    }
    // The first selected shape with a name that is not blank supplies the default file name,
    // whether or not it yields any paths.
    if (stem.empty()) stem = std::string(core_types::blank_text::trim(shape.name));
    for (SvgSubpath& subpath : shape_subpaths(shape)) {
      if (subpath.segments ? !subpath.segments->empty() : !subpath.points.empty()) subpaths.push_back(std::move(subpath));
    }
  }
  if (subpaths.empty()) return core_types::Error("Selected shapes have no exportable vector paths.");
  core_types::Result<std::string> text = icon_svg_text(subpaths);
  if (!text.ok()) return text.error();
  // The folder is requested only once the SVG text exists, so the failures above change nothing on
  // disk.
  const core_types::Result<std::filesystem::path> folder =
      catalog::ensure_user_category_dir_in(data_dir, category, known_keys);
  if (!folder.ok()) return folder.error();
  // A given name that is not blank replaces the one taken from the shapes; a blank one leaves it
  // in place.
  if (icon_name && !core_types::blank_text::trim(*icon_name).empty()) {
    stem = std::string(core_types::blank_text::trim(*icon_name));
  }
  if (stem.empty()) stem = "shape";
  const std::filesystem::path path = catalog::unique_svg_path(*folder, stem);
  const core_types::Status written = core::project_store::write_file_atomically(path, *text);
  if (!written.ok()) return core_types::Error("Failed to write SVG: " + written.message());
  // The name is read back from the path, since unique_svg_path decides the final file name and it
  // may differ from the stem.
  const std::string name = path.filename().string();
  // The caller gets valid UTF-8 in any case. For a name that is not, "icon.svg" is returned while
  // the file keeps its actual name on disk.
  return core_types::is_valid_utf8(name) ? name : std::string("icon.svg");
}

// Runs the same export against the application's own data folder.
core_types::Result<std::string> export_shapes_to_user_library(
    const core::project_store::Project& project, std::span<const std::size_t> indices, std::string_view category,
    const std::optional<std::string>& icon_name, const std::optional<std::vector<std::string>>& known_keys) {
  return export_shapes_to_user_library_in(app_paths::AppPaths::data_dir(), project, indices, category, icon_name,
                                          known_keys);
}

}  // namespace app::vector_library::icon_export
