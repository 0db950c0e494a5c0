/*
 * Answers where a shape is and how far it reaches, and makes moved or turned copies of it, by
 * visiting the geometry variant with one branch per kind. Turn supplies rotations, BoxBuilder
 * gathers extents and Translator shifts positions; the Shape methods at the end combine them.
 * Shape::center is the pivot of rotate and the reference of set_center, so a change to it changes
 * both. The free functions also cover raster placement and pixel order, drill positions, and
 * conversion between 32-bit rings and 64-bit closed rings.
 */
#include "core/shapes/shape_queries.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "core/geometry/arc_sweep.hpp"

namespace core::drawing {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// A full turn crosses at most five multiples of a quarter turn.
constexpr int kMaxQuarterPoints = 5;

using core_types::bounds::BoundingBox2D;

// Sine and cosine of one angle, applied to many points.
struct Turn {
  float cos = 1.0f;
  float sin = 0.0f;

  // Takes degrees, as the stored rotations are, and computes the sine and cosine once, so that
  // turning a long point list costs no further trigonometry.
  explicit Turn(float degrees) {
    const float radians = degrees * kDegreesToRadians;
    cos = std::cos(radians);
    sin = std::sin(radians);
  }

  // With y up, positive degrees turn counter-clockwise: (1, 0) about the origin by 90 goes to (0,
  // 1), apart from rounding.
  Point about(Point p, Point pivot) const {
    const float dx = p.x - pivot.x;
    const float dy = p.y - pivot.y;
    return {pivot.x + dx * cos - dy * sin, pivot.y + dx * sin + dy * cos};
  }
};

// Axis-aligned box of points; NaN coordinates are passed over.
struct BoxBuilder {
  // The limits start inverted, so the first ordinary coordinate replaces both the lower and the
  // upper one. `any` tells an untouched builder from a used one, and these infinities do not reach
  // the caller when no point arrived.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  bool any = false;

