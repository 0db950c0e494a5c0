/*
 * Turns shapes into point lists and measures along them by arc length. flatten_shape picks a route
 * by the kind of geometry, and the paths it returns can be fed to the measures. prefix_lengths is
 * the common base: point_at_s and closest_on_path read their arc lengths from it, and the extract
 * functions cut lists by those same lengths, so an s found by one can be handed to another for the
 * same path. Text flattening and joining read the thread's tolerance scale when they are called,
 * so the scale has to be set before them.
 */
#include "core/shape_geometry/trim/trim_path.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <variant>

#include "core/geometry/path_flatten.hpp"
#include "core/shape_geometry/fillet_outline.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shape_geometry/outline.hpp"

namespace core::geometry::trim {

namespace {

// One value per thread, so an inch trim on one thread leaves the tolerances of another alone.
// TrimToleranceScaleScope is what changes it.
thread_local float t_trim_scale = 1.0f;

// Compared with squared distances: 1e-10 squared is 1e-5 in project units, and it does not follow
// the tolerance scale.
constexpr float kSameEndSquared = 1e-10f;

float squared_distance(PointF32 a, PointF32 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

float distance(PointF32 a, PointF32 b) { return std::sqrt(squared_distance(a, b)); }

// A closed path has one segment per point, the last leading back to the start, so four points give
// 4 segments when closed and 3 when open.
std::size_t segment_count(const TrimPath& path) {
  const std::size_t n = path.points.size();
  if (n < 2) return 0;
  return path.closed ? n : n - 1;
}

// The modulo matters only for the closing segment: with four points, segment 3 ends at index 4 % 4
// = 0. The path must not be empty.
PointF32 segment_end(const TrimPath& path, std::size_t i) {
  return path.points[(i + 1) % path.points.size()];
}

// Appends the ring as a closed path unless it is too short or collapses.
void push_closed_ring(std::vector<TrimPath>& out, std::vector<PointF32> ring) {
  // Checked here because drop_duplicate_closing_point answers true for lists of two points or
  // fewer and would let them through.
  if (ring.size() <= 2) return;
  if (!drop_duplicate_closing_point(ring)) return;
  out.push_back({std::move(ring), true});
}

std::vector<TrimPath> flatten_text(const core::drawing::Shape& shape) {
  using core::fonts::text_layout::TextLayoutParams;
  const std::optional<TextLayoutParams> params = TextLayoutParams::from_text_geometry(shape.geometry);
  if (!params) return {};
  core::fonts::FontManager fonts;
  const auto layout = core::fonts::text_layout::layout_text_world_glyphs(fonts, *params);
  // The scale is read here, so the caller must already be inside with_trim_unit for an inch text
  // to get the finer tolerance.
  const float tolerance = 0.02f * trim_tolerance_scale();
  std::vector<TrimPath> out;
  for (const auto& glyph : layout.glyphs) {
    for (const auto& contour : glyph.paths) {
      if (contour.empty()) continue;
      const PolygonF64 polygon = core::geometry::path_to_polygon(contour, tolerance);
      for (std::vector<PointF32>& ring : core::geometry::polygon_to_rings(polygon)) {
        push_closed_ring(out, std::move(ring));
      }
    }
  }
  return out;
}

std::vector<TrimPath> flatten_region(const core::drawing::Region& region) {
  std::vector<TrimPath> out;
  for (const core::drawing::RegionComponent& component : region.components) {
    // The ring is taken by value, so the region keeps its points while the copy loses its repeated
    // closing point.
    push_closed_ring(out, component.exterior);
    for (const core::drawing::Ring& hole : component.holes) push_closed_ring(out, hole);
  }
  return out;
}

std::vector<TrimPath> flatten_outline(const core::drawing::Shape& shape) {
  std::vector<PointF32> points;
  bool closed = false;
  // The outline with corner treatments is tried first; the plain outline serves only when that
  // gives nothing.
  if (auto filleted = core::geometry::fillet_outline::filleted_shape_outline(shape)) {
    points = std::move(filleted->points);
    closed = filleted->closed;
  } else if (auto plain = core::geometry::outline::shape_outline(shape)) {
    points = std::move(plain->points);
    closed = plain->closed;
  } else {
    return {};
  }
  // The result can be ignored because the size check that follows rejects a closed list that has
  // shrunk to two points.
  drop_duplicate_closing_point(points);
  if (points.size() < (closed ? 3u : 2u)) return {};
  return {TrimPath{std::move(points), closed}};
}

}  // namespace

// ---- Tolerance scale ------------------------------------------------------------------

float trim_tolerance_scale() { return t_trim_scale; }

float trim_tolerance_scale_for_unit(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? kInchTrimToleranceScale : 1.0f;
}

// The old scale is saved in the initialiser, before the body overwrites it. Nested scopes
// therefore unwind in reverse order, each putting back what it found.
TrimToleranceScaleScope::TrimToleranceScaleScope(float scale) : previous_(t_trim_scale) { t_trim_scale = scale; }
TrimToleranceScaleScope::~TrimToleranceScaleScope() { t_trim_scale = previous_; }

// At the inch scale 0.05 × 0.03937008 is about 0.00197, still above the floor; the floor takes
// over for scales below 0.002.
float trim_join_tolerance() { return std::max(0.05f * trim_tolerance_scale(), 1e-4f); }

// ---- Flattening ---------------------------------------------------------------------------

bool drop_duplicate_closing_point(std::vector<PointF32>& points) {
  if (points.size() <= 2) return true;
  if (squared_distance(points.back(), points.front()) > kSameEndSquared) return true;
  points.pop_back();
  // Only a three-point list can fail here, since longer ones still have at least three points
  // after the pop.
  return points.size() > 2;
}

std::vector<TrimPath> flatten_shape(const core::drawing::Shape& shape) {
  using namespace core::drawing;
  if (std::holds_alternative<Text>(shape.geometry)) return flatten_text(shape);
  if (std::holds_alternative<RasterImage>(shape.geometry)) return {};
  if (const auto* region = std::get_if<Region>(&shape.geometry)) return flatten_region(*region);
  return flatten_outline(shape);
}

// ---- Measures ----------------------------------------------------------------------------

float path_length(const TrimPath& path) {
  float total = 0.0f;
  const std::size_t segments = segment_count(path);
  for (std::size_t i = 0; i < segments; ++i) total += distance(path.points[i], segment_end(path, i));
  return total;
}

PrefixLengths prefix_lengths(const TrimPath& path) {
  PrefixLengths out;
  const std::size_t n = path.points.size();
  if (n == 0) return out;
  out.at_point.reserve(n);
  out.at_point.push_back(0.0f);
  // at_point gets one entry per point and none for the closing segment, which shows only in the
  // total: a closed square of side 2 gives 0, 2, 4, 6 and total 8.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    out.at_point.push_back(out.at_point.back() + distance(path.points[i], path.points[i + 1]));
  }
  out.total = out.at_point.back();
  if (path.closed && n >= 2) out.total += distance(path.points[n - 1], path.points[0]);
  return out;
}

PointF32 point_at_s(const TrimPath& path, float s) {
  if (path.points.empty()) return {};
  const PrefixLengths c = prefix_lengths(path);
  const float total = c.total;
  // Also catches a single point, whose segment count is 0; without this return, segments - 1 below
  // would wrap around.
  if (total <= 1e-12f) return path.points.front();
  s = std::clamp(s, 0.0f, total);
  const std::size_t segments = segment_count(path);
  // Starts at the last segment, so an s that rounding pushes past the running lengths still lands
  // on the path.
  std::size_t seg = segments - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const float length = distance(path.points[i], segment_end(path, i));
    // An s exactly at a vertex belongs to the segment that ends there, with t = 1. For (0,0),
    // (10,0), (10,10) and s = 15, the first segment reaches only 10, the second is taken and t =
    // 0.5 gives (10,5).
    if (s <= c.at_point[i] + length + 1e-9f) {
      seg = i;
      break;
    }
  }
  const PointF32 a = path.points[seg];
  const PointF32 b = segment_end(path, seg);
  const float length = distance(a, b);
  const float t = length <= 1e-12f ? 0.0f : std::clamp((s - c.at_point[seg]) / length, 0.0f, 1.0f);
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

ClosestPoint closest_on_path(const TrimPath& path, PointF32 q) {
  const std::size_t segments = segment_count(path);
  if (segments == 0) return {0.0f, std::sqrt(FLT_MAX)};
  const PrefixLengths c = prefix_lengths(path);
  float best = FLT_MAX;
  ClosestPoint out;
  for (std::size_t i = 0; i < segments; ++i) {
    const PointF32 a = path.points[i];
    const PointF32 b = segment_end(path, i);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = 0.0f;
    // A segment of almost no length keeps t = 0 and is measured from its start, which avoids
    // dividing by zero.
    if (len2 >= 1e-16f) t = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0f, 1.0f);
    const PointF32 candidate{a.x + t * dx, a.y + t * dy};
    const float d2 = squared_distance(candidate, q);
    // The strict comparison is what leaves a tie with the earlier segment.
    if (d2 < best) {
      best = d2;
      out.s = c.at_point[i] + t * std::sqrt(len2);
    }
  }
  out.distance = std::sqrt(best);
  return out;
}

