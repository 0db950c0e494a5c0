#include "app/model/importers/svg_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/model/importers/import_steps.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core_types/units.hpp"

namespace app::importers::svg_geometry {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct Circumcircle {
  Point center;
  float radius = 0.0f;
};

// None when the three points are collinear. Inlined, as on_circle: out of
// line, the answer went back through memory in two stores read as one,
// which the processor cannot forward, and every arc test waited for it.
[[gnu::always_inline]] inline std::optional<Circumcircle> circumcircle(Point a, Point b, Point c) {
  const float d = 2.0f * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (!(std::fabs(d) >= 1e-9f)) return std::nullopt;
  const float a2 = a.x * a.x + a.y * a.y;
  const float b2 = b.x * b.x + b.y * b.y;
  const float c2 = c.x * c.x + c.y * c.y;
  const Point center{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                     (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
  return Circumcircle{center, contour_hypot(a.x - center.x, a.y - center.y)};
}

[[gnu::always_inline]] inline bool on_circle(Point p, const Circumcircle& circle, float tolerance) {
  return std::fabs(contour_hypot(p.x - circle.center.x, p.y - circle.center.y) - circle.radius) <= tolerance;
}

Point combine(float w0, Point p0, float w1, Point p1, float w2, Point p2, float w3, Point p3) {
  return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// The two ways a subpath is handed over, read alike: its segments by index,
// its start and whether it was closed.
class HeldSegments {
 public:
  explicit HeldSegments(const SvgContour& contour) : contour_(contour) {}
  std::size_t size() const { return contour_.segments.size(); }
  const ContourSegment& segment(std::size_t i) const { return contour_.segments[i]; }
  Point start() const { return contour_.start; }
  bool closed() const { return contour_.closed; }

 private:
  const SvgContour& contour_;
};

class StepSegments {
 public:
  explicit StepSegments(const StepContour& contour) : contour_(contour) {}
  std::size_t size() const { return contour_.steps.size(); }
  [[gnu::always_inline]] ContourSegment segment(std::size_t i) const {
    const svg_document::PathStep& step = contour_.steps[i];
    switch (step.kind) {
      case svg_document::StepKind::quad: return QuadTo{flipped(step.points[0]), flipped(step.points[1])};
      case svg_document::StepKind::cubic:
        return CubicTo{flipped(step.points[0]), flipped(step.points[1]), flipped(step.points[2])};
      default: return LineTo{flipped(step.points[0])};
    }
  }
  Point start() const { return contour_.start; }
  bool closed() const { return contour_.closed; }

 private:
  Point flipped(Point p) const { return {p.x, static_cast<float>(contour_.height - p.y)}; }
  const StepContour& contour_;
};

// How far an outline may stray from the circle that replaces it: 0.05 mm or
// 0.5 % of the radius, the larger. Importer coordinates are CSS pixels,
// 96 to the inch.
float circle_gap(float radius) {
  constexpr float kGapPixels = 0.05f * 96.0f / core_types::units::kMillimetresPerInch<float>;
  return std::max(kGapPixels, 0.005f * radius);
}

template <class Segments>
std::optional<CircleResult> four_cubic_circle(const Segments& contour) {
  if (!contour.closed() || contour.size() != 4) return std::nullopt;
  // Each curve is read once: made from a step, a segment is worked out
  // afresh every time it is asked for.
  std::array<CubicTo, 4> cubics;
  for (std::size_t i = 0; i < 4; ++i) {
    const ContourSegment segment = contour.segment(i);
    const auto* cubic = std::get_if<CubicTo>(&segment);
    if (cubic == nullptr) return std::nullopt;
    cubics[i] = *cubic;
  }
  const Point p1 = cubics[0].end;
  const Point p2 = cubics[1].end;
  const Point p3 = cubics[2].end;
  const auto circle = circumcircle(contour.start(), p1, p2);
  if (!circle || !(circle->radius > 1e-6f) || !std::isfinite(circle->radius)) return std::nullopt;
  const float tolerance = std::max(circle->radius, 1e-6f) * 0.02f;
  if (!on_circle(p1, *circle, tolerance) || !on_circle(p2, *circle, tolerance) || !on_circle(p3, *circle, tolerance)) {
    return std::nullopt;
  }
  // The curves must come back to the start: an arc short of a full turn
  // (an SVG arc command is cut into up to four curves) is closed by its
  // chord, which a circle would not keep.
  const float gap = circle_gap(circle->radius);
  if (contour_hypot(cubics[3].end.x - contour.start().x, cubics[3].end.y - contour.start().y) > gap) {
    return std::nullopt;
  }
  // The corners of any rectangle lie on one circle too: the curves between
  // the ends must follow the circle, which their middles show.
  Point from = contour.start();
  for (const CubicTo& cubic : cubics) {
    if (!on_circle(combine(0.125f, from, 0.375f, cubic.control1, 0.375f, cubic.control2, 0.125f, cubic.end), *circle,
                   gap)) {
      return std::nullopt;
    }
    from = cubic.end;
  }
  return CircleResult{circle->center, circle->radius, circle_start_index(circle->center, contour.start())};
}

// Whether sampling the segments gives at least 2 points (their count is at
// least 2), found from the first segments that give any.
bool gives_two_points(const std::vector<core::drawing::JoinedPathSegment>& segments) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < segments.size() && count < 2; ++i) {
    const bool first = i == 0;
    if (std::holds_alternative<core::drawing::LineSegment>(segments[i])) {
      count += first ? 2 : 1;
      continue;
    }
    const core::shape_fill::JoinedArcSteps steps =
        core::shape_fill::joined_arc_steps(std::get<core::drawing::ArcSegment>(segments[i]));
    if (steps.count == 0) continue;
    count += first ? steps.count + 1 : steps.count;
  }
  return count >= 2;
}

template <class Segments>
std::optional<JoinedPathResult> joined_lines_and_arcs(const Segments& contour, bool find_orientation) {
  // Only curves can make arcs; a run of lines stays a polyline.
  bool any_curve = false;
  for (std::size_t i = 0; i < contour.size() && !any_curve; ++i) {
    any_curve = !std::holds_alternative<LineTo>(contour.segment(i));
  }
  if (!any_curve) return std::nullopt;
  std::vector<core::drawing::JoinedPathSegment> segments;
  segments.reserve(contour.size());
  bool has_arc = false;
  const Point start = contour.start();
  Point cursor = start;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    const ContourSegment& segment = contour.segment(i);
    if (const auto* line = std::get_if<LineTo>(&segment)) {
      if (contour_hypot(line->end.x - cursor.x, line->end.y - cursor.y) > 1e-6f) {
        segments.emplace_back(core::drawing::LineSegment{cursor, line->end});
      }
      cursor = line->end;
      continue;
    }
    std::optional<core::drawing::ArcSegment> arc;
    Point end;
    if (const auto* quad = std::get_if<QuadTo>(&segment)) {
      const Point c1{cursor.x + 2.0f / 3.0f * (quad->control.x - cursor.x),
                     cursor.y + 2.0f / 3.0f * (quad->control.y - cursor.y)};
      const Point c2{quad->end.x + 2.0f / 3.0f * (quad->control.x - quad->end.x),
                     quad->end.y + 2.0f / 3.0f * (quad->control.y - quad->end.y)};
      arc = try_cubic_as_arc(cursor, c1, c2, quad->end);
      end = quad->end;
    } else {
      const auto& cubic = std::get<CubicTo>(segment);
      arc = try_cubic_as_arc(cursor, cubic.control1, cubic.control2, cubic.end);
      end = cubic.end;
    }
    if (!arc) return std::nullopt;
    segments.emplace_back(*arc);
    has_arc = true;
    cursor = end;
  }
  if (segments.empty() || !has_arc) return std::nullopt;
  // The close command draws a straight line back to the start; the path
  // keeps it as a segment of its own, so its arcs stay arcs.
  if (contour.closed() && (std::fabs(cursor.x - start.x) > 1e-4f || std::fabs(cursor.y - start.y) > 1e-4f)) {
    segments.emplace_back(core::drawing::LineSegment{cursor, start});
  }
  if (!find_orientation) {
    if (!gives_two_points(segments)) return std::nullopt;
    return JoinedPathResult{std::move(segments), contour.closed(), false};
  }
  const std::optional<bool> clockwise = joined_path_is_clockwise(segments);
  if (!clockwise) return std::nullopt;
  return JoinedPathResult{std::move(segments), contour.closed(), *clockwise};
}

template <class Segments>
std::vector<Point> sampled_points(const Segments& contour, int samples_per_curve) {
  const int m = std::max(samples_per_curve, 2);
  std::size_t count = 2;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    count += std::holds_alternative<LineTo>(contour.segment(i)) ? 1 : static_cast<std::size_t>(m);
  }
  std::vector<Point> points;
  points.reserve(count);
  points.push_back(contour.start());
  for (std::size_t k = 0; k < contour.size(); ++k) {
    const ContourSegment& segment = contour.segment(k);
    const Point p = points.back();
    if (const auto* line = std::get_if<LineTo>(&segment)) {
      points.push_back(line->end);
    } else if (const auto* quad = std::get_if<QuadTo>(&segment)) {
      for (int i = 1; i <= m; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(m);
        const float u = 1.0f - t;
        points.push_back({u * u * p.x + 2.0f * t * u * quad->control.x + t * t * quad->end.x,
                          u * u * p.y + 2.0f * t * u * quad->control.y + t * t * quad->end.y});
      }
    } else {
      const auto& c = std::get<CubicTo>(segment);
      for (int i = 1; i <= m; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(m);
        const float u = 1.0f - t;
        points.push_back(combine(u * u * u, p, 3.0f * t * u * u, c.control1, 3.0f * t * t * u, c.control2, t * t * t,
                                 c.end));
      }
    }
  }
  if (contour.closed()) {
    const Point first = points.front();
    const Point last = points.back();
    if (std::fabs(last.x - first.x) > 1e-6f || std::fabs(last.y - first.y) > 1e-6f) points.push_back(first);
  }
  return points;
}

