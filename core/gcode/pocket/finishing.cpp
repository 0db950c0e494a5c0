/*
 * Cuts the walls of pockets along tool-centre polygons, and the roughing perimeters on the same
 * lines. A part shape is inset by the cutter radius, the resulting rings become G1 moves, and the
 * multi_depth_functions wrap those moves in entries and depth passes. The outer ring may be joined
 * to the preceding cut without lifting if the link between them stays inside the region. Finishing
 * of hole rings goes further: a ring is matched to the part's island, pushed clear of it, and its
 * line moves are then turned into arcs, in that order. PartIslands holds the island edges and the
 * grown rings shared by the holes of one pass.
 */
#include "core/gcode/pocket/finishing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/robust_offset.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/gcode/pocket/zigzag_generate.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/boost_registration.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
namespace md = core::gcode::multi_depth_functions;
using core::gcode::gcode::GCodeConfig;

// Projects p onto the line through a and b and clamps the position to the segment. From a = (0, 0)
// to b = (10, 0), p = (12, 3) gives t = 1.2, clamped to 1, so the answer is b. A zero-length
// segment returns a and avoids the division.
PointF64 closest_on_segment(const PointF64& p, const PointF64& a, const PointF64& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 <= 0.0) return a;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return {a.x + t * dx, a.y + t * dy};
}

double dist(const PointF64& a, const PointF64& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from p to the ring taken as a closed line.
double distance_to_ring_line(const PointF64& p, const RingF64& ring) {
  if (ring.empty()) return std::numeric_limits<double>::infinity();
  if (ring.size() == 1) return dist(p, ring[0]);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    // The wrap adds the closing edge. For a ring that already repeats its first point, that edge
    // has zero length and does no harm.
    const PointF64& b = ring[(i + 1) % ring.size()];
    best = std::min(best, dist(p, closest_on_segment(p, a, b)));
  }
  return best;
}

std::optional<Bounds> bounds_of(const RingF64& ring) { return ring_box(ring); }

// Writes one arc move. The values i and j are the centre relative to the arc's start point, so the
// caller has to subtract the start before calling.
void append_arc_line(std::string& out, bool ccw, const PointF64& end, double i, double j, const GCodeConfig& config) {
  out += ccw ? "G3 X" : "G2 X";
  core::gcode::gcode::append_length(out, static_cast<float>(end.x), config.decimals);
  out += " Y";
  core::gcode::gcode::append_length(out, static_cast<float>(end.y), config.decimals);
  out += " I";
  core::gcode::gcode::append_length(out, static_cast<float>(i), config.decimals);
  out += " J";
  core::gcode::gcode::append_length(out, static_cast<float>(j), config.decimals);
  out += " F";
  core::gcode::gcode::append_feed(out, config.feed_rate);
  out += '\n';
}

struct ArcFit {
  PointF64 centre;
  bool ccw = false;
};

