#pragma once
// Shapes flattened into world polylines, and the measures along such a
// polyline that the trim tool is built on: length, cumulative lengths, the
// point at a distance, the nearest point, the points between two distances,
// joining two point lists and an even-odd inside test.
//
// Trim tolerances are lengths in millimetres turned into project units by
// the calling thread's trim tolerance scale (1 in millimetre projects,
// 0.03937008 in inch projects). The trim entry points run inside
// `with_trim_unit`, which sets that scale and the clipping precision of the
// unit for the call; outside it every thread holds a scale of 1.
//
// All values are 32-bit floats in project units, as shapes keep them.

#include <span>
#include <utility>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/geometry/precision.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::geometry::trim {

using core::geometry::PointF32;

// One ring or stroke of a shape in world coordinates. A closed path implies
// the segment from its last point back to its first and does not repeat its
// first point; the paths `flatten_shape` makes have at least three points
// when closed and at least two when open.
struct TrimPath {
  std::vector<PointF32> points;
  bool closed = false;
  bool operator==(const TrimPath&) const = default;
};

// ---- Tolerance scale and unit scope -------------------------------------------

inline constexpr float kInchTrimToleranceScale = core_types::units::kInchesPerMillimetre<float>;

// The calling thread's trim tolerance scale.
float trim_tolerance_scale();
// The scale of a project unit: 0.03937008 for inches, else 1.
float trim_tolerance_scale_for_unit(core_types::units::Unit unit);

// Sets the thread's trim tolerance scale for the life of the scope.
class TrimToleranceScaleScope {
 public:
  explicit TrimToleranceScaleScope(float scale);
  ~TrimToleranceScaleScope();
  TrimToleranceScaleScope(const TrimToleranceScaleScope&) = delete;
  TrimToleranceScaleScope& operator=(const TrimToleranceScaleScope&) = delete;

 private:
  float previous_;
};

// Runs the work with the unit's trim tolerance scale and clipping precision
// multiplier on this thread; both previous values come back afterwards, also
// when the work throws.
template <class F>
decltype(auto) with_trim_unit(core_types::units::Unit unit, F&& work) {
  TrimToleranceScaleScope scale(trim_tolerance_scale_for_unit(unit));
  ClipperMultiplierScope precision(clipper_multiplier_for_unit(unit));
  return std::forward<F>(work)();
}

// max(0.05 × scale, 1e-4): how near two path ends must be to meet.
float trim_join_tolerance();

// ---- Flattening ---------------------------------------------------------------------

// The shape as world polylines, one per ring or stroke: every glyph ring of
// a text (flattened to 0.02 × scale), every ring of a region, and the outline
// (with its corner treatments) of every other kind. Raster images, and shapes
// without an outline, give nothing.
std::vector<TrimPath> flatten_shape(const core::drawing::Shape& shape);

// Drops the last point of a list of more than two points when it lies
// within squared distance 1e-10 of the first. Returns false when that leaves
// only two points of a three-point list: such a list collapses and is to be
// discarded.
bool drop_duplicate_closing_point(std::vector<PointF32>& points);

// ---- Measures ------------------------------------------------------------------------

// The sum of the segment lengths (the closing one included); 0 for fewer
// than two points.
float path_length(const TrimPath& path);

// The cumulative length at every point, and the total (which adds the
// closing segment of a closed path).
struct PrefixLengths {
  std::vector<float> at_point;
  float total = 0.0f;
};
PrefixLengths prefix_lengths(const TrimPath& path);

// The point at arc length s (clamped to the path); the first point of a
// path without length. Not for an empty path.
PointF32 point_at_s(const TrimPath& path, float s);

// The nearest point of the path: its arc length and its distance. Ties go
// to the earlier segment. A path without segments gives s 0 and the distance
// sqrt(FLT_MAX), which no tolerance accepts.
struct ClosestPoint {
  float s = 0.0f;
  float distance = 0.0f;
};
ClosestPoint closest_on_path(const TrimPath& path, PointF32 q);

// The points of the path from arc length a to b (a ≤ b, 1e-8 slack): the
// point at a, the vertices strictly between, and the point at b unless it
// repeats the last one. Empty when a is beyond b.
std::vector<PointF32> extract_forward(const TrimPath& path, float a, float b);

// As `extract_forward` on a closed path, wrapping through the first point
// when b comes before a. Distances nearly equal give the single point at a.
std::vector<PointF32> extract_closed_forward(const TrimPath& path, float a, float b);

// b appended to a, their shared point kept once when they meet within the
// join tolerance; closed when the result returns to its start.
TrimPath concat_paths(std::span<const PointF32> a, std::span<const PointF32> b);

// Even-odd inside test of the point against the list as a closed ring;
// false for fewer than three points.
bool point_in_closed_path(std::span<const PointF32> points, float x, float y);

}  // namespace core::geometry::trim
