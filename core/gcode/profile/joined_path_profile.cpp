/*
 * Turns a chain of lines and arcs into cutting moves, either along the chain itself or shifted
 * sideways by half the cutter, and samples the chain into points for an offset. The shifted path
 * is built in stages: each segment is offset alone, neighbours are trimmed to a common crossing or
 * bridged by connectors, the whole is reversed on request, and only then is text written. A source
 * arc marked clockwise runs with increasing angle, the opposite of G2, so its flag is inverted on
 * the way to G-code. Neither writer moves the tool to its start.
 */
#include "core/gcode/profile/joined_path_profile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/circle_profile.hpp"
#include "core/gcode/profile/shared/arc_lines.hpp"
#include "core/gcode/profile/shared/intersections.hpp"
#include "core/geometry/arc_sweep.hpp"
#include "core/geometry/vector_math.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::profile::joined_path_profile {

namespace {

using namespace core::geometry::vector_math;
using core::drawing::ArcSegment;
using core::drawing::LineSegment;
using tool_compensation::ProfileType;

constexpr float kMoveTolerance = 0.0001f;

// The sweep is signed, so start angle plus sweep gives the end angle in either direction.
float source_sweep(const ArcSegment& arc) {
  return core::geometry::arc_sweep(
      arc.end_angle - arc.start_angle,
      arc.clockwise ? core::geometry::ArcTravel::Increasing : core::geometry::ArcTravel::Decreasing,
      core::geometry::ZeroSweep::Point);
}

float start_angle_of(const ArcSegment& arc) {
  // The rotation is in degrees while the arc's angles are in radians. It turns both ends alike, so
  // the sweep does without it.
  return arc.start_angle + arc.rotation * core::drawing::kDegreesToRadians;
}

PointF32 arc_point(const ArcSegment& arc, float fraction) {
  const float a = start_angle_of(arc) + fraction * source_sweep(arc);
  return {arc.center_x + arc.radius * std::cos(a), arc.center_y + arc.radius * std::sin(a)};
}

PointF32 segment_start(const JoinedPathSegment& s) {
  if (const auto* line = std::get_if<LineSegment>(&s)) return {line->start.x, line->start.y};
  return arc_point(std::get<ArcSegment>(s), 0.0f);
}

PointF32 segment_end(const JoinedPathSegment& s) {
  if (const auto* line = std::get_if<LineSegment>(&s)) return {line->end.x, line->end.y};
  return arc_point(std::get<ArcSegment>(s), 1.0f);
}

bool differs(PointF32 a, PointF32 b) {
  // Compared per axis, not as a distance: a gap of 0.00009 in both x and y still counts as the
  // same point.
  return std::fabs(a.x - b.x) > kMoveTolerance || std::fabs(a.y - b.y) > kMoveTolerance;
}

// An arc that would be written ending where it starts is read by controllers
// as a whole circle; unless one is meant, it goes as a straight move.
void write_arc(std::string& out, bool clockwise, PointF32 from, PointF32 to, PointF32 centre, bool long_way,
               const gcode::GCodeConfig& config) {
  if (!long_way && shared::arc_lines::written_alike(from, to, config)) {
    config.write_g1_xy_f(out, to.x, to.y, config.feed_rate);
    return;
  }
  // The centre is written relative to the arc's start, so `from` must be the place where the tool
  // stands.
  circle_profile::append_arc_with_feed(out, clockwise, to.x, to.y, centre.x - from.x, centre.y - from.y, config);
}

// The offset for a counter-clockwise loop, where a positive value lies outside: a cutter of
// diameter 6 gives 3 for outside, -3 for inside and pocket, 0 on the line.
float cut_side_offset(const gcode::GCodeConfig& config) {
  const float half = config.cutter_diameter / 2.0f;
  switch (config.profile_type) {
    case ProfileType::Inside:
    case ProfileType::Pocket:
      return -half;
    case ProfileType::Outside:
      return half;
    case ProfileType::OnLine:
      break;
  }
  return 0.0f;
}

// Shoelace area, positive for counter-clockwise. The last point is joined to the first here, so
// the points need not repeat it; fewer than three give 0.
float signed_area(const std::vector<PointF32>& pts) {
  if (pts.size() < 3) return 0.0f;
  float sum = 0.0f;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const PointF32 a = pts[i];
    const PointF32 b = pts[(i + 1) % pts.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum * 0.5f;
}

// A vector with no length comes back as zero instead of NaN.
PointF32 unit_or_floor(PointF32 v) { return divide(v, std::max(length(v), 1e-8f)); }

// Shifts one segment without regard to its neighbours; a positive offset goes to the right of
// travel. The line (0,0) to (10,0) with offset 3 has the left normal (0,1) and becomes (0,-3) to
// (10,-3).
CompSeg compensate(const JoinedPathSegment& s, float offset) {
  CompSeg c;
  if (const auto* line = std::get_if<LineSegment>(&s)) {
    const PointF32 a{line->start.x, line->start.y};
    const PointF32 b{line->end.x, line->end.y};
    const PointF32 d = sub(b, a);
    const float len = std::max(length(d), 1e-8f);
    const PointF32 n{-d.y / len, d.x / len};
    c.start = along(a, n, -offset);
    c.end = along(b, n, -offset);
    return c;
  }
  const auto& arc = std::get<ArcSegment>(s);
  const PointF32 centre{arc.center_x, arc.center_y};
  // An arc of increasing angle has its centre on the left, so a shift to the right enlarges it;
  // the other direction shrinks. The floor keeps the radius positive when the shift exceeds it:
  // radius 5 with -7 gives 1e-6, not -2.
  const float r = std::max(arc.clockwise ? arc.radius + offset : arc.radius - offset, 1e-6f);
  c.is_arc = true;
  // From here on the flag has the G-code sense: true means G2.
  c.clockwise = !arc.clockwise;
  c.long_way = std::fabs(source_sweep(arc)) > 3.1415927f;
  c.centre = centre;
  c.radius = r;
  c.start = along(centre, unit_or_floor(sub(arc_point(arc, 0.0f), centre)), r);
  c.end = along(centre, unit_or_floor(sub(arc_point(arc, 1.0f), centre)), r);
  return c;
}

// The direction of travel at a point of the segment; on an arc it is the radius turned a quarter
// towards the sense of rotation.
PointF32 tangent_at(const CompSeg& s, PointF32 at) {
  if (!s.is_arc) return unit_or_floor(sub(s.end, s.start));
  const PointF32 radial = unit_or_floor(sub(at, s.centre));
  return s.clockwise ? cw(radial) : ccw(radial);
}

// Crosses the endless lines through both segments, so the point may lie beyond their ends:
// (0,0)-(10,0) and (12,-5)-(12,5) give t = 1.2 and (12,0). Parallel lines give none.
std::optional<PointF32> line_line(PointF32 a0, PointF32 a1, PointF32 b0, PointF32 b1) {
  const PointF32 r = sub(a1, a0);
  const PointF32 s = sub(b1, b0);
  const float denom = cross(r, s);
  if (std::fabs(denom) < 1e-8f) return std::nullopt;
  const float t = cross(sub(b0, a0), s) / denom;
  return along(a0, r, t);
}

std::optional<PointF32> nearest(const std::vector<PointF32>& candidates, PointF32 to) {
  std::optional<PointF32> best;
  float best_d2 = 0.0f;
  for (const PointF32& c : candidates) {
    const float d2 = length_sq(sub(c, to));
    // The strict comparison keeps the first of equally near candidates.
    if (!best || d2 < best_d2) {
      best = c;
      best_d2 = d2;
    }
  }
  return best;
}

// Works on full circles and endless lines, which can cross twice, so the crossing nearest to the
// source joint is the one that belongs to this corner. None means that the gap needs connectors.
std::optional<PointF32> joint_crossing(const CompSeg& a, const CompSeg& b, PointF32 joint) {
  if (a.is_arc && b.is_arc) {
    return nearest(shared::intersections::circle_circle_intersections(a.centre, a.radius, b.centre, b.radius), joint);
  }
  if (a.is_arc) return nearest(line_circle_intersections(b.start, b.end, a.centre, a.radius), joint);
  if (b.is_arc) return nearest(line_circle_intersections(a.start, a.end, b.centre, b.radius), joint);
  return line_line(a.start, a.end, b.start, b.end);
}

// Bridges the gap between two shifted segments that have no crossing, returning pieces that run
// from the end of a to the start of b.
std::vector<CompSeg> connectors(const CompSeg& a, const CompSeg& b, PointF32 joint, ProfileType side) {
  const PointF32 from = a.end;
  const PointF32 to = b.start;
  // Ends that already meet need nothing; an arc between them would read as a
  // whole circle.
  if (!differs(from, to)) return {};
  const PointF32 ta = tangent_at(a, from);
  const PointF32 tb = tangent_at(b, to);
  const auto line = [](PointF32 s, PointF32 e) {
    CompSeg c;
    c.start = s;
    c.end = e;
    return c;
  };
  if (side == ProfileType::Inside) {
    // Extends a forwards and b backwards along their tangents to a sharp corner. The length 1000
    // only gives the lines a direction, since the crossing may lie beyond it; parallel tangents
    // get one straight piece.
    if (auto x = line_line(from, along(from, ta, 1000.0f), to, along(to, tb, -1000.0f))) {
      return {line(from, *x), line(*x, to)};
    }
    return {line(from, to)};
  }
  // Both shifted ends normally lie one offset away from the source joint, so an arc about the
  // joint rolls the cutter around the corner. Without a radius there is nothing to roll around,
  // and a straight piece serves.
  const float r = distance(from, joint);
  if (!(r > 1e-6f)) return {line(from, to)};
  const PointF32 ua = unit_or_floor(sub(from, joint));
  const PointF32 ub = unit_or_floor(sub(to, joint));
  CompSeg c;
  c.is_arc = true;
  // Each cross product is positive when travel at that end runs counter-clockwise about the joint.
  // A line east to (10,0) and straight back west, offset 3, leaves ends (10,-3) and (10,3); both
  // products are 1, so a G3 half circle rounds the tip.
  c.clockwise = cross(ua, ta) + cross(ub, tb) <= 0.0f;
  c.centre = joint;
  c.radius = r;
  c.start = from;
  c.end = to;
  return {c};
}

}  // namespace

std::vector<PointF32> sample_joined_path_points_for_clipper_offset(const std::vector<JoinedPathSegment>& segments,
                                                                   float spacing, float tolerance) {
  // Written as a negation so that a NaN spacing also takes the plain sampling.
  if (!(spacing > 0.0f)) return sample_joined_path_points(segments, tolerance);
  std::vector<PointF32> out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool first = i == 0;
    if (const auto* line = std::get_if<LineSegment>(&segments[i])) {
      if (first) out.push_back({line->start.x, line->start.y});
      // A later line adds only its end and relies on the previous segment having left its start in
      // the list.
      out.push_back({line->end.x, line->end.y});
      continue;
    }
    const auto& arc = std::get<ArcSegment>(segments[i]);
    const float sweep = source_sweep(arc);
    if (!std::isfinite(sweep)) continue;
    const PointF32 s = arc_point(arc, 0.0f);
    // The start is added only where it does not repeat the previous segment's end.
    if (first || out.empty() || differs(out.back(), s)) out.push_back(s);
    const float len = arc.radius * std::fabs(sweep);
    std::vector<float> params;
    if (len < 1e-7f) {
      params.push_back(1.0f);
    } else {
      // The fraction of the arc that puts a point about `spacing` from each end: length 10 and
      // spacing 0.1 give 0.01. The cap of 0.45 leaves at least a tenth of a short arc between the
      // two points.
      const float eps = std::clamp(spacing / len, 1e-6f, 0.45f);
      const float h = 1.0f - 2.0f * eps;
      const float step = core::shape_fill::joined_arc_step_angle(arc.radius, tolerance);
      const int n = static_cast<int>(core::shape_fill::joined_arc_step_count(std::fabs(sweep) * h, step, 0));
      const int q = std::max(n, 1);
      params.push_back(eps);
      for (int j = 1; j <= n - 1; ++j) params.push_back(eps + h * static_cast<float>(j) / static_cast<float>(q));
      params.push_back(1.0f - eps);
      // The pieces next to the ends are no wider than the step either.
      const std::uint32_t e = core::shape_fill::joined_arc_step_count(std::fabs(sweep) * eps, step, 1);
      for (std::uint32_t j = 1; j < e; ++j) {
        const float part = eps * static_cast<float>(j) / static_cast<float>(e);
        params.push_back(part);
        params.push_back(1.0f - part);
      }
      params.push_back(1.0f);
      // The end pieces were appended in mirrored pairs, so the fractions are out of order until
      // sorted; fractions closer than 1e-7 are then merged to avoid doubled points.
      std::sort(params.begin(), params.end());
      std::vector<float> kept;
      for (const float p : params) {
        if (!kept.empty() && p - kept.back() < 1e-7f) continue;
        kept.push_back(p);
      }
      params = std::move(kept);
    }
    for (const float p : params) {
      // Fraction 0 is the arc's start, which the list already holds.
      if (p > 1e-9f) out.push_back(arc_point(arc, p));
    }
    // Merging may have dropped fraction 1 in favour of one just below it, so the last point is set
    // to the true end.
    out.back() = arc_point(arc, 1.0f);
  }
  return out;
}