// Decides whether points i to j can be replaced by one arc, and returns its centre and direction
// if so. It fits a circle, forces it through both end points, then checks vertices, chords and
// turning direction against tol. The scale s converts the millimetre limits to the program's unit.
std::optional<ArcFit> fit_window(const std::vector<PointF64>& p, std::size_t i, std::size_t j, double tol,
                                 double s) {
  const PointF64& a = p[i];
  const PointF64& b = p[j];
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  // Without a chord there is no bisector to place the centre on. A run that returns to its own
  // start therefore never becomes a single arc.
  if (len < 1e-9) return std::nullopt;
  double dev = 0.0;
  for (std::size_t k = i; k <= j; ++k) {
    dev = std::max(dev, std::fabs(dx * (p[k].y - a.y) - dy * (p[k].x - a.x)) / len);
  }
  // dev is the largest distance of a point from the chord. Runs flatter than twice the tolerance,
  // 0.016 mm with the value used by fit_arcs, stay straight moves.
  if (dev < 2.0 * tol) return std::nullopt;
  const double count = static_cast<double>(j - i + 1);
  // Coordinates are taken relative to the mean point, which removes the linear sums from the
  // least-squares equations and keeps the numbers small far from the origin.
  double mx = 0.0, my = 0.0;
  for (std::size_t k = i; k <= j; ++k) {
    mx += p[k].x / count;
    my += p[k].y / count;
  }
  double suu = 0, suv = 0, svv = 0, su = 0, sv = 0;
  for (std::size_t k = i; k <= j; ++k) {
    const double u = p[k].x - mx;
    const double v = p[k].y - my;
    const double q = u * u + v * v;
    suu += u * u;
    suv += u * v;
    svv += v * v;
    su += u * q;
    sv += v * q;
  }
  const double det = suu * svv - suv * suv;
  // A vanishing determinant means the points are practically on one line, where no finite circle
  // fits.
  if (std::fabs(det) < 1e-18) return std::nullopt;
  PointF64 c{mx + (svv * su - suv * sv) / (2.0 * det), my + (suu * sv - suv * su) / (2.0 * det)};
  const PointF64 m{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
  const double nx = -dy / len;
  const double ny = dx / len;
  const double along = nx * (c.x - m.x) + ny * (c.y - m.y);
  // The fitted centre is moved onto the perpendicular bisector of the chord. Both ends are then
  // equally far from it, so the arc begins and ends exactly on points i and j.
  c = {m.x + nx * along, m.y + ny * along};
  const double r = dist(a, c);
  // Very small and very flat circles are refused: the radius must lie between 0.05 and 1000 mm.
  if (r < 0.05 * s || r > 1000.0 * s) return std::nullopt;
  for (std::size_t k = i; k <= j; ++k) {
    if (std::fabs(dist(p[k], c) - r) > tol) return std::nullopt;
  }
  for (std::size_t k = i; k < j; ++k) {
    const double h = dist(p[k], p[k + 1]) / 2.0;
    // Vertices on the circle are not enough, as the arc bulges past the straight edges between
    // them. With radius 10 and an edge of 1 the gap is 10 - sqrt(100 - 0.25), about 0.0125, over
    // the tolerance of 0.008, so the run is refused. This keeps coarse polygons from turning into
    // circles. The test of h against r also keeps the root real.
    if (!(h < r) || r - std::sqrt(r * r - h * h) > tol) return std::nullopt;
  }
  const PointF64& pm = p[i + (j - i + 1) / 2];
  // The sign of the turn from the first point through the middle one to the last gives the
  // direction.
  const bool ccw = (pm.x - a.x) * (b.y - pm.y) > (b.x - pm.x) * (pm.y - a.y);
  double total = 0.0;
  for (std::size_t k = i; k < j; ++k) {
    double step = std::atan2(p[k + 1].y - c.y, p[k + 1].x - c.x) - std::atan2(p[k].y - c.y, p[k].x - c.x);
    // Brings the step into the range from -pi to pi where the angle jumps: going from 170 to -170
    // degrees is a raw -340, corrected to 20.
    if (step > std::numbers::pi) step -= 2.0 * std::numbers::pi;
    if (step < -std::numbers::pi) step += 2.0 * std::numbers::pi;
    // A step against the arc's direction means the points double back, which one arc cannot
    // follow.
    if (ccw ? !(step > 0.0) : (step > 0.0)) return std::nullopt;
    if (std::fabs(step) < 1e-9) return std::nullopt;
    total += std::fabs(step);
  }
  // A sweep of a full turn or more would overlap itself, and an arc given by its end point cannot
  // express it.
  if (!(total < 6.282185307179586)) return std::nullopt;
  return ArcFit{c, ccw};
}

// The longest link that may be made at depth. With a 6 mm cutter and a step-over of 2 mm it is
// max(9, 8, 0.5) = 9 mm; the last value is a floor of 0.5 mm in either unit.
// pocket_finishing_entry_needs_safe_z uses the same limit, so both decisions agree.
float far_link_limit(const GCodeConfig& config) {
  const float base = config.is_inch() ? 0.019685039f : 0.5f;
  return std::max({1.5f * config.cutter_diameter, 4.0f * config.step_over, base});
}

// The margin of 0.0001 keeps equal diameters from counting as larger through float rounding.
bool rest_tool_is_larger(const GCodeConfig& config) {
  return config.pocket_rest_from_tool_diameter > config.cutter_diameter + 0.0001f;
}

}  // namespace

