/*
 * Turns a path of moves, lines and Bezier curves into a polygon of closed rings. The path is
 * walked once, its points gathering in a single working ring that a close, the next move or the
 * end of the path finishes. Curves are halved recursively until their control points lie near
 * enough to the chord. Each piece adds only its end point, so joined pieces do not repeat the
 * point they share.
 */
#include "core/geometry/path_flatten.hpp"

#include <cmath>
#include <variant>

namespace core::geometry {

namespace {

// Subdivision stops here whatever the tolerance: 2^16 pieces a curve.
constexpr int kMaxDepth = 16;

PointF64 mid(PointF64 a, PointF64 b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// The curve strays from the chord by at most half of dev, so the test errs on the fine side. For
// (0,0), (1,2), (2,0) dev is 2; at a tolerance of 0.5 one split gives halves with dev 0.5, and
// (1,1) and (2,0) are appended.
void quad_rec(std::vector<PointF64>& out, PointF64 p0, PointF64 c, PointF64 p1, double tol, int depth) {
  PointF64 m = mid(p0, p1);
  double dev = std::hypot(c.x - m.x, c.y - m.y);
  // A NaN dev would fail the tolerance test at every level and split down to the depth limit.
  if (depth >= kMaxDepth || !std::isfinite(dev) || tol >= dev) {
    out.push_back(p1);
    return;
  }
  PointF64 a = mid(p0, c), b = mid(c, p1), mm = mid(a, b);
  // The half nearer p0 goes first, which keeps the points in path order.
  quad_rec(out, p0, a, mm, tol, depth + 1);
  quad_rec(out, mm, b, p1, tol, depth + 1);
}

double line_distance(PointF64 p, PointF64 a, PointF64 b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(dx * dx + dy * dy);
}

void cubic_rec(std::vector<PointF64>& out, PointF64 p0, PointF64 c1, PointF64 c2, PointF64 p1, double tol,
               int depth) {
  double dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (dx * dx + dy * dy < 1e-10) {
    out.push_back(p1);
    return;
  }
  double dev = std::max(line_distance(c1, p0, p1), line_distance(c2, p0, p1));
  if (depth >= kMaxDepth || !std::isfinite(dev) || tol >= dev) {
    out.push_back(p1);
    return;
  }
  PointF64 ab = mid(p0, c1), bc = mid(c1, c2), cd = mid(c2, p1);
  PointF64 abc = mid(ab, bc), bcd = mid(bc, cd);
  // De Casteljau's midpoint lies on the curve: (0,0), (0,3), (4,3), (4,0) gives (2,2.25).
  PointF64 m = mid(abc, bcd);
  cubic_rec(out, p0, ab, abc, m, tol, depth + 1);
  cubic_rec(out, m, bcd, cd, p1, tol, depth + 1);
}

}  // namespace

void flatten_quad(std::vector<PointF64>& points, PointF64 p0, PointF64 c, PointF64 p1, double tolerance) {
  quad_rec(points, p0, c, p1, tolerance, 0);
}

void flatten_cubic(std::vector<PointF64>& points, PointF64 p0, PointF64 c1, PointF64 c2, PointF64 p1,
                   double tolerance) {
  cubic_rec(points, p0, c1, c2, p1, tolerance, 0);
}

PolygonF64 path_to_polygon(const core_types::path::Path2D& path, float tolerance) {
  namespace P = core_types::path;
  const double tol = tolerance;
  std::vector<RingF64> rings;
  RingF64 current;
  PointF64 cur{}, start{};

  auto finish_open = [&] {
    if (current.size() > 2) {
      if (!(current.back() == current.front())) current.push_back(current.front());
      rings.push_back(std::move(current));
    }
    // Also makes the ring usable again after the move.
    current.clear();
  };

  for (const P::PathCommand& cmd : path.commands()) {
    if (const auto* mv = std::get_if<P::MoveTo>(&cmd)) {
      finish_open();
      cur = start = {mv->x, mv->y};
      current.push_back(cur);
    } else if (const auto* ln = std::get_if<P::LineTo>(&cmd)) {
      cur = {ln->x, ln->y};
      current.push_back(cur);
    } else if (const auto* q = std::get_if<P::QuadTo>(&cmd)) {
      PointF64 end{q->x, q->y};
      flatten_quad(current, cur, {q->cx, q->cy}, end, tol);
      cur = end;
    } else if (const auto* c = std::get_if<P::CubicTo>(&cmd)) {
      PointF64 end{c->x, c->y};
      flatten_cubic(current, cur, {c->c1x, c->c1y}, {c->c2x, c->c2y}, end, tol);
      cur = end;
    } else {
      if (!current.empty()) {
        if (!(current.back() == current.front())) current.push_back(start);
        // The closing point counts here, so a triangle has four points and a single line, with
        // three, is dropped.
        if (current.size() > 3) rings.push_back(std::move(current));
      }
      current.clear();
      cur = start;
    }
  }
  finish_open();

  PolygonF64 out;
  if (rings.empty()) return out;
  out.exterior = std::move(rings.front());
  for (std::size_t i = 1; i < rings.size(); ++i) out.holes.push_back(std::move(rings[i]));
  return out;
}

}  // namespace core::geometry
