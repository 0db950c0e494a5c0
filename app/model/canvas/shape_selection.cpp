/*
 * Finds the shape under the pointer for a click or a hover. detect_shape_selection takes the
 * shapes near the pointer from a ShapeHitIndex, or all of them without a ready one, skips those
 * whose outline is surely too far away and asks shape_candidate about the rest. Outlines are
 * rebuilt as pixel polylines, so the limits stay the same on screen at any zoom; interiors of
 * regions are tested in world units. The index is a grid of world boxes that update() builds over
 * several calls and puts in place when complete. A limit larger than kFarthestReach would make
 * both the index and the quick rejection lose hits.
 */
#include "app/model/canvas/shape_selection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/model/base/word_hasher.hpp"
#include "app/model/canvas_draw/filleted_outlines.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core/geometry/corner_relief.hpp"
#include "core/shape_geometry/acute_tbone.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas::shape_selection {

namespace {

using core::drawing::FilletType;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The canvas transform in the kernel's point type.
Point to_pixels(const CoordinateTransformer& t, Point world) {
  const canvas::Point p = t.transform_point(canvas::Point{world.x, world.y});
  return {p.x, p.y};
}

struct Scales {
  float sx = 1.0f;
  float sy = 1.0f;
};

// Pixels per world unit on each axis, for example 2 when 400 units of material span 800 pixels. A
// material size of zero gives a value that is not finite, which the ellipse's point count and the
// index lookup test for.
Scales scales_of(const CoordinateTransformer& t) {
  return {(t.material_rect.right - t.material_rect.left) / t.material_width,
          (t.material_rect.bottom - t.material_rect.top) / t.material_height};
}

// Turns p about c, from the x axis towards the y axis for positive degrees: (1, 0) about the
// origin by 90 becomes (0, 1). An angle of zero returns p itself, free of rounding.
Point turned(Point p, Point c, float degrees) {
  if (degrees == 0.0f) return p;
  const float r = degrees * kPi / 180.0f;
  const float cs = std::cos(r);
  const float sn = std::sin(r);
  const float dx = p.x - c.x;
  const float dy = p.y - c.y;
  return {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
}

// Projects p onto the line and clamps the position t to the segment, so beyond an end the distance
// is to that end. For a segment from (0, 0) to (10, 0), the point (5, 3) gives t 0.5 and distance
// 3, and (14, 3) gives t 1 and distance 5.
float segment_distance(Point p, Point a, Point b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float l = dx * dx + dy * dy;
  // l is the squared length, so anything shorter than 0.001 counts as the point a; this also keeps
  // the division below away from zero.
  if (l < 1e-6f) return std::hypot(p.x - a.x, p.y - a.y);
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

float distance_sq(Point a, Point b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// In pixels y grows downwards, so these angles grow clockwise as seen on the screen. They must not
// be mixed with world angles.
float screen_angle(Point v) { return std::atan2(v.y, v.x); }

Point arc_point(Point c, float r, float angle) { return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)}; }

// Sums in double because outlines can have thousands of points. Every entry weighs the same, so a
// repeated closing point or a densely sampled stretch draws the mean towards itself. No points
// give the origin.
Point mean_of(std::span<const Point> points) {
  if (points.empty()) return {};
  double x = 0.0;
  double y = 0.0;
  for (const Point& p : points) {
    x += p.x;
    y += p.y;
  }
  return {static_cast<float>(x / double(points.size())), static_cast<float>(y / double(points.size()))};
}

// What one shape offers the result.
struct Candidate {
  bool near = false;
  bool click = false;
  bool primary_slot_ok = true;  // text, images and models: only near their border
  // A squared pixel distance, the lowest winning the click. For most kinds it is taken to the
  // centre or the mean of the points, so of two outlines within reach the one centred nearer the
  // pointer wins.
  float rank = kNoDistance;
  // Zero means that the pointer is inside; no value means that the shape cannot be hovered from
  // here.
  std::optional<float> hover;
};

// A shape drawn as an outline: the rules of the line kinds.
Candidate line_candidate(float d, float near_limit, float click_limit, float rank, float hover_limit) {
  Candidate c;
  c.near = d <= near_limit;
  c.click = d <= click_limit;
  c.rank = rank;
  if (d <= hover_limit) c.hover = d;
  return c;
}

std::vector<Point> mapped(const CoordinateTransformer& t, std::span<const Point> world) {
  std::vector<Point> out;
  out.reserve(world.size());
  for (const Point& p : world) out.push_back(to_pixels(t, p));
  return out;
}

// The point is inside when it lies on the same side of all four edges. Both signs are accepted
// because the canvas may reverse the winding, and a point on an edge counts as inside, since a
// zero product clears neither flag. The corners must form a convex quad.
bool inside_quad(Point p, const std::array<Point, 4>& c) {
  bool all_pos = true;
  bool all_neg = true;
  for (std::size_t k = 0; k < 4; ++k) {
    const Point a = c[k];
    const Point b = c[(k + 1) % 4];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross < 0.0f) all_pos = false;
    if (cross > 0.0f) all_neg = false;
  }
  return all_pos || all_neg;
}

// Repeating the first corner closes the ring. With five points outline_distance always has a
// value, so it can be read unchecked.
float quad_edge_distance(Point p, const std::array<Point, 4>& c) {
  const std::array<Point, 5> ring{c[0], c[1], c[2], c[3], c[0]};
  return *outline_distance(p, ring);
}

// Casts a ray from w towards larger x and flips the answer at each edge crossed. In a square
// 0..10, the point (5, 5) crosses one side and is inside, while (-5, 5) crosses two and is
// outside. The last point is joined to the first, so the ring may be open or closed.
bool inside_ring_even_odd(Point w, const core::drawing::Ring& ring) {
  if (ring.size() < 3) return false;
  bool inside = false;
  std::size_t j = ring.size() - 1;
  for (std::size_t i = 0; i < ring.size(); j = i++) {
    const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
    // One comparison is strict for both ends, so a corner at the ray's height is not counted twice
    // where the outline passes through it. Level edges fail the first test, which keeps the
    // division below from dividing by zero.
    if ((yi > w.y) != (yj > w.y) && std::abs(yj - yi) >= 1e-12) {
      const double cross_x = xi + (double(w.y) - yi) * (xj - xi) / (yj - yi);
      if (double(w.x) < cross_x) inside = !inside;
    }
  }
  return inside;
}

// ---- outlines of the plain kinds -------------------------------------------------

std::vector<Point> plain_square_outline(const core::drawing::Square& s, const CoordinateTransformer& t) {
  const Point c{s.center_x, s.center_y};
  const float hw = s.width * 0.5f;
  const float hh = s.height * 0.5f;
  const std::array<Point, 4> local{Point{-hw, hh}, Point{hw, hh}, Point{hw, -hh}, Point{-hw, -hh}};
  std::vector<Point> out;
  // The turn is made in world units before the mapping. Turning pixels instead would skew the
  // square when the two axes have different scales.
  for (const Point& p : local) out.push_back(to_pixels(t, turned({c.x + p.x, c.y + p.y}, c, s.rotation)));
  out.push_back(out.front());
  return out;
}

std::vector<Point> ellipse_outline(const core::drawing::Ellipse& e, const CoordinateTransformer& t, Scales k) {
  // Absolute values with a small floor keep a + b above zero for the division in h, even for an
  // ellipse of no size.
  const float a = std::max(std::abs(e.radius_x), 1e-6f);
  const float b = std::max(std::abs(e.radius_y), 1e-6f);
  const float h = ((a - b) / (a + b)) * ((a - b) / (a + b));
  // Ramanujan's approximation of the perimeter, which has no closed form; it only decides the
  // number of points.
  const float perimeter = kPi * (a + b) * (1.0f + 3.0f * h / (10.0f + std::sqrt(4.0f - 3.0f * h)));
  // One point for about every four pixels, at the mean of the two scales. A circle of radius 100
  // at scale 1 has a perimeter of 628, which asks for 158 points; the limits are 64 and 256.
  const float wanted = std::ceil(perimeter * (std::abs(k.sx) + std::abs(k.sy)) * 0.5f * 0.25f);
  // Converting a value that is not finite to an integer is undefined, so the test has to come
  // before the cast.
  const std::size_t n = std::isfinite(wanted) ? static_cast<std::size_t>(std::clamp(wanted, 64.0f, 256.0f)) : 256;
  const Point c{e.center_x, e.center_y};
  std::vector<Point> out;
  out.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const float u = kTwoPi * float(i) / float(n);
    out.push_back(to_pixels(t, turned({c.x + a * std::cos(u), c.y + b * std::sin(u)}, c, e.rotation)));
  }
  out.push_back(out.front());
  return out;
}