// --- read-back and arcs ------------------------------------------------------------

std::optional<std::vector<PointF64>> read_back_g1_points(std::string_view moves, PointF32 start) {
  // The list begins with the start, which the moves do not contain. Each line must be a G1 with
  // readable X and Y; the first one that is not stops the reading and the whole result is nullopt,
  // never a partial path. Empty text gives the start alone.
  std::vector<PointF64> points{{start.x, start.y}};
  bool all_moves = true;
  program_reader::for_each_line_while(moves, [&](std::string_view line) {
    std::optional<double> x, y;
    if (program_reader::motion_of(line) == 1) {
      program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
        if (word.letter == 'X') {
          if (auto v = word.read()) x = v;
        } else if (word.letter == 'Y') {
          if (auto v = word.read()) y = v;
        }
      });
    }
    all_moves = x && y;
    if (all_moves) points.push_back({*x, *y});
    return all_moves;
  });
  if (!all_moves) return std::nullopt;
  return points;
}

// Rotates a closed ring to begin with its longest edge. fit_arcs works forward from the first
// point and cannot join an arc across the seam, so the seam's position decides whether a round
// corner is split. Open paths and lists below four points come back unchanged.
std::vector<PointF64> start_at_longest_edge(std::vector<PointF64> points) {
  if (points.size() < 4 || dist(points.front(), points.back()) >= 1e-6) return points;
  // The repeated end point has to go before rotating, otherwise it would end up in the middle of
  // the ring; it is added again afterwards.
  points.pop_back();
  const std::size_t n = points.size();
  std::size_t best = 0;
  double best_len = -1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double len = dist(points[i], points[(i + 1) % n]);
    // With equal lengths the later edge wins, so a square begins at its fourth edge.
    if (len >= best_len) {
      best_len = len;
      best = i;
    }
  }
  std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(best), points.end());
  points.push_back(points.front());
  return points;
}

// Walks along the points and replaces the longest run it can grow from the current one by an arc,
// or else writes a single line. Consecutive moves share their end points, so the path remains
// connected. Fewer than two points give empty text.
std::string fit_arcs(const std::vector<PointF64>& p, const GCodeConfig& config) {
  const double s = unit_scale_f64(config);
  const double tol = 0.008 * s;
  const std::size_t n = p.size();
  std::string out;
  std::size_t i = 0;
  while (i + 1 < n) {
    std::optional<std::pair<std::size_t, ArcFit>> found;
    // An arc needs at least four points, since three always lie on some circle. Growth stops at
    // the first window that fails, even if a longer one might pass.
    for (std::size_t j = i + 3; j < n; ++j) {
      const std::optional<ArcFit> fit = fit_window(p, i, j, tol, s);
      if (!fit) break;
      found = std::make_pair(j, *fit);
    }
    if (found) {
      const auto& [j, fit] = *found;
      append_arc_line(out, fit.ccw, p[j], fit.centre.x - p[i].x, fit.centre.y - p[i].y, config);
      i = j;
    } else {
      config.write_g1_xy_f(out, static_cast<float>(p[i + 1].x), static_cast<float>(p[i + 1].y), config.feed_rate);
      ++i;
    }
  }
  return out;
}

// The result has its own start point, because the ring may have been rotated; callers must use it
// together with the new text. Moves that cannot be read back as plain G1 lines are returned
// untouched.
RingMoves shape_hole_moves(const RingMoves& moves, const GCodeConfig& config) {
  std::optional<std::vector<PointF64>> points = read_back_g1_points(moves.text, moves.start);
  if (!points) return moves;
  std::vector<PointF64> list = start_at_longest_edge(std::move(*points));
  RingMoves shaped;
  shaped.start = {static_cast<float>(list.front().x), static_cast<float>(list.front().y)};
  shaped.text = fit_arcs(list, config);
  return shaped;
}

// --- islands ----------------------------------------------------------------------

