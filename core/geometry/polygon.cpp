#include "core/geometry/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "core/geometry/boost_registration.hpp"

namespace core::geometry {

double ring_signed_area(const RingF64& ring) {
  if (ring.size() < 3 || !ring_is_closed(ring)) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  }
  return sum * 0.5;
}

double ring_shoelace_signed_area(const RingF64& ring) {
  if (ring.size() < 3) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum * 0.5;
}

double polygon_signed_area(const PolygonF64& polygon) {
  double ext = ring_signed_area(polygon.exterior);
  double net = std::fabs(ext);
  for (const RingF64& h : polygon.holes) net -= std::fabs(ring_signed_area(h));
  return ext < 0 ? -net : net;
}

namespace {

// Running sums of one ring, taken relative to an origin for accuracy.
struct RingMoments {
  double area = 0.0;  // signed
  double sx = 0.0;    // sum of (x_i + x_j) * cross
  double sy = 0.0;
};

RingMoments ring_moments(const RingF64& ring, PointF64 origin) {
  RingMoments m;
  if (ring.size() < 3) return m;
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& pa = ring[i];
    const PointF64& pb = ring[(i + 1) % ring.size()];
    double ax = pa.x - origin.x, ay = pa.y - origin.y;
    double bx = pb.x - origin.x, by = pb.y - origin.y;
    double cross = ax * by - bx * ay;
    twice += cross;
    m.sx += (ax + bx) * cross;
    m.sy += (ay + by) * cross;
  }
  m.area = twice * 0.5;
  return m;
}

// Length-weighted centroid of the ring's edges, the closing edge included;
// the first point when all edges have zero length.
std::optional<PointF64> ring_line_centroid(const RingF64& ring) {
  if (ring.empty()) return std::nullopt;
  double total = 0.0, sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    double len = std::hypot(b.x - a.x, b.y - a.y);
    total += len;
    sx += (a.x + b.x) * 0.5 * len;
    sy += (a.y + b.y) * 0.5 * len;
  }
  if (total > 0.0 && std::isfinite(total)) return PointF64{sx / total, sy / total};
  return ring.front();
}

}  // namespace

std::optional<PointF64> polygon_centroid(const PolygonF64& polygon) {
  if (polygon.exterior.empty()) return std::nullopt;
  const PointF64 origin = polygon.exterior.front();
  RingMoments ext = ring_moments(polygon.exterior, origin);
  if (ext.area == 0.0) return ring_line_centroid(polygon.exterior);
  // Weight every ring by its absolute area, holes subtracting, so that the
  // result does not depend on how the rings happen to be oriented.
  double weight = std::fabs(ext.area);
  double cx = ext.sx / (6.0 * ext.area) * weight;
  double cy = ext.sy / (6.0 * ext.area) * weight;
  for (const RingF64& h : polygon.holes) {
    RingMoments hm = ring_moments(h, origin);
    if (hm.area == 0.0) continue;
    double hw = std::fabs(hm.area);
    cx -= hm.sx / (6.0 * hm.area) * hw;
    cy -= hm.sy / (6.0 * hm.area) * hw;
    weight -= hw;
  }
  if (weight == 0.0 || !std::isfinite(weight)) return ring_line_centroid(polygon.exterior);
  PointF64 c{cx / weight + origin.x, cy / weight + origin.y};
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return ring_line_centroid(polygon.exterior);
  return c;
}

std::optional<PointF64> ring_centroid(const RingF64& ring) {
  PolygonF64 p;
  p.exterior = ring;
  return polygon_centroid(p);
}

std::optional<RingBox> ring_box(const RingF64& ring) {
  if (ring.empty()) return std::nullopt;
  RingBox b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (const PointF64& p : ring) {
    b.min_x = std::min(b.min_x, p.x);
    b.min_y = std::min(b.min_y, p.y);
    b.max_x = std::max(b.max_x, p.x);
    b.max_y = std::max(b.max_y, p.y);
  }
  return b;
}

RingPosition point_position_in_ring(const PointF64& p, const RingF64& ring) {
  namespace bg = boost::geometry;
  if (ring.size() < 3) return RingPosition::Outside;
  if (bg::within(p, ring)) return RingPosition::Inside;
  if (bg::covered_by(p, ring)) return RingPosition::OnBoundary;
  return RingPosition::Outside;
}

