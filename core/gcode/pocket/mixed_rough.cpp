/*
 * Turns a rectangle with rounded, coved or sharp corners into a closed chain of segments, then
 * reorders that chain, writes it as feed moves or flattens it into a polygon. A segment stores
 * only its end, so its start is read from its predecessor, cyclically, and reordering has to keep
 * that link intact. Building, reversing and rotating work in the rectangle's own frame; the
 * placement is applied only on output. Rotation must be told whether the loop was reversed, since
 * that decides on which side of a rounded corner the loop begins.
 */
#include "core/gcode/pocket/mixed_rough.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

using core::geometry::PointF64;

namespace {

// Into [0, limit]; NaN and a negative limit give 0.
double clamp_radius(double r, double limit) {
  if (!(r > 0.0)) return 0.0;
  // The lower bound is applied last: r = 1 with limit = -0.5 gives a minimum of -0.5, which the
  // maximum raises to 0.
  return std::max(0.0, std::min(r, limit));
}

MixedRoughSegment line_to(double x, double y) { return {MixedRoughSegment::Kind::Line, false, {x, y}, {}}; }

MixedRoughSegment arc_to(bool ccw, double x, double y, double cx, double cy) {
  return {MixedRoughSegment::Kind::Arc, ccw, {x, y}, {cx, cy}};
}

// The loop must not be empty, since index 0 reads the last segment.
PointF64 start_of(const MixedRoughLoop& loop, std::size_t i) {
  return i == 0 ? loop.back().end : loop[i - 1].end;
}

}  // namespace

MixedRoughLoop build_mixed_rounded_rect_segments_with_radii(std::array<double, 4>& radii,
                                                            const std::array<std::uint8_t, 4>& internal_corners,
                                                            double hw, double hh, double u) {
  // With positive half sizes this cap keeps two radii on one side from adding up to more than the
  // side, so no edge runs backwards.
  const double limit = std::min(hw, hh);
  for (double& r : radii) r = clamp_radius(r, limit);
  const double threshold = 0.01 * u;

  MixedRoughLoop loop;
  loop.reserve(8);
  // One corner: `end` is where its arc ends (counter-clockwise), `centre` the
  // round's centre, `corner` the corner point (the cove's centre).
  auto corner = [&](int k, PointF64 end, PointF64 centre, PointF64 point) {
    // The sharp test comes first, so a cove flag has no effect on a corner without a real radius.
    // With r = 0.005 and u = 1 the edge stops 0.005 short and this line covers the rest.
    if (radii[k] <= threshold) {
      loop.push_back(line_to(point.x, point.y));
    } else if (internal_corners[k] & 1u) {
      // Cove and round share both end points and differ in centre and sense. For corner 2 with r =
      // 2 on half sizes 10 and 5, either arc runs from (8, -5) to (10, -3), the cove about (10,
      // -5) and the round about (8, -3).
      loop.push_back(arc_to(false, end.x, end.y, point.x, point.y));
    } else {
      loop.push_back(arc_to(true, end.x, end.y, centre.x, centre.y));
    }
  };
  const double r0 = radii[0], r1 = radii[1], r2 = radii[2], r3 = radii[3];
  loop.push_back(line_to(hw - r2, -hh));
  corner(2, {hw, r2 - hh}, {hw - r2, r2 - hh}, {hw, -hh});
  loop.push_back(line_to(hw, hh - r1));
  corner(1, {hw - r1, hh}, {hw - r1, hh - r1}, {hw, hh});
  loop.push_back(line_to(r0 - hw, hh));
  corner(0, {-hw, hh - r0}, {r0 - hw, hh - r0}, {-hw, hh});
  loop.push_back(line_to(-hw, r3 - hh));
  corner(3, {r3 - hw, -hh}, {r3 - hw, r3 - hh}, {-hw, -hh});
  return loop;
}

MixedRoughLoop reverse_mixed_rough_segments(MixedRoughLoop loop) {
  if (loop.empty()) return loop;
  const std::size_t n = loop.size();
  MixedRoughLoop out;
  out.reserve(n);
  for (std::size_t i = n; i-- > 0;) {
    MixedRoughSegment s = loop[i];
    // The lookup needs the ends of the original order, which is why the result is collected in a
    // second vector.
    s.end = start_of(loop, i);
    if (s.kind == MixedRoughSegment::Kind::Arc) s.ccw = !s.ccw;
    out.push_back(s);
  }
  return out;
}

