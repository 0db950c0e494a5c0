/*
 * Rewrites a pocket body in one pass, turning retract, rapid and plunge runs into a feed move at
 * depth where that is possible and quicker. Each line either starts such a run, in which case the
 * link code writes the replacement and skips past the run, or is copied and updates the tracked
 * tool position that the next link test reads. A link must match the line pattern, lie in the
 * region open to the tool centre, keep its distance from the walls at sampled points and beat the
 * retract in estimated time. The centre regions are cached by depth, because the contact diameter
 * depends on it.
 */
#include "core/gcode/pocket/stay_down.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gcode/text/program_reader.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

using core::gcode::gcode::GCodeConfig;
using core::geometry::RingPosition;

namespace {

// Depths closer than this count as equal: from Z-1 a plunge to -0.99995 may still link, and one to
// -1.00005 is not written out.
constexpr float kDepthTolerance = 1e-4f;

// The X, Y and Z words of a line: whether the line has each, and the value
// of the first one whose number a float holds.
struct Axes {
  std::optional<float> x, y, z;
  bool has_x = false, has_y = false, has_z = false;
};

Axes axes_of(std::string_view line) {
  Axes a;
  program_reader::for_each_word(line, [&](const program_reader::WordView& w) {
    const auto take = [&](std::optional<float>& value, bool& has) {
      // Set even when the number cannot be read, so that callers which must rule out a word still
      // see it.
      has = true;
      if (!value) value = w.read_float();
    };
    switch (w.letter) {
      case 'X': take(a.x, a.has_x); break;
      case 'Y': take(a.y, a.has_y); break;
      case 'Z': take(a.z, a.has_z); break;
      default: break;
    }
  });
  return a;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The projection is clamped to the segment, so beyond its ends the distance is to the nearer end
// point. A segment of zero length is treated as the point a.
double distance_to_segment(const PointF64& p, const PointF64& a, const PointF64& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

// Holes matter only for points strictly inside the outer ring. The edge of a hole counts as
// boundary, not as outside, which lets a link touch an island.
RingPosition position_in_polygon(const PointF64& p, const PolygonF64& polygon) {
  const RingPosition outer = core::geometry::point_position_in_ring(p, polygon.exterior);
  if (outer != RingPosition::Inside) return outer;
  for (const RingF64& hole : polygon.holes) {
    const RingPosition h = core::geometry::point_position_in_ring(p, hole);
    if (h == RingPosition::Inside) return RingPosition::Outside;
    if (h == RingPosition::OnBoundary) return RingPosition::OnBoundary;
  }
  return RingPosition::Inside;
}

// Where the segment a-b meets the edges of the ring, as fractions of a-b.
void ring_crossings(const PointF64& a, const PointF64& b, const RingF64& ring, std::vector<double>& ts) {
  const std::size_t n = ring.size();
  if (n < 2) return;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  for (std::size_t i = 0; i < n; ++i) {
    const PointF64& q0 = ring[i];
    // The wrap closes an open ring. A ring that repeats its first point gets a zero-length edge
    // here, which falls to the parallel branch.
    const PointF64& q1 = ring[(i + 1) % n];
    const double ex = q1.x - q0.x;
    const double ey = q1.y - q0.y;
    const double d = cross(dx, dy, ex, ey);
    const double wx = q0.x - a.x;
    const double wy = q0.y - a.y;
    const double scale = std::sqrt(len2 * (ex * ex + ey * ey));
    // d is the product of both lengths and the sine of the angle between them, so dividing out the
    // lengths makes this a test of the angle alone.
    if (std::fabs(d) > 1e-12 * scale) {
      // Solves a + t·(b − a) = q0 + u·(q1 − q0). For a link from (0,0) to (10,0) and an edge from
      // (4,-1) to (4,1), d is 20, t = 8 / 20 = 0.4 and u = 10 / 20 = 0.5.
      const double t = cross(wx, wy, ex, ey) / d;
      const double u = cross(wx, wy, dx, dy) / d;
      if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) ts.push_back(t);
    } else if (std::fabs(cross(wx, wy, dx, dy)) <= 1e-12 * std::max(scale, 1e-300)) {
      // On a collinear edge the link can join or leave the boundary at either end, so both ends
      // become cuts. The division needs a link of some length, which polygon_contains_link makes
      // sure of first.
      for (const PointF64& q : {q0, q1}) {
        const double t = ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2;
        if (t >= 0.0 && t <= 1.0) ts.push_back(t);
      }
    }
  }
}

// The segment lies in the closed polygon and passes through its interior
// (touching the boundary is allowed).
bool polygon_contains_link(const PolygonF64& polygon, const PointF64& a, const PointF64& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // A link without length has no pieces to test and would divide by zero in ring_crossings.
  if (dx * dx + dy * dy == 0.0) return position_in_polygon(a, polygon) == RingPosition::Inside;
  // The crossings cut the link into pieces that do not change side, so the midpoint of each piece
  // speaks for the whole of it.
  std::vector<double> ts{0.0, 1.0};
  ring_crossings(a, b, polygon.exterior, ts);
  for (const RingF64& hole : polygon.holes) ring_crossings(a, b, hole, ts);
  std::sort(ts.begin(), ts.end());
  for (double t : {0.0, 1.0}) {
    if (position_in_polygon({a.x + dx * t, a.y + dy * t}, polygon) == RingPosition::Outside) return false;
  }
  bool meets_interior = false;
  for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
    // A vertex is reported by both its edges. The empty piece between such equal cuts has its
    // midpoint on the boundary, where rounding could call it outside.
    if (ts[k + 1] - ts[k] <= 1e-12) continue;
    const double t = 0.5 * (ts[k] + ts[k + 1]);
    const RingPosition p = position_in_polygon({a.x + dx * t, a.y + dy * t}, polygon);
    if (p == RingPosition::Outside) return false;
    if (p == RingPosition::Inside) meets_interior = true;
  }
  // Still false for a link that runs along the boundary for its whole length.
  return meets_interior;
}

struct Position {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool has_x = false;
  bool has_y = false;
  bool has_z = false;
};

// Axes a motion line does not name keep their last value, and a has flag, once set, stays set.
void update_position(Position& pos, std::string_view line) {
  if (!program_reader::motion_of(line)) return;
  const Axes a = axes_of(line);
  if (a.x) pos.x = *a.x, pos.has_x = true;
  if (a.y) pos.y = *a.y, pos.has_y = true;
  if (a.z) pos.z = *a.z, pos.has_z = true;
}

class StayDown {
 public:
  StayDown(const PolygonF64& polygon, const GCodeConfig& config) : polygon_(polygon), config_(config) {
    const bool inch = config.is_inch();
    // 0.002 mm in either unit, 0.002 / 25.4 for inches. It is taken off the required wall
    // distance, so a row cut right at the contact radius can still link.
    tolerance_ = inch ? 7.874015718698502e-05 : 0.002;
    mm_ = inch ? static_cast<double>(core_types::units::kInchesPerMillimetre<float>) : 1.0;
    const float a = config.pocket_finishing_allowance;
    allowance_ = (std::isnan(a) || a < 0.0f) ? 0.0 : a;
    // Both rates are divisors in the time estimate, so a zero rate is raised to 0.001.
    feed_ = std::max(config.feed_rate, 0.001f);
    plunge_ = std::max(config.plunge_rate, 0.001f);
  }