// Maps the centre and both ends first and takes the angles from the pixels, so whatever the canvas
// does to the axes is already in them. The points between lie on a pixel circle whose radius uses
// the smaller scale.
std::vector<Point> arc_outline(const core::drawing::Arc& arc, const CoordinateTransformer& t, Scales k) {
  const Point c{arc.center_x, arc.center_y};
  // The rotation is in degrees, while the start and end angles are already in radians.
  const float rho = arc.rotation * kPi / 180.0f;
  const Point p0 = to_pixels(t, c);
  const Point p1 = to_pixels(t, arc_point(c, arc.radius, rho + arc.start_angle));
  const Point p2 = to_pixels(t, arc_point(c, arc.radius, rho + arc.end_angle));
  const float a0 = screen_angle({p1.x - p0.x, p1.y - p0.y});
  const float a1 = screen_angle({p2.x - p0.x, p2.y - p0.y});
  // The flag settles the sign of the sweep. From 170 to -170 degrees the difference is -340, which
  // becomes 20 when the arc is not clockwise and stays -340 when it is.
  float sweep = a1 - a0;
  if (arc.clockwise && sweep > 0.0f) sweep -= kTwoPi;
  if (!arc.clockwise && sweep < 0.0f) sweep += kTwoPi;
  const float r = arc.radius * std::min(k.sx, k.sy);
  std::vector<Point> out{p1};
  for (int i = 1; i <= 32; ++i) out.push_back(arc_point(p0, r, a0 + sweep * float(i) / 32.0f));
  return out;
}

// Joins all segments into one pixel polyline. A line adds its start only when it is the first
// segment, since otherwise the previous end stands for it. An arc adds both its ends, so a join
// may hold the same point twice, which segment_distance tolerates.
std::vector<Point> joined_path_outline(const core::drawing::JoinedPath& path, const CoordinateTransformer& t) {
  std::vector<Point> out;
  for (const core::drawing::JoinedPathSegment& segment : path.segments) {
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
      if (out.empty()) out.push_back(to_pixels(t, line->start));
      out.push_back(to_pixels(t, line->end));
      continue;
    }
    const auto& a = std::get<core::drawing::ArcSegment>(segment);
    const float a0 = a.start_angle + a.rotation * kPi / 180.0f;
    // The angles here are the stored world angles, and the flag works on the sign the other way
    // round than in arc_outline, where they come from pixels. A clockwise arc from 3 to 1 radians
    // has a difference of -2, which becomes about 4.28.
    float sweep = a.end_angle - a.start_angle;
    if (a.clockwise && sweep < 0.0f) sweep += kTwoPi;
    if (!a.clockwise && sweep > 0.0f) sweep -= kTwoPi;
    // One step for at most 7.5 degrees, but no fewer than 16: a sweep of 200 degrees takes 27
    // steps and a quarter turn is raised to 16. The upper limit of 4096 bounds the work for odd
    // angles.
    const float steps = std::max(std::ceil(std::abs(sweep) / 0.1308997f), 16.0f);
    const int m = std::isfinite(steps) ? static_cast<int>(std::min(steps, 4096.0f)) : 16;
    const Point c{a.center_x, a.center_y};
    for (int i = 0; i <= m; ++i) out.push_back(to_pixels(t, arc_point(c, a.radius, a0 + sweep * float(i) / float(m))));
  }
  return out;
}

// ---- candidates per kind -----------------------------------------------------------

struct Frame {
  const CoordinateTransformer& t;
  Scales k;
  Point pointer;
  Point world;
  bool primary = false;
  float thickness = 0.0f;
  const ModelCovers& covers;
};

// The hover limit is fixed at 10 pixels here. An outline with fewer than two points has no
// distance, and the shape is then left out.
std::optional<Candidate> outline_candidate(const Frame& f, std::span<const Point> outline, float near_limit,
                                           float click_limit, float rank) {
  const std::optional<float> d = outline_distance(f.pointer, outline);
  if (!d) return std::nullopt;
  return line_candidate(*d, near_limit, click_limit, rank, 10.0f);
}