  // As std::fmin and std::fmax would (the kept side when equal too), but
  // inline rather than a call per coordinate.
  static float lower(float kept, float v) { return (kept < v || std::isnan(v)) ? kept : v; }
  // The comparison is false when v is NaN, so the explicit test is what keeps the old limit.
  static float higher(float kept, float v) { return (kept > v || std::isnan(v)) ? kept : v; }
  void add(Point p) {
    min_x = lower(min_x, p.x);
    min_y = lower(min_y, p.y);
    max_x = higher(max_x, p.x);
    max_y = higher(max_y, p.y);
    any = true;
  }
  // The same for each point, the extremes kept in locals along the way.
  void add_all(std::span<const Point> points) {
    // An empty list must leave `any` unset, or box() would hand out the starting infinities
    // instead of zeros.
    if (points.empty()) return;
    float lo_x = min_x, lo_y = min_y, hi_x = max_x, hi_y = max_y;
    for (const Point& p : points) {
      lo_x = lower(lo_x, p.x);
      lo_y = lower(lo_y, p.y);
      hi_x = higher(hi_x, p.x);
      hi_y = higher(hi_y, p.y);
    }
    min_x = lo_x;
    min_y = lo_y;
    max_x = hi_x;
    max_y = hi_y;
    any = true;
  }
  // All zero when nothing was added.
  BoundingBox2D box() const {
    if (!any) return {};
    return {min_x, min_y, max_x, max_y};
  }
};

Point arc_point(float cx, float cy, float radius, float angle) {
  return {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

// Where a joined-path segment starts and ends; an arc's ends at its start and
// end angle with its rotation added.
std::pair<Point, Point> segment_ends(const JoinedPathSegment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) return {line->start, line->end};
  const auto& arc = std::get<ArcSegment>(segment);
  // The rotation is in degrees while the arc's angles are in radians, so it is converted before
  // the two are added.
  const float turn = arc.rotation * kDegreesToRadians;
  return {arc_point(arc.center_x, arc.center_y, arc.radius, arc.start_angle + turn),
          arc_point(arc.center_x, arc.center_y, arc.radius, arc.end_angle + turn)};
}

// The points arc_extreme_points lists, handed to `take` in the same order.
template <class Take>
void for_each_arc_extreme_point(float center_x, float center_y, float radius, float start_angle, float end_angle,
                                bool clockwise, Take&& take) {
  // Whole turns are dropped first; a set flag makes the angles grow, and
  // equal angles go once around.
  const float sweep = core::geometry::arc_sweep(
      std::fmod(end_angle - start_angle, kTwoPi),
      clockwise ? core::geometry::ArcTravel::Increasing : core::geometry::ArcTravel::Decreasing,
      core::geometry::ZeroSweep::FullTurn);
  // Lies below start_angle when the angles decrease, which is why the bounds are sorted before the
  // search for quarter turns.
  const float finish = start_angle + sweep;

  take(arc_point(center_x, center_y, radius, start_angle));
  take(arc_point(center_x, center_y, radius, finish));

  // Besides its two ends, an arc can reach furthest left, right, up or down only at multiples of a
  // quarter turn. From 0.5 to 2.0 radians with growing angles, k starts at ceil(0.318) = 1; the
  // angle 1.5708 is taken, and the next, 3.1416, ends the loop.
  const float lo = std::min(start_angle, finish);
  const float hi = std::max(start_angle, finish);
  // The count limit also keeps angles too large (or not finite) for whole
  // quarter steps from looping forever.
  float k = std::ceil(lo / kHalfPi);
  for (int n = 0; n < kMaxQuarterPoints; ++n, k += 1.0f) {
    const float angle = k * kHalfPi;
    // The small margin keeps an extreme that falls on the upper end despite rounding. Written as a
    // negation, the test also stops on a NaN angle.
    if (!(angle <= hi + 0.000001f)) break;
    take(arc_point(center_x, center_y, radius, angle));
  }
}

void add_arc_box(BoxBuilder& box, float cx, float cy, float radius, float start, float end, float rotation,
                 bool clockwise) {
  // Adding the same turn to both angles leaves the sweep as it was, apart from rounding, and moves
  // the quarter-turn crossings to where they lie on the sheet.
  const float turn = rotation * kDegreesToRadians;
  for_each_arc_extreme_point(cx, cy, radius, start + turn, end + turn, clockwise, [&](Point p) { box.add(p); });
}

// Takes the points as stored, since a Region's rotation does not move them. Both center and
// bounding_box gather through here, so a Region's centre is the middle of its box.
void add_region_points(BoxBuilder& box, const Region& region) {
  for (const auto& component : region.components) {
    box.add_all(component.exterior);
    for (const auto& hole : component.holes) box.add_all(hole);
  }
}

// Hands out references, so the callback edits the stored points in place; offset, set_center and
// rotate rely on this.
template <class F>
void for_each_region_point(Region& region, F&& f) {
  for (auto& component : region.components) {
    for (Point& p : component.exterior) f(p);
    for (auto& hole : component.holes) {
      for (Point& p : hole) f(p);
    }
  }
}

void translate(Point& p, float dx, float dy) {
  p.x += dx;
  p.y += dy;
}

// The placed model's centre on the sheet.
Point model_center(const mesh::model::Model3d& model) { return {model.center[0], model.center[1]}; }

// Writes the first two entries of the centre and leaves the rest of the model as it is.
void set_model_center(mesh::model::Model3d& model, Point p) {
  model.center[0] = p.x;
  model.center[1] = p.y;
}

// The box of the model's turned footprint rectangle.
BoundingBox2D model_footprint_box(const mesh::model::Model3d& model) { return model.footprint_aabb(); }

// Moves every position of the geometry by (dx, dy).
struct Translator {
  float dx;
  float dy;

  // Works on references, so the same additions serve a centre and the raster image's minimum
  // corner.
  void at(float& x, float& y) const {
    x += dx;
    y += dy;
  }
  void operator()(Square& g) const { at(g.center_x, g.center_y); }
  void operator()(Circle& g) const { at(g.center_x, g.center_y); }
  void operator()(Ellipse& g) const { at(g.center_x, g.center_y); }
  void operator()(Polygon& g) const { at(g.center_x, g.center_y); }
  void operator()(Text& g) const { at(g.center_x, g.center_y); }
  void operator()(Arc& g) const { at(g.center_x, g.center_y); }
  // The stored points can be shifted without regard to the rotation: their average, which is the
  // pivot, shifts by the same amount, and so do the points on the sheet.
  void operator()(Polyline& g) const {
    for (Point& p : g.points) translate(p, dx, dy);
  }
  // An arc moves by its centre alone, as its radius, angles and rotation do not depend on where it
  // lies.
  void operator()(JoinedPath& g) const {
    for (auto& segment : g.segments) {
      if (auto* line = std::get_if<LineSegment>(&segment)) {
        translate(line->start, dx, dy);
        translate(line->end, dx, dy);
      } else {
        auto& arc = std::get<ArcSegment>(segment);
        at(arc.center_x, arc.center_y);
      }
    }
  }
  void operator()(RasterImage& g) const { at(g.min_x, g.min_y); }
  void operator()(Model3d& g) const {
    Point c = model_center(g.model);
    translate(c, dx, dy);
    set_model_center(g.model, c);
  }
  void operator()(Region& g) const {
    for_each_region_point(g, [this](Point& p) { translate(p, dx, dy); });
  }
};

}  // namespace

// Builds a Turn for a single point. For many points with one angle, keep one Turn, as
// polyline_world_points_about does.
Point turn_point(Point p, float degrees, Point pivot) { return Turn(degrees).about(p, pivot); }

std::optional<Point> vertex_average(std::span<const Point> points) {
  if (points.empty()) return std::nullopt;
  std::size_t count = points.size();
  // A closed ring repeats its first point, which would otherwise weigh double: (0,0), (2,0),
  // (2,2), (0,2), (0,0) averages to (1, 1), not (0.8, 0.8). With a single point, first and last
  // are the same element, so without this guard the count would drop to 0 and the division would
  // fail.
  if (count >= 2) {
    const Point& first = points.front();
    const Point& last = points.back();
    if (std::fabs(first.x - last.x) < 0.001f && std::fabs(first.y - last.y) < 0.001f) --count;
  }
  float sum_x = 0.0f;
  float sum_y = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    sum_x += points[i].x;
    sum_y += points[i].y;
  }
  const auto n = static_cast<float>(count);
  return Point{sum_x / n, sum_y / n};
}

