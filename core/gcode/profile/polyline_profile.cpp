/*
 * Turns a polyline into the body text of one cutting pass and works out where that pass begins.
 * Each call builds its own PassPlan: plan_pass settles offset, direction, path, corner maps and
 * start, and reorder_loop then rotates some closed paths to begin at the start corner. The result
 * goes to the corner writer when corners may be rounded or relieved, to the sharp-loop writer for
 * other closed paths, and to plain cuts otherwise. The start position comes from the same plan
 * before rotation, so text and start agree only when both are asked for with equal arguments.
 */
#include "core/gcode/profile/polyline_profile.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/polyline_corners.hpp"
#include "core/gcode/profile/start_anchor.hpp"

namespace core::gcode::profile::polyline_profile {

using fillet::FilletType;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

namespace {

// Compares each axis on its own. From 16 upwards neighbouring 32-bit floats lie more than 1e-6
// apart, so there only equal coordinates match.
bool same_point(PointF32 a, PointF32 b) { return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f; }

// The right-hand unit normal of b − a; zero for an edge without length.
PointF32 right_normal(PointF32 a, PointF32 b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len_sq = dx * dx + dy * dy;
  // Written as a negated comparison so that a NaN length also returns the zero normal instead of
  // reaching the division.
  if (!(len_sq > 0.0f)) return {};
  const float len = std::sqrt(len_sq);
  // With y up, travel from (0, 0) to (10, 0) gives (0, −1), which is the right-hand side.
  return {dy / len, -dx / len};
}

PointF32 moved(PointF32 p, PointF32 normal, float distance) {
  return {p.x + normal.x * distance, p.y + normal.y * distance};
}

float squared_distance(PointF32 a, PointF32 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The index among the first `count` points nearest to `to`, the lowest on a
// tie.
std::uint64_t nearest_index(const std::vector<PointF32>& points, std::uint64_t count, PointF32 to) {
  std::uint64_t best = 0;
  float best_distance = 0.0f;
  // The clamp lets callers pass a count beyond the list; an empty list gives 0, so the result is
  // no proof that a point exists. The strict comparison below keeps the lowest index on a tie.
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, points.size()); ++i) {
    const float d = squared_distance(points[i], to);
    if (i == 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// The number of corners of a closed point list: one less than its points
// when the last repeats the first.
std::uint64_t ring_corners(const std::vector<PointF32>& points) {
  const std::uint64_t n = points.size();
  return n >= 2 && same_point(points.front(), points.back()) ? n - 1 : n;
}

// Half the cutter to the cut side: negative inside and in pockets, positive
// outside, none on the line.
float side_offset(const GCodeConfig& config) {
  // A cutter of 6 gives −3 inside and +3 outside. The sign suits a counter-clockwise loop, whose
  // right-hand side is the outside.
  const float half = config.cutter_diameter / 2.0f;
  switch (config.profile_type) {
    case ProfileType::Inside:
    case ProfileType::Pocket: return -half;
    case ProfileType::Outside: return half;
    case ProfileType::OnLine: break;
  }
  return 0.0f;
}

// The cut side, offsets, direction and start of one pass, and the path with
// its corner maps ready for the corner writer.
struct PassPlan {
  float offset = 0.0f;          // d: signed by the cut side
  float applied_offset = 0.0f;  // d′: the offset that puts the path on the cut side of this winding
  // Stays false for a pocket although its offset is not zero, so a pocket pass carries no drawn
  // corners.
  bool has_offset = false;
  bool reverse = false;
  bool orientation = false;  // the path is cut clockwise
  bool auto_rounding = false;
  bool mid_edge = false;
  // True only when the point list itself was turned round. A reversed mid-edge pass keeps the list
  // order and leaves the backward walk to the writer.
  bool off_reversed = false;
  std::vector<PointF32> path;
  CornerRadii radii;
  CornerTypes types;
  std::optional<std::vector<PointF32>> drawn;
  PassStart start;
  // Counts in the path as planned. reorder_loop does not reset it, so after the rotation it no
  // longer names the start corner.
  std::uint64_t start_index = 0;  // s
  std::uint64_t corners = 0;      // m of a closed path
  bool reordered = false;
};

// Every step of the entry before the loop is reordered and written. Needs
// at least two points.
PassPlan plan_pass(const std::vector<PointF32>& points, const CornerRadii& radii, const CornerTypes& types,
                   const GCodeConfig& config, bool clockwise, bool closed) {
  PassPlan plan;
  const ProfileType side = config.profile_type;
  plan.offset = side_offset(config);
  // On a clockwise loop the right-hand side is the inside, so the sign flips: an outside cut with
  // a cutter of 6 uses −3 there. Open paths keep the sign.
  plan.applied_offset = closed && clockwise ? -plan.offset : plan.offset;
  plan.has_offset = (side == ProfileType::Inside || side == ProfileType::Outside) && std::fabs(plan.offset) > 1e-6f;
  const bool wants_clockwise = config.climb ? (side == ProfileType::Outside || side == ProfileType::OnLine)
                                            : (side == ProfileType::Inside || side == ProfileType::Pocket);
  // Open paths and pockets count as not clockwise, so for them the reversal below depends on side
  // and milling direction alone.
  const bool runs_clockwise = closed && clockwise && side != ProfileType::Pocket;
  // A clockwise outside loop under conventional milling runs clockwise but should not, so it is
  // reversed; under climb milling it stays as drawn.
  plan.reverse = runs_clockwise != wants_clockwise;
  plan.orientation = clockwise != plan.reverse;
  if (!config.sharp_corners) {
    // A closed path is rounded on outside cuts only. An open one has no outside of its own, so
    // side and winding decide together: inside when clockwise, outside when counter-clockwise.
    if (closed)
      plan.auto_rounding = side == ProfileType::Outside;
    else
      plan.auto_rounding = side == ProfileType::Inside ? clockwise : side == ProfileType::Outside && !clockwise;
  }
  // An open path has no edge to start half-way along; run backwards it
  // starts at its last point like any reversed open path.
  plan.mid_edge = closed && config.start_point_mid_edge;

  const std::uint64_t n = points.size();
  std::vector<PointF32> off = calculate_parallel_offset(points, plan.applied_offset);
  if (closed && off.size() > 2) {
    // The offset list moves its two ends along one edge normal each, which splits the seam of a
    // loop. For a counter-clockwise square from (0, 0) offset by 3 they land on (0, −3) and (−3,
    // 0); both become the mitre (−3, −3). The previous point is n − 2 because n − 1 repeats the
    // first.
    const PointF32 seam = calculate_offset_point_middle(points[n - 2], points[0], points[1], plan.applied_offset);
    off.front() = seam;
    off.back() = seam;
  }
  plan.off_reversed = plan.reverse && !plan.mid_edge;
  if (plan.off_reversed) std::reverse(off.begin(), off.end());

  if (!closed) {
    plan.start.point = off.front();
  } else {
    const std::uint64_t m = ring_corners(off);
    plan.corners = m;
    // An index past the last corner selects the last corner. With at least two points m is at
    // least 1, so m − 1 cannot wrap.
    std::uint64_t s = std::min<std::uint64_t>(m - 1, config.start_point_index);
    if (plan.mid_edge) {
      plan.start.mid_edge = true;
      if (m < 2) {
        plan.start.point = off[s];
      } else {
        // The modulo makes the edge after the last corner run back to corner 0.
        const PointF32 a = off[s], b = off[(s + 1) % m];
        plan.start.point = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      }
    } else {
      // The reversed list still begins with corner 0, so corner k now sits at (m − k) mod m: with
      // four corners, 1 moves to 3 and 0 stays.
      if (plan.reverse) s = (m - s) % m;
      plan.start.point = off[s];
    }
    plan.start_index = s;
  }

  if (plan.off_reversed) {
    // The maps are keyed by point index, so they must be re-keyed exactly when the list was turned
    // round. The drawn points go in, as the keys belong to them.
    plan.radii = shared::direction::map_corner_fillets_for_reversal_with_points(radii, n, closed, points);
    plan.types = map_fillet_types_for_reversal(types, n, closed, points);
  } else {
    plan.radii = radii;
    plan.types = types;
    if (plan.reverse && plan.mid_edge) {
      // The writer walks the ring backwards: a T-bone along the entry edge
      // lies along the exit edge of the reversed walk.
      for (auto& [k, type] : plan.types) {
        if (type == FilletType::TBoneEntry)
          type = FilletType::TBoneExit;
        else if (type == FilletType::TBoneExit)
          type = FilletType::TBoneEntry;
      }
    }
  }

  if (plan.has_offset) {
    std::vector<PointF32> drawn = points;
    // Entry i must be the drawn corner behind path point i, so this list follows the same reversal
    // as the path.
    if (plan.off_reversed) std::reverse(drawn.begin(), drawn.end());
    // The ends may differ by up to 1e-6 and still count as closed; this makes the repetition
    // exact.
    if (closed && !drawn.empty()) drawn.back() = drawn.front();
    plan.drawn = std::move(drawn);
  }
  plan.path = std::move(off);
  return plan;
}

// Text and start position both ask this, so they take the same branch. Mid-edge starts are left
// out because the writer finds their edge from an index into the unrotated path.
bool wants_reordering(const PassPlan& plan, const GCodeConfig& config, bool closed) {
  return closed && plan.path.size() >= 3 && !plan.mid_edge &&
         (plan.auto_rounding || !plan.radii.empty() || (config.sharp_corners && config.start_point_index != 0));
}

// The same length in both units: 1 / 25.4 = 0.03937008.
float relief_tolerance(const GCodeConfig& config) { return config.is_inch() ? 0.03937008f : 1.0f; }

// Rotates the closed path, its maps and its drawn corners to begin at the
// start corner; the start becomes the point where the cut leaves it.
void reorder_loop(PassPlan& plan, const GCodeConfig& config, bool closed) {
  const float half = config.cutter_diameter / 2.0f;
  const std::uint64_t s = plan.start_index;
  // Reads the plan's path and maps in their old order, so the plan is only overwritten once
  // everything below has been derived from them.
  shared::direction::AdjustedStart adjusted = shared::direction::calculate_adjusted_start_and_reorder_points(
      plan.path, plan.radii, plan.types, plan.auto_rounding, closed, plan.drawn, plan.has_offset,
      config.profile_type, plan.orientation, s, half, plan.start.point, relief_tolerance(config));
  const std::uint64_t m = plan.corners;
  const std::uint64_t first = s % m;
  CornerTypes types;
  for (const auto& [k, type] : plan.types) {
    // Adding m before subtracting keeps the unsigned value from wrapping. With four corners and
    // start 3, key 3 becomes 0 and key 0 becomes 1; keys past the corners are dropped.
    if (k < m) types[(k + m - first) % m] = type;
  }
  if (plan.drawn && plan.drawn->size() >= 2) {
    const std::vector<PointF32>& drawn = *plan.drawn;
    const std::uint64_t count = drawn.size();
    // The rotation is recovered by position: the new first point is looked up in the old path,
    // without its closing repeat. This has to happen before plan.path is replaced.
    const std::uint64_t turn = nearest_index(plan.path, plan.path.size() - 1, adjusted.points.front());
    std::vector<PointF32> rotated;
    rotated.reserve(count);
    // Drawn corners A B C D A with a turn of 2 become C D A B, and the next line closes them with
    // C.
    for (std::uint64_t i = 0; i + 1 < count; ++i) rotated.push_back(drawn[(turn + i) % (count - 1)]);
    rotated.push_back(rotated.front());
    plan.drawn = std::move(rotated);
  }
  plan.path = std::move(adjusted.points);
  plan.radii = std::move(adjusted.radii);
  plan.types = std::move(types);
  plan.start.point = adjusted.start;
  plan.reordered = true;
}

CornerPathSettings writer_settings(const PassPlan& plan, const GCodeConfig& config, bool clockwise, bool closed) {
  CornerPathSettings settings;
  settings.offset = plan.offset;
  settings.closed = closed;
  settings.auto_rounding = plan.auto_rounding;
  settings.orientation = plan.orientation;
  settings.clockwise = clockwise;
  settings.drawn = plan.drawn;
  settings.start = plan.start;
  settings.mid_edge = plan.mid_edge;
  // Counted on the path as it stands now, so the settings must be built after any rotation of the
  // plan they go with.
  const std::uint64_t m = ring_corners(plan.path);
  settings.mid_edge_index = std::min<std::uint64_t>(m == 0 ? 0 : m - 1, config.start_point_index);
  settings.reverse = plan.reverse;
  return settings;
}

// The rapid of a single point: moved by the applied offset along both axes.
PointF32 single_point(PointF32 point, const GCodeConfig& config, bool clockwise, bool closed) {
  const float offset = side_offset(config);
  // Repeats the sign rule of plan_pass, which cannot be used here because it needs two points.
  // With an offset of 3, (10, 20) goes to (13, 23), or to (7, 17) when closed and clockwise.
  const float applied = closed && clockwise ? -offset : offset;
  return {point.x + applied, point.y + applied};
}

}  // namespace

std::vector<PointF32> calculate_parallel_offset(const std::vector<PointF32>& points, float distance) {
  const std::uint64_t n = points.size();
  if (n < 2) return points;
  std::vector<PointF32> out(n);
  // An end point has only one edge to follow. For a closed path plan_pass replaces both ends
  // afterwards.
  out[0] = moved(points[0], right_normal(points[0], points[1]), distance);
  out[n - 1] = moved(points[n - 1], right_normal(points[n - 2], points[n - 1]), distance);
  for (std::uint64_t i = 1; i + 1 < n; ++i)
    out[i] = calculate_offset_point_middle(points[i - 1], points[i], points[i + 1], distance);
  return out;
}

PointF32 calculate_offset_point_middle(PointF32 previous, PointF32 corner, PointF32 next, float distance) {
  const PointF32 u1 = right_normal(previous, corner);
  const PointF32 u2 = right_normal(corner, next);
  const PointF32 p1 = moved(previous, u1, distance), p2 = moved(corner, u1, distance);
  const PointF32 p3 = moved(corner, u2, distance), p4 = moved(next, u2, distance);
  // This is the cross product of the two edges, so it shrinks with their lengths as well as with
  // the angle between them.
  const float denominator = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
  if (std::fabs(denominator) < 1e-10f) {
    // Scaling the mean back to unit length keeps the full distance even when one normal is zero:
    // (0, 0) and (0, −1) average to (0, −0.5), which becomes (0, −1).
    const PointF32 mean{(u1.x + u2.x) / 2.0f, (u1.y + u2.y) / 2.0f};
    const float len = std::sqrt(mean.x * mean.x + mean.y * mean.y);
    if (len == 0.0f) return moved(corner, u1, distance);
    return moved(corner, {mean.x / len, mean.y / len}, distance);
  }
  // The position along the first moved edge, which may lie beyond its ends. For (0, 0), (10, 0),
  // (10, 10) and distance 2 it is 120 / 100 = 1.2, giving (12, −2).
  const float u = ((p3.y - p4.y) * (p1.x - p3.x) - (p1.y - p3.y) * (p3.x - p4.x)) / denominator;
  return {p1.x + (p2.x - p1.x) * u, p1.y + (p2.y - p1.y) * u};
}

CornerTypes map_fillet_types_for_reversal(const CornerTypes& types, std::uint64_t count, bool closed,
                                          const std::vector<PointF32>& points) {
  std::uint64_t m = count;
  if (closed && points.size() >= 2 && same_point(points.front(), points.back()) && m > 0) m -= 1;
  CornerTypes mapped;
  for (const auto& [k, type] : types) {
    // Also guards the arithmetic below: m − 1 − k cannot wrap, and with m = 0 no key reaches the
    // modulo.
    if (k >= m) continue;
    FilletType swapped = type;
    if (type == FilletType::TBoneEntry) swapped = FilletType::TBoneExit;
    if (type == FilletType::TBoneExit) swapped = FilletType::TBoneEntry;
    mapped[closed ? (m - k) % m : m - 1 - k] = swapped;
  }
  return mapped;
}

std::string generate_polyline_with_fillets_map(const std::vector<PointF32>& points, const CornerRadii& radii,
                                               const CornerTypes& types, const GCodeConfig& config, bool clockwise,
                                               bool closed) {
  std::string out;
  if (points.empty()) return out;
  if (points.size() == 1) {
    const PointF32 p = single_point(points[0], config, clockwise, closed);
    config.write_g0_xy(out, p.x, p.y);
    return out;
  }
  PassPlan plan = plan_pass(points, radii, types, config, clockwise, closed);
  if (wants_reordering(plan, config, closed)) reorder_loop(plan, config, closed);

  // Radii or automatic rounding select the corner writer; a corner type without either does not.
  if (plan.auto_rounding || !plan.radii.empty()) {
    generate_polyline_with_fillets_selective(out, plan.path, config, plan.radii, plan.types,
                                             writer_settings(plan, config, clockwise, closed));
    return out;
  }
  if (!closed || plan.path.size() < 3) {
    for (std::uint64_t i = 1; i < plan.path.size(); ++i)
      config.write_g1_xy_f(out, plan.path[i].x, plan.path[i].y, config.feed_rate);
    return out;
  }
  const std::uint64_t m = ring_corners(plan.path);
  // The path may have been rotated since the start index was set, so a corner start is found again
  // by its position. A mid-edge path is never rotated, and its index still holds.
  const std::uint64_t loop_start = plan.mid_edge ? plan.start_index : nearest_index(plan.path, m, plan.start.point);
  start_anchor::emit_sharp_closed_loop(out, plan.path, m, loop_start, plan.mid_edge, !plan.reverse, config,
                                       plan.start.point, config.feed_rate);
  return out;
}

PointF32 calculate_polyline_start_position(const std::vector<PointF32>& points, const CornerRadii& radii,
                                           const CornerTypes& types, const GCodeConfig& config, bool clockwise,
                                           bool closed) {
  if (points.empty()) return {};
  if (points.size() == 1) return single_point(points[0], config, clockwise, closed);
  PassPlan plan = plan_pass(points, radii, types, config, clockwise, closed);
  // Without reordering the planned start is final. Otherwise the plan is deliberately left
  // unrotated, since start_index and the maps used below refer to that order.
  if (!wants_reordering(plan, config, closed)) return plan.start.point;
  // The pass ends where the treatment of its start corner ends: begin there.
  return closed_corner_exit(plan.path, config, plan.radii, plan.types,
                            writer_settings(plan, config, clockwise, closed), plan.start_index);
}

std::pair<std::string, PointF32> generate_polyline_with_fillets_map_and_start_position(
    const std::vector<PointF32>& points, const CornerRadii& radii, const CornerTypes& types,
    const GCodeConfig& config, bool clockwise, bool closed) {
  if (points.empty()) return {std::string(), PointF32{}};
  // Each call plans the pass afresh from the same arguments, which is what makes the start fit the
  // text.
  PointF32 start = calculate_polyline_start_position(points, radii, types, config, clockwise, closed);
  return {generate_polyline_with_fillets_map(points, radii, types, config, clockwise, closed), start};
}

PointF32 profile_loop_start_anchor_xy(const std::vector<PointF32>& points, const CornerRadii& radii,
                                      const CornerTypes& types, const GCodeConfig& config, bool clockwise,
                                      std::uint64_t start_index, bool mid_edge) {
  if (points.empty()) return {};
  // The start choice is set on a copy, so the caller's configuration keeps its own.
  GCodeConfig anchored = config;
  anchored.start_point_index = start_index;
  anchored.start_point_mid_edge = mid_edge;
  std::vector<PointF32> ring = points;
  // A single point is not doubled; it is handled as a one-point pass and moved by the offset along
  // both axes.
  if (ring.size() >= 2 && !same_point(ring.front(), ring.back())) ring.push_back(ring.front());
  return calculate_polyline_start_position(ring, radii, types, anchored, clockwise, true);
}

}  // namespace core::gcode::profile::polyline_profile