MixedRoughLoop rotate_mixed_rough_segments_to_corner(MixedRoughLoop loop, std::uint32_t corner,
                                                     const std::array<float, 4>& radii, bool reversed, double hw,
                                                     double hh, double radius_scale, double u) {
  if (loop.empty()) return loop;
  const double limit = std::min(hw, hh);
  const std::uint32_t k = corner & 3u;
  // The product is taken in float, so the target may miss the loop's own point by a rounding
  // error; the search below therefore takes the nearest start and does not ask for equality.
  const double r = clamp_radius(static_cast<double>(radii[k] * static_cast<float>(radius_scale)), limit);
  const double threshold = 0.01 * u;

  static constexpr double kSign[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  PointF64 target{kSign[k][0] * hw, kSign[k][1] * hh};
  if (r > threshold) {
    // The arc leaves the corner along the next edge in the direction of
    // travel: counter-clockwise 0→left edge, 1→top, 2→right, 3→bottom.
    const bool leaves_along_y = (k % 2 == 0) != reversed;
    // Corner 1 with r = 2 on half sizes 10 and 5 gives the target (8, 5) going forward and (10, 3)
    // in reverse.
    if (leaves_along_y) {
      target.y -= kSign[k][1] * r;
    } else {
      target.x -= kSign[k][0] * r;
    }
  }

  const bool has_line = std::any_of(loop.begin(), loop.end(),
                                    [](const MixedRoughSegment& s) { return s.kind == MixedRoughSegment::Kind::Line; });
  std::size_t best = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < loop.size(); ++i) {
    if (has_line && loop[i].kind != MixedRoughSegment::Kind::Line) continue;
    const PointF64 s = start_of(loop, i);
    const double d = (s.x - target.x) * (s.x - target.x) + (s.y - target.y) * (s.y - target.y);
    // The strict comparison keeps the earliest segment on a tie.
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(best), loop.end());
  return loop;
}

std::pair<std::string, PointF64> emit_mixed_roughing_gcode_lines(const MixedRoughLoop& loop,
                                                                  const LoopPlacement& placement,
                                                                  const core::gcode::gcode::GCodeConfig& config,
                                                                  double skip_tolerance) {
  using core::gcode::gcode::append_feed;
  using core::gcode::gcode::append_length;
  if (loop.empty()) return {std::string(), placement.place({0.0, 0.0})};

  const PointF64 start = placement.place(loop.back().end);
  std::string out;
  PointF64 last = start;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const MixedRoughSegment& s = loop[i];
    const PointF64 end = placement.place(s.end);
    // The first segment is exempt, so a loop that is not empty yields at least one move. A skipped
    // end does not advance `last`, so tiny steps add up: at tolerance 0.0001, steps of 0.00004 are
    // skipped twice and written at 0.00012.
    if (i > 0 && std::fabs(end.x - last.x) < skip_tolerance && std::fabs(end.y - last.y) < skip_tolerance) continue;
    if (s.kind == MixedRoughSegment::Kind::Line) {
      out += "G1 X";
    } else {
      out += s.ccw ? "G3 X" : "G2 X";
    }
    append_length(out, static_cast<float>(end.x), config.decimals);
    out += " Y";
    append_length(out, static_cast<float>(end.y), config.decimals);
    if (s.kind == MixedRoughSegment::Kind::Arc) {
      const PointF64 from = placement.place(start_of(loop, i));
      const PointF64 centre = placement.place(s.centre);
      out += " I";
      append_length(out, static_cast<float>(centre.x - from.x), config.decimals);
      out += " J";
      append_length(out, static_cast<float>(centre.y - from.y), config.decimals);
    }
    out += " F";
    append_feed(out, config.feed_rate);
    out += '\n';
    last = end;
  }
  return {std::move(out), start};
}

std::optional<core::geometry::PolygonF64> mixed_rough_segments_to_closed_polygon(
    const MixedRoughLoop& loop, const LoopPlacement& placement, const core::gcode::gcode::GCodeConfig& config) {
  if (loop.empty()) return std::nullopt;
  const double u = config.is_inch() ? static_cast<double>(core_types::units::kInchesPerMillimetre<float>) : 1.0;
  const double chord = 0.5 * u;

  std::vector<PointF64> points{placement.place(loop.back().end)};
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const MixedRoughSegment& s = loop[i];
    const PointF64 from = placement.place(start_of(loop, i));
    const PointF64 end = placement.place(s.end);
    if (s.kind == MixedRoughSegment::Kind::Line) {
      if (points.empty() || std::fabs(end.x - points.back().x) > 1e-9 || std::fabs(end.y - points.back().y) > 1e-9)
        points.push_back(end);
    } else {
      // The callee expects a clockwise flag, hence the negation. A quarter round of radius 10 mm
      // asks for 15.7 / 0.5 = 31 chords; from a radius of about 20.4 mm the budget of 64 sets the
      // count.
      append_linearized_arc_points_with_budget(points, !s.ccw, 64, from, end, placement.place(s.centre), chord);
    }
  }
  if (std::fabs(points.front().x - points.back().x) > 1e-5 || std::fabs(points.front().y - points.back().y) > 1e-5)
    points.push_back(points.front());

  std::vector<PointF64> ring;
  ring.reserve(points.size());
  for (const PointF64& p : points) {
    if (!ring.empty() && std::fabs(p.x - ring.back().x) <= 1e-6 && std::fabs(p.y - ring.back().y) <= 1e-6) continue;
    ring.push_back(p);
  }
  // A loop returns to where it began; the ring's last point is made exactly
  // its first so that the ring reads as closed.
  if (ring.size() >= 2 && std::fabs(ring.front().x - ring.back().x) <= 1e-5 &&
      std::fabs(ring.front().y - ring.back().y) <= 1e-5)
    ring.back() = ring.front();
  // A closed ring repeats its first point, so four points are the least that make a triangle.
  if (ring.size() < 4) return std::nullopt;
  // The floor scales with u squared because it is an area. The absolute value lets a reversed loop
  // through, and its ring stays clockwise.
  if (std::fabs(core::geometry::ring_shoelace_signed_area(ring)) < 0.01 * u * u) return std::nullopt;
  return core::geometry::PolygonF64{std::move(ring), {}};
}

}  // namespace core::gcode::pocket
