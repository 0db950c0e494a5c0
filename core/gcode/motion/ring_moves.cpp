/*
 * Turns a closed ring into G1 cutting moves. One helper narrows the points to 32 bits, drops the
 * closing duplicate and sets the direction. The writer, the start lookup and the nearest-vertex
 * search all begin with it, so an index found by the search names the same vertex in the writer,
 * provided the ring and the configuration are unchanged. The writer then rotates the list to its
 * start, optionally thins it, closes it again and appends one line a move.
 */
#include "core/gcode/motion/ring_moves.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core::geometry {

namespace {

// The ring as 32-bit points without a repeated closing point, in cutting
// order: kept when exactly one of "outside or on-line cut" and "climb" holds.
std::vector<PointF32> oriented(const RingF64& ring, const core::gcode::gcode::GCodeConfig& s) {
  std::vector<PointF32> pts;
  pts.reserve(ring.size());
  for (const PointF64& p : ring) pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  // Compared after the narrowing, so ends that differ only beyond float precision count as one
  // point.
  if (pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
  using core::gcode::tool_compensation::ProfileType;
  const bool outward = s.profile_type == ProfileType::Outside || s.profile_type == ProfileType::OnLine;
  // Outside with climb gives true == true and reverses. The ring's last vertex then becomes index
  // 0, so indices only make sense on the oriented list.
  if (outward == s.climb) std::reverse(pts.begin(), pts.end());
  return pts;
}

float line_distance(PointF32 p, PointF32 a, PointF32 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  // Cross product over length: the distance to the endless line, not to the segment. It divides by
  // zero when a equals b, so the caller rules that out first.
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

float distance(PointF32 a, PointF32 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

std::vector<PointF32> simplify_collinear_points_bounded(const std::vector<PointF32>& p, float tolerance) {
  const std::size_t n = p.size();
  if (n < 3) return p;
  const std::size_t last = n - 1;
  std::vector<PointF32> out{p[0]};
  std::size_t anchor = 0;
  std::size_t j = 1;
  // The anchor is the last kept point and j the candidate after it. Each pass either keeps j as
  // the new anchor or stretches the line one point further.
  while (true) {
    const PointF32 q = p[j + 1];
    bool keep = true;
    if (!(distance(p[anchor], q) < 0.000001f)) {
      bool all_near = true;
      // All points skipped since the anchor are measured again against the longer line, so a slow
      // curve cannot drift away in small steps.
      for (std::size_t k = anchor + 1; k <= j; ++k) {
        // Negated so that a NaN distance counts as too far and the point stays.
        if (!(line_distance(p[k], p[anchor], q) <= tolerance)) {
          all_near = false;
          break;
        }
      }
      if (all_near) {
        if (j + 1 == last) break;
        ++j;
        keep = false;
      }
    }
    if (keep) {
      out.push_back(p[j]);
      anchor = j;
      if (j + 1 == last) break;
      ++j;
    }
  }
  out.push_back(p[last]);
  return out;
}

RingMoves polygon_to_gcode_impl(const RingF64& ring, const core::gcode::gcode::GCodeConfig& config,
                                std::size_t start_index, bool simplify) {
  RingMoves moves;
  std::vector<PointF32> pts = oriented(ring, config);
  if (pts.size() <= 2) return moves;
  const std::size_t k = std::min(start_index, pts.size() - 1);
  std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(k), pts.end());
  if (simplify) {
    const float s = config.is_inch() ? 0.03937008f : 1.0f;
    // Runs on the open list, so the start vertex and the vertex before the closing move both
    // survive, even when they lie on a straight line.
    pts = simplify_collinear_points_bounded(pts, 0.003f * s);
  }
  if (pts.size() == 1) {
    moves.start = pts.front();
    return moves;
  }
  if (!(pts.back() == pts.front())) pts.push_back(pts.front());
  moves.text.reserve(pts.size() * 32);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    config.write_g1_xy_f(moves.text, pts[i].x, pts[i].y, config.feed_rate);
  }
  moves.start = pts.front();
  return moves;
}

std::optional<PointF32> polygon_exterior_aligned_start_xy(const PolygonF64& polygon,
                                                          const core::gcode::gcode::GCodeConfig& config) {
  std::vector<PointF32> pts = oriented(polygon.exterior, config);
  if (pts.size() <= 2) return std::nullopt;
  return pts[std::min(config.start_point_index, pts.size() - 1)];
}

std::size_t polygon_start_index_nearest_to_point(const PolygonF64& polygon,
                                                 const core::gcode::gcode::GCodeConfig& config, float x, float y) {
  std::vector<PointF32> pts = oriented(polygon.exterior, config);
  if (pts.size() <= 2) return 0;
  float best = std::numeric_limits<float>::max();
  std::size_t index = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    float dx = pts[i].x - x, dy = pts[i].y - y;
    float d = dx * dx + dy * dy;
    // Strict, so the first of equal distances wins; squared distances are enough for the
    // comparison.
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

}  // namespace core::geometry
