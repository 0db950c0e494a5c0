#include "core/geometry/robust_predicates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace core::geometry::robust {

namespace {

// Error-free transformations (Dekker, Knuth). They rely on every operation
// being rounded on its own: the build never contracts a*b+c.
struct Pair {
  double hi;
  double lo;
};

Pair two_sum(double a, double b) {
  double x = a + b;
  double bv = x - a;
  double av = x - bv;
  double br = b - bv;
  double ar = a - av;
  return {x, ar + br};
}

Pair split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  double c = kSplitter * a;
  double big = c - a;
  double hi = c - big;
  return {hi, a - hi};
}

Pair two_product(double a, double b) {
  double x = a * b;
  Pair sa = split(a);
  Pair sb = split(b);
  double err1 = x - sa.hi * sb.hi;
  double err2 = err1 - sa.lo * sb.hi;
  double err3 = err2 - sa.hi * sb.lo;
  return {x, sa.lo * sb.lo - err3};
}

// The exact sign of the sum of the values, by growing a non-overlapping
// expansion one value at a time; its most significant non-zero component
// carries the sign of the whole.
template <std::size_t N>
int exact_sum_sign(const std::array<double, N>& values) {
  std::array<double, N> e{};
  std::size_t len = 0;
  for (double v : values) {
    double q = v;
    for (std::size_t i = 0; i < len; ++i) {
      Pair s = two_sum(q, e[i]);
      e[i] = s.lo;
      q = s.hi;
    }
    e[len++] = q;
  }
  for (std::size_t i = len; i-- > 0;) {
    if (e[i] > 0) return 1;
    if (e[i] < 0) return -1;
  }
  return 0;
}

bool on_segment_box(const PointF64& p, const PointF64& a, const PointF64& b) {
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

}  // namespace

int orientation(const PointF64& a, const PointF64& b, const PointF64& c) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
      !std::isfinite(c.x) || !std::isfinite(c.y)) {
    return 0;
  }
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  constexpr double kEps = std::numeric_limits<double>::epsilon() * 0.5;
  const double bound = (3.0 + 16.0 * kEps) * kEps * (std::fabs(left) + std::fabs(right));
  if (det > bound) return 1;
  if (-det > bound) return -1;

  // (ax − cx)(by − cy) − (ay − cy)(bx − cx), multiplied out so that every
  // term is an exact product of two input coordinates.
  const Pair t[6] = {two_product(a.x, b.y),  two_product(-a.x, c.y), two_product(-c.x, b.y),
                     two_product(-a.y, b.x), two_product(a.y, c.x),  two_product(b.x, c.y)};
  std::array<double, 12> parts{};
  for (std::size_t i = 0; i < 6; ++i) {
    parts[2 * i] = t[i].lo;
    parts[2 * i + 1] = t[i].hi;
  }
  return exact_sum_sign(parts);
}

RingPosition point_ring_position(const PointF64& p, const RingF64& ring) {
  const std::size_t n = ring.size();
  if (n == 0) return RingPosition::Outside;
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % n];
    const bool a_above = a.y > p.y;
    const bool b_above = b.y > p.y;
    if (a_above == b_above) {
      // The edge does not straddle the ray's line; it can still hold p.
      if (on_segment_box(p, a, b) && orientation(a, b, p) == 0) return RingPosition::OnBoundary;
      continue;
    }
    const int o = orientation(a, b, p);
    if (o == 0) return RingPosition::OnBoundary;  // collinear and within the edge's y range
    // The ray from p towards +x crosses an upward edge when p is left of it
    // and a downward edge when p is right of it.
    if (b_above ? o > 0 : o < 0) inside = !inside;
  }
  return inside ? RingPosition::Inside : RingPosition::Outside;
}

RingPosition point_polygon_position(const PointF64& p, const PolygonF64& polygon) {
  RingPosition outer = point_ring_position(p, polygon.exterior);
  if (outer == RingPosition::Outside) return RingPosition::Outside;
  for (const RingF64& hole : polygon.holes) {
    RingPosition h = point_ring_position(p, hole);
    if (h == RingPosition::Inside) return RingPosition::Outside;
    if (h == RingPosition::OnBoundary) outer = RingPosition::OnBoundary;
  }
  return outer;
}

}  // namespace core::geometry::robust