struct PartIslands::Impl {
  using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
  using Segment = bg::model::segment<BPoint>;
  using Value = std::pair<Segment, std::pair<std::size_t, std::size_t>>;

  // Holds the edges of the islands, each tagged with its ring index and edge index.
  bgi::rtree<Value, bgi::rstar<16>> tree;
  std::vector<RingF64> rings;
  // Tells a ring not yet grown from one whose growth gave no usable result; both have an empty
  // entry in expected.
  std::vector<bool> computed;
  std::vector<std::optional<RingF64>> expected;
  double clearance = 0.0;
};

// Copies the holes of the shape, so the object does not depend on the shape afterwards. The
// clearance is the cutter radius plus a small margin, and it is used both for growing islands and
// for pushing points away from them.
PartIslands::PartIslands(const PolygonF64& shape, const GCodeConfig& config) : impl_(std::make_unique<Impl>()) {
  impl_->rings = shape.holes;
  impl_->computed.assign(shape.holes.size(), false);
  impl_->expected.assign(shape.holes.size(), std::nullopt);
  impl_->clearance = static_cast<double>(config.cutter_diameter) / 2.0 + mm_length() * 0.015;
  std::vector<Impl::Value> values;
  for (std::size_t k = 0; k < impl_->rings.size(); ++k) {
    const RingF64& ring = impl_->rings[k];
    for (std::size_t e = 0; e + 1 < ring.size(); ++e) {
      values.push_back({Impl::Segment({ring[e].x, ring[e].y}, {ring[e + 1].x, ring[e + 1].y}), {k, e}});
    }
    // Open rings get their closing edge here. Two points are left out, since their closing edge
    // would be the same segment again.
    if (ring.size() > 2 && !(ring.front() == ring.back())) {
      const PointF64& a = ring.back();
      const PointF64& b = ring.front();
      values.push_back({Impl::Segment({a.x, a.y}, {b.x, b.y}), {k, ring.size() - 1}});
    }
  }
  // Building the tree from the complete list packs it in one go instead of inserting edge by edge.
  impl_->tree = bgi::rtree<Impl::Value, bgi::rstar<16>>(values.begin(), values.end());
}

// Defined here because destroying the implementation needs the complete type of Impl.
PartIslands::~PartIslands() = default;

std::size_t PartIslands::island_count() const { return impl_->rings.size(); }
double PartIslands::clearance() const { return impl_->clearance; }

// Finds the nearest point on an island edge. The tree's answer gives a first distance; the edges
// that meet a box of that half size are then measured exactly, so the result does not hang on how
// the tree ranks near-equal candidates. Without any edges the result is nullopt.
std::optional<IslandHit> PartIslands::nearest(const PointF64& p) const {
  if (impl_->tree.empty()) return std::nullopt;
  const Impl::BPoint q(p.x, p.y);
  std::vector<Impl::Value> hits;
  impl_->tree.query(bgi::nearest(q, 1), std::back_inserter(hits));
  if (hits.empty()) return std::nullopt;
  auto closest = [&](const Impl::Segment& seg) {
    const PointF64 a{bg::get<0, 0>(seg), bg::get<0, 1>(seg)};
    const PointF64 b{bg::get<1, 0>(seg), bg::get<1, 1>(seg)};
    return closest_on_segment(p, a, b);
  };
  PointF64 best = closest(hits.front().first);
  double best_d = dist(p, best);
  const double pad = best_d + 1e-9;
  const bg::model::box<Impl::BPoint> box({p.x - pad, p.y - pad}, {p.x + pad, p.y + pad});
  std::vector<Impl::Value> near;
  impl_->tree.query(bgi::intersects(box), std::back_inserter(near));
  for (const Impl::Value& v : near) {
    const PointF64 c = closest(v.first);
    const double d = dist(p, c);
    if (d < best_d) {
      best_d = d;
      best = c;
    }
  }
  return IslandHit{best, best_d};
}