std::string generate_joined_path_online_gcode(const std::vector<JoinedPathSegment>& segments,
                                              const gcode::GCodeConfig& config, bool closed) {
  std::string out;
  if (segments.empty()) return out;
  const PointF32 first = segment_start(segments.front());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool last = i + 1 == segments.size();
    PointF32 end = segment_end(segments[i]);
    // The last segment of a closed path ends on the very first point, so rounding between the
    // source ends leaves no gap.
    if (closed && last) end = first;
    if (std::holds_alternative<LineSegment>(segments[i])) {
      config.write_g1_xy_f(out, end.x, end.y, config.feed_rate);
      continue;
    }
    const auto& arc = std::get<ArcSegment>(segments[i]);
    write_arc(out, !arc.clockwise, segment_start(segments[i]), end, PointF32{arc.center_x, arc.center_y},
              std::fabs(source_sweep(arc)) > 3.1415927f, config);
  }
  return out;
}

CompensatedPath generate_compensated_joined_path_gcode(const std::vector<JoinedPathSegment>& segments,
                                                       const gcode::GCodeConfig& config, bool closed, bool reverse) {
  CompensatedPath result;
  if (segments.empty()) return result;
  float offset = cut_side_offset(config);
  // Left and right trade places with the loop's direction, so a clockwise loop takes the opposite
  // sign: diameter 6 cut outside becomes -3, to the left of travel. An open path has no inside and
  // keeps the sign.
  if (closed && signed_area(sample_joined_path_points(segments)) < 0.0f) offset = -offset;

  const std::size_t n = segments.size();
  std::vector<CompSeg> comp;
  comp.reserve(n);
  for (const auto& s : segments) comp.push_back(compensate(s, offset));

  // joints[i] holds the connectors that follow segment i and stays empty where the two neighbours
  // were trimmed to a crossing.
  std::vector<std::vector<CompSeg>> joints(n);
  // A single closed segment has no joint with another; its loop is closed by
  // the final move back to the start.
  const std::size_t joint_count = closed && n > 1 ? n : n - 1;
  for (std::size_t i = 0; i < joint_count; ++i) {
    // On a closed path the last segment wraps round to the first.
    const std::size_t j = (i + 1) % n;
    const PointF32 joint = segment_end(segments[i]);
    if (auto x = joint_crossing(comp[i], comp[j], joint)) {
      // Both ends take the same point, so no gap remains. The point lies on each segment's own
      // line or circle, so a line that keeps some length still gives the same carrier for its
      // other joint.
      comp[i].end = *x;
      comp[j].start = *x;
    } else {
      joints[i] = connectors(comp[i], comp[j], joint, config.profile_type);
    }
  }

  std::vector<CompSeg> path;
  for (std::size_t i = 0; i < n; ++i) {
    path.push_back(comp[i]);
    path.insert(path.end(), joints[i].begin(), joints[i].end());
  }
  // Running the path backwards takes all three changes: the order of the pieces, the ends of each
  // piece and the sense of each arc. This happens after the offset, so the cut stays on the same
  // side of the outline.
  if (reverse) {
    std::reverse(path.begin(), path.end());
    for (CompSeg& s : path) {
      std::swap(s.start, s.end);
      s.clockwise = !s.clockwise;
    }
  }

  // Taken after trimming and reversal, as this is the point the caller has to bring the tool to.
  const PointF32 start = path.front().start;
  PointF32 at = start;
  std::string& out = result.text;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const CompSeg& s = path[k];
    // A gap left between two pieces is closed with a straight move, so that the next piece starts
    // where it should.
    if (k > 0 && differs(at, s.start)) {
      config.write_g1_xy_f(out, s.start.x, s.start.y, config.feed_rate);
      at = s.start;
    }
    if (s.is_arc) {
      // Starts from the tool's position rather than s.start, which may differ within the
      // tolerance, so that the centre offsets fit the real start.
      write_arc(out, s.clockwise, at, s.end, s.centre, s.long_way, config);
    } else {
      config.write_g1_xy_f(out, s.end.x, s.end.y, config.feed_rate);
    }
    at = s.end;
  }
  if (closed && differs(at, start)) config.write_g1_xy_f(out, start.x, start.y, config.feed_rate);
  result.start = start;
  return result;
}

// Treats p1 and p2 as an endless line. From (0,0) to (1,0) against centre (3,0) and radius 2, disc
// = 16 and the fractions are 5 and 1, giving (5,0) and (1,0); callers pick the one they need.
std::vector<PointF32> line_circle_intersections(PointF32 p1, PointF32 p2, PointF32 centre, float radius) {
  const PointF32 d = sub(p2, p1);
  const float dd = length_sq(d);
  // Points closer than 1e-5 define no direction, and dd is a divisor below.
  if (dd < 1e-10f) return {};
  const PointF32 f = sub(p1, centre);
  const float b = 2.0f * dot(f, d);
  const float disc = b * b - 4.0f * dd * (length_sq(f) - radius * radius);
  if (disc < 0.0f) return {};
  // The line touches the circle, and the two equal solutions are returned as one point.
  if (std::fabs(disc) < 1e-10f) return {along(p1, d, -b / (2.0f * dd))};
  const float root = std::sqrt(disc);
  return {along(p1, d, (root - b) / (2.0f * dd)), along(p1, d, (-root - b) / (2.0f * dd))};
}

}  // namespace core::gcode::profile::joined_path_profile