  std::string run(std::string_view body) {
    std::vector<std::string_view> lines;
    program_reader::for_each_line(body, [&](std::string_view line) { lines.push_back(line); });

    std::string& out = out_;
    out.reserve(body.size());
    std::size_t i = 0;
    while (i < lines.size()) {
      // A link returns an index beyond i and has already updated pos_, so its lines must not go
      // through update_position.
      if (auto next = try_link(lines, i)) {
        i = *next;
        continue;
      }
      out += lines[i];
      out += '\n';
      update_position(pos_, lines[i]);
      ++i;
    }
    // Every copied line gets a line feed, so the last one is taken off again when the body had
    // none.
    if (!body.empty() && body.back() != '\n' && !out.empty()) out.pop_back();
    // Moves the output away, so an object serves for one body.
    return std::move(out_);
  }

 private:
  // Writes the feed move (and the deeper plunge) for the link that starts at
  // line i and returns the index of the line after it; nothing when the tool
  // must retract there.
  std::optional<std::size_t> try_link(const std::vector<std::string_view>& lines, std::size_t i) {
    // All three axes must have been seen, and the tool must be below Z0; otherwise there is no
    // known start at depth to feed from.
    if (!(pos_.has_x && pos_.has_y && pos_.has_z) || !(pos_.z < 0.0f)) return std::nullopt;
    const std::optional<float> retract = rapid_z(lines[i]);
    if (!retract || !(*retract >= 0.0f) || i + 1 >= lines.size()) return std::nullopt;

    if (program_reader::motion_of(lines[i + 1]) != 0) return std::nullopt;
    const Axes rapid = axes_of(lines[i + 1]);
    if (rapid.has_z) return std::nullopt;
    const std::optional<float> x1 = rapid.x;
    const std::optional<float> y1 = rapid.y;
    if (!x1 || !y1) return std::nullopt;

    std::size_t j = i + 2;
    // Further bare rapids at or above Z0 may come before the plunge, such as Z2 and then Z0.5.
    // They vanish with the rest of the run when the link is made.
    while (j < lines.size()) {
      const std::optional<float> z = rapid_z(lines[j]);
      if (!z || !(*z >= 0.0f)) break;
      ++j;
    }
    if (j >= lines.size()) return std::nullopt;
    if (program_reader::motion_of(lines[j]) != 1) return std::nullopt;
    const Axes plunge = axes_of(lines[j]);
    if (plunge.has_x || plunge.has_y) return std::nullopt;
    const std::optional<float> zp = plunge.z;
    // A plunge that ends higher is refused, since crossing at the present depth would cut deeper
    // than the body asks for on the way.
    if (!zp || !(*zp <= pos_.z + kDepthTolerance)) return std::nullopt;

    const float depth = -pos_.z;
    // The distance the tool centre must keep from the walls. A contact diameter of 3 mm without
    // allowance gives 1.5 + 0 − 0.002 = 1.498.
    const double c = static_cast<double>(config_.contact_diameter_at_cut_depth(depth)) * 0.5 + allowance_ - tolerance_;
    const PointF64 from{pos_.x, pos_.y};
    const PointF64 to{*x1, *y1};
    const Polygons& region = centre_region(depth, c);
    // One piece of the region must hold the whole link; a link from one piece to another does not
    // count.
    const bool contained = std::any_of(region.begin(), region.end(),
                                       [&](const PolygonF64& p) { return polygon_contains_link(p, from, to); });
    if (!contained) return std::nullopt;

    const double length = std::hypot(to.x - from.x, to.y - from.y);
    if (!samples_keep_clear(from, to, length, c)) return std::nullopt;

    const double z = pos_.z;
    const double rapid_speed = 3000.0 * mm_;
    // Rise and crossing at rapid speed, then a plunge from 2 mm above zero. From Z-1 with a
    // retract to 5, a link of 10 mm, feed 1000 and plunge 300 this is 16/3000 + 3/300 = 0.0153,
    // against 10/1000 = 0.01 for staying down.
    const double retract_cost = (static_cast<double>(*retract) - z + length) / rapid_speed + (2.0 * mm_ - *zp) / plunge_;
    const double stay_cost = length / feed_ + std::max(z - static_cast<double>(*zp), 0.0) / plunge_;
    // Negated so that a tie or a NaN keeps the retract.
    if (!(stay_cost < retract_cost)) return std::nullopt;

    config_.write_g1_xy_f(out_, *x1, *y1, config_.feed_rate);
    // The tool crosses at the old depth first, and the original plunge line then takes it down the
    // rest of the way.
    if (*zp < pos_.z - kDepthTolerance) {
      out_ += lines[j];
      out_ += '\n';
    }
    pos_.x = *x1;
    pos_.y = *y1;
    pos_.z = *zp;
    return j + 1;
  }

