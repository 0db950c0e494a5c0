#pragma once
// The stretch of a path that a trim click removes: the path under the
// pointer, the cut positions around the click, and the points between them.
// The preview shows that stretch without changing anything.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/shape_geometry/trim/trim_cuts.hpp"

namespace core::geometry::trim {

// A stretch of a path between two arc lengths. `wraps`: from `start` forward
// through the first point of a closed path to `end`. `whole`: no usable cut,
// the whole path (0 to L).
struct TrimSpan {
  float start = 0.0f;
  float end = 0.0f;
  bool wraps = false;
  bool whole = false;
  bool operator==(const TrimSpan&) const = default;
};

struct TrimPreview {
  std::vector<PointF32> points;
  std::size_t shape_index = 0;
  bool whole = false;
};

struct PickedPath {
  std::size_t index = 0;  // in the collected paths
  float s = 0.0f;         // arc length of the point's projection
};

// The positions that can bound a span, ascending: near-equal ones merged
// (max(0.05 × scale, 1e-4, L × 1e-4)); on a closed path those near either
// end move to 0.
std::vector<float> usable_splits(const TrimPath& path, std::span<const float> positions);

// The span between the cut positions that holds arc length s.
TrimSpan span_containing(const TrimPath& path, std::span<const float> positions, float s);

// The points of the span; a whole closed path repeats its first point at
// the end.
std::vector<PointF32> extract_span_points(const TrimPath& path, const TrimSpan& span);

// The nearest path within the tolerance (inclusive), the earlier one on ties.
std::optional<PickedPath> pick_path(std::span<const IndexedPath> all, PointF32 q, float pick_tolerance);

// The stretch a click at (x, y) would remove, in the unit's tolerances.
std::optional<TrimPreview> preview_trim_for_unit(std::span<const core::drawing::Shape> shapes,
                                                 core_types::units::Unit unit, float x, float y,
                                                 float pick_tolerance);

}  // namespace core::geometry::trim