// Grows island k by the clearance on first use and keeps the result. The index must be below
// island_count(). An offset that splits or has holes is recorded as no ring, and the attempt is
// not repeated.
const std::optional<RingF64>& PartIslands::expected_ring(std::size_t k) {
  if (!impl_->computed[k]) {
    impl_->computed[k] = true;
    PolygonF64 island{closed_ring(impl_->rings[k]), {}};
    const auto grown = core::geometry::boolean::clipper_offset_geo({island}, false, impl_->clearance);
    if (grown.size() == 1 && grown.front().holes.empty()) impl_->expected[k] = grown.front().exterior;
  }
  return impl_->expected[k];
}

// Replaces a hole of the tool-centre polygon by the ring grown directly from the matching island,
// provided the two nearly coincide and the new ring stays within the allowed region. The first
// island that passes the checks wins; with none, the hole itself is returned.
RingF64 island_ring_for_hole(const RingF64& hole, const PolygonF64& tool_centre, PartIslands* islands,
                             const GCodeConfig& config) {
  if (islands == nullptr || !(static_cast<double>(config.cutter_diameter) / 2.0 > 1e-9)) return hole;
  const double s = unit_scale_f64(config);
  // The two rings may differ by up to 0.08 mm, while the replacement may leave the permitted
  // region by at most 0.01 mm.
  const double a = 0.08 * s;
  const double b = 0.01 * s;
  const std::optional<Bounds> hb = bounds_of(hole);
  if (!hb) return hole;
  for (std::size_t k = 0; k < islands->island_count(); ++k) {
    const std::optional<RingF64>& e = islands->expected_ring(k);
    if (!e) continue;
    const std::optional<Bounds> eb = bounds_of(*e);
    if (!eb) continue;
    const double lim = a + 1e-9;
    // Comparing bounding boxes first spares the point-by-point distances for islands elsewhere in
    // the pocket.
    if (std::fabs(eb->min_x - hb->min_x) > lim || std::fabs(eb->min_y - hb->min_y) > lim ||
        std::fabs(eb->max_x - hb->max_x) > lim || std::fabs(eb->max_y - hb->max_y) > lim) {
      continue;
    }
    bool ok = true;
    for (const PointF64& v : *e) {
      if (distance_to_ring_line(v, hole) > a) {
        ok = false;
        break;
      }
    }
    // The reverse comparison is needed too: the grown ring may lie near the hole along its whole
    // length while the hole has a further stretch, for example where two islands have merged into
    // one.
    for (std::size_t i = 0; ok && i < hole.size(); ++i) {
      if (distance_to_ring_line(hole[i], *e) > a) ok = false;
    }
    for (std::size_t i = 0; ok && i < e->size(); ++i) {
      const PointF64& v = (*e)[i];
      const bool inside_outer =
          core::geometry::point_position_in_ring(v, tool_centre.exterior) == core::geometry::RingPosition::Inside ||
          distance_to_ring_line(v, tool_centre.exterior) <= b;
      if (!inside_outer) ok = false;
      for (const RingF64& g : tool_centre.holes) {
        // The hole being replaced is skipped, since the new ring naturally runs along it; the
        // others must not be entered by more than b.
        if (!ok || g == hole) continue;
        if (core::geometry::point_position_in_ring(v, g) == core::geometry::RingPosition::Inside &&
            distance_to_ring_line(v, g) > b) {
          ok = false;
        }
      }
    }
    if (!ok) continue;
    RingF64 ring = *e;
    const double se = core::geometry::ring_shoelace_signed_area(ring);
    const double sh = core::geometry::ring_shoelace_signed_area(hole);
    // The replacement takes over the winding of the hole, so the cutting direction around the
    // island stays as it was.
    if ((se < 0.0) != (sh < 0.0)) std::reverse(ring.begin(), ring.end());
    return ring;
  }
  return hole;
}