std::optional<Candidate> polyline_candidate(const Frame& f, const core::drawing::Polyline& polyline) {
  const std::vector<Point> world = core::drawing::polyline_world_points(polyline.points, polyline.rotation);
  if (world.size() < 2) return std::nullopt;
  std::vector<Point> outline;
  if (!polyline.corner_fillets.empty()) {
    // Whether the line is closed is read from its points: at least three of them, the last falling
    // on the first within 1e-6 units on both axes.
    const bool closed = world.size() >= 3 && std::abs(world.front().x - world.back().x) < 1e-6f &&
                        std::abs(world.front().y - world.back().y) < 1e-6f;
    outline = generate_polyline_outline_with_fillets(mapped(f.t, world), closed, polyline.corner_fillets, f.k.sx);
  } else if (world.size() <= 8192) {
    outline = mapped(f.t, world);
  } else {
    const std::size_t n = world.size();
    // Longer lines are thinned to fewer than 12000 points: 8193 points give a step of 1 and keep
    // them all, 100000 give a step of 16 and keep 6250. Short details between the kept points are
    // not measured.
    const std::size_t step = n / 6000;
    float left = kNoDistance, right = -kNoDistance, top = kNoDistance, bottom = -kNoDistance;
    for (std::size_t i = 0; i < n; i += step) {
      const Point p = to_pixels(f.t, world[i]);
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
      outline.push_back(p);
    }
    // A pointer more than 18 pixels outside the box of the kept points is turned away before any
    // segment is measured; the near and hover limits are only 10.
    if (f.pointer.x < left - 18.0f || f.pointer.x > right + 18.0f || f.pointer.y < top - 18.0f ||
        f.pointer.y > bottom + 18.0f)
      return std::nullopt;
    // The step may pass over the last point. Adding it lets the outline reach its true end, and a
    // closed line close.
    const Point last = to_pixels(f.t, world.back());
    if (!(last == outline.back())) outline.push_back(last);
  }
  return outline_candidate(f, outline, 10.0f, 5.0f, distance_sq(f.pointer, mean_of(outline)));
}

// Tests the box around the text rather than its letters. The box is given relative to the text's
// centre, which is added only after the turn.
std::optional<Candidate> text_candidate(const Frame& f, const core::drawing::Text& text) {
  const drawing_ops::TextLocalBox box = drawing_ops::text_local_aligned_bounds_and_pivot(text);
  Point lo = box.min;
  Point hi = box.max;
  if (text.rotation != 0.0f) {
    const std::array<Point, 4> corners{lo, Point{hi.x, lo.y}, hi, Point{lo.x, hi.y}};
    // A turned box is replaced by the upright box around its corners, so the area that answers
    // grows with the angle: 100 by 20 turned by 45 degrees becomes about 85 by 85.
    lo = {kNoDistance, kNoDistance};
    hi = {-kNoDistance, -kNoDistance};
    for (const Point& corner : corners) {
      const Point p = turned(corner, box.pivot, text.rotation);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
  }
  const Point a = to_pixels(f.t, {lo.x + text.center_x, lo.y + text.center_y});
  const Point b = to_pixels(f.t, {hi.x + text.center_x, hi.y + text.center_y});
  // Mapping can exchange upper and lower, so the smaller and larger values are picked again in
  // pixels.
  const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  const Point p = f.pointer;
  const bool inside = left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
  Candidate c;
  c.near = inside;
  c.click = inside;
  c.rank = distance_sq(p, to_pixels(f.t, {text.center_x, text.center_y}));
  // This measures to the endless lines through the four sides, which is enough because a click
  // counts only inside the box.
  c.primary_slot_ok = std::abs(p.x - left) < 5.0f || std::abs(p.x - right) < 5.0f || std::abs(p.y - top) < 5.0f ||
                      std::abs(p.y - bottom) < 5.0f;
  if (inside) {
    c.hover = 0.0f;
  } else {
    const std::array<Point, 5> border{Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom},
                                      Point{left, top}};
    const float d = *outline_distance(p, border);
    if (d <= 10.0f) c.hover = d;
  }
  return c;
}

// Raster images and the footprints of 3D models.
std::optional<Candidate> footprint_candidate(const Frame& f, float min_x, float min_y, float width, float height,
                                             float rotation, const core::drawing::Model3d* model) {
  const std::array<Point, 4> world = core::drawing::raster_image_corners(min_x, min_y, width, height, rotation);
  // The mapped corners may be wound either way, which inside_quad allows for.
  std::array<Point, 4> quad{};
  for (std::size_t i = 0; i < 4; ++i) quad[i] = to_pixels(f.t, world[i]);
  bool covered = inside_quad(f.pointer, quad);
  float e = quad_edge_distance(f.pointer, quad);
  if (model != nullptr) {
    if (covered) {
      // Inside the footprint the callback decides whether the model itself is hit. Its tolerance
      // is 4 pixels in world units, so 2 units at scale 2. Without a callback the answer is
      // cannot_tell, and only a definite miss takes the hit away.
      const ModelCover answer = f.covers ? f.covers(*model, f.thickness, f.world, 4.0f / f.k.sx)
                                         : ModelCover::cannot_tell;
      covered = answer != ModelCover::miss;
    }
    // Outside its body a model can be hovered by its border only when it is the primary shape.
    // This also applies where the pointer is within the footprint but misses the model.
    if (!f.primary) e = kNoDistance;
  }
  Candidate c;
  c.near = covered;
  c.click = covered;
  c.rank = distance_sq(f.pointer, to_pixels(f.t, {min_x + width * 0.5f, min_y + height * 0.5f}));
  c.primary_slot_ok = e < 5.0f;
  if (covered) {
    c.hover = 0.0f;
  } else if (e <= 10.0f) {
    c.hover = e;
  }
  return c;
}

// Measures the pointer to the rings in pixels and tests the filled area in world units. The edges
// of holes count just like outer edges.
std::optional<Candidate> region_candidate(const Frame& f, const core::drawing::Region& region) {
  float d = kNoDistance;
  std::vector<Point> exterior_points;
  bool inside = false;
  auto measure = [&](const core::drawing::Ring& ring) {
    std::vector<Point> pixels = mapped(f.t, ring);
    if (pixels.size() >= 3) {
      const Point first = pixels.front();
      const Point last = pixels.back();
      // A ring may be stored with or without its closing point. It is closed here only when the
      // ends differ, as the side between them would otherwise not be measured.
      if (std::abs(first.x - last.x) > 1e-6f || std::abs(first.y - last.y) > 1e-6f) pixels.push_back(first);
    }
    if (pixels.size() >= 2) d = std::min(d, *outline_distance(f.pointer, pixels));
  };
  for (const core::drawing::RegionComponent& component : region.components) {
    measure(component.exterior);
    for (const core::drawing::Ring& hole : component.holes) measure(hole);
    // Only the outer rings go into the rank, so holes do not shift the centre from which the
    // distance is taken.
    for (const Point& p : component.exterior) exterior_points.push_back(to_pixels(f.t, p));
    if (inside_ring_even_odd(f.world, component.exterior) &&
        std::none_of(component.holes.begin(), component.holes.end(),
                     [&](const core::drawing::Ring& hole) { return inside_ring_even_odd(f.world, hole); }))
      inside = true;
  }
  Candidate c;
  c.near = inside || d <= 10.0f;
  // The filled area answers for near and hover, but a click has to come within 5 pixels of an
  // edge. Clicking the middle of a region therefore goes to whatever else is there.
  c.click = d <= 5.0f;
  c.rank = distance_sq(f.pointer, mean_of(exterior_points));
  if (inside) {
    c.hover = 0.0f;
  } else if (d <= 10.0f) {
    c.hover = d;
  }
  return c;
}