// For callers that need a point in any case: an empty list yields a default Point instead of no
// value.
Point polyline_centroid(std::span<const Point> points) { return vertex_average(points).value_or(Point{}); }

std::vector<Point> polyline_world_points(std::span<const Point> points, float rotation) {
  // Unturned, the pivot is not needed.
  if (std::fabs(rotation) < 0.000001f) return {points.begin(), points.end()};
  // The pivot comes from the stored points, so it must be taken before any of them is turned.
  const Point pivot = polyline_centroid(points);
  return polyline_world_points_about(points, rotation, pivot.x, pivot.y);
}

std::vector<Point> polyline_world_points_about(std::span<const Point> points, float rotation, float pivot_x,
                                               float pivot_y) {
  // Repeated here because this function can be called directly. It hands the coordinates back
  // exactly, without a pass through sine and cosine.
  if (std::fabs(rotation) < 0.000001f) return {points.begin(), points.end()};
  const Turn turn(rotation);
  const Point pivot{pivot_x, pivot_y};
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) out.push_back(turn.about(p, pivot));
  return out;
}

std::vector<Point> arc_extreme_points(float center_x, float center_y, float radius, float start_angle,
                                      float end_angle, bool clockwise) {
  std::vector<Point> points;
  // Room for the two ends and the largest number of quarter-turn points, so the list does not grow
  // while it is filled. A quarter-turn point that coincides with an end is listed again.
  points.reserve(2 + kMaxQuarterPoints);
  for_each_arc_extreme_point(center_x, center_y, radius, start_angle, end_angle, clockwise,
                             [&](Point p) { points.push_back(p); });
  return points;
}

std::array<Point, 4> raster_image_corners(float min_x, float min_y, float width, float height, float rotation) {
  const Point c{min_x + width / 2.0f, min_y + height / 2.0f};
  const float w = width / 2.0f;
  const float h = height / 2.0f;
  const Turn turn(rotation);
  // For positive sizes and no rotation the order is bottom left, bottom right, top right, top
  // left, with y up. The rotation is about the rectangle's centre, not its minimum corner.
  return {turn.about({c.x - w, c.y - h}, c), turn.about({c.x + w, c.y - h}, c),
          turn.about({c.x + w, c.y + h}, c), turn.about({c.x - w, c.y + h}, c)};
}