// Moves vertices that are nearer to an island than the clearance away from it. A vertex shifts by
// at most 0.1 mm and is replaced only by a position farther from the islands than before. Vertices
// are treated independently of each other, so the equal first and last points of a closed ring
// stay equal.
RingF64 ring_clear_of_islands(const RingF64& ring, const PartIslands& islands, double unit_scale) {
  const double c = islands.clearance();
  RingF64 out = ring;
  for (PointF64& p0 : out) {
    const PointF64 p = p0;
    const std::optional<IslandHit> first = islands.nearest(p);
    if (!first || first->distance >= c - 1e-6) continue;
    PointF64 best = p;
    double best_d = first->distance;
    PointF64 q = p;
    // Moving away from one edge can bring the point closer to another, so the nearest edge is
    // looked up again each round, with an upper limit for narrow gaps where no position is clear
    // enough.
    for (int round = 0; round < 32; ++round) {
      const std::optional<IslandHit> hit = islands.nearest(q);
      if (!hit) break;
      if (hit->distance > best_d && dist(q, p) <= 0.1 * unit_scale) {
        best = q;
        best_d = hit->distance;
      }
      // A point lying on an edge offers no direction to push in, and a point already clear needs
      // none.
      if (hit->distance < 1e-9 || hit->distance >= c - 1e-6) break;
      // Scales the offset from the nearest edge point to the clearance: at distance 3 with a
      // clearance of 3.015, f is 1.005 and the point moves out by 0.015.
      const double f = c / hit->distance;
      q = {hit->point.x + (q.x - hit->point.x) * f, hit->point.y + (q.y - hit->point.y) * f};
    }
    p0 = best;
  }
  return out;
}

// --- the contour --------------------------------------------------------------------

bool chain_stays_within(const PolygonF64& polygon, float ax, float ay, float bx, float by, double tolerance) {
  const PointF64 a{ax, ay};
  const PointF64 b{bx, by};
  // Samples lie at most five tolerances apart: a link of 10 mm at tolerance 0.01 gives 10 / 0.05 =
  // 200 intervals. Beyond 2000 intervals the spacing grows with the length.
  const double q = dist(a, b) / std::max(5.0 * tolerance, 0.0001);
  double n_real = std::ceil(q);
  // NaN, negative and huge values are caught before the conversion to an integer, where they would
  // be undefined. Coinciding ends give zero, raised to one so that the division below is valid.
  std::size_t n = (std::isnan(n_real) || n_real < 0.0) ? 0 : static_cast<std::size_t>(std::min(n_real, 1e18));
  if (n == 0) n = 1;
  n = std::min<std::size_t>(n, 2000);
  for (std::size_t i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const PointF64 p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    if (distance_to_region(p, polygon) > tolerance) return false;
  }
  return true;
}