  const Polygons& centre_region(float depth, double c) {
    // Depths that round to the same thousandth share the region built for the first of them. The
    // sampled check still uses the c of the actual depth.
    const long long key = std::llround(static_cast<double>(depth) * 1000.0);
    auto found = regions_.find(key);
    if (found != regions_.end()) return found->second;
    Polygons region = core::geometry::boolean::clipper_inset_exact_geo({polygon_}, false, c);
    // References into an unordered_map stay valid when more entries are added, so the caller may
    // hold on to this one.
    return regions_.emplace(key, std::move(region)).first->second;
  }

  // Every sample along the link lies strictly inside the pocket and at
  // least c (less 1e-6) from each of its rings. Only the ring edges whose
  // bounds come within c of the link's bounds can be that close.
  bool samples_keep_clear(const PointF64& a, const PointF64& b, double length, double c) const {
    const double reach = std::max(c, 0.0) + 1e-9;
    const double lo_x = std::min(a.x, b.x) - reach, hi_x = std::max(a.x, b.x) + reach;
    const double lo_y = std::min(a.y, b.y) - reach, hi_y = std::max(a.y, b.y) + reach;
    std::vector<std::pair<PointF64, PointF64>> near;
    auto gather = [&](const RingF64& ring) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const PointF64& p = ring[i];
        const PointF64& q = ring[(i + 1) % ring.size()];
        if (std::max(p.x, q.x) < lo_x || std::min(p.x, q.x) > hi_x || std::max(p.y, q.y) < lo_y ||
            std::min(p.y, q.y) > hi_y) {
          continue;
        }
        near.emplace_back(p, q);
      }
    };
    gather(polygon_.exterior);
    for (const RingF64& hole : polygon_.holes) gather(hole);