// Picks the test by the type of the geometry while compiling. The last branch takes every type not
// named before it, so a new kind needs its own branch above, or it is handed to region_candidate.
std::optional<Candidate> shape_candidate(const Frame& f, const Shape& shape) {
  using namespace core::drawing;
  return std::visit(
      [&](const auto& g) -> std::optional<Candidate> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          // outline_reach uses the same threshold. If the two differed, a square drawn with corner
          // pieces could be passed over by a circle that does not hold them.
          const bool rounded = std::any_of(g.corner_radius.begin(), g.corner_radius.end(),
                                           [](float r) { return r > 0.001f; });
          const std::vector<Point> outline =
              rounded ? generate_square_outline_with_fillets(g, f.t) : plain_square_outline(g, f.t);
          const float rank = distance_sq(f.pointer, to_pixels(f.t, {g.center_x, g.center_y}));
          const std::optional<float> d = outline_distance(f.pointer, outline);
          if (!d) return std::nullopt;
          return line_candidate(*d, 12.0f, 5.0f, rank, 10.0f);
        } else if constexpr (std::is_same_v<G, Circle>) {
          const Point c = to_pixels(f.t, {g.center_x, g.center_y});
          // The distance to a circle needs no sampling: 50 pixels from the centre of a circle 45
          // pixels in radius gives 5, as does 40. The radius is scaled by the x axis alone.
          const float d = std::abs(std::hypot(f.pointer.x - c.x, f.pointer.y - c.y) - g.radius * f.k.sx);
          return line_candidate(d, 10.0f, 5.0f, distance_sq(f.pointer, c), 10.0f);
        } else if constexpr (std::is_same_v<G, core::drawing::Ellipse>) {
          const std::vector<Point> outline = ellipse_outline(g, f.t, f.k);
          return line_candidate(*outline_distance(f.pointer, outline), 10.0f, 5.0f,
                                distance_sq(f.pointer, to_pixels(f.t, {g.center_x, g.center_y})), 10.0f);
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          std::vector<Point> outline;
          if (g.corner_fillets.empty()) {
            // Fewer than three sides are raised to three, so there is a first vertex to close the
            // outline with and a distance to read.
            outline = mapped(f.t, core::geometry::outline::regular_polygon_world_vertices(
                                      std::max<std::uint64_t>(g.sides, 3), g.center_x, g.center_y, g.radius,
                                      g.rotation));
            outline.push_back(outline.front());
          } else {
            outline = generate_polygon_outline_with_fillets(g, f.t);
          }
          return line_candidate(*outline_distance(f.pointer, outline), 10.0f, 5.0f,
                                distance_sq(f.pointer, to_pixels(f.t, {g.center_x, g.center_y})), 10.0f);
        } else if constexpr (std::is_same_v<G, Polyline>) {
          return polyline_candidate(f, g);
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          const std::vector<Point> outline = arc_outline(g, f.t, f.k);
          const float d = *outline_distance(f.pointer, outline);
          // An arc can be clicked from 12 pixels, the widest limit of all kinds. It ranks by the
          // distance to its line, since its centre may be far from anything drawn.
          return line_candidate(d, 12.0f, 12.0f, d * d, 12.0f);
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          const std::vector<Point> outline = joined_path_outline(g, f.t);
          const std::optional<float> d = outline_distance(f.pointer, outline);
          if (!d) return std::nullopt;
          return line_candidate(*d, 10.0f, 8.0f, distance_sq(f.pointer, mean_of(outline)), 10.0f);
        } else if constexpr (std::is_same_v<G, core::drawing::Text>) {
          return text_candidate(f, g);
        } else if constexpr (std::is_same_v<G, RasterImage>) {
          return footprint_candidate(f, g.min_x, g.min_y, g.width, g.height, g.rotation, nullptr);
        } else if constexpr (std::is_same_v<G, core::drawing::Model3d>) {
          // The model stores its centre and size, while the footprint is given by its lower
          // corner.
          const auto& m = *g.model;
          return footprint_candidate(f, m.center[0] - m.size[0] * 0.5f, m.center[1] - m.size[1] * 0.5f, m.size[0],
                                     m.size[1], m.rotation, &g);
        } else {
          return region_candidate(f, g);
        }
      },
      shape.geometry);
}

// ---- corner pieces --------------------------------------------------------------------

struct CornerPiece {
  std::vector<Point> arc_points;  // pixels
  Point start;                    // pixels
  Point end;                      // pixels
};

// With `first` at 0 the arc includes its starting point; with 1 it leaves it out for a caller that
// has already added it. The number of segments must be above zero.
std::vector<Point> sample_arc(Point c, float r, float a0, float sweep, int segments, int first) {
  std::vector<Point> out;
  for (int k = first; k <= segments; ++k) out.push_back(arc_point(c, r, a0 + sweep * float(k) / float(segments)));
  return out;
}

// The difference of two atan2 angles is never below minus one turn, so adding a single turn is
// enough.
float non_negative(float sweep) { return sweep < 0.0f ? sweep + kTwoPi : sweep; }

}  // namespace

// Nothing is closed here: a closed outline has to repeat its first point, or its last side is not
// measured. Fewer than two points give no distance, and callers that read the value unchecked rely
// on having more.
std::optional<float> outline_distance(Point p, std::span<const Point> points) {
  if (points.size() < 2) return std::nullopt;
  float best = kNoDistance;
  for (std::size_t i = 1; i < points.size(); ++i) best = std::min(best, segment_distance(p, points[i - 1], points[i]));
  return best;
}