// Whether no edge of the closed ring of the first `k` points sags more than
// `tolerance` inside the circle about `c` with `radius`. Along an edge the
// distance from the centre is smallest at the edge's point nearest the
// centre (the middle of a chord) and largest at an end, so with the ends
// known to lie near the circle that point is the one to look at.
bool edges_follow_circle(const std::vector<Point>& points, std::size_t k, Point c, float radius, float tolerance) {
  for (std::size_t i = 0; i < k; ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % k];
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float length2 = ex * ex + ey * ey;
    float t = 0.0f;
    if (length2 > 0.0f) t = std::clamp(((c.x - a.x) * ex + (c.y - a.y) * ey) / length2, 0.0f, 1.0f);
    const float nearest = contour_hypot(a.x + t * ex - c.x, a.y + t * ey - c.y);
    if (!(radius - nearest <= tolerance)) return false;
  }
  return true;
}

std::optional<CircleResult> circular_ring(const std::vector<Point>& points, Point start) {
  std::size_t k = points.size();
  const Point first = points.front();
  const Point last = points.back();
  if (std::fabs(first.x - last.x) <= 1e-3f && std::fabs(first.y - last.y) <= 1e-3f) {
    if (points.size() == 8) return std::nullopt;
    k = points.size() - 1;
  }
  Point c{0.0f, 0.0f};
  for (std::size_t i = 0; i < k; ++i) {
    c.x += points[i].x;
    c.y += points[i].y;
  }
  c.x /= static_cast<float>(k);
  c.y /= static_cast<float>(k);
  std::vector<float> d(k);
  float mean = 0.0f;
  for (std::size_t i = 0; i < k; ++i) {
    d[i] = contour_hypot(points[i].x - c.x, points[i].y - c.y);
    mean += d[i];
  }
  mean /= static_cast<float>(k);
  if (!(mean > 1e-5f)) return std::nullopt;
  float worst = 0.0f;
  for (float di : d) worst = std::max(worst, std::fabs(di - mean));
  if (!(worst / mean <= 0.04f)) return std::nullopt;
  // The circle is cut in place of the ring: it must keep to every corner
  // and every edge, so that a polygon with its corners on one circle (an
  // octagon, a square with its corners cut off) stays a polygon.
  const float tolerance = circle_gap(mean);
  if (!(worst <= tolerance) || !edges_follow_circle(points, k, c, mean, tolerance)) return std::nullopt;
  const auto step = [](float delta) {
    if (delta > kPi) return delta - kTwoPi;
    if (delta < -kPi) return delta + kTwoPi;
    return delta;
  };
  // Each point's angle is taken once and kept for the step after it.
  float turn = 0.0f;
  const float first_angle = std::atan2(points[0].y - c.y, points[0].x - c.x);
  float angle = first_angle;
  for (std::size_t i = 0; i < k; ++i) {
    const Point& b = points[(i + 1) % k];
    const float next = i + 1 == k ? first_angle : std::atan2(b.y - c.y, b.x - c.x);
    turn += step(next - angle);
    angle = next;
  }
  if (!(std::fabs(turn) >= 5.4977875f)) return std::nullopt;
  return CircleResult{c, mean, circle_start_index(c, start)};
}

}  // namespace

