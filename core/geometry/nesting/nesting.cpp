/*
 * Decides whether a nesting request is small enough to run and hands it to the true-shape or the
 * rectangle method. The helpers in detail give both methods one meaning for margins, usable area,
 * part area and the reasons for unplaced copies, so their results can be compared. Bad lengths are
 * turned into 0 early, while an unusable sheet is only detected by the validity check, which has
 * to follow the shrinking by the margin.
 */
#include "core/geometry/nesting/nesting.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/nesting/rect_pack.hpp"
#include "core/geometry/nesting/shape_pack.hpp"
#include "core_types/work_limits.hpp"

namespace core::nesting {

std::optional<Bounds> outline_bounds(const std::vector<PolygonF64>& polygons) {
  bool any = false;
  Bounds b;
  for (const PolygonF64& polygon : polygons) {
    for (const PointF64& p : polygon.exterior) {
      if (!any) {
        // The first point seeds the box. Starting from the zeros of Bounds would wrongly pull the
        // origin into it.
        b = Bounds{p.x, p.y, p.x, p.y};
        any = true;
      } else {
        b.min_x = std::min(b.min_x, p.x);
        b.min_y = std::min(b.min_y, p.y);
        b.max_x = std::max(b.max_x, p.x);
        b.max_y = std::max(b.max_y, p.y);
      }
    }
  }
  if (!any) return std::nullopt;
  // NaN coordinates are skipped by min and max when they come later, so test
  // every point rather than only the bounds.
  for (const PolygonF64& polygon : polygons) {
    for (const PointF64& p : polygon.exterior) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    }
  }
  return b;
}

std::optional<NestResult> nest_cancellable(std::span<const NestPart> parts, const NestSettings& settings,
                                           const std::atomic<bool>& cancel) {
  // Every copy costs a search of the sheet: count them before any.
  std::uint64_t copies = 0;
  // The sum is 64 bits wide on purpose: in 32 bits, 4,294,967,295 copies plus 2 would wrap to 1
  // and pass the limit.
  for (const NestPart& part : parts) copies += part.copies;
  namespace limits = core_types::work_limits;
  // Exactly the limit is still nested. A refusal comes back as a filled result, because an empty
  // optional means cancelled.
  if (copies > limits::kMaxNestCopies) {
    NestResult refused;
    refused.refused = limits::as_sentence(
        limits::too_much_work("nesting", limits::kMaxNestCopies, "copies", "the number of copies of each part"));
    return refused;
  }
  if (settings.true_shape) return shape_pack::nest_true_shape(parts, settings, cancel);
  return rect_pack::pack_rectangles(parts, settings);
}

namespace detail {

// NaN needs its own test since NaN < 0.0 is false. Infinity passes through and is caught later by
// usable_is_valid.
double clean_length(double value) { return (std::isnan(value) || value < 0.0) ? 0.0 : value; }

// Nothing is clamped: a margin of 30 on a sheet 50 high gives y from 30 down to 20. Callers must
// run usable_is_valid before using the width or height.
Bounds usable_rectangle(const NestSettings& settings) {
  const double m = clean_length(settings.margin);
  return Bounds{settings.sheet_min_x + m, settings.sheet_min_y + m, settings.sheet_max_x - m,
                settings.sheet_max_y - m};
}

bool usable_is_valid(const Bounds& u) {
  return std::isfinite(u.min_x) && std::isfinite(u.min_y) && std::isfinite(u.max_x) && std::isfinite(u.max_y) &&
         u.min_x < u.max_x && u.min_y < u.max_y;
}

double part_area(const NestPart& part) {
  double total = 0.0;
  for (const PolygonF64& polygon : part.polygons) {
    // Absolute values make the result independent of ring direction. A 40 square with a 30 window
    // gives 1600 - 900 = 700.
    double a = std::fabs(core::geometry::ring_shoelace_signed_area(polygon.exterior));
    for (const RingF64& hole : polygon.holes) a -= std::fabs(core::geometry::ring_shoelace_signed_area(hole));
    total += std::fabs(a);
  }
  return total;
}

// The loops run by part and then copy, so the list already has the order sort_result would give.
// Utilization stays 0, and a part with zero copies adds no entry.
NestResult nothing_placed(std::span<const NestPart> parts) {
  NestResult result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const UnplacedReason reason =
        outline_bounds(parts[i].polygons) ? UnplacedReason::TooLarge : UnplacedReason::NoOutline;
    for (std::uint32_t c = 0; c < parts[i].copies; ++c) {
      result.unplaced.push_back(UnplacedCopy{static_cast<std::uint32_t>(i), c, reason});
    }
  }
  return result;
}

void sort_result(NestResult& result) {
  // A method may place copies in another order, such as larger parts first; sorting by part and
  // copy gives callers a list that does not depend on it.
  std::stable_sort(result.placements.begin(), result.placements.end(), [](const Placement& a, const Placement& b) {
    return a.part != b.part ? a.part < b.part : a.copy < b.copy;
  });
  std::stable_sort(result.unplaced.begin(), result.unplaced.end(), [](const UnplacedCopy& a, const UnplacedCopy& b) {
    return a.part != b.part ? a.part < b.part : a.copy < b.copy;
  });
}

}  // namespace detail

}  // namespace core::nesting