std::vector<PointF32> extract_forward(const TrimPath& path, float a, float b) {
  if (a > b + 1e-8f || path.points.empty()) return {};
  const PrefixLengths c = prefix_lengths(path);
  std::vector<PointF32> out{point_at_s(path, a)};
  const std::size_t segments = segment_count(path);
  for (std::size_t i = 0; i < segments; ++i) {
    const bool closing = path.closed && i + 1 == path.points.size();
    // at_point has no entry after the last point, so the end of the closing segment must come from
    // the total.
    const float end = closing ? c.total : c.at_point[i + 1];
    // Vertices within 1e-6 of a or b are left out, as point_at_s supplies those two points itself.
    if (end > a + 1e-6f && end < b - 1e-6f) out.push_back(segment_end(path, i));
  }
  const PointF32 last = point_at_s(path, b);
  if (squared_distance(last, out.back()) >= 1e-8f) out.push_back(last);
  return out;
}

std::vector<PointF32> extract_closed_forward(const TrimPath& path, float a, float b) {
  if (path.points.empty()) return {};
  const float total = prefix_lengths(path).total;
  // Tested before the direction, so that an a slightly beyond b through rounding does not wrap
  // round the whole ring.
  if (std::fabs(b - a) <= std::max(total * 1e-6f, 1e-4f)) return {point_at_s(path, a)};
  if (a <= b) return extract_forward(path, a, b);
  std::vector<PointF32> first = extract_forward(path, a, total);
  std::vector<PointF32> second = extract_forward(path, 0.0f, b);
  // The first part ends at the ring's start and the second begins there. On a square of side 2,
  // from 7 to 1, they are (0,1), (0,0) and (0,0), (1,0); the repeated (0,0) goes.
  if (!first.empty() && !second.empty() && second.size() > 1 &&
      squared_distance(second.front(), first.back()) < 1e-8f) {
    second.erase(second.begin());
  }
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TrimPath concat_paths(std::span<const PointF32> a, std::span<const PointF32> b) {
  const float tol = trim_join_tolerance();
  TrimPath out;
  out.points.assign(a.begin(), a.end());
  std::size_t skip = 0;
  // The point of a is the one that stays, so a keeps its exact coordinates and b gives way by up
  // to the tolerance.
  if (!a.empty() && !b.empty() && squared_distance(b.front(), a.back()) <= tol * tol) skip = 1;
  out.points.insert(out.points.end(), b.begin() + static_cast<std::ptrdiff_t>(skip), b.end());
  if (out.points.size() >= 3 && squared_distance(out.points.front(), out.points.back()) <= tol * tol) {
    out.closed = true;
    // An end that is near the start but not equal to it stays as a vertex, and a very short
    // segment closes the ring.
    if (squared_distance(out.points.front(), out.points.back()) <= kSameEndSquared) out.points.pop_back();
  }
  return out;
}

bool point_in_closed_path(std::span<const PointF32> points, float x, float y) {
  const std::size_t n = points.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const PointF32 pi = points[i];
    const PointF32 pj = points[j];
    // Counts the edges crossed by a ray towards +x. The half-open test on y counts a vertex shared
    // by two edges once and skips horizontal edges before the division. In a 4 by 4 square at the
    // origin, (2,2) crosses only the edge at x = 4, so it is inside.
    if ((y < pj.y) != (y < pi.y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y + 1e-18f)) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace core::geometry::trim