BoundingBox2D raster_image_aabb(float min_x, float min_y, float width, float height, float rotation) {
  // An unturned image keeps its exact edges. Otherwise the box is taken around the turned corners:
  // a 4 by 2 image at (0, 0) turned by 90 degrees gives about (1, -1) to (3, 3).
  if (rotation == 0.0f) return {min_x, min_y, min_x + width, min_y + height};
  BoxBuilder box;
  for (const Point& p : raster_image_corners(min_x, min_y, width, height, rotation)) box.add(p);
  return box.box();
}

// Moves whole quarter turns out of `rotation` into `quarter_turns`, keeping the centre in place. A
// 4 by 2 image at (0, 0) with no quarter turns and a rotation of 450 becomes 2 by 4 at (1, -1)
// with one quarter turn and rotation 0.
void normalize_raster_rotation(float& min_x, float& min_y, float& width, float& height,
                               std::uint8_t& quarter_turns, float& rotation) {
  float a = std::fmod(rotation, 360.0f);
  // These two steps bring the angle into the half-open range from -180 to 180: -270 becomes 90,
  // 270 becomes -90, and 180 stays.
  if (a < 0.0f) a += 360.0f;
  if (a > 180.0f) a -= 360.0f;
  const float k = std::round(a / 90.0f);  // halves away from zero
  // An angle within 0.01 degrees of a quarter turn counts as one: 89.995 is taken as 90, while 45
  // is stored as it is. The negated test also sends NaN out here, before k is converted to an
  // integer, which would be undefined for it.
  if (!(std::fabs(a - 90.0f * k) < 0.01f)) {
    rotation = a;
    return;
  }
  // Close to zero there is no quarter turn to book, so just the small residue is dropped and the
  // placement is untouched.
  if (k == 0.0f) {
    rotation = 0.0f;
    return;
  }
  // a lies in (−180, 180], so k is one of −2, −1, 1, 2.
  const int turns = static_cast<int>(k);
  // The centre has to be computed before the swap, because the new minimum corner is measured back
  // from it with the exchanged sizes.
  const float cx = min_x + width / 2.0f;
  const float cy = min_y + height / 2.0f;
  if (turns % 2 != 0) std::swap(width, height);
  min_x = cx - width / 2.0f;
  min_y = cy - height / 2.0f;
  // In C++ the remainder of a negative number is negative or zero, so 4 is added before the second
  // remainder: 0 quarter turns and -1 give -1, then 3.
  quarter_turns = static_cast<std::uint8_t>(((static_cast<int>(quarter_turns) + turns) % 4 + 4) % 4);
  rotation = 0.0f;
}

void normalize_raster_rotation(RasterImage& image) {
  normalize_raster_rotation(image.min_x, image.min_y, image.width, image.height, image.quarter_turns,
                            image.rotation);
}

// Rewrites the pixels so that mirroring and quarter turns are part of the data. The mirroring is
// applied first and the quarter turns to its result; swapping the two would change the picture for
// odd turns.
OrientedLuma orient_raster_luma(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> luma,
                                std::uint8_t quarter_turns, bool mirrored) {
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  const unsigned q = quarter_turns % 4u;
  // With nothing to do, or with fewer bytes than the size calls for, the input is copied through
  // under its original size. The product is formed in 64 bits, so two 32-bit sizes cannot overflow
  // it.
  if (w == 0 || h == 0 || luma.size() < w * h || (q == 0 && !mirrored)) {
    return {width, height, std::vector<std::uint8_t>(luma.begin(), luma.end())};
  }
  const bool odd = (q % 2) == 1;
  // The row length of the result, by which its rows are indexed below; for odd turns it is the
  // source height.
  const std::uint64_t out_w = odd ? h : w;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h), 255);
  for (std::uint64_t y = 0; y < h; ++y) {
    for (std::uint64_t x = 0; x < w; ++x) {
      const std::uint64_t xm = mirrored ? w - 1 - x : x;
      std::uint64_t col = 0;
      std::uint64_t row = 0;
      switch (q) {
        case 0: col = xm, row = y; break;
        // The first source row becomes the last column. In an image 3 wide and 2 high, the pixel
        // at column 0, row 0 goes to column 1, row 0 of a result 2 wide and 3 high.
        case 1: col = h - 1 - y, row = xm; break;
        case 2: col = w - 1 - xm, row = h - 1 - y; break;
        default: col = y, row = w - 1 - xm; break;
      }
      // The two sides use different row lengths, w for the source and out_w for the result. The
      // mapping is one to one, so each entry of the result is written exactly once; source bytes
      // past w * h are ignored.
      out[static_cast<std::size_t>(row * out_w + col)] = luma[static_cast<std::size_t>(y * w + x)];
    }
  }
  if (odd) return {height, width, std::move(out)};
  return {width, height, std::move(out)};
}

