/*
 * Turns a click into the points of the path stretch it would remove. The nearest path gives an arc
 * length, its crossings with the collected paths become sorted cut positions, and the two cuts
 * around the click bound the stretch. Every position is an arc length on one path, so cuts, span
 * and extraction must all be given that same path.
 */
#include "core/shape_geometry/trim/trim_span.hpp"

#include <algorithm>
#include <cmath>

namespace core::geometry::trim {

std::vector<float> usable_splits(const TrimPath& path, std::span<const float> positions) {
  const float length = path_length(path);
  const float tol = trim_join_tolerance();
  // On a path 1000 long, cuts up to 0.1 apart merge, unless the join tolerance is larger still.
  const float merge = std::max(tol, length * 1e-4f);
  std::vector<float> taken;
  for (float s : positions) {
    // Arc lengths 0 and L are one point on a closed path, so a cut reported at both ends must
    // count once.
    if (path.closed && (s <= tol || std::fabs(length - s) <= tol)) s = 0.0f;
    const bool near = std::any_of(taken.begin(), taken.end(), [&](float k) { return std::fabs(k - s) <= merge; });
    if (!near) taken.push_back(s);
  }
  // Sorting comes after merging, so of two near-equal cuts the one given first stays, not the
  // smaller.
  std::stable_sort(taken.begin(), taken.end());
  return taken;
}

TrimSpan span_containing(const TrimPath& path, std::span<const float> positions, float s) {
  const float length = path_length(path);
  const TrimSpan whole{0.0f, length, false, true};
  if (path.closed) {
    const std::vector<float> u = usable_splits(path, positions);
    // A single cut on a closed path bounds nothing: going round from it leads back to it.
    if (u.size() < 2) return whole;
    for (std::size_t i = 0; i + 1 < u.size(); ++i) {
      if (u[i] <= s && s <= u[i + 1]) return {u[i], u[i + 1], false, false};
    }
    // The click lies before the first cut or after the last. With cuts 2 and 8 on a length of 10,
    // both 1 and 9 give the span from 8 through 0 to 2.
    return {u.back(), u.front(), true, false};
  }
  const float gap = std::max(length * 1e-6f, 1e-4f);
  std::vector<float> t;
  auto take = [&](float v) {
    if (t.empty() || std::fabs(v - t.back()) > gap) t.push_back(v);
  };
  take(0.0f);
  // The ends bound spans too. A cut at either end coincides with it and adds no entry, so two
  // entries or fewer mean nothing divides the path.
  for (float v : usable_splits(path, positions)) take(v);
  take(length);
  if (t.size() <= 2) return whole;
  std::size_t k = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    // Both bounds are inclusive, so a click exactly on a cut takes the earlier span: with cuts 3
    // and 7, position 3 gives 0 to 3.
    if (t[i] <= s && s <= t[i + 1]) {
      k = i;
      break;
    }
  }
  return {t[k], t[k + 1], false, false};
}

std::vector<PointF32> extract_span_points(const TrimPath& path, const TrimSpan& span) {
  if (span.whole) {
    std::vector<PointF32> out = path.points;
    if (path.closed && out.size() > 1) out.push_back(out.front());
    return out;
  }
  if (!span.wraps) return extract_forward(path, span.start, span.end);
  std::vector<PointF32> first = extract_forward(path, span.start, path_length(path));
  std::vector<PointF32> second = extract_forward(path, 0.0f, span.end);
  if (!first.empty() && !second.empty() && second.size() > 1) {
    const float dx = second.front().x - first.back().x;
    const float dy = second.front().y - first.back().y;
    // Both runs meet at the path's first point; within 1e-4 (squared, 1e-8) the second copy is
    // dropped.
    if (dx * dx + dy * dy < 1e-8f) second.erase(second.begin());
  }
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::optional<PickedPath> pick_path(std::span<const IndexedPath> all, PointF32 q, float pick_tolerance) {
  std::optional<PickedPath> best;
  float best_distance = 0.0f;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ClosestPoint c = closest_on_path(all[i].path, q);
    // Written as a negation so that a NaN distance is skipped as well.
    if (!(c.distance <= pick_tolerance)) continue;
    if (!best || c.distance < best_distance) {
      best = PickedPath{i, c.s};
      best_distance = c.distance;
    }
  }
  return best;
}

std::optional<TrimPreview> preview_trim_for_unit(std::span<const core::drawing::Shape> shapes,
                                                 core_types::units::Unit unit, float x, float y,
                                                 float pick_tolerance) {
  return with_trim_unit(unit, [&]() -> std::optional<TrimPreview> {
    const std::vector<IndexedPath> all = collect_paths(shapes);
    const std::optional<PickedPath> picked = pick_path(all, {x, y}, pick_tolerance);
    if (!picked) return std::nullopt;
    const IndexedPath& path = all[picked->index];
    const std::vector<float> cuts = intersections_on_path(path, all, picked->index);
    const TrimSpan span = span_containing(path.path, cuts, picked->s);
    return TrimPreview{extract_span_points(path.path, span), path.shape_index, span.whole};
  });
}

}  // namespace core::geometry::trim