// Cuts the outer ring first and then the holes. The outer ring may continue at depth from the
// previous position if stay_down is set and the link qualifies; holes are entered separately.
// Passing shape enables the island corrections, and a null shape cuts the holes as they are.
std::string generate_pocket_finishing_pass_from_tool_center_polygon(const PolygonF64& tool_centre,
                                                                    const GCodeConfig& config,
                                                                    std::optional<PointF32> previous, bool stay_down,
                                                                    const FinishingLinkRegion* link,
                                                                    const PolygonF64* shape) {
  std::string out;
  const bool inch = config.is_inch();
  // Outer ring.
  const PolygonF64 outer{tool_centre.exterior, {}};
  // Starting at the vertex nearest to the previous position shortens the link and makes staying
  // down more likely; without one the configured start applies.
  const std::size_t start_index =
      previous ? core::geometry::polygon_start_index_nearest_to_point(outer, config, previous->x, previous->y)
               : static_cast<std::size_t>(config.start_point_index);
  const RingMoves moves = core::geometry::polygon_to_gcode_impl(outer.exterior, config, start_index, true);
  if (!moves.text.empty()) {
    const PointF32 s = moves.start;
    // In these cases the ring runs through the depth levels by itself. Otherwise it is cut once,
    // at the level the surrounding clearing has reached.
    if (!config.pocket_area_clear || rest_tool_is_larger(config) || config.pocket_full_clear) {
      out += md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, moves.text, s.x, s.y);
    } else {
      const float near = inch ? 0.0001f : 0.001f;
      bool down = false;
      // From here on the tool stays down only when a rule allows it. With islands in the region it
      // always lifts.
      if (!stay_down || !tool_centre.holes.empty()) {
        down = false;
      } else if (!previous) {
        // Without a known position the caller's stay_down is accepted, unless a link region was
        // supplied that could not be checked.
        down = link == nullptr;
      } else {
        const PointF32 p = *previous;
        const float d = std::hypot(p.x - s.x, p.y - s.y);
        if (d > far_link_limit(config)) {
          down = false;
        } else if (link == nullptr) {
          // Without a link region the tool-centre polygon itself serves as the limit, with a
          // tolerance of 0.01 mm in either unit.
          down = chain_stays_within(tool_centre, p.x, p.y, s.x, s.y, inch ? 0.0003937007859349251 : 0.01);
        } else if (d <= near) {
          down = true;
        } else {
          double w = link->sample_step;
          if (link->union_set && !link->union_set->empty() && config.pocket_cross_region_links) {
            // Links across regions are sampled five times as densely, but not finer than 0.012 mm
            // or 0.0005 in.
            w = std::max(0.2 * link->sample_step, inch ? 0.0005 : 0.012);
          }
          down = zigzag::zigzag_segment_inside_link_discovery(link->region, link->union_set, {p.x, p.y}, {s.x, s.y},
                                                               w);
        }
      }
      out += down ? md::generate_open_path_single_pass_at_current_depth(config, moves.text, s.x, s.y)
                  : md::generate_open_path_single_pass_lead_in_from_safe_z(config, moves.text, s.x, s.y);
    }
  }
  // Holes.
  std::unique_ptr<PartIslands> islands;
  if (shape != nullptr && !tool_centre.holes.empty()) islands = std::make_unique<PartIslands>(*shape, config);
  // The same choice as for the outer ring, so that both reach the same depths.
  const bool single = config.pocket_area_clear && !config.pocket_full_clear && !rest_tool_is_larger(config);
  const bool use_islands = islands && static_cast<double>(config.cutter_diameter) / 2.0 > 1e-9;
  for (std::size_t k = 0; k < tool_centre.holes.size(); ++k) {
    out += "(Finishing pass - hole ";
    out += std::to_string(k);
    out += ")\n";
    const RingF64& hole = tool_centre.holes[k];
    // Matching comes before pushing clear, since the grown ring is usually clear already and then
    // passes unchanged. Arcs are fitted last, because the correction moves single vertices.
    RingF64 ring = island_ring_for_hole(hole, tool_centre, islands.get(), config);
    if (use_islands && islands->island_count() > 0) {
      ring = ring_clear_of_islands(ring, *islands, unit_scale_f64(config));
    }
    RingMoves hm = core::geometry::polygon_to_gcode_impl(ring, config, 0, true);
    hm = shape_hole_moves(hm, config);
    if (hm.text.empty()) continue;
    out += single ? md::generate_open_path_single_pass_lead_in_from_safe_z(config, hm.text, hm.start.x, hm.start.y)
                  : md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, hm.text, hm.start.x,
                                                                                   hm.start.y);
  }
  return out;
}

// --- drivers ------------------------------------------------------------------------

std::string generate_pocket_finishing_pass(const PolygonF64& shape, const GCodeConfig& config,
                                           std::optional<PointF32> previous, bool stay_down) {
  const double s = unit_scale_f64(config);
  // Offsetting and filtering both run inside the fine grid scope, so they work at the same
  // precision.
  const Polygons components = core::geometry::with_fine_clipper_grid([&] {
    const ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(shape);
    const ClipperPolygons inset =
        try_clipper_inflate(paths, -static_cast<double>(config.cutter_diameter) / 2.0, 3.0, 0.002 * s);
    return pocket_filtered_offset_components(inset, shape, config);
  });
  std::string out;
  for (std::size_t i = 0; i < components.size(); ++i) {
    // Only the first component can continue from the previous cut. The later ones lie elsewhere,
    // so they get no previous position and enter from safe Z.
    out += i == 0 ? generate_pocket_finishing_pass_from_tool_center_polygon(components[i], config, previous,
                                                                            stay_down, nullptr, &shape)
                  : generate_pocket_finishing_pass_from_tool_center_polygon(components[i], config, std::nullopt,
                                                                            false, nullptr, &shape);
  }
  return out;
}