// Gives a point per kind, or none when the geometry has too little to place one. It is not
// interchangeable with Shape::center: joined paths and regions use another rule here.
std::optional<Point> shape_drill_xy(const Shape& shape) {
  return std::visit(
      [](const auto& g) -> std::optional<Point> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square> || std::is_same_v<G, Circle> || std::is_same_v<G, Ellipse> ||
                      std::is_same_v<G, Polygon> || std::is_same_v<G, Text> || std::is_same_v<G, Arc>) {
          return Point{g.center_x, g.center_y};
        } else if constexpr (std::is_same_v<G, Polyline>) {
          if (g.points.empty()) return std::nullopt;
          return vertex_average(polyline_world_points(g.points, g.rotation));
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          if (g.segments.empty()) return std::nullopt;
          // Takes the middle of the box around the segment ends; how far an arc bows out between
          // them does not count. Lines (0,0) to (10,0) and (10,0) to (10,2) give (5, 1), where
          // center gives (7.5, 0.5).
          BoxBuilder box;
          for (const auto& segment : g.segments) {
            auto [start, end] = segment_ends(segment);
            box.add(start);
            box.add(end);
          }
          return Point{(box.min_x + box.max_x) / 2.0f, (box.min_y + box.max_y) / 2.0f};
        } else if constexpr (std::is_same_v<G, RasterImage>) {
          return Point{g.min_x + g.width / 2.0f, g.min_y + g.height / 2.0f};
        } else if constexpr (std::is_same_v<G, Model3d>) {
          return model_center(g.model);
        } else {
          static_assert(std::is_same_v<G, Region>);
          // The first component alone decides: its exterior needs at least 3 points, and holes and
          // further components have no influence.
          if (g.components.empty() || g.components.front().exterior.size() < 3) return std::nullopt;
          return vertex_average(g.components.front().exterior);
        }
      },
      shape.geometry);
}

// Widens the points to 64 bits and makes sure the last repeats the first: A, B, C becomes A, B, C,
// A. Yields nothing for fewer than 3 points, or for A, B, A, which has just two distinct corners.
std::optional<core::geometry::RingF64> closed_ring_to_linestring(std::span<const Point> points) {
  if (points.size() < 3) return std::nullopt;
  core::geometry::RingF64 line;
  line.reserve(points.size() + 1);
  for (const Point& p : points) line.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  // The comparison is exact, so a ring whose ends differ by the least amount counts as open and
  // gets a closing point.
  if (points.front() == points.back()) {
    if (points.size() == 3) return std::nullopt;
    return line;
  }
  line.push_back(line.front());
  return line;
}

// The way back to 32-bit storage. Closure is judged after narrowing, since points that differ in
// 64 bits may coincide in 32.
std::optional<Ring> linestring_to_closed_ring(std::span<const core::geometry::PointF64> points) {
  if (points.size() < 3) return std::nullopt;
  Ring ring;
  ring.reserve(points.size() + 1);
  for (const core::geometry::PointF64& p : points) ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  const Point first = ring.front();
  const Point last = ring.back();
  if (std::fabs(first.x - last.x) < 0.000001f && std::fabs(first.y - last.y) < 0.000001f) {
    if (ring.size() == 3) return std::nullopt;
    // Overwriting the nearly equal last point makes the ends identical. closed_ring_to_linestring
    // compares exactly and would otherwise append a further point on the way back.
    ring.back() = first;
  } else {
    ring.push_back(first);
  }
  return ring;
}

std::optional<core::geometry::PolygonF64> RegionComponent::to_polygon() const {
  auto outer = closed_ring_to_linestring(exterior);
  // Without a usable exterior there is no polygon, whatever the holes are.
  if (!outer) return std::nullopt;
  core::geometry::PolygonF64 polygon;
  polygon.exterior = std::move(*outer);
  for (const Ring& hole : holes) {
    if (auto inner = closed_ring_to_linestring(hole)) polygon.holes.push_back(std::move(*inner));
  }
  return polygon;
}

