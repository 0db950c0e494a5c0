/*
 * Turns a shape into closed polygons of the area it encloses and remembers the results. On a cache
 * miss compute_fill picks the source: regions go to their geometry, text to its letters, and the
 * other kinds to the installed on-line cut route, with the geometry as fallback. The route, the
 * cache and the counter are shared by the whole process; the cache is guarded by a mutex, the
 * other two are atomics. The route is not part of the cache key, so it has to be installed before
 * the first fill is requested: entries stored earlier go on being served.
 */
#include "core/shape_geometry/shape_fill.hpp"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "core/shape_geometry/text_letters.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core/geometry/arc_sweep.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/stable_hash.hpp"
#include "core_types/work_limits.hpp"

namespace core::shape_fill {

namespace {

using core::drawing::Shape;
using core::geometry::PointF64;
using core::geometry::RingF64;
using core_types::units::Unit;

// --- the laser route -----------------------------------------------------------

std::atomic<OnLineCutRoute> installed_route{nullptr};

// Works without the cache. No route, an exception, no ring or too short a ring all end in the
// geometry fill, which gives nothing for arcs, images and models.
std::vector<PolygonF64> compute_fill(const Shape& shape, Unit unit) {
  if (std::holds_alternative<core::drawing::Region>(shape.geometry)) return primitive_shape_fill_polygons(shape);
  const core::laser::LaserOutputSettings settings = fill_laser_settings(unit);
  if (std::holds_alternative<core::drawing::Text>(shape.geometry)) {
    // Returned even when empty: there is no fallback for text, since primitive_shape_fill_polygons
    // gives none for it.
    return core::gcode::profile::text_profile::laser_text_fill_polygons(shape, settings.unit_text, false, 0.0f);
  }
  // Read once into a local, so the pointer tested is the pointer called even if another thread
  // installs a different route meanwhile.
  if (const OnLineCutRoute route = installed_route.load()) {
    std::optional<std::vector<PointF32>> ring;
    try {
      ring = route(shape, settings);
    } catch (...) {
      // A writer that faults leaves the shape to its fill from the geometry:
      // a fill is asked for by drawing operations that must not fail.
    }
    // Two points or fewer enclose no area, so such a ring counts as none.
    if (ring && ring->size() > 2) {
      PolygonF64 p;
      p.exterior.reserve(ring->size() + 1);
      for (const PointF32& q : *ring) p.exterior.push_back({q.x, q.y});
      // The comparison is exact: a ring that ends a hair off its start is closed by a tiny edge.
      if (!(p.exterior.back() == p.exterior.front())) p.exterior.push_back(p.exterior.front());
      return {std::move(p)};
    }
  }
  return primitive_shape_fill_polygons(shape);
}

// --- the cache --------------------------------------------------------------------

constexpr std::size_t kCacheCapacity = 128;

// The mutex guards the entries and is taken for every access to them. Only the hash is kept as the
// key, not the shape, so shapes with equal hashes share one entry.
struct FillCache {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::vector<PolygonF64>> entries;
};

// Constructed on first use; the language makes concurrent first callers wait for that one
// construction.
FillCache& cache() {
  static FillCache instance;
  return instance;
}

// Counts computed fills, not requests; two threads that miss on the same key add two.
std::atomic<std::uint64_t> computations{0};

// Feeds values into one running hash, so the order of the calls is part of the key. Floats go in
// by their bytes: 0.0 and -0.0 compare equal but give different keys, which costs no more than
// another computation.
struct KeyFeed {
  core::geometry::StableHasher64 h;
  void word(std::uint64_t v) { h.write(&v, sizeof v); }
  void f32(float v) { h.write(&v, sizeof v); }
  void flag(bool v) {
    unsigned char b = v ? 1 : 0;
    h.write(&b, 1);
  }
  void text(const std::string& s) {
    h.write(s.data(), s.size());
    // Valid UTF-8 does not contain this byte, so a short string followed by other fields does not
    // feed the same bytes as a longer string.
    unsigned char end = 0xFF;
    h.write(&end, 1);
  }
};

// --- geometry helpers ---------------------------------------------------------------

// Closes the ring when its ends differ by more than 1e-9 on either axis.
void close_loose(RingF64& ring) {
  if (ring.empty()) return;
  const PointF64 a = ring.front(), b = ring.back();
  // A ring of one point is left alone, as its front is also its back.
  if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9) ring.push_back(a);
}

std::vector<PolygonF64> one_ring(RingF64 ring) {
  PolygonF64 p;
  p.exterior = std::move(ring);
  return {std::move(p)};
}

RingF64 widen(const std::vector<PointF32>& pts) {
  RingF64 r;
  // The extra place is for the closing point that close_loose may add.
  r.reserve(pts.size() + 1);
  for (const PointF32& p : pts) r.push_back({p.x, p.y});
  return r;
}

// Turns (x, y) about (cx, cy) by the angle in radians, in 32-bit arithmetic.
PointF32 turn_f32(float x, float y, float cx, float cy, float angle) {
  // Positive angles turn counter-clockwise with y pointing up: at a quarter turn, a point one unit
  // right of the centre moves to one unit above it.
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = x - cx, dy = y - cy;
  return {cx + dx * c - dy * s, cy + dx * s + dy * c};
}

// Regular polygons with more corners than the shared limit are filled with
// that many; a corner count beyond it could not be held in memory and looks
// like a circle.
using core_types::work_limits::kMaxPolygonSides;

}  // namespace

