/*
 * Measures the axis-aligned world box of a shape. get_shape_bounds first turns T-bones at acute
 * corners into dog-bones, then picks a helper by the geometry's kind. Most helpers feed world
 * points into an Extent, and those for rectangles, polygons and polylines also add the circles
 * that dog-bone and T-bone corners cut beyond the outline. Text is measured in its own frame
 * first, then turned about its pivot and moved to its centre, in that order. The helpers share no
 * state, so each call stands on its own.
 */
#include "app/model/shape_geometry/shape_bounds.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "core/geometry/arc_sweep.hpp"
#include "core/shape_geometry/acute_tbone.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::drawing_ops {
namespace {

using namespace core::drawing;
using core::geometry::PointF32;

// Applies to the stored rotations, which are in degrees; the start and end angles of arcs are
// radians already and must not be multiplied by it.
constexpr float kDegreesToRadians = 0.017453292f;
// Corner radii up to this add no overcut.
constexpr float kSmallestRadius = 0.001f;
// Edges and sums of directions shorter than this make no corner.
constexpr float kShortest = 1e-6f;

// A box grown point by point; NaN coordinates leave it as it was.
class Extent {
 public:
  void add(float x, float y) {
    if (!any_) {
      box_ = {x, y, x, y};
      any_ = true;
      return;
    }
    // The first point is stored as it is, even if NaN. std::fmin and std::fmax return the other
    // operand when one is NaN, so the next real point replaces it: NaN, (1, 2), (3, -4) gives (1,
    // -4, 3, 2). std::min and std::max do not promise that.
    box_.min_x = std::fmin(box_.min_x, x);
    box_.min_y = std::fmin(box_.min_y, y);
    box_.max_x = std::fmax(box_.max_x, x);
    box_.max_y = std::fmax(box_.max_y, y);
  }
  void add(Point p) { add(p.x, p.y); }
  // Two opposite corners of the square around the circle are enough to grow the box on all four
  // sides.
  void add_circle(Point centre, float radius) {
    add(centre.x - radius, centre.y - radius);
    add(centre.x + radius, centre.y + radius);
  }
  void add(const ShapeBounds& b) {
    add(b.min_x, b.min_y);
    add(b.max_x, b.max_y);
  }
  ShapeBounds box() const { return box_; }