// Used when nothing remains to rough once the finishing stock is set aside, though the cutter
// itself fits. It needs both finishing flags, and gives empty text if no component is left. Zigzag
// mode clears each component up to the wall before the contour; offset mode cuts the contour
// alone.
std::string generate_pocket_finishing_pass_when_roughing_collapsed(const PolygonF64& shape,
                                                                   const GCodeConfig& config) {
  if (!config.pocket_finishing_pass || !config.pocket_emit_finishing_contour) return {};
  const Polygons components = pocket_finish_tool_center_components(shape, config);
  if (components.empty()) return {};
  const std::string heading = "(Cutter fits but island is too small to leave finishing stock for roughing)\n";
  if (!config.zigzag) {
    const std::string finishing = generate_pocket_finishing_pass(shape, config, std::nullopt, false);
    // The heading is left out when no cut follows it.
    return finishing.empty() ? std::string{} : heading + finishing;
  }
  std::string out = heading;
  const double bulge = zigzag::zigzag_driver_bulge_limit(0.0, static_cast<float>(unit_scale_f64(config)));
  const std::size_t n = components.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (n > 1) out += "(Zigzag pocket segment " + std::to_string(k + 1) + " of " + std::to_string(n) + ")\n";
    const zigzag::ZigzagPocketOutput z =
        zigzag::generate_zigzag_pocket_walled(components[k], config, std::nullopt, bulge);
    out += z.body;
    const bool cut = z.body.find("G1 ") != std::string::npos;
    out += "(Finishing pass)\n";
    GCodeConfig contour = config;
    // If the zigzag made no cut, nothing has brought the tool to depth, so the contour is switched
    // to running through the depth levels itself. The change is made in a copy and ends with this
    // component.
    if (!cut) contour.pocket_full_clear = true;
    // The contour continues from the last zigzag position and may stay down only if the zigzag
    // really cut.
    out += generate_pocket_finishing_pass_from_tool_center_polygon(components[k], contour, z.last_xy, cut, nullptr,
                                                                   &shape);
  }
  return out;
}

// Traces the tool-centre rings through the depth levels as part of roughing. Unlike the finishing
// pass it leaves hole rings uncorrected and without arcs. If the outer ring gives no moves, the
// holes are skipped too.
std::string emit_roughing_perimeter_from_tool_center(const PolygonF64& tool_centre, const GCodeConfig& config) {
  if (!config.pocket_emit_roughing_perimeter) return {};
  const RingMoves moves = core::geometry::polygon_to_gcode_impl(
      tool_centre.exterior, config, static_cast<std::size_t>(config.start_point_index), true);
  if (moves.text.empty()) return {};
  std::string out = "(Pocket roughing perimeter)\n";
  out += md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, moves.text, moves.start.x,
                                                                      moves.start.y);
  for (std::size_t k = 0; k < tool_centre.holes.size(); ++k) {
    const RingMoves hm = core::geometry::polygon_to_gcode_impl(tool_centre.holes[k], config, 0, true);
    // Checked before the comment is written, so a hole without moves leaves no heading; the
    // numbers of later holes still count it.
    if (hm.text.empty()) continue;
    out += "(Pocket roughing perimeter - hole " + std::to_string(k) + ")\n";
    out += md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, hm.text, hm.start.x, hm.start.y);
  }
  return out;
}

// Tells whether the way from the last position in text to (x, y) is too long to cut at depth. With
// the 9 mm limit of a 6 mm cutter, a gap of 10 needs safe Z and one of exactly 9 does not. Text
// without motion gives false, as there is no position to measure from.
bool pocket_finishing_entry_needs_safe_z(std::string_view text, const GCodeConfig& config, float x, float y) {
  const std::optional<PointF32> last = extract_last_motion_xy(text);
  if (!last) return false;
  const float d = std::hypot(last->x - x, last->y - y);
  return d > far_link_limit(config);
}

}  // namespace core::gcode::pocket