core::laser::LaserOutputSettings fill_laser_settings(Unit unit) {
  core::laser::LaserOutputSettings s;
  const bool inch = unit == Unit::Inch;
  s.unit_text = inch ? "in" : "mm";
  // An inch needs the extra digit: 0.0001 in is 0.00254 mm, while three decimals would resolve
  // only 0.0254 mm.
  s.decimals = inch ? 4 : 3;
  // 6000 / 25.4 = 236.22047, and for travel 3000 / 25.4 = 118.11024.
  s.cut_feed = inch ? 236.22047f : 6000.0f;
  s.travel_feed = inch ? 118.11024f : 3000.0f;
  s.power_percent = 20.0f;
  s.max_power_value = 1000;
  s.passes = 1;
  // Zero kerf and overscan ask for a cut on the drawn line itself, so the traced ring bounds the
  // shape's own area.
  s.kerf_compensation = 0.0f;
  s.overscan_distance = 0.0f;
  s.cnc_climb = false;
  s.cnc_sharp_corners = false;
  s.laser_mode = true;
  s.air_assist = true;
  s.dynamic_power = false;
  s.spare_switch = false;
  return s;
}

// Null takes the route out again, after which compute_fill falls back to the geometry.
void set_on_line_cut_route(OnLineCutRoute route) { installed_route.store(route); }

OnLineCutRoute on_line_cut_route() { return installed_route.load(); }