// --- Shape ---------------------------------------------------------------------

std::pair<float, float> Shape::center() const {
  const Point c = std::visit(
      [](const auto& g) -> Point {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square> || std::is_same_v<G, Circle> || std::is_same_v<G, Ellipse> ||
                      std::is_same_v<G, Polygon> || std::is_same_v<G, Text> || std::is_same_v<G, Arc>) {
          return {g.center_x, g.center_y};
        } else if constexpr (std::is_same_v<G, Polyline>) {
          // The stored points suffice: turning them about their own average leaves that average
          // where it is, so the rotation has no effect on the centre.
          return polyline_centroid(g.points);
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          if (g.segments.empty()) return {};
          float sum_x = 0.0f;
          float sum_y = 0.0f;
          for (const auto& segment : g.segments) {
            auto [start, end] = segment_ends(segment);
            sum_x += start.x;
            sum_y += start.y;
            sum_x += end.x;
            sum_y += end.y;
          }
          // Two ends are summed per segment, so a joint shared by two segments counts twice.
          const float n = 2.0f * static_cast<float>(g.segments.size());
          return {sum_x / n, sum_y / n};
        } else if constexpr (std::is_same_v<G, RasterImage>) {
          return {g.min_x + g.width / 2.0f, g.min_y + g.height / 2.0f};
        } else if constexpr (std::is_same_v<G, Model3d>) {
          return model_center(g.model);
        } else {
          static_assert(std::is_same_v<G, Region>);
          BoxBuilder box;
          add_region_points(box, g);
          if (!box.any) return {};
          return {(box.min_x + box.max_x) / 2.0f, (box.min_y + box.max_y) / 2.0f};
        }
      },
      geometry);
  return {c.x, c.y};
}

void Shape::set_center(float x, float y) {
  // Plain variables rather than a structured binding: the lambda below
  // captures them.
  const std::pair<float, float> c = center();
  const float cx = c.first;
  const float cy = c.second;
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square> || std::is_same_v<G, Circle> || std::is_same_v<G, Ellipse> ||
                      std::is_same_v<G, Polygon> || std::is_same_v<G, Text> || std::is_same_v<G, Arc>) {
          // Kinds that store a centre receive the requested values directly, free of the rounding
          // that adding a difference could bring.
          g.center_x = x;
          g.center_y = y;
        } else if constexpr (std::is_same_v<G, Model3d>) {
          set_model_center(g.model, {x, y});
        } else {
          // The remaining kinds have no centre field and are shifted by the distance from the old
          // centre. A polyline centred on (1, 1) and sent to (5, 3) has 4 and 2 added to its
          // points.
          Translator{x - cx, y - cy}(g);
        }
      },
      geometry);
}