std::uint64_t circle_start_index(Point center, Point start) {
  const float dx = start.x - center.x;
  const float dy = start.y - center.y;
  // The nearest eighth of a turn, told by the slope where it is clear of
  // the halfway lines (22.5° either side of each eighth) by far more than
  // any rounding of the angle: then the angle, rounded to eighths below,
  // lands on the same one. Near a halfway line, at or next to the centre
  // (a difference of a few digits) and for anything not finite, the angle
  // decides.
  const float ax = std::fabs(dx);
  const float ay = std::fabs(dy);
  constexpr float kBelow = 0.41411356f;  // tan 22.5° less 1e-4
  constexpr float kAbove = 0.41431356f;  // and more
  if (std::max(ax, ay) >= 1e-30f && ax <= std::numeric_limits<float>::max() &&
      ay <= std::numeric_limits<float>::max()) {
    int eighth = -1;  // anticlockwise from the +x direction
    if (ay < kBelow * ax) {
      eighth = dx > 0.0f ? 0 : 4;
    } else if (ax < kBelow * ay) {
      eighth = dy > 0.0f ? 2 : 6;
    } else if (ay > kAbove * ax && ax > kAbove * ay) {
      eighth = dx > 0.0f ? (dy > 0.0f ? 1 : 7) : (dy > 0.0f ? 3 : 5);
    }
    // The index counts from below the centre, two eighths before +x.
    if (eighth >= 0) return static_cast<std::uint64_t>((eighth + 2) % 8);
  }
  const float theta = std::atan2(dy, dx);
  const long k = std::lround((theta + kPi / 2.0f) / (kPi / 4.0f));
  return static_cast<std::uint64_t>(((k % 8) + 8) % 8);
}