// Picks a branch by the kind of geometry at compile time. A kind without a branch lands in the
// final else, so a newly added kind compiles here without complaint and encloses nothing until it
// gets a branch of its own.
std::vector<PolygonF64> primitive_shape_fill_polygons(const Shape& shape) {
  using namespace core::drawing;
  return std::visit(
      [&](const auto& g) -> std::vector<PolygonF64> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          const float hw = g.width * 0.5f, hh = g.height * 0.5f;
          const float angle = g.rotation * std::numbers::pi_v<float> / 180.0f;
          // Upper left corner first, then clockwise; the tests compare the points in this order.
          const PointF32 corners[4] = {{g.center_x - hw, g.center_y + hh},
                                       {g.center_x + hw, g.center_y + hh},
                                       {g.center_x + hw, g.center_y - hh},
                                       {g.center_x - hw, g.center_y - hh}};
          RingF64 ring;
          for (const PointF32& c : corners) {
            PointF32 t = turn_f32(c.x, c.y, g.center_x, g.center_y, angle);
            ring.push_back({t.x, t.y});
          }
          close_loose(ring);
          return one_ring(std::move(ring));
        } else if constexpr (std::is_same_v<G, Circle>) {
          // Written as a negation so that a NaN radius is refused along with zero and negative
          // ones.
          if (!(g.radius > 0.0f)) return {};
          const double r = g.radius, cx = g.center_x, cy = g.center_y;
          RingF64 ring;
          ring.reserve(97);
          // 96 steps of 3.75 degrees with the points on the circle, so the edges run slightly
          // inside it: by r * (1 - cos 1.875°), about 0.0005 r, or 0.05 mm at a radius of 100 mm.
          for (int k = 0; k < 96; ++k) {
            const double a = k * 2.0 * std::numbers::pi / 96.0;
            ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
          }
          // Copies the first point instead of computing step 96, whose rounded sine would not come
          // back to exactly 0.
          ring.push_back(ring.front());
          return one_ring(std::move(ring));
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          if (!(g.radius_x > 0.0f) || !(g.radius_y > 0.0f)) return {};
          const double rot = static_cast<double>(g.rotation) * 0.017453292519943295;
          const double c = std::cos(rot), s = std::sin(rot);
          RingF64 ring;
          ring.reserve(97);
          for (int k = 0; k < 96; ++k) {
            const double t = k * 2.0 * std::numbers::pi / 96.0;
            // The point is found on the unturned ellipse about the origin, then turned and moved
            // to the centre. Here t is the curve's parameter, not the angle seen from the centre,
            // so the points are not evenly spaced.
            const double x = g.radius_x * std::cos(t), y = g.radius_y * std::sin(t);
            ring.push_back({g.center_x + x * c - y * s, g.center_y + x * s + y * c});
          }
          ring.push_back(ring.front());
          return one_ring(std::move(ring));
        } else if constexpr (std::is_same_v<G, Polygon>) {
          if (!(g.radius > 0.0f) || g.sides < 3) return {};
          const std::uint64_t n = std::min(g.sides, kMaxPolygonSides);
          // A negligible rotation is skipped, which spares the corners the rounding that a turn by
          // almost nothing would add.
          const bool turn = std::fabs(g.rotation) >= 0.00001f;
          const float angle = g.rotation * std::numbers::pi_v<float> / 180.0f;
          const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
          RingF64 ring;
          ring.reserve(n + 1);
          for (std::uint64_t k = 0; k < n; ++k) {
            // Starts at the top and goes clockwise. With 6 sides the step is 60 degrees, so the
            // second corner stands at 30 degrees, (0.866 r, 0.5 r) from the centre.
            const float a = std::numbers::pi_v<float> / 2.0f - static_cast<float>(k) * step;
            PointF32 v{g.center_x + g.radius * std::cos(a), g.center_y + g.radius * std::sin(a)};
            if (turn) v = turn_f32(v.x, v.y, g.center_x, g.center_y, angle);
            ring.push_back({v.x, v.y});
          }
          ring.push_back(ring.front());
          return one_ring(std::move(ring));
        } else if constexpr (std::is_same_v<G, Polyline>) {
          if (g.points.empty()) return {};
          const std::optional<Point> centre = vertex_average(g.points);
          const Point c = centre.value_or(Point{});
          // The points are stored unturned, so the rotation is applied here, about the point that
          // vertex_average gives.
          std::vector<Point> world = polyline_world_points_about(g.points, g.rotation, c.x, c.y);
          if (world.size() < 3) return {};
          RingF64 ring = widen(world);
          // An open polyline is closed by a straight edge: one ending at (10, 10) gets an edge
          // back to its start at (0, 0).
          close_loose(ring);
          return one_ring(std::move(ring));
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          // Unlike a polyline, a joined path without its closed flag is not closed here; it gives
          // nothing.
          if (!g.closed || g.segments.empty()) return {};
          // The thread's clipping precision tells the project's unit.
          const float millimetre = static_cast<float>(100.0 / core::geometry::clipper_multiplier());
          // Scales the tolerance to the same real length in either unit: a multiplier of 100 makes
          // a millimetre 1, and 2540 would make it 0.03937. This function takes no unit, so the
          // caller must have set the thread's precision to match the shape.
          std::vector<PointF32> pts = sample_joined_path_points(g.segments, kJoinedArcToleranceMm * millimetre);
          if (pts.size() < 3) return {};
          RingF64 ring = widen(pts);
          close_loose(ring);
          return one_ring(std::move(ring));
        } else if constexpr (std::is_same_v<G, Region>) {
          std::vector<PolygonF64> rings;
          for (const RegionComponent& component : g.components) {
            // A component that gives no polygon is left out without failing the rest of the
            // region.
            std::optional<PolygonF64> p = component.to_polygon();
            if (!p) continue;
            // Outer rings and holes go in alike, as polygons without holes; the merge below works
            // out anew which ring lies in which. An island in another component's hole thus
            // becomes a polygon of its own.
            rings.push_back(PolygonF64{std::move(p->exterior), {}});
            for (RingF64& h : p->holes) rings.push_back(PolygonF64{std::move(h), {}});
          }
          // A single ring has nothing to nest in, so one ring or none skips the merge.
          if (rings.size() > 1) return core::geometry::boolean::merge_nested_rings_by_containment(rings);
          return rings;
        } else {
          return {};  // Arc, Text, RasterImage, Model3d
        }
      },
      shape.geometry);
}