core_types::bounds::BoundingBox2D Shape::bounding_box() const {
  return std::visit(
      [](const auto& g) -> BoundingBox2D {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          return {g.center_x - g.width / 2.0f, g.center_y - g.height / 2.0f, g.center_x + g.width / 2.0f,
                  g.center_y + g.height / 2.0f};
        } else if constexpr (std::is_same_v<G, Circle> || std::is_same_v<G, Polygon>) {
          // For a Polygon this is the box of the circle through its corners, so it holds them at
          // any rotation but can be larger than their tightest box.
          return {g.center_x - g.radius, g.center_y - g.radius, g.center_x + g.radius, g.center_y + g.radius};
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          const float a = g.rotation * kDegreesToRadians;
          const float cos_a = std::cos(a);
          const float sin_a = std::sin(a);
          const float rx_cos = g.radius_x * cos_a;
          const float ry_sin = g.radius_y * sin_a;
          const float rx_sin = g.radius_x * sin_a;
          const float ry_cos = g.radius_y * cos_a;
          // Half the width and height of the turned ellipse, from the projections of its two radii
          // on each axis. Radii 4 and 2 turned by 90 degrees give hx = 2 and hy = 4, apart from
          // rounding.
          const float hx = std::sqrt(rx_cos * rx_cos + ry_sin * ry_sin);
          const float hy = std::sqrt(rx_sin * rx_sin + ry_cos * ry_cos);
          return {g.center_x - hx, g.center_y - hy, g.center_x + hx, g.center_y + hy};
        } else if constexpr (std::is_same_v<G, Text>) {
          return {g.center_x - g.font_size, g.center_y - g.font_size, g.center_x + g.font_size,
                  g.center_y + g.font_size};
        } else if constexpr (std::is_same_v<G, Polyline>) {
          BoxBuilder box;
          // Unturned, the world points are the points themselves.
          if (std::fabs(g.rotation) < 0.000001f) {
            box.add_all(g.points);
          } else {
            box.add_all(polyline_world_points(g.points, g.rotation));
          }
          return box.box();
        } else if constexpr (std::is_same_v<G, Arc>) {
          BoxBuilder box;
          add_arc_box(box, g.center_x, g.center_y, g.radius, g.start_angle, g.end_angle, g.rotation,
                      g.clockwise);
          return box.box();
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          BoxBuilder box;
          for (const auto& segment : g.segments) {
            if (const auto* line = std::get_if<LineSegment>(&segment)) {
              box.add(line->start);
              box.add(line->end);
            } else {
              const auto& arc = std::get<ArcSegment>(segment);
              // Unlike center, this counts the bulge of an arc between its ends, so the box covers
              // the whole curve.
              add_arc_box(box, arc.center_x, arc.center_y, arc.radius, arc.start_angle, arc.end_angle,
                          arc.rotation, arc.clockwise);
            }
          }
          return box.box();
        } else if constexpr (std::is_same_v<G, RasterImage>) {
          return raster_image_aabb(g.min_x, g.min_y, g.width, g.height, g.rotation);
        } else if constexpr (std::is_same_v<G, Model3d>) {
          return model_footprint_box(g.model);
        } else {
          static_assert(std::is_same_v<G, Region>);
          BoxBuilder box;
          add_region_points(box, g);
          return box.box();
        }
      },
      geometry);
}

Shape Shape::rotate(float degrees) const {
  Shape copy = *this;
  // Taken from this shape, whose geometry stays as it is, so the pivot holds still while the
  // copy's points are rewritten.
  const auto [cx, cy] = center();
  const Point pivot{cx, cy};
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square> || std::is_same_v<G, Ellipse> || std::is_same_v<G, Polygon> ||
                      std::is_same_v<G, Polyline> || std::is_same_v<G, Arc> || std::is_same_v<G, Text>) {
          // These kinds turn about their own centre, or a polyline about its vertex average, which
          // is the same pivot, so adding to the angle is enough.
          g.rotation += degrees;
        } else if constexpr (std::is_same_v<G, Model3d>) {
          g.model->rotation += degrees;
        } else if constexpr (std::is_same_v<G, Circle>) {
          // A circle looks the same at every turn.
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          // The segments lie in world coordinates, so their positions are turned themselves. An
          // arc needs both parts: its centre travels around the pivot and its own rotation grows
          // by the same angle, while start_angle and end_angle stay.
          const Turn turn(degrees);
          for (auto& segment : g.segments) {
            if (auto* line = std::get_if<LineSegment>(&segment)) {
              line->start = turn.about(line->start, pivot);
              line->end = turn.about(line->end, pivot);
            } else {
              auto& arc = std::get<ArcSegment>(segment);
              const Point c = turn.about({arc.center_x, arc.center_y}, pivot);
              arc.center_x = c.x;
              arc.center_y = c.y;
              arc.rotation += degrees;
            }
          }
        } else if constexpr (std::is_same_v<G, Region>) {
          // The points carry the turn themselves, and the `rotation` field is left as it was.
          const Turn turn(degrees);
          for_each_region_point(g, [&](Point& p) { p = turn.about(p, pivot); });
        } else {
          static_assert(std::is_same_v<G, RasterImage>);
          g.rotation += degrees;
          // Needed here because wrap_stored_rotations passes raster images by. The centre, and
          // with it the pivot, is kept.
          normalize_raster_rotation(g);
        }
      },
      copy.geometry);
  // The sums above can leave the stored range: 350 plus 20 gives 370, which becomes 10.
  copy.wrap_stored_rotations();
  return copy;
}

Shape Shape::offset(float dx, float dy) const {
  // Name, layer, group and revision come over unchanged; the translation alters positions alone,
  // so no rotation has to be wrapped again.
  Shape copy = *this;
  std::visit(Translator{dx, dy}, copy.geometry);
  return copy;
}

}  // namespace core::drawing