std::optional<core::drawing::ArcSegment> try_cubic_as_arc(Point p0, Point c1, Point c2, Point p3) {
  const Point middle = combine(0.125f, p0, 0.375f, c1, 0.375f, c2, 0.125f, p3);
  const auto circle = circumcircle(p0, middle, p3);
  if (!circle) return std::nullopt;
  const float r = circle->radius;
  if (!(r > 1e-6f) || !std::isfinite(r)) return std::nullopt;
  const float tolerance = std::max(r, 1e-6f) * 0.025f;
  // On the circle are either both control points or the curve at a quarter
  // and three quarters of the way. The points of the curve are tried first:
  // on a true arc of more than about 40° they lie on it and the control
  // points do not.
  const Point quarter = combine(0.421875f, p0, 0.421875f, c1, 0.140625f, c2, 0.015625f, p3);
  const Point three_quarters = combine(0.015625f, p0, 0.140625f, c1, 0.421875f, c2, 0.421875f, p3);
  if (!on_circle(quarter, *circle, tolerance) || !on_circle(three_quarters, *circle, tolerance)) {
    if (!on_circle(c1, *circle, tolerance) || !on_circle(c2, *circle, tolerance)) return std::nullopt;
  }
  const Point c = circle->center;
  const float a0 = std::atan2(p0.y - c.y, p0.x - c.x);
  const float a1 = std::atan2(p3.y - c.y, p3.x - c.x);
  float sweep = a1 - a0;
  const float cross = (p0.x - c.x) * (p3.y - c.y) - (p0.y - c.y) * (p3.x - c.x);
  if (cross < 0.0f && sweep > 0.0f) sweep -= kTwoPi;
  if (cross >= 0.0f && sweep < 0.0f) sweep += kTwoPi;
  if (std::fabs(sweep) < 0.05f || std::fabs(sweep) > 6.1261057f) return std::nullopt;
  core::drawing::ArcSegment arc;
  arc.center_x = c.x;
  arc.center_y = c.y;
  arc.radius = r;
  arc.start_angle = a0;
  arc.end_angle = a1;
  arc.clockwise = cross >= 0.0f;
  arc.rotation = 0.0f;
  return arc;
}

namespace {

template <class Segments>
Classification classify(const Segments& contour, int samples_per_curve, bool find_orientation) {
  if (contour.size() == 0) return PolylineResult{{contour.start()}};
  if (auto circle = four_cubic_circle(contour)) return *circle;
  if (auto joined = joined_lines_and_arcs(contour, find_orientation)) return std::move(*joined);
  std::vector<Point> points = sampled_points(contour, samples_per_curve);
  if (points.size() >= 8) {
    if (auto circle = circular_ring(points, contour.start())) return *circle;
  }
  return PolylineResult{std::move(points)};
}

}  // namespace

Classification classify_svg_contour(const SvgContour& contour, int samples_per_curve, bool find_orientation) {
  return classify(HeldSegments(contour), samples_per_curve, find_orientation);
}

Classification classify_svg_contour(const StepContour& contour, int samples_per_curve, bool find_orientation) {
  return classify(StepSegments(contour), samples_per_curve, find_orientation);
}

}  // namespace app::importers::svg_geometry