// Goes round the corners from the upper left to the upper right, lower right and lower left,
// putting a sampled arc wherever a corner has a radius. The work is done on the unturned square
// and `map` turns each point afterwards, so the sides stay parallel to the axes in the
// calculations.
std::vector<Point> generate_square_outline_with_fillets(const core::drawing::Square& s,
                                                        const CoordinateTransformer& t) {
  const Scales k = scales_of(t);
  const Point centre{s.center_x, s.center_y};
  const float l = s.center_x - s.width * 0.5f, r = s.center_x + s.width * 0.5f;
  const float b = s.center_y - s.height * 0.5f, tp = s.center_y + s.height * 0.5f;
  const std::array<Point, 4> corners{Point{l, tp}, Point{r, tp}, Point{r, b}, Point{l, b}};
  auto unit = [](Point from, Point to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len = std::hypot(dx, dy);
    // A side of no length gives a zero direction instead of a division by zero.
    return len > 0.0f ? Point{dx / len, dy / len} : Point{};
  };
  auto map = [&](Point p) { return to_pixels(t, turned(p, centre, s.rotation)); };

  auto piece = [&](std::size_t i) -> std::optional<CornerPiece> {
    const float a = s.corner_radius[i];
    // Written as a negation so that a radius that is not a number also leaves the corner sharp.
    if (!(a > 0.001f)) return std::nullopt;
    const Point corner = corners[i];
    // Both directions lead away from the corner. At the upper right one, `in` is (-1, 0) and `out`
    // is (0, -1), so their sum points into the square.
    const Point in = unit(corner, corners[(i + 3) % 4]);   // back along the incoming side
    const Point out = unit(corner, corners[(i + 1) % 4]);  // along the outgoing side
    auto along = [&](Point dir, float len) { return Point{corner.x + dir.x * len, corner.y + dir.y * len}; };
    auto inward = [&](float len) {
      return Point{corner.x + (in.x + out.x) * len, corner.y + (in.y + out.y) * len};
    };
    Point sw, ew, c;
    float radius = 0.0f;
    float sweep = 0.0f;
    int segments = 32;
    switch (s.fillet_type[i]) {
      case FilletType::DogBone: {
        // The circle of radius a passes through the corner, so its centre lies a / sqrt 2 in from
        // both sides and it cuts each side at twice that. With a = 10 the centre is 7.07 in and
        // the cuts are 14.14 from the corner.
        const float half = a * 0.70710677f;
        sw = along(in, 2.0f * half);
        ew = along(out, 2.0f * half);
        c = map(inward(half));
        radius = std::hypot(map(sw).x - c.x, map(sw).y - c.y);
        // The two cuts lie opposite each other on the circle, so the raw difference may come out
        // as plus or minus half a turn. Making it non-negative gives the same direction every
        // time.
        sweep = non_negative(screen_angle({map(ew).x - c.x, map(ew).y - c.y}) -
                             screen_angle({map(sw).x - c.x, map(sw).y - c.y}));
        break;
      }
      case FilletType::TBoneEntry:
      case FilletType::TBoneExit: {
        const bool entry = s.fillet_type[i] == FilletType::TBoneEntry;
        // The half circle has its diameter on one side and touches the corner with one end: the
        // incoming side for an entry, the outgoing one for an exit. With a = 5 it runs from the
        // corner to 10 along that side, centred at 5.
        sw = entry ? along(in, 2.0f * a) : corner;
        ew = entry ? corner : along(out, 2.0f * a);
        const Point ps = map(sw), pe = map(ew);
        c = {(ps.x + pe.x) * 0.5f, (ps.y + pe.y) * 0.5f};
        radius = a * std::min(k.sx, k.sy);
        sweep = non_negative(screen_angle({pe.x - c.x, pe.y - c.y}) - screen_angle({ps.x - c.x, ps.y - c.y}));
        break;
      }
      default: {
        sw = along(in, a);
        ew = along(out, a);
        const bool internal = s.internal_corners[i];
        // An ordinary rounding has its centre a in from both sides. An internal corner has it on
        // the corner itself, so the arc cuts into the square around that point.
        c = internal ? map(corner) : map(inward(a));
        radius = internal ? a * std::min(k.sx, k.sy) : std::hypot(map(sw).x - c.x, map(sw).y - c.y);
        // The loops that follow bring the sweep to within half a turn, so the arc takes the short
        // way; the raw difference can be nearly a whole turn when the ends lie either side of 180
        // degrees.
        sweep = screen_angle({map(ew).x - c.x, map(ew).y - c.y}) - screen_angle({map(sw).x - c.x, map(sw).y - c.y});
        while (sweep > kPi) sweep -= kTwoPi;
        while (sweep < -kPi) sweep += kTwoPi;
        segments = 16;
        break;
      }
    }
    const Point ps = map(sw);
    const float a0 = screen_angle({ps.x - c.x, ps.y - c.y});
    return CornerPiece{sample_arc(c, radius, a0, sweep, segments, 0), ps, map(ew)};
  };

  std::array<std::optional<CornerPiece>, 4> pieces;
  for (std::size_t i = 0; i < 4; ++i) pieces[i] = piece(i);
  std::vector<Point> outline;
  // Starting where the piece of corner 0 ends and visiting corner 0 last closes the outline
  // without a separate closing point.
  outline.push_back(pieces[0] ? pieces[0]->end : map(corners[0]));
  for (std::size_t i : {1u, 2u, 3u, 0u}) {
    if (pieces[i]) {
      outline.push_back(pieces[i]->start);
      outline.insert(outline.end(), pieces[i]->arc_points.begin(), pieces[i]->arc_points.end());
    } else {
      outline.push_back(map(corners[i]));
    }
  }
  return outline;
}

std::vector<Point> generate_polygon_outline_with_fillets(const core::drawing::Polygon& polygon,
                                                         const CoordinateTransformer& t) {
  const Scales k = scales_of(t);
  const std::vector<Point> vertices =
      mapped(t, core::geometry::outline::regular_polygon_world_vertices(std::max<std::uint64_t>(polygon.sides, 3),
                                                                        polygon.center_x, polygon.center_y,
                                                                        polygon.radius, polygon.rotation));
  core::drawing::CornerMap<float> radii;
  // The records are computed from vertices in pixels, so the radii have to be in pixels as well.
  for (const auto& [corner, radius] : polygon.corner_fillets) radii[corner] = radius * k.sx;
  const std::vector<canvas_draw::CornerRecord> records =
      canvas_draw::fillet_corner_records(vertices, false, radii, polygon.fillet_type);

  auto arc_points = [](const canvas_draw::CornerRecord& rec) -> std::vector<Point> {
    // A plain corner has no arc; its start point, added by the loop below, is all it puts into the
    // outline.
    if (rec.kind == canvas_draw::CornerKind::Plain) return {};
    const float a0 = screen_angle({rec.start.x - rec.centre.x, rec.start.y - rec.centre.y});
    float sweep = screen_angle({rec.end.x - rec.centre.x, rec.end.y - rec.centre.y}) - a0;
    const bool tbone = rec.kind == canvas_draw::CornerKind::TBoneEntry || rec.kind == canvas_draw::CornerKind::TBoneExit;
    // Only corners that are not T-bones follow the direction in the record. T-bone arcs always
    // take the non-negative sweep.
    if (!tbone && rec.clockwise) {
      if (sweep > 0.0f) sweep -= kTwoPi;
    } else {
      sweep = non_negative(sweep);
    }
    const int segments = rec.kind == canvas_draw::CornerKind::Round ? 16 : 32;
    // The sampling starts at 1 because the loop below adds the record's start itself.
    return sample_arc(rec.centre, rec.radius, a0, sweep, segments, 1);
  };

  std::vector<Point> outline;
  if (records.empty()) return outline;
  outline.push_back(records[0].end);
  for (std::size_t step = 1; step <= records.size(); ++step) {
    // The remainder makes the round end at record 0: with three records the order is 1, 2, 0. The
    // outline began at the end of record 0, so its arc closes the ring.
    const canvas_draw::CornerRecord& rec = records[step % records.size()];
    outline.push_back(rec.start);
    const std::vector<Point> arc = arc_points(rec);
    outline.insert(outline.end(), arc.begin(), arc.end());
  }
  return outline;
}

