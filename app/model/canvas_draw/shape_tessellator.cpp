/*
 * Turns shape parameters into outlines and strokes those outlines into triangle meshes. The path
 * methods build a solid or dashed OutlinePath, and the tessellate methods pass it to stroke_path
 * with a colour. Both stages read the line width, dash lengths and tolerance left by set_view or
 * set_pixel_size, so one of these has to run before drawing whenever the zoom changes. Text takes
 * a longer way: it is laid out into glyphs, checked against an optional box, flattened and then
 * stroked into one mesh.
 */
#include "app/model/canvas_draw/shape_tessellator.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shape_geometry/outline.hpp"

namespace app::canvas_draw {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegreesToRadians = 0.017453292f;
// In path units. Points closer than this count as one, and a dash must be longer than this, which
// keeps the dashing loops moving forward.
constexpr float kShortest = 0.001f;
// A path that would break into more dashes than this is drawn solid: the
// dashes could not be told apart on screen, and the mesh would be huge.
constexpr double kMostDashes = 100000.0;

// The counts are fixed whatever the radius. With 64 sides a circle's chords stray from it by about
// 0.12 percent of the radius, or 0.06 at radius 50.
constexpr std::uint32_t kCircleSegments = 64;
constexpr std::uint32_t kEllipseSegments = 96;
constexpr std::uint32_t kArcSegments = 32;
// Half a degree of the ellipse parameter per step. Dashes can only start and end on these steps,
// hence many more than for a solid ellipse.
constexpr std::uint32_t kDashedEllipseSteps = 720;
constexpr std::uint32_t kQuadSteps = 8;
constexpr std::uint32_t kCubicSteps = 12;

float distance(PointF32 a, PointF32 b) { return std::hypot(b.x - a.x, b.y - a.y); }

PointF32 lerp(PointF32 a, PointF32 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Turns points about a centre by an angle whose cosine and sine are given.
struct Turn {
  float cx, cy, c, s;
  Turn(float cx_, float cy_, float degrees)
      : cx(cx_), cy(cy_), c(std::cos(degrees * kDegreesToRadians)), s(std::sin(degrees * kDegreesToRadians)) {}
  // Takes an offset from the centre and returns an absolute point. Positive degrees turn from +x
  // towards +y: the offset (1, 0) at 90 degrees becomes (0, 1).
  PointF32 operator()(float dx, float dy) const { return {cx + dx * c - dy * s, cy + dx * s + dy * c}; }
};

// The negated comparisons also refuse NaN. A gap of zero is accepted, a dash of 0.001 or less is
// not. With dash and gap of 0.5 each, a length of 100000 is still dashed and anything longer is
// drawn solid.
bool dashing_usable(float dash, float gap, double length) {
  if (!std::isfinite(dash) || !std::isfinite(gap) || !(dash > kShortest) || !(gap >= 0.0f)) return false;
  return length / (static_cast<double>(dash) + gap) <= kMostDashes;
}

// The first point is not repeated at the end; the closed flag stands for the last edge. No points
// gives a path without sub-paths.
OutlinePath closed_ring(std::vector<PointF32> points) {
  OutlinePath path;
  if (!points.empty()) path.sub_paths.push_back(SubPath{std::move(points), true});
  return path;
}

// Whether the stroke of outlines, reaching at most `reach` past their
// points (curve controls included, which bound their curves), may meet the
// box. Outlines without a point draw nothing and count as meeting it, so
// that a space is never said to be left out.
bool stroke_meets_box(std::span<const core_types::path::Path2D> outlines, float reach,
                      const core_types::bounds::BoundingBox2D& box) {
  const core::fonts::text_layout::ContourBounds b = core::fonts::text_layout::contours_bounds(outlines);
  if (!b.any) return true;
  // Touching counts as meeting. For a box starting at x 0, a glyph ending at x -3 with a reach of
  // 4 gets to x 1 and is kept.
  return b.min.x - reach <= box.max_x && b.max.x + reach >= box.min_x && b.min.y - reach <= box.max_y &&
         b.max.y + reach >= box.min_y;
}

StrokeOptions shape_stroke(float width, float tolerance) {
  return StrokeOptions{width, 4.0f, tolerance, LineCap::Round, LineJoin::Round};
}

}  // namespace

// Flattens curves into a fixed number of straight steps per command, so the result does not depend
// on the zoom. All outlines go into one path, each contour as its own sub-path.
OutlinePath glyph_outline_path(std::span<const core_types::path::Path2D> outlines) {
  using namespace core_types::path;
  PathBuilder builder;
  for (const Path2D& outline : outlines) {
    for (const PathCommand& command : outline.commands()) {
      if (const auto* m = std::get_if<MoveTo>(&command)) {
        builder.begin({m->x, m->y});
        continue;
      }
      // Drawing commands need a start point, so those that come while no sub-path is open are
      // skipped until the next MoveTo.
      if (!builder.is_open()) continue;
      if (const auto* l = std::get_if<LineTo>(&command)) {
        builder.line_to({l->x, l->y});
      } else if (const auto* q = std::get_if<QuadTo>(&command)) {
        // Held before the loop because the formula needs the start of the whole curve, while
        // line_to extends the path with every step.
        const PointF32 p0 = builder.current();
        for (std::uint32_t i = 1; i <= kQuadSteps; ++i) {
          const float t = static_cast<float>(i) / kQuadSteps;
          const float u = 1.0f - t;
          // The three weights add up to 1: at t = 0.5 they are 0.25, 0.5 and 0.25. The last step
          // has t exactly 1, so the curve ends on its own end point without rounding.
          builder.line_to({u * u * p0.x + 2 * u * t * q->cx + t * t * q->x, u * u * p0.y + 2 * u * t * q->cy + t * t * q->y});
        }
      } else if (const auto* c = std::get_if<CubicTo>(&command)) {
        const PointF32 p0 = builder.current();
        for (std::uint32_t i = 1; i <= kCubicSteps; ++i) {
          const float t = static_cast<float>(i) / kCubicSteps;
          const float u = 1.0f - t;
          // Weights of the start, the two controls and the end; at t = 0.5 they are 1/8, 3/8, 3/8
          // and 1/8.
          const float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
          builder.line_to({a * p0.x + b * c->c1x + d * c->c2x + e * c->x, a * p0.y + b * c->c1y + d * c->c2y + e * c->y});
        }
      } else {
        // What is neither a move, a line nor a curve is taken as the command that closes the
        // contour.
        builder.end(true);
      }
    }
    // Finishes a contour that had no closing command, leaving it open, before the next outline is
    // read.
    builder.end(false);
  }
  return builder.build();
}

// The limits belong to the finer step: 4000 shapes still get 0.28, 4001 get 0.35.
float tolerance_for_shape_count(std::size_t shape_count) {
  if (shape_count <= 4000) return 0.28f;
  if (shape_count <= 8000) return 0.35f;
  if (shape_count <= 12000) return 0.42f;
  return 0.49f;
}

// ---- Settings -------------------------------------------------------------------

ShapeTessellator::ShapeTessellator() = default;
ShapeTessellator::~ShapeTessellator() = default;
ShapeTessellator::ShapeTessellator(ShapeTessellator&&) noexcept = default;
ShapeTessellator& ShapeTessellator::operator=(ShapeTessellator&&) noexcept = default;

// Uses the geometric mean of the two axis scales as the one pixel size: 4 and 9 pixels per unit
// give 6, so a pixel is 1/6 unit. The lower bounds prevent a division by zero; with both scales at
// zero the pixel size becomes 1e9.
void ShapeTessellator::set_view(ViewScale scale, float factor, std::size_t shape_count) {
  const double sx = std::max(static_cast<double>(scale.pixels_per_unit_x), 1e-12);
  const double sy = std::max(static_cast<double>(scale.pixels_per_unit_y), 1e-12);
  set_pixel_size(static_cast<float>(1.0 / std::max(std::sqrt(sx * sy), 1e-9)), factor,
                 tolerance_for_shape_count(shape_count));
}

// Derives all lengths from the pixel size, so strokes and dashes keep their size on screen. A
// later change to dash_length_pixels or gap_length_pixels has no effect on dash_length and
// dash_gap until this runs again.
void ShapeTessellator::set_pixel_size(float pixel, float factor, float curve_tolerance) {
  pixel_size = pixel;
  width_factor = factor;
  // Two pixels at factor 1. The factor widens the line only; the dash and gap below do not follow
  // it.
  line_width = 2.0f * pixel_size * width_factor;
  dash_length = dash_length_pixels * pixel_size;
  dash_gap = gap_length_pixels * pixel_size;
  tolerance = curve_tolerance;
}

// With a null pointer held here, text_glyph_paths makes a font manager of its own when it first
// needs one.
void ShapeTessellator::set_fonts(std::shared_ptr<core::fonts::FontManager> fonts) { fonts_ = std::move(fonts); }

// ---- Paths ----------------------------------------------------------------------

OutlinePath ShapeTessellator::dashed_if_asked(OutlinePath path, bool dashed) const {
  // Dashes need both the caller's wish and the object's dashes_enabled switch. Even then the path
  // comes back solid if the dash lengths are unusable for it.
  if (!dashed || !dashes_enabled) return path;
  return build_dashed_path_from_solid(path, dash_length, dash_gap);
}

OutlinePath ShapeTessellator::circle_path(float cx, float cy, float radius, bool dashed) const {
  const float period = dash_length + dash_gap;
  const double circumference = kTwoPi * static_cast<double>(radius);
  if (dashed && dashes_enabled && radius > 0.0f && dashing_usable(dash_length, dash_gap, circumference)) {
    // Only whole periods are drawn and the remainder stays blank before the starting point. Radius
    // 10 with dash 4 and gap 2 has a circumference of 62.8, which gives 10 dashes and leaves 2.8
    // in addition to the last gap.
    const auto count = static_cast<std::uint64_t>(std::floor(circumference / period));
    OutlinePath path;
    path.sub_paths.reserve(count);
    // Arc length divided by radius gives the angle in radians. Each dash is a single chord between
    // its two angles, so it is slightly shorter than dash_length.
    const float dash_angle = dash_length / radius;
    const float step = period / radius;
    for (std::uint64_t i = 0; i < count; ++i) {
      const float a = static_cast<float>(i) * step;
      path.sub_paths.push_back(SubPath{{{cx + radius * std::cos(a), cy + radius * std::sin(a)},
                                        {cx + radius * std::cos(a + dash_angle), cy + radius * std::sin(a + dash_angle)}},
                                       false});
    }
    return path;
  }
  std::vector<PointF32> points;
  points.reserve(kCircleSegments);
  for (std::uint32_t i = 0; i < kCircleSegments; ++i) {
    const float a = static_cast<float>(i) * kTwoPi / kCircleSegments;
    points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return closed_ring(std::move(points));
}

OutlinePath ShapeTessellator::ellipse_path(float cx, float cy, float rx, float ry, float rotation_degrees,
                                           bool dashed) const {
  const Turn turn(cx, cy, rotation_degrees);
  // t is the parameter of the ellipse, not the angle seen from the centre, so equal steps in t are
  // not equal distances unless rx equals ry. The rotation is applied after the scaling.
  const auto point_at = [&](float t) { return turn(rx * std::cos(t), ry * std::sin(t)); };
  const auto solid = [&](std::uint32_t count) {
    std::vector<PointF32> points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) points.push_back(point_at(static_cast<float>(i) * kTwoPi / count));
    return closed_ring(std::move(points));
  };
  if (!dashed || !dashes_enabled) return solid(kEllipseSegments);

  const float a = rx, b = ry;
  // Ramanujan's approximation of the perimeter, needed only to decide whether dashing makes sense.
  // For a circle h is 0 and the result is exactly 2 pi r. The lower bound avoids 0/0 when both
  // radii are zero.
  const float h = (a - b) * (a - b) / std::max((a + b) * (a + b), 1e-12f);
  const float perimeter = kPi * (a + b) * (1.0f + 3.0f * h / (10.0f + std::sqrt(4.0f - 3.0f * h)));
  // An ellipse shorter than one and a half periods would not read as dashed and is drawn solid.
  // Writing the test negated sends a NaN perimeter the same way.
  if (!(perimeter >= 1.5f * (dash_length + dash_gap)) || !dashing_usable(dash_length, dash_gap, perimeter)) {
    return solid(kDashedEllipseSteps);
  }
  PathBuilder builder;
  PointF32 previous = point_at(0.0f);
  builder.begin(previous);
  bool in_dash = true;
  float run = 0.0f;
  for (std::uint32_t k = 1; k <= kDashedEllipseSteps; ++k) {
    const PointF32 p = point_at(static_cast<float>(k) * kTwoPi / kDashedEllipseSteps);
    // Measures the distance walked, since the steps differ in length. A dash or gap ends at the
    // first step that reaches its length and the excess is dropped: with steps of 0.3, a dash of 1
    // ends at 1.2.
    run += distance(previous, p);
    previous = p;
    if (in_dash) {
      builder.line_to(p);
      if (run >= dash_length) {
        builder.end(false);
        in_dash = false;
        run = 0.0f;
      }
    } else if (run >= dash_gap) {
      builder.begin(p);
      in_dash = true;
      run = 0.0f;
    }
  }
  return builder.build();
}

OutlinePath ShapeTessellator::arc_path(bool clockwise, float cx, float cy, float radius, float start_angle,
                                       float end_angle, bool dashed) const {
  // The angles are in radians, unlike the degrees used for rotations. With clockwise set the angle
  // rises from start to end, otherwise it falls. One turn is added or taken off at most: from 5.5
  // to 0.5 rising, -5 becomes about 1.28. Equal angles give a sweep of zero, not a full circle.
  float sweep = end_angle - start_angle;
  if (clockwise && sweep < 0.0f) sweep += kTwoPi;
  if (!clockwise && sweep > 0.0f) sweep -= kTwoPi;
  SubPath sub;
  sub.points.reserve(kArcSegments + 1);
  // The loop includes the last index, so 32 pieces have 33 points and both ends of the arc are
  // present.
  for (std::uint32_t i = 0; i <= kArcSegments; ++i) {
    const float a = start_angle + sweep * static_cast<float>(i) / kArcSegments;
    sub.points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  OutlinePath path;
  path.sub_paths.push_back(std::move(sub));
  return dashed_if_asked(std::move(path), dashed);
}

OutlinePath ShapeTessellator::square_path(float cx, float cy, float width, float height, float rotation_degrees,
                                          bool dashed) const {
  const Turn turn(cx, cy, rotation_degrees);
  const float hw = width * 0.5f, hh = height * 0.5f;
  // The corners must stay in order round the rectangle, because the dashed branch joins each one
  // to the next.
  std::vector<PointF32> corners{turn(-hw, hh), turn(hw, hh), turn(hw, -hh), turn(-hw, -hh)};
  if (!dashed || !dashes_enabled) return closed_ring(std::move(corners));
  PathBuilder builder;
  for (std::size_t i = 0; i < 4; ++i) {
    // Every edge starts its pattern afresh with a dash at the corner, so corners stay visible. One
    // builder serves all four edges, which lets a dash left open at the end of an edge run on
    // round the corner.
    add_dashed_line_to_builder(builder, corners[i], corners[(i + 1) % 4], dash_length, dash_gap);
  }
  return builder.build();
}

OutlinePath ShapeTessellator::polygon_path(std::uint64_t sides, float cx, float cy, float radius,
                                           float rotation_degrees, bool dashed) const {
  std::vector<PointF32> vertices = regular_polygon_world_vertices(sides, cx, cy, radius, rotation_degrees);
  if (!dashed || !dashes_enabled) return closed_ring(std::move(vertices));
  PathBuilder builder;
  // Without vertices the loop does not run, so the remainder by vertices.size() is not evaluated
  // with zero.
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    add_dashed_line_to_builder(builder, vertices[i], vertices[(i + 1) % vertices.size()], dash_length, dash_gap);
  }
  return builder.build();
}

OutlinePath ShapeTessellator::polyline_path(std::span<const PointF32> points, bool dashed) const {
  if (points.size() < 2) return {};
  OutlinePath path;
  path.sub_paths.push_back(SubPath{{points.begin(), points.end()}, false});
  return dashed_if_asked(std::move(path), dashed);
}

OutlinePath ShapeTessellator::closed_polyline_path(std::span<const PointF32> points, bool dashed) const {
  if (points.size() < 3) return {};
  const PointF32 first = points.front(), last = points.back();
  // The ring's closed flag already supplies the edge back to the start, so a repeated first point
  // is dropped; it would add an edge of no length. The count above is taken before this.
  if (std::fabs(last.x - first.x) <= 1e-6f && std::fabs(last.y - first.y) <= 1e-6f) points = points.first(points.size() - 1);
  return dashed_if_asked(closed_ring({points.begin(), points.end()}), dashed);
}

std::vector<OutlinePath> ShapeTessellator::text_glyph_paths(const core::fonts::text_layout::TextLayoutParams& params,
                                                            bool dashed) const {
  std::vector<OutlinePath> out;
  if (params.text.empty()) return out;
  // Made on first use and then kept, so later texts share it although this method is const. Empty
  // text returns earlier and creates nothing.
  if (!fonts_) fonts_ = std::make_shared<core::fonts::FontManager>();
  const auto layout = core::fonts::text_layout::layout_text_world_glyphs(*fonts_, params);
  out.reserve(layout.glyphs.size());
  for (const auto& glyph : layout.glyphs) {
    // Checked before flattening, so glyphs outside the box cost little. Mitred corners stick out
    // beyond half the line width, hence the wider margin of two line widths, which follows the
    // zoom.
    if (drawn_box && !stroke_meets_box(glyph.paths, 2.0f * line_width, *drawn_box)) {
      // Adds up over calls; this method does not reset it.
      ++glyphs_left_out;
      continue;
    }
    OutlinePath path = dashed_if_asked(glyph_outline_path(glyph.paths), dashed);
    // Glyphs without an outline, such as spaces, add nothing, so positions in the result do not
    // match positions in the layout.
    if (!path.empty()) out.push_back(std::move(path));
  }
  return out;
}

// ---- Meshes ---------------------------------------------------------------------

TessellatedMesh ShapeTessellator::stroke(const OutlinePath& path, Rgba color, const StrokeOptions& options) const {
  TessellatedMesh mesh;
  if (path.empty()) return mesh;
  // A stroke that fails gives an empty mesh and drops whatever was written so far. Callers cannot
  // tell this from an empty path.
  if (!stroke_path(path, options, color, mesh)) return TessellatedMesh{};
  // Meshes are kept (the canvas keeps one a shape), so they hold no room
  // beyond what they use.
  mesh.vertices.shrink_to_fit();
  mesh.indices.shrink_to_fit();
  return mesh;
}

TessellatedMesh ShapeTessellator::tessellate_stroke_path(const OutlinePath& path, Rgba color) const {
  return stroke(path, color, shape_stroke(line_width, tolerance));
}

TessellatedMesh ShapeTessellator::tessellate_stroke_path_toolpath_preview(const OutlinePath& path, Rgba color) const {
  // The tolerance is fixed and finer than any that tolerance_for_shape_count returns, so previews
  // do not get coarser as the drawing grows.
  return stroke(path, color, shape_stroke(line_width, 0.08f));
}

TessellatedMesh ShapeTessellator::tessellate_circle(float cx, float cy, float radius, Rgba color, bool dashed) const {
  return tessellate_stroke_path(circle_path(cx, cy, radius, dashed), color);
}

TessellatedMesh ShapeTessellator::tessellate_ellipse(float cx, float cy, float rx, float ry, float rotation_degrees,
                                                     Rgba color, bool dashed) const {
  return tessellate_stroke_path(ellipse_path(cx, cy, rx, ry, rotation_degrees, dashed), color);
}

TessellatedMesh ShapeTessellator::tessellate_arc(bool clockwise, float cx, float cy, float radius, float start_angle,
                                                 float end_angle, Rgba color, bool dashed) const {
  return tessellate_stroke_path(arc_path(clockwise, cx, cy, radius, start_angle, end_angle, dashed), color);
}

TessellatedMesh ShapeTessellator::tessellate_square(float cx, float cy, float width, float height,
                                                    float rotation_degrees, Rgba color, bool dashed) const {
  return tessellate_stroke_path(square_path(cx, cy, width, height, rotation_degrees, dashed), color);
}

TessellatedMesh ShapeTessellator::tessellate_polygon(std::uint64_t sides, float cx, float cy, float radius,
                                                     float rotation_degrees, Rgba color, bool dashed) const {
  return tessellate_stroke_path(polygon_path(sides, cx, cy, radius, rotation_degrees, dashed), color);
}

TessellatedMesh ShapeTessellator::tessellate_polyline(std::span<const PointF32> points, Rgba color,
                                                      bool dashed) const {
  return tessellate_stroke_path(polyline_path(points, dashed), color);
}

TessellatedMesh ShapeTessellator::tessellate_closed_polyline(std::span<const PointF32> points, Rgba color,
                                                             bool dashed) const {
  return tessellate_stroke_path(closed_polyline_path(points, dashed), color);
}

// Draws outlines only, without filling: each exterior and each hole is stroked as a ring of its
// own in the same colour. Rings with fewer than three points are skipped, and a skipped exterior
// does not hold back its holes.
TessellatedMesh ShapeTessellator::tessellate_region(std::span<const core::drawing::RegionComponent> components,
                                                    Rgba color, bool dashed) const {
  TessellatedMesh mesh;
  for (const auto& component : components) {
    if (component.exterior.size() > 2) mesh.append(tessellate_closed_polyline(component.exterior, color, dashed));
    for (const auto& hole : component.holes) {
      if (hole.size() > 2) mesh.append(tessellate_closed_polyline(hole, color, dashed));
    }
  }
  return mesh;
}

TessellatedMesh ShapeTessellator::tessellate_text(const core::fonts::text_layout::TextLayoutParams& params, Rgba color,
                                                  bool dashed) const {
  TessellatedMesh mesh;
  // Unlike the other shapes, text gets flat ends and pointed joins, so letter corners stay sharp
  // and dashes are not lengthened by round caps.
  const StrokeOptions options{line_width, 4.0f, tolerance, LineCap::Butt, LineJoin::Miter};
  // Each glyph is stroked straight into the text's mesh; one that cannot be
  // stroked leaves it as it was.
  for (const OutlinePath& glyph : text_glyph_paths(params, dashed)) (void)stroke_path(glyph, options, color, mesh);
  return mesh;
}

// ---- Dashing ----------------------------------------------------------------------

OutlinePath build_dashed_path_from_solid(const OutlinePath& path, float dash, float gap) {
  // The total covers all sub-paths, closing edges included, because the limit on dashes applies to
  // the path as a whole. Past it the path is returned unchanged.
  double length = 0.0;
  for (const SubPath& sub : path.sub_paths) {
    for (std::size_t i = 1; i < sub.points.size(); ++i) length += distance(sub.points[i - 1], sub.points[i]);
    if (sub.closed && sub.points.size() > 1) length += distance(sub.points.back(), sub.points.front());
  }
  if (!dashing_usable(dash, gap, length)) return path;

  PathBuilder builder;
  std::vector<PointF32> points;
  for (const SubPath& sub : path.sub_paths) {
    points.assign(sub.points.begin(), sub.points.end());
    // The closing edge has to be walked like the others. The start point is not added when the
    // path already ends on it.
    if (sub.closed && points.size() > 1 && distance(points.back(), points.front()) > kShortest) {
      points.push_back(points.front());
    }
    if (points.size() < 2) continue;
    // The pattern starts anew with each sub-path but carries on across its corners. With dash 4,
    // gap 2 and two edges of 5, the first dash covers 0 to 4, the gap runs over the corner to 6,
    // and the next dash covers 6 to 10.
    bool in_dash = true;
    float remaining = dash;
    bool pen_up = true;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const PointF32 a = points[i - 1], b = points[i];
      const float length_ab = distance(a, b);
      if (length_ab < kShortest) continue;
      float walked = 0.0f;
      // Stopping just short of the end keeps rounding leftovers from producing tiny extra steps.
      while (walked < length_ab - kShortest) {
        const float step = std::min(remaining, length_ab - walked);
        if (in_dash) {
          // Only the first piece of a dash begins a sub-path. On the next edge the same dash goes
          // on with line_to, which is how it bends round a corner.
          if (pen_up) {
            builder.begin(lerp(a, b, walked / length_ab));
            pen_up = false;
          }
          builder.line_to(lerp(a, b, (walked + step) / length_ab));
        }
        walked += step;
        remaining -= step;
        if (remaining < kShortest) {
          if (in_dash) {
            builder.end(false);
            pen_up = true;
            // With a gap of zero the next pass takes a step of length zero and switches straight
            // back to a dash. That dash is longer than kShortest, so the loop still advances.
            remaining = gap;
          } else {
            remaining = dash;
          }
          in_dash = !in_dash;
        }
      }
    }
    // Ends a dash cut short by the end of the sub-path, so the next one cannot be joined to it. On
    // a closed ring the last dash is not merged with the first.
    builder.end(false);
  }
  return builder.build();
}