// Sweeps an angle about the centre at the start point's radius. The given end sets only the final
// angle: if it lies off that circle, the last sample does too, by keeping the start's radius.
std::vector<PointF32> sample_g2g3_arc_to_points(bool clockwise, std::uint32_t segments, PointF32 start,
                                                PointF32 end, float i, float j, float tolerance) {
  const float cx = start.x + i, cy = start.y + j;
  const float dx = start.x - cx, dy = start.y - cy;
  const float r = std::sqrt(dx * dx + dy * dy);
  // Without a radius there are no angles to sweep, so the arc collapses to its end point. The
  // negated test also catches NaN.
  if (!(r >= 0.00001f)) return {end};
  const float a0 = std::atan2(start.y - cy, start.x - cx);
  float a1 = std::atan2(end.y - cy, end.x - cx);
  // G2 runs clockwise (falling angles); an end equal to the start is a full
  // circle. The turn goes onto the end angle.
  switch (core::geometry::arc_sweep_turns(
      a1 - a0, clockwise ? core::geometry::ArcTravel::Decreasing : core::geometry::ArcTravel::Increasing,
      core::geometry::ZeroSweep::FullTurn)) {
    case 1: a1 += core::geometry::kArcFullTurn; break;
    // Clockwise from 0 to 90 degrees, the plain difference is +90; taking off a turn puts the end
    // at -270, and the arc goes the long way round.
    case -1: a1 -= core::geometry::kArcFullTurn; break;
    default: break;
  }
  // At least two steps, because a full circle in one step would be no more than its end point.
  const std::uint32_t least = segments < 3 ? 2 : segments;
  const float sweep = a1 - a0;
  // An infinite or NaN sweep cannot be turned into a step count, so it gets the fixed number.
  const std::uint32_t n = tolerance > 0.0f && std::isfinite(sweep)
                              ? joined_arc_step_count(sweep, joined_arc_step_angle(r, tolerance), least)
                              : least;
  std::vector<PointF32> out;
  out.reserve(n);
  // Starting at 1 leaves out the start point; at k = n the fraction is 1 and the angle is that of
  // the end.
  for (std::uint32_t k = 1; k <= n; ++k) {
    const float a = a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(n);
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

namespace detail {

// Hashes a few cheap values instead of the whole geometry. An edit that changes none of them must
// come with a new geometry_revision to be noticed.
std::uint64_t fill_cache_key(const Shape& shape, Unit unit) {
  using namespace core::drawing;
  KeyFeed k;
  k.word(shape.geometry_revision);
  k.text(shape.name);
  k.word(shape.layer_index);
  k.word(static_cast<std::uint64_t>(unit));
  // Marks the kind, so that equal numbers from two kinds of geometry do not feed the same bytes.
  k.word(shape.geometry.index());
  if (const auto* pl = std::get_if<Polyline>(&shape.geometry)) {
    k.word(pl->points.size());
    k.f32(pl->rotation);
    // Only the two end points go in: moving a middle vertex leaves this part of the key unchanged.
    if (!pl->points.empty()) {
      k.f32(pl->points.front().x);
      k.f32(pl->points.front().y);
      k.f32(pl->points.back().x);
      k.f32(pl->points.back().y);
    }
  } else if (const auto* t = std::get_if<Text>(&shape.geometry)) {
    k.text(t->text);
    for (float v : {t->font_size, t->center_x, t->center_y, t->letter_spacing, t->line_height, t->rotation,
                    t->scale_x, t->scale_y}) {
      k.f32(v);
    }
    k.flag(t->curved);
    k.f32(t->curve_bulge);
    k.f32(t->curve_path_start);
    k.word(static_cast<std::uint64_t>(t->alignment));
    k.flag(t->bold);
    k.flag(t->italic);
  } else if (const auto* r = std::get_if<Region>(&shape.geometry)) {
    k.word(r->components.size());
    k.f32(r->rotation);
    // One corner stands for all outlines; holes and the corners of later components do not enter
    // the key.
    if (!r->components.empty() && !r->components.front().exterior.empty()) {
      k.f32(r->components.front().exterior.front().x);
      k.f32(r->components.front().exterior.front().y);
    }
  } else {
    // A square with rounded corners has the same box as a plain one, and so the same key at the
    // same revision.
    const core_types::bounds::BoundingBox2D b = shape.bounding_box();
    k.f32(b.min_x);
    k.f32(b.min_y);
    k.f32(b.max_x);
    k.f32(b.max_y);
  }
  return k.h.finish();
}

std::uint64_t fill_computation_count() { return computations.load(); }

std::size_t fill_cache_size() {
  std::lock_guard lock(cache().mutex);
  return cache().entries.size();
}

bool fill_cache_contains(std::uint64_t key) {
  std::lock_guard lock(cache().mutex);
  return cache().entries.contains(key);
}

std::vector<std::uint64_t> fill_cache_keys() {
  std::lock_guard lock(cache().mutex);
  // Copies the keys under the lock, so the caller can walk the list while other threads change the
  // map. Their order is unspecified.
  std::vector<std::uint64_t> keys;
  keys.reserve(cache().entries.size());
  for (const auto& entry : cache().entries) keys.push_back(entry.first);
  return keys;
}

}  // namespace detail

std::vector<PolygonF64> shape_fill_polygons_for_boolean(const Shape& shape, Unit unit) {
  const std::uint64_t key = detail::fill_cache_key(shape, unit);
  FillCache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    // The copy is made while the lock is still held, so no reference to an entry outlives its
    // eviction.
    if (auto it = c.entries.find(key); it != c.entries.end()) return it->second;
  }
  // Computed without the lock: two threads may compute the same key, and the
  // later store replaces the earlier one with the same content.
  std::vector<PolygonF64> polygons = compute_fill(shape, unit);
  computations.fetch_add(1);
  {
    std::lock_guard lock(c.mutex);
    // Makes room only for a key that is new, since replacing an entry does not grow the map. The
    // first element of an unordered map is an arbitrary entry, not the oldest.
    if (c.entries.size() >= kCacheCapacity && !c.entries.contains(key)) c.entries.erase(c.entries.begin());
    c.entries.insert_or_assign(key, polygons);
  }
  return polygons;
}

}  // namespace core::shape_fill