// Takes points already in pixels and keys the radii by point index, scaling them by scale_x. A
// corner without a usable radius or arc stays as the plain point, so the outline has no gaps.
std::vector<Point> generate_polyline_outline_with_fillets(std::span<const Point> q, bool closed,
                                                          const core::drawing::CornerMap<float>& corner_fillets,
                                                          float scale_x) {
  const std::size_t n = q.size();
  if (n < 2) return {q.begin(), q.end()};
  // The number of different corners: a closed line repeats its first point at the end, so a
  // triangle of four points has three.
  const std::size_t m = closed ? n - 1 : n;
  auto piece = [&](std::size_t i) -> std::optional<CornerPiece> {
    const auto found = corner_fillets.find(i);
    if (found == corner_fillets.end() || !(found->second > 0.001f)) return std::nullopt;
    // The ends of an open line have just one neighbour and so no corner to round.
    if (!closed && (i == 0 || i + 1 >= n)) return std::nullopt;
    // Neighbours wrap round in a closed line. In the triangle of four points, corner 0 has point 2
    // before it and corner 2 has point 0 after it; the repeated last point is never taken as a
    // neighbour.
    const Point prev = q[i == 0 ? m - 1 : i - 1];
    const Point next = q[i + 1 >= m ? (closed ? 0 : i + 1) : i + 1];
    const std::optional<core::geometry::corner_relief::FilletArc> arc =
        core::geometry::corner_relief::calculate_fillet_arc(prev, q[i], next, found->second * scale_x);
    if (!arc) return std::nullopt;
    const float a0 = screen_angle({arc->start.x - arc->center.x, arc->start.y - arc->center.y});
    float sweep = screen_angle({arc->end.x - arc->center.x, arc->end.y - arc->center.y}) - a0;
    if (arc->clockwise && sweep > 0.0f) sweep -= kTwoPi;
    if (!arc->clockwise && sweep < 0.0f) sweep += kTwoPi;
    return CornerPiece{sample_arc(arc->center, arc->radius, a0, sweep, 16, 0), arc->start, arc->end};
  };
  std::vector<Point> outline;
  auto add_corner = [&](std::size_t i) {
    if (const std::optional<CornerPiece> p = piece(i)) {
      outline.push_back(p->start);
      outline.insert(outline.end(), p->arc_points.begin(), p->arc_points.end());
    } else {
      outline.push_back(q[i]);
    }
  };
  if (closed) {
    // As in the other closed outlines, corner 0 gives the starting point here and its arc at the
    // end.
    const std::optional<CornerPiece> first = piece(0);
    outline.push_back(first ? first->end : q[0]);
    for (std::size_t i = 1; i < m; ++i) add_corner(i);
    add_corner(0);
  } else {
    outline.push_back(q[0]);
    for (std::size_t i = 1; i + 1 < n; ++i) add_corner(i);
    outline.push_back(q[n - 1]);
  }
  return outline;
}

namespace {

// The farthest any outline kind reaches in pixels (near the primary shape,
// an arc's click); a shape whose outline lies farther from the pointer
// offers nothing to the result.
constexpr float kFarthestReach = 12.0f;

// A world circle that holds the whole outline of the plain kinds drawn as
// sampled lines, so that far shapes can be passed over without sampling
// them. Kinds whose drawn outline may leave such a circle (corner pieces,
// text, images, paths) have none and are always tested in full.
struct Reach {
  Point centre;
  float radius = 0.0f;
};

// Each circle must hold everything the matching outline function draws, at any rotation. Returning
// none is always correct and only costs time, which makes it the right answer for a kind in doubt.
// Circles have none either, as their own test samples nothing.
std::optional<Reach> outline_reach(const Shape& shape) {
  using namespace core::drawing;
  if (const auto* g = std::get_if<Square>(&shape.geometry)) {
    const bool rounded =
        std::any_of(g->corner_radius.begin(), g->corner_radius.end(), [](float r) { return r > 0.001f; });
    if (rounded) return std::nullopt;
    // Half the diagonal holds the square however it is turned: 30 by 40 gives 25.
    return Reach{{g->center_x, g->center_y}, 0.5f * std::hypot(g->width, g->height)};
  }
  if (const auto* g = std::get_if<core::drawing::Ellipse>(&shape.geometry)) {
    // The floor is the one ellipse_outline puts on its radii, so the circle also holds an ellipse
    // drawn larger than stored.
    return Reach{{g->center_x, g->center_y}, std::max({std::abs(g->radius_x), std::abs(g->radius_y), 1e-6f})};
  }
  if (const auto* g = std::get_if<core::drawing::Polygon>(&shape.geometry)) {
    if (!g->corner_fillets.empty()) return std::nullopt;
    return Reach{{g->center_x, g->center_y}, std::abs(g->radius)};
  }
  if (const auto* g = std::get_if<core::drawing::Arc>(&shape.geometry)) {
    return Reach{{g->center_x, g->center_y}, std::abs(g->radius)};
  }
  return std::nullopt;
}

// Whether the shape's outline is surely beyond every limit. The canvas maps
// each axis by its own scale, so the circle grows by the larger one; a
// margin of a pixel absorbs rounding. Anything not finite is not passed over.
bool surely_out_of_reach(const Frame& f, const Shape& shape) {
  const std::optional<Reach> reach = outline_reach(shape);
  if (!reach) return false;
  const Point c = to_pixels(f.t, reach->centre);
  const float scale = std::max(std::abs(f.k.sx), std::abs(f.k.sy));
  // The distance from the pointer to the rim of the circle, in pixels. With the centre 100 away, a
  // radius of 30 and a scale of 2 it is 40, well past the 13 needed to skip the shape. Inside the
  // circle it is negative.
  const float gap = std::hypot(f.pointer.x - c.x, f.pointer.y - c.y) - reach->radius * scale;
  return gap > kFarthestReach + 1.0f;
}

}  // namespace

