#pragma once
// What one SVG subpath becomes in the drawing. The drawing knows circles,
// lines and true circular arcs, while SVG hands over lines and Bézier
// curves, so each contour is tested, in this order, for a whole circle drawn
// as four cubic curves, for a chain of lines and circular arcs, and for a
// sampled ring close enough to a circle; anything else is kept as a polyline
// of sampled points. Pure 32-bit arithmetic; importer coordinates (y up).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "app/model/importers/svg_document.hpp"
#include "core/shapes/shape.hpp"

namespace app::importers::svg_geometry {

using core::drawing::Point;

struct LineTo {
  Point end;
};
struct QuadTo {
  Point control;
  Point end;
};
struct CubicTo {
  Point control1;
  Point control2;
  Point end;
};
using ContourSegment = std::variant<LineTo, QuadTo, CubicTo>;

// One subpath: each segment starts where the previous one ended, the first
// at `start`. `closed` when the subpath ended with a close command.
struct SvgContour {
  std::vector<ContourSegment> segments;
  Point start;
  bool closed = false;
};

struct CircleResult {
  Point center;
  float radius = 0.0f;
  std::uint64_t start_index = 0;  // 0 … 7, eighths of a turn from below the centre, anticlockwise
};
struct JoinedPathResult {
  std::vector<core::drawing::JoinedPathSegment> segments;
  bool closed = false;
  bool clockwise = false;
};
struct PolylineResult {
  std::vector<Point> points;
};
using Classification = std::variant<CircleResult, JoinedPathResult, PolylineResult>;

// `samples_per_curve` is how finely curves are sampled when the contour
// ends as a polyline (at least 2). Without `find_orientation` a joined
// path's `clockwise` is left false, for a caller that moves the path first
// and finds its orientation where it ends up (joined_path_is_clockwise).
Classification classify_svg_contour(const SvgContour& contour, int samples_per_curve, bool find_orientation = true);

// A subpath as the drawing steps a path was read into (after its move, up
// to its close or the next move), each segment made from its step as it is
// asked for, so that a long subpath is not copied into a contour before it
// is classified; read as an SvgContour holding them. The steps are in user
// units, y down: a point (x, y) is (x, height - y) here.
struct StepContour {
  std::span<const svg_document::PathStep> steps;
  Point start;  // importer coordinates
  bool closed = false;
  double height = 0.0;
};
Classification classify_svg_contour(const StepContour& contour, int samples_per_curve, bool find_orientation = true);

// The circular arc the cubic curve P0, C1, C2, P3 traces, or none.
std::optional<core::drawing::ArcSegment> try_cubic_as_arc(Point p0, Point c1, Point c2, Point p3);

// std::hypot(x, y) for floats as the C library here computes it (the
// squares, exact in double, summed and rooted there and rounded once),
// without the call; what is not finite is handed to the library.
inline float contour_hypot(float x, float y) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  if (!(std::fabs(x) <= kLargest) || !(std::fabs(y) <= kLargest)) return std::hypot(x, y);
  const double xx = static_cast<double>(x) * static_cast<double>(x);
  const double yy = static_cast<double>(y) * static_cast<double>(y);
  return static_cast<float>(std::sqrt(xx + yy));
}

// The start index of a circle whose outline starts at `start`.
std::uint64_t circle_start_index(Point center, Point start);

}  // namespace app::importers::svg_geometry