bool point_in_filled_area(const PointF64& p, const PolygonF64& polygon) {
  if (point_position_in_ring(p, polygon.exterior) != RingPosition::Inside) return false;
  for (const RingF64& h : polygon.holes) {
    if (point_position_in_ring(p, h) != RingPosition::Outside) return false;
  }
  return true;
}

namespace {

double cross(const PointF64& o, const PointF64& a, const PointF64& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

bool ring_crosses_itself(const RingF64& ring) {
  struct Segment {
    PointF64 left;
    PointF64 right;
  };
  if (ring.size() < 2) return false;
  std::vector<Segment> segments;
  segments.reserve(ring.size() - 1);
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[i + 1];
    if (b.x < a.x) {
      segments.push_back({b, a});
    } else {
      segments.push_back({a, b});
    }
  }
  std::stable_sort(segments.begin(), segments.end(), [](const Segment& s, const Segment& t) {
    return std::strong_order(s.left.x, t.left.x) < 0;
  });
  std::vector<const Segment*> active;
  for (const Segment& s : segments) {
    std::erase_if(active, [&](const Segment* t) { return t->right.x < s.left.x; });
    for (const Segment* t : active) {
      const double across_s = cross(s.left, s.right, t->left) * cross(s.left, s.right, t->right);
      const double across_t = cross(t->left, t->right, s.left) * cross(t->left, t->right, s.right);
      if (across_s < 0.0 && across_t < 0.0) return true;
    }
    active.push_back(&s);
  }
  return false;
}

PolygonF64 points_to_polygon(const std::vector<PointF32>& points) {
  PolygonF64 out;
  if (points.empty()) return out;
  out.exterior.reserve(points.size() + 1);
  for (const PointF32& p : points) out.exterior.push_back({p.x, p.y});
  if (!(out.exterior.back() == out.exterior.front())) out.exterior.push_back(out.exterior.front());
  return out;
}

std::vector<std::vector<PointF32>> polygon_to_rings(const PolygonF64& polygon) {
  std::vector<std::vector<PointF32>> out;
  out.reserve(1 + polygon.holes.size());
  auto narrow = [](const RingF64& r) {
    std::vector<PointF32> v;
    v.reserve(r.size());
    for (const PointF64& p : r) v.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return v;
  };
  out.push_back(narrow(polygon.exterior));
  for (const RingF64& h : polygon.holes) out.push_back(narrow(h));
  return out;
}

namespace {

template <class Point>
std::vector<Point> ring_without_rounding_copies(const std::vector<Point>& ring, double reach) {
  if (ring.size() < 4) return ring;
  const auto near = [reach](const Point& a, const Point& b) {
    return std::fabs(static_cast<double>(a.x) - static_cast<double>(b.x)) <= reach &&
           std::fabs(static_cast<double>(a.y) - static_cast<double>(b.y)) <= reach;
  };
  const bool repeats_first = ring.front() == ring.back();
  const std::size_t count = repeats_first ? ring.size() - 1 : ring.size();
  std::vector<Point> kept{ring.front()};
  kept.reserve(ring.size());
  for (std::size_t i = 1; i < count; ++i) {
    if (!near(ring[i], kept.back())) kept.push_back(ring[i]);
  }
  while (kept.size() > 1 && near(kept.back(), kept.front())) kept.pop_back();
  if (kept.size() < 3) return ring;
  if (repeats_first) kept.push_back(kept.front());
  return kept;
}

}  // namespace

std::vector<PointF32> without_rounding_copies(const std::vector<PointF32>& ring, double reach) {
  return ring_without_rounding_copies(ring, reach);
}

RingF64 without_rounding_copies(const RingF64& ring, double reach) { return ring_without_rounding_copies(ring, reach); }

PolygonF64 without_rounding_copies(const PolygonF64& polygon, double reach) {
  PolygonF64 out{without_rounding_copies(polygon.exterior, reach), {}};
  out.holes.reserve(polygon.holes.size());
  for (const RingF64& hole : polygon.holes) out.holes.push_back(without_rounding_copies(hole, reach));
  return out;
}

}  // namespace core::geometry