namespace {

// A shape's world box that surely holds its drawn outline, or none when
// the outline may leave every box its geometry gives at once.
std::optional<std::array<Point, 2>> indexed_box(const Shape& shape) {
  // Such a shape is tested as its converted copy, whose outline may differ from the stored
  // geometry, so no box is taken from the latter.
  if (core::geometry::acute_tbone::shape_with_acute_tbones_as_dogbones(shape)) return std::nullopt;
  std::array<Point, 2> box;
  if (const std::optional<Reach> reach = outline_reach(shape)) {
    box = {Point{reach->centre.x - reach->radius, reach->centre.y - reach->radius},
           Point{reach->centre.x + reach->radius, reach->centre.y + reach->radius}};
  } else if (const auto* g = std::get_if<core::drawing::Polyline>(&shape.geometry);
             g != nullptr && g->corner_fillets.empty() && !g->points.empty()) {
    // Unturned, the world points are the points themselves (as
    // polyline_world_points gives them), read in place.
    std::vector<Point> turned;
    if (std::fabs(g->rotation) >= 0.000001f) turned = core::drawing::polyline_world_points(g->points, g->rotation);
    // An empty `turned` means that no rotation was applied, and the stored points are used without
    // a copy.
    const std::span<const Point> world = turned.empty() ? std::span<const Point>(g->points) : turned;
    box = {world.front(), world.front()};
    for (const Point& p : world) {
      box[0] = {std::min(box[0].x, p.x), std::min(box[0].y, p.y)};
      box[1] = {std::max(box[1].x, p.x), std::max(box[1].y, p.y)};
    }
  } else {
    return std::nullopt;
  }
  for (const Point& p : box) {
    // A box with an endless or undefined side would spoil the extent of the whole grid. Without a
    // box the shape goes to the list that is always visited.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  return box;
}

// A shape over more cells than this is visited by every test instead.
constexpr std::size_t kMostCellsAShapeFills = 64;
// Limits a long, flat drawing, whose proportions would otherwise ask for a huge number of columns.
constexpr std::size_t kMostColumnsOrRows = 4096;

}  // namespace

// Builds the grid in slices and is meant to be called again until it is done. One budget of
// shapes_per_step visits is shared by three passes, each visiting every shape once: 1000 shapes at
// 500 a call take six calls. The finished fields are replaced only at the very end, so a build
// under way does not disturb them.
void ShapeHitIndex::update(std::span<const Shape> shapes, std::uint64_t key,
                           std::optional<std::uint64_t> shapes_stamp) {
  WordHasher h;
  h.add(key);
  h.add(shapes.size());
  // Geometry revisions, count and key together tell one state of the shapes from another. A change
  // that leaves all three as they were would keep the old grid in use.
  h.add(revisions_.of(shapes_stamp, [&] {
    WordHasher revisions;
    for (const Shape& shape : shapes) revisions.add(shape.geometry_revision);
    return revisions.state;
  }));
  if (fingerprint_ == h.state) {
    // The shapes are again those of the finished grid, so a build begun for some other state is
    // dropped.
    building_.reset();
    return;
  }
  // A change in the middle of a build discards the partial work, because its boxes and counts
  // belong to other shapes.
  if (!building_ || building_->fingerprint != h.state) {
    building_.emplace();
    building_->fingerprint = h.state;
    building_->boxes.reserve(shapes.size());
    // The extent starts inside out, so the first box placed sets both its corners.
    building_->low = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    building_->high = {-building_->low.x, -building_->low.y};
  }
  ShapeHitIndexBuild& b = *building_;
  // At least one visit is made, so that a setting of zero still gets the grid finished.
  std::size_t steps = std::max<std::size_t>(shapes_per_step, 1);

  // 1. The boxes. Indices are kept in 32 bits; a drawing beyond that is
  // visited whole.
  const bool fits = shapes.size() < std::numeric_limits<std::uint32_t>::max();
  while (b.boxes.size() < shapes.size() && steps > 0) {
    --steps;
    const std::optional<std::array<Point, 2>> box =
        fits ? indexed_box(shapes[b.boxes.size()]) : std::optional<std::array<Point, 2>>();
    // An entry is added even when there is no box, which keeps boxes[i] in step with shapes[i] and
    // lets the size of the list mark where to resume.
    b.boxes.push_back(box);
    if (!box) continue;
    ++b.placed;
    b.low = {std::min(b.low.x, (*box)[0].x), std::min(b.low.y, (*box)[0].y)};
    b.high = {std::max(b.high.x, (*box)[1].x), std::max(b.high.y, (*box)[1].y)};
  }
  if (b.boxes.size() < shapes.size()) return;
  // Later calls come through here again while the passes below are under way, and the flag keeps
  // them from wiping the counts already made.
  if (!b.laid_out) {
    b.laid_out = true;
    if (b.placed > 0) {
      // About one cell a shape, shaped like the drawing.
      const double width = std::max(static_cast<double>(b.high.x) - b.low.x, 1e-3);
      const double height = std::max(static_cast<double>(b.high.y) - b.low.y, 1e-3);
      // For 100 boxes over 400 by 100 units the side is 10 and the aspect 2, giving 20 columns and
      // 5 rows with cells of 20 by 20.
      const double per_side = std::sqrt(static_cast<double>(b.placed));
      const double aspect = std::sqrt(width / height);
      b.columns = static_cast<std::size_t>(std::clamp(std::ceil(per_side * aspect), 1.0, double(kMostColumnsOrRows)));
      b.rows = static_cast<std::size_t>(std::clamp(std::ceil(per_side / aspect), 1.0, double(kMostColumnsOrRows)));
      b.origin = b.low;
      b.cell = {static_cast<float>(width / static_cast<double>(b.columns)),
                static_cast<float>(height / static_cast<double>(b.rows))};
    }
    // One entry more than there are cells, so that the shapes of cell k can run from entry k up to
    // entry k + 1, the last cell included.
    b.cell_starts.assign(b.columns * b.rows + 1, 0);
    b.in_cells.assign(shapes.size(), false);
  }
  const auto cells_of = [&](const std::array<Point, 2>& box) {
    const auto column = [&](float x) {
      // A box touching the far edge would fall one past the last column, and the clamp brings it
      // back into the grid. Rows work the same way.
      return static_cast<std::size_t>(std::clamp(std::floor((x - b.origin.x) / b.cell.x), 0.0f, float(b.columns - 1)));
    };
    const auto row = [&](float y) {
      return static_cast<std::size_t>(std::clamp(std::floor((y - b.origin.y) / b.cell.y), 0.0f, float(b.rows - 1)));
    };
    return std::array<std::size_t, 4>{column(box[0].x), row(box[0].y), column(box[1].x), row(box[1].y)};
  };

  // 2. Counted first, then filled, so that each cell's shapes lie together.
  while (b.counted < shapes.size() && steps > 0) {
    --steps;
    const std::size_t i = b.counted++;
    if (!b.boxes[i]) {
      b.always.push_back(i);
      continue;
    }
    const auto [c0, r0, c1, r1] = cells_of(*b.boxes[i]);
    // Writing a very large shape into every cell it covers would cost more memory and time than
    // visiting it at each test.
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostCellsAShapeFills) {
      b.always.push_back(i);
      continue;
    }
    b.in_cells[i] = true;
    for (std::size_t r = r0; r <= r1; ++r) {
      // Counts are stored one entry late, so that summing them gives starts. Cells with 2, 0 and 3
      // shapes hold 0, 2, 0, 3 here and 0, 2, 2, 5 after the sum.
      for (std::size_t c = c0; c <= c1; ++c) ++b.cell_starts[r * b.columns + c + 1];
    }
  }
  if (b.counted < shapes.size()) return;
  if (!b.summed) {
    // Summing twice would ruin the starts, and this point can be reached by several calls.
    b.summed = true;
    for (std::size_t k = 1; k < b.cell_starts.size(); ++k) b.cell_starts[k] += b.cell_starts[k - 1];
    b.cell_shapes.resize(b.cell_starts.back());
    // A copy of the starts that moves forward as cells fill up, so cell_starts itself stays intact
    // for lookups.
    b.filled.assign(b.cell_starts.begin(), b.cell_starts.end() - 1);
  }