    // Samples lie about a quarter of c apart. For c = 1.498 and a length of 10 the step is 0.3745
    // and n is 27. The cap of 4000 is tested before the cast, so a huge quotient is never
    // converted.
    const double step = std::max(c / 4.0, 0.01);
    const double wanted = std::ceil(length / step);
    const long n = wanted < 1.0 ? 1 : (wanted > 4000.0 ? 4000 : static_cast<long>(wanted));
    // Samples that all keep more than half their spacing from every edge
    // lie on one side of each edge: the first sample's side holds for all.
    const bool one_side = c - 1e-6 > 0.5 * length / static_cast<double>(n);
    for (long k = 0; k <= n; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(n);
      const PointF64 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if ((k == 0 || !one_side) && !core::geometry::point_in_filled_area(p, polygon_)) return false;
      for (const auto& [e0, e1] : near) {
        if (distance_to_segment(p, e0, e1) < c - 1e-6) return false;
      }
    }
    return true;
  }

  // Both references are only borrowed; the polygon and the configuration must outlive the object.
  const PolygonF64& polygon_;
  const GCodeConfig& config_;
  double tolerance_ = 0.0;
  double mm_ = 1.0;
  double allowance_ = 0.0;
  double feed_ = 0.0;
  double plunge_ = 0.0;
  Position pos_;
  std::string out_;
  std::unordered_map<long long, Polygons> regions_;
};

}  // namespace

std::optional<float> rapid_z(std::string_view line) {
  if (program_reader::motion_of(line) != 0) return std::nullopt;
  const Axes a = axes_of(line);
  if (a.has_x || a.has_y) return std::nullopt;
  return a.z;
}

std::string stay_down_between_pieces(std::string_view body, const PolygonF64& polygon, const GCodeConfig& config) {
  if (!config.is_pocket) return std::string(body);
  StayDown pass(polygon, config);
  return pass.run(body);
}

}  // namespace core::gcode::pocket