 private:
  ShapeBounds box_;
  // Tells an empty extent from one holding a point; without it the initial `box_` would count as
  // part of the result.
  bool any_ = false;
};

// A corner with a radius but no type entry counts as Regular and so gets no overcut. The lookup
// uses find, which leaves the map as it is.
FilletType type_at(const CornerMap<FilletType>& types, std::uint64_t index) {
  const auto it = types.find(index);
  return it == types.end() ? FilletType::Regular : it->second;
}

// The overcut circle at corner v between its neighbours p and n.
void add_corner_overcut(Extent& box, Point p, Point v, Point n, float r, FilletType type) {
  const float lu = std::hypot(p.x - v.x, p.y - v.y);
  const float lv = std::hypot(n.x - v.x, n.y - v.y);
  // Written as a negated comparison so that a NaN length is rejected too. Coinciding neighbours
  // would otherwise lead to a division by zero just below.
  if (!(lu >= kShortest) || !(lv >= kShortest)) return;
  const Point u{(p.x - v.x) / lu, (p.y - v.y) / lu};
  const Point w{(n.x - v.x) / lv, (n.y - v.y) / lv};
  switch (type) {
    case FilletType::DogBone: {
      // The sum of the two unit directions points along the bisector into the corner. It vanishes
      // when the edges run straight on, where there is no bisector to follow and no corner to
      // clear.
      const Point s{u.x + w.x, u.y + w.y};
      const float ls = std::hypot(s.x, s.y);
      if (ls < kShortest) return;
      // The dot product is the cosine of the corner angle, and sqrt((1 - cos) / 2) is the sine of
      // half of it, so d = r / sin(half angle). At a right angle with r = 1 that is 1 / 0.7071 =
      // 1.4142. The lower limit keeps the divisor above zero when the edges fold back on each
      // other.
      const float d = r / std::max(std::sqrt(0.5f * (1.0f - (u.x * w.x + u.y * w.y))), kShortest);
      // The centre lies d along the bisector and the radius is d as well, so the circle passes
      // through the corner itself.
      box.add_circle({v.x + d * s.x / ls, v.y + d * s.y / ls}, d);
      return;
    }
    case FilletType::TBoneEntry:
      // Centred on the edge towards the previous vertex, r away from the corner: the circle
      // touches the corner point and bulges r beyond that edge. TBoneExit does the same on the
      // edge towards the next vertex.
      box.add_circle({v.x + r * u.x, v.y + r * u.y}, r);
      return;
    case FilletType::TBoneExit:
      box.add_circle({v.x + r * w.x, v.y + r * w.y}, r);
      return;
    case FilletType::Regular:
      return;
  }
}

// Overcuts of the corners keyed in `radii`; `wrap` lets the first and last
// vertices take their neighbours across the ends, otherwise they have none.
void add_vertex_overcuts(Extent& box, std::span<const Point> vertices, bool wrap, const CornerMap<float>& radii,
                         const CornerMap<FilletType>& types) {
  const std::size_t n = vertices.size();
  for (const auto& [index, r] : radii) {
    // Keys that name no vertex are skipped, as are NaN radii through the negated comparison. With
    // no vertices each key is skipped here, so the modulo below never divides by zero.
    if (index >= n || !(r > kSmallestRadius)) continue;
    // An open chain has no edge before its first or after its last vertex. This holds even if the
    // two ends coincide, so the seam of a closed polyline gets no overcut.
    if (!wrap && (index == 0 || index + 1 >= n)) continue;
    const FilletType type = type_at(types, index);
    if (type == FilletType::Regular) continue;
    const std::size_t i = static_cast<std::size_t>(index);
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: for i = 0
    // and n = 4 the previous vertex is 3.
    add_corner_overcut(box, vertices[(i + n - 1) % n], vertices[i], vertices[(i + 1) % n], r, type);
  }
}

ShapeBounds square_bounds(const Square& g) {
  const float a = g.width / 2.0f;
  const float b = g.height / 2.0f;
  const float theta = g.rotation * kDegreesToRadians;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  // Turns a point of the rectangle's own frame counter-clockwise about the centre, then moves it
  // into place.
  auto world = [&](float x, float y) { return Point{g.center_x + c * x - s * y, g.center_y + s * x + c * y}; };
  Extent box;
  for (const Point corner : {Point{-a, b}, Point{a, b}, Point{a, -b}, Point{-a, -b}}) box.add(world(corner.x, corner.y));
  // Corners count clockwise from the top left, and the same index reads `corner_radius`,
  // `fillet_type` and `kSigns`; reordering one of them would put overcuts at the wrong corner.
  for (std::size_t i = 0; i < 4; ++i) {
    const float r = g.corner_radius[i];
    const FilletType type = g.fillet_type[i];
    if (!(r > kSmallestRadius) || type == FilletType::Regular) continue;
    // The dog-bone centre sits r from the corner on the diagonal, so r * cos 45 degrees inwards on
    // both axes. With half width 5 and r = 1 it is at 4.2929 and the circle reaches 5.2929.
    const float k = r * 0.70710677f;
    // Centres in the rectangle's frame: dog-bone, T-bone entry, T-bone exit.
    static constexpr std::array<std::array<float, 2>, 4> kSigns{{{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}};
    const float sx = kSigns[i][0];
    const float sy = kSigns[i][1];
    Point centre;
    if (type == FilletType::DogBone) {
      centre = {sx * (a - k), sy * (b - k)};
    } else {
      // Corners 0 and 2 meet their previous corner along the y edge, 1 and 3
      // along the x edge.
      const bool entry = type == FilletType::TBoneEntry;
      // Corner 0 as an entry gives true == true, so the centre lies on the left edge, towards
      // corner 3. Corner 1 as an entry gives false == true, so it lies on the top edge, towards
      // corner 0. An exit flips either choice.
      const bool along_y = (i % 2 == 0) == entry;
      centre = along_y ? Point{sx * a, sy * (b - r)} : Point{sx * (a - r), sy * b};
    }
    // A circle looks the same after any turn, so only its centre goes through `world` and the
    // radius is added along the world axes.
    box.add_circle(world(centre.x, centre.y), r);
  }
  return box.box();
}

ShapeBounds ellipse_bounds(const Ellipse& g) {
  const float theta = g.rotation * kDegreesToRadians;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  // Half the width of a turned ellipse is the root of the summed squares of both radii projected
  // on the x axis. Radii 4 and 2 at 90 degrees give ex = 2 and ey = 4.
  const float ex = std::sqrt((g.radius_x * c) * (g.radius_x * c) + (g.radius_y * s) * (g.radius_y * s));
  const float ey = std::sqrt((g.radius_x * s) * (g.radius_x * s) + (g.radius_y * c) * (g.radius_y * c));
  return {g.center_x - ex, g.center_y - ey, g.center_x + ex, g.center_y + ey};
}

ShapeBounds polygon_bounds(const core::drawing::Polygon& g) {
  // Yields at least three corners whatever `sides` says, so corner keys are checked against this
  // list and not against `g.sides`.
  const std::vector<Point> vertices = regular_polygon_world_vertices(g.sides, g.center_x, g.center_y, g.radius,
                                                                     g.rotation);
  Extent box;
  for (const Point p : vertices) box.add(p);
  add_vertex_overcuts(box, vertices, true, g.corner_fillets, g.fillet_type);
  return box.box();
}

ShapeBounds polyline_bounds(const Polyline& g) {
  if (g.points.empty()) return {};
  // The points are turned before the overcuts are worked out, so the circles are already in world
  // position and need no turn of their own.
  const std::vector<Point> world = polyline_world_points(g.points, g.rotation);
  Extent box;
  for (const Point p : world) box.add(p);
  add_vertex_overcuts(box, world, false, g.corner_fillets, g.fillet_type);
  return box.box();
}

ShapeBounds joined_path_bounds(const JoinedPath& g) {
  if (g.segments.empty()) return {};
  Extent box;
  for (const auto& segment : g.segments) {
    if (const auto* line = std::get_if<LineSegment>(&segment)) {
      box.add(line->start);
      box.add(line->end);
    } else {
      // Whatever is not a line is taken as an arc; std::get would throw std::bad_variant_access
      // for a further kind of segment.
      const auto& arc = std::get<ArcSegment>(segment);
      box.add(calculate_arc_bounds(arc.clockwise, arc.center_x, arc.center_y, arc.radius, arc.start_angle,
                                   arc.end_angle, arc.rotation));
    }
  }
  return box.box();
}

ShapeBounds text_bounds(const Text& g) {
  const TextLocalBox local = text_local_aligned_bounds_and_pivot(g);
  Point lo = local.min;
  Point hi = local.max;
  if (g.rotation != 0.0f) {
    const float theta = g.rotation * kDegreesToRadians;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const Point p = local.pivot;
    Extent turned;
    // After a turn each of the four corners can be the outermost one, so all are needed. The
    // result encloses the turned box, which at slanted angles can be larger than the glyphs
    // themselves need.
    for (const Point q : {lo, Point{hi.x, lo.y}, hi, Point{lo.x, hi.y}}) {
      const float dx = q.x - p.x;
      const float dy = q.y - p.y;
      turned.add(p.x + c * dx - s * dy, p.y + s * dx + c * dy);
    }
    const ShapeBounds t = turned.box();
    lo = {t.min_x, t.min_y};
    hi = {t.max_x, t.max_y};
  }
  // The pivot is given in the text's own frame, so the move to the stored centre has to come after
  // the turn.
  lo = {lo.x + g.center_x, lo.y + g.center_y};
  hi = {hi.x + g.center_x, hi.y + g.center_y};
  // Orders the sides once more, so that a local box whose minimum and maximum arrive swapped still
  // yields a proper box.
  return {std::fmin(lo.x, hi.x), std::fmin(lo.y, hi.y), std::fmax(lo.x, hi.x), std::fmax(lo.y, hi.y)};
}

}  // namespace

// An arc is widest either at its ends or where it crosses one of the four axis directions, so both
// ends are added first and then just the axis points that the sweep passes.
ShapeBounds calculate_arc_bounds(bool clockwise, float center_x, float center_y, float radius, float start_angle,
                                 float end_angle, float rotation) {
  using core::geometry::ArcTravel;
  const float turn = rotation * kDegreesToRadians;
  const float alpha = start_angle + turn;
  const float beta = end_angle + turn;
  Extent box;
  box.add(center_x + radius * std::cos(alpha), center_y + radius * std::sin(alpha));
  box.add(center_x + radius * std::cos(beta), center_y + radius * std::sin(beta));
  // The sign of the sweep carries the direction into the loop below. Equal angles are asked to
  // count as a point, not as a full circle.
  const float sweep = core::geometry::arc_sweep(beta - alpha, clockwise ? ArcTravel::Increasing : ArcTravel::Decreasing,
                                                core::geometry::ZeroSweep::Point);
  constexpr float kFullTurn = core::geometry::kArcFullTurn;
  // Entry k is the direction of entry k in `axis_points`; the two arrays have to keep the same
  // order.
  static constexpr std::array<float, 4> kAxisAngles{0.0f, 1.5707964f, 3.1415927f, 4.712389f};
  const std::array<Point, 4> axis_points{Point{center_x + radius, center_y}, Point{center_x, center_y + radius},
                                         Point{center_x - radius, center_y}, Point{center_x, center_y - radius}};
  for (std::size_t k = 0; k < 4; ++k) {
    float delta = kAxisAngles[k] - alpha;
    // An infinite difference would never leave the wrapping loops below, since adding a full turn
    // does not change it.
    if (!std::isfinite(delta)) continue;
    if (sweep >= 0.0f) {
      while (delta < 0.0f) delta += kFullTurn;
      while (delta >= kFullTurn) delta -= kFullTurn;
      // Here delta is the way from the start to the axis in [0, full turn). For an arc from -90 to
      // 90 degrees the axis at 0 is 90 away and inside the sweep of 180, while the axis at 180 is
      // 270 away and outside.
      if (delta <= sweep) box.add(axis_points[k]);
    } else {
      while (delta > 0.0f) delta -= kFullTurn;
      while (delta <= -kFullTurn) delta += kFullTurn;
      // The mirrored case, with delta in (-full turn, 0]. Going down from 0 to 90 degrees the
      // sweep is -270; the axis at 180 is reached at -180 and so belongs to the box.
      if (delta >= sweep) box.add(axis_points[k]);
    }
  }
  return box.box();
}

TextLocalBox text_local_aligned_bounds_and_pivot(const Text& text) {
  Text local = text;
  // Works on a copy with centre and turn cleared, so the layout cannot pick them up; text_bounds
  // applies both afterwards and they would otherwise count twice.
  local.center_x = 0.0f;
  local.center_y = 0.0f;
  local.rotation = 0.0f;
  const auto params = core::fonts::text_layout::TextLayoutParams::from_text_geometry(ShapeGeometry{std::move(local)});
  if (!params) return {};
  core::fonts::FontManager fonts;
  const auto scaled = core::fonts::text_layout::text_local_scaled_bounds(fonts, *params);
  return {scaled.min, scaled.max, scaled.pivot};
}

std::optional<float> text_baseline_world_y(const Shape& shape) {
  const auto* g = std::get_if<Text>(&shape.geometry);
  if (g == nullptr) return std::nullopt;
  core::fonts::FontManager fonts;
  const core::fonts::FontType font = core::fonts::with_style(g->font_type, g->bold, false);
  const float size = g->font_size * core::fonts::text_layout::kTextEmFactor;
  const std::vector<core_types::path::Path2D> outlines = fonts.text_to_paths(
      g->text, font, static_cast<std::uint8_t>(g->alignment), size, g->letter_spacing, g->line_height);
  const auto found = core::fonts::text_layout::contours_bounds(outlines);
  float min_x = found.min.x;
  float max_x = found.max.x;
  float min_y = found.min.y;
  float max_y = found.max.y;
  // Text that draws nothing has no outline box, so the extent is built from measured line widths
  // and the measured height instead.
  if (!found.any || std::isinf(min_x)) {
    const float h = fonts.measure_text(g->text, font, size, g->letter_spacing, g->line_height).height;
    bool any_line = false;
    float lo = 0.0f;
    float hi = 0.0f;
    std::size_t from = 0;
    // Splits at line breaks and runs at least once, so empty text still counts as one line. For
    // "Hello\nworld" the first pass ends at 5, the second starts at 6 and finds no further break.
    while (true) {
      const std::size_t end = g->text.find('\n', from);
      const std::string line = g->text.substr(from, end == std::string::npos ? std::string::npos : end - from);
      const float w = fonts.measure_text(line, font, size, g->letter_spacing, g->line_height).width;
      // Lines are placed around x 0 according to the alignment: starting there, centred on it or
      // ending at it.
      float start = 0.0f;
      if (g->alignment == TextAlignment::Center) start = -w / 2.0f;
      if (g->alignment == TextAlignment::Right) start = -w;
      lo = any_line ? std::fmin(lo, start) : start;
      hi = any_line ? std::fmax(hi, start + w) : start + w;
      any_line = true;
      if (end == std::string::npos) break;
      from = end + 1;
    }
    min_x = lo;
    max_x = hi;
    // The measured block hangs from the first baseline at y 0 down to -h, so its middle is at -h /
    // 2.
    min_y = -h;
    max_y = 0.0f;
  }
  const float cx = (min_x + max_x) / 2.0f;
  const float cy = (min_y + max_y) / 2.0f;
  const float theta = g->rotation * kDegreesToRadians;
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  // Turns the baseline point (x, 0) about the middle (cx, cy) of the outlines. Without rotation
  // the two cy terms cancel and the result is the stored centre's y.
  auto world_y = [&](float x) { return g->center_y + cy + s * (x - cx) + c * (0.0f - cy); };
  // Since cx is midway between the two ends, their sine parts cancel and the average is the height
  // of the baseline's middle. At 90 degrees this is center_y + cy.
  return (world_y(min_x) + world_y(max_x)) / 2.0f;
}

ShapeBounds get_shape_bounds(const Shape& input) {
  const std::optional<Shape> converted = core::geometry::acute_tbone::shape_with_acute_tbones_as_dogbones(input);
  // Refers either to the converted copy or to the input without copying again, so `converted` has
  // to live until the visit is done.
  const Shape& shape = converted ? *converted : input;
  return std::visit(
      [&shape](const auto& g) -> ShapeBounds {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          return square_bounds(g);
        } else if constexpr (std::is_same_v<G, Circle>) {
          return {g.center_x - g.radius, g.center_y - g.radius, g.center_x + g.radius, g.center_y + g.radius};
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          return ellipse_bounds(g);
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          return polygon_bounds(g);
        } else if constexpr (std::is_same_v<G, Polyline>) {
          return polyline_bounds(g);
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          return calculate_arc_bounds(g.clockwise, g.center_x, g.center_y, g.radius, g.start_angle, g.end_angle,
                                      g.rotation);
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          return joined_path_bounds(g);
        } else if constexpr (std::is_same_v<G, Text>) {
          return text_bounds(g);
        } else if constexpr (std::is_same_v<G, RasterImage>) {
          return raster_image_aabb(g.min_x, g.min_y, g.width, g.height, g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Model3d>) {
          return g.model->footprint_aabb();
        } else {
          // Kinds not named above, such as Region, use the shape's own box. A kind newly added to
          // the variant would also compile into this branch without notice.
          return shape.bounding_box();
        }
      },
      shape.geometry);
}

}  // namespace app::drawing_ops