  // 3. The cells.
  while (b.placed_in_cells < shapes.size() && steps > 0) {
    --steps;
    const std::size_t i = b.placed_in_cells++;
    if (!b.in_cells[i]) continue;
    // These must be the same cells as in the counting pass, since the room in cell_shapes was set
    // aside from those counts.
    const auto [c0, r0, c1, r1] = cells_of(*b.boxes[i]);
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) {
        b.cell_shapes[b.filled[r * b.columns + c]++] = static_cast<std::uint32_t>(i);
      }
    }
  }
  if (b.placed_in_cells < shapes.size()) return;

  // Made: it stands for these shapes from now on.
  fingerprint_ = b.fingerprint;
  ++builds_;
  shape_count_ = shapes.size();
  origin_ = b.origin;
  cell_ = b.cell;
  columns_ = b.columns;
  rows_ = b.rows;
  // The lists are moved out of the build, which is of no further use and is dropped right after.
  cell_starts_ = std::move(b.cell_starts);
  cell_shapes_ = std::move(b.cell_shapes);
  always_ = std::move(b.always);
  building_.reset();
}

// Gives the indices of the shapes that may touch the box, ascending and without repeats. Whole
// cells are taken, so some may lie outside it; the caller still has to test each one.
void ShapeHitIndex::shapes_near(Point min, Point max, std::vector<std::size_t>& out) const {
  out.clear();
  // A box entirely off the grid takes nothing from the cells. Without this check the clamp below
  // would give it the cells along the border.
  if (columns_ > 0 && rows_ > 0 && max.x >= origin_.x && max.y >= origin_.y &&
      min.x <= origin_.x + cell_.x * static_cast<float>(columns_) &&
      min.y <= origin_.y + cell_.y * static_cast<float>(rows_)) {
    const auto index_of = [](float v, float origin, float size, std::size_t count) {
      return static_cast<std::size_t>(std::clamp(std::floor((v - origin) / size), 0.0f, float(count - 1)));
    };
    const std::size_t c0 = index_of(min.x, origin_.x, cell_.x, columns_);
    const std::size_t c1 = index_of(max.x, origin_.x, cell_.x, columns_);
    const std::size_t r0 = index_of(min.y, origin_.y, cell_.y, rows_);
    const std::size_t r1 = index_of(max.y, origin_.y, cell_.y, rows_);
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) {
        const std::size_t cell = r * columns_ + c;
        out.insert(out.end(), cell_shapes_.begin() + cell_starts_[cell], cell_shapes_.begin() + cell_starts_[cell + 1]);
      }
    }
  }
  // Shapes without a place in the grid are added for every box, even one that lies off the grid.
  out.insert(out.end(), always_.begin(), always_.end());
  // A shape spanning several cells comes up once for each. Ascending order matters as well:
  // detect_shape_selection keeps the first of equal candidates, so the winner is the same as when
  // all shapes are visited.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// A click fills the primary or the click slot and leaves hover alone; without a click only hover
// is looked for. Whether the pointer is near the primary shape is noted in both cases. No pointer
// or no shapes give an empty result.
ShapeHitResult detect_shape_selection(std::span<const Shape> shapes, const CoordinateTransformer& transformer,
                                      std::optional<Point> pointer, bool clicked,
                                      std::optional<std::size_t> primary, float material_thickness,
                                      const ModelCovers& model_covers, const ShapeHitIndex* index,
                                      std::size_t* shapes_visited) {
  ShapeHitResult result;
  if (shapes_visited) *shapes_visited = 0;
  if (!pointer || shapes.empty()) return result;
  // The pointer is relative to the canvas, so the canvas corner is added to get the window
  // position that to_world expects.
  const canvas::Point w = transformer.to_world({pointer->x + transformer.canvas_rect.left,
                                               pointer->y + transformer.canvas_rect.top});
  const Point world{w.x, w.y};
  // The shapes to visit: those the index finds within reach of the
  // pointer (a pixel more than any outline reaches, each axis at its own
  // scale), else every shape.
  std::vector<std::size_t> near;
  bool all = true;
  const Scales k = scales_of(transformer);
  // The 14 pixels are turned into world units for each axis, 7 units at scale 2. A scale of zero
  // makes this infinite, and the check below then falls back to visiting every shape.
  const float reach_x = (kFarthestReach + 2.0f) / std::abs(k.sx);
  const float reach_y = (kFarthestReach + 2.0f) / std::abs(k.sy);
  if (index != nullptr && index->ready_for(shapes.size()) && std::isfinite(reach_x) &&
      std::isfinite(reach_y) && std::isfinite(world.x) && std::isfinite(world.y)) {
    index->shapes_near({world.x - reach_x, world.y - reach_y}, {world.x + reach_x, world.y + reach_y}, near);
    all = false;
  }
  const std::size_t count = all ? shapes.size() : near.size();
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t i = all ? n : near[n];
    if (shapes_visited) ++*shapes_visited;
    // The test runs on the shape in its converted form, while the result still names the index of
    // the original.
    const std::optional<Shape> converted = core::geometry::acute_tbone::shape_with_acute_tbones_as_dogbones(shapes[i]);
    const Shape& shape = converted ? *converted : shapes[i];
    const bool is_primary = primary && *primary == i;
    const Frame frame{transformer, k, *pointer, world, is_primary, material_thickness, model_covers};
    if (surely_out_of_reach(frame, shape)) continue;
    const std::optional<Candidate> c = shape_candidate(frame, shape);
    if (!c) continue;
    // Set before the click is judged, so a click that misses the outline can still be known to
    // have fallen near the primary shape.
    if (is_primary && c->near) result.near_primary = true;
    if (clicked) {
      if (!c->click) continue;
      // A primary text, image or model clicked away from its border goes to the ordinary click
      // slot, where it competes with the other shapes by rank.
      const bool to_primary = is_primary && c->primary_slot_ok;
      std::optional<std::size_t>& slot = to_primary ? result.primary_hit : result.click_hit;
      float& value = to_primary ? result.primary_hit_distance_sq : result.click_hit_distance_sq;
      // The comparison is strict, so of two shapes with the same rank the one with the lower index
      // keeps the slot.
      if (c->rank < value) {
        slot = i;
        value = c->rank;
      }
    } else if (c->hover && *c->hover < result.hover_distance) {
      // The same holds for hover. Being inside counts as distance 0, so where two filled shapes
      // overlap the one with the lower index is reported, and it also beats an outline 1 pixel
      // away.
      result.hover_hit = i;
      result.hover_distance = *c->hover;
    }
  }
  return result;
}

}  // namespace app::canvas::shape_selection