// Dashes one edge from its own start. With dash 4 and gap 2, an edge of 10 gets dashes at 0 to 4
// and 6 to 10, the second left open; an edge of 11 gets the same two, both ended, and a blank of
// 1.
void add_dashed_line_to_builder(PathBuilder& builder, PointF32 a, PointF32 b, float dash, float gap) {
  const float length = distance(a, b);
  if (length < kShortest) return;
  const auto at = [&](float s) { return lerp(a, b, s / length); };
  // Starts a dash at distance s: continuing an open sub-path that ends there.
  const auto start_dash = [&](float s) {
    const PointF32 p = at(s);
    // Beginning again at the same point would cut the dash in two at the corner and lose the join
    // there.
    if (!builder.is_open() || distance(builder.current(), p) > kShortest) builder.begin(p);
  };
  // An edge that cannot be dashed is drawn solid and left open, so solid neighbours join into one
  // line.
  if (!dashing_usable(dash, gap, length)) {
    start_dash(0.0f);
    builder.line_to(b);
    return;
  }
  const float period = dash + gap;
  const auto whole = static_cast<std::uint64_t>(std::floor(length / period));
  for (std::uint64_t k = 0; k < whole; ++k) {
    const float s = static_cast<float>(k) * period;
    start_dash(s);
    builder.line_to(at(s + dash));
    builder.end(false);
  }
  const float s = static_cast<float>(whole) * period;
  const float rest = length - s;
  // The edge ended with a complete gap, so nothing is left to draw.
  if (rest <= kShortest) return;
  start_dash(s);
  if (rest <= dash) {
    builder.line_to(b);  // stays open: the next edge's first dash goes on from here
  } else {
    builder.line_to(at(s + dash));
    builder.end(false);
  }
}

std::vector<PointF32> regular_polygon_world_vertices(std::uint64_t sides, float cx, float cy, float radius,
                                                     float rotation_degrees) {
  return core::geometry::outline::regular_polygon_world_vertices(sides, cx, cy, radius, rotation_degrees);
}

}  // namespace app::canvas_draw
