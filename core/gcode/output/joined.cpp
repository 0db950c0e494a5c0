// Joined path writer: on the line with the arcs kept, offset through the
// geometry kernel when closed, compensated segment by segment when open.

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/joined_path_profile.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/polygon.hpp"
#include "core/geometry/precision.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::output {

namespace {

using core::drawing::ArcSegment;
using core::drawing::JoinedPathSegment;
using core::drawing::LineSegment;
using core::geometry::PointF32;
using tool_compensation::ProfileType;

constexpr float kDegree = 0.017453292f;

std::vector<JoinedPathSegment> reversed_segments(const std::vector<JoinedPathSegment>& segments) {
  std::vector<JoinedPathSegment> out;
  out.reserve(segments.size());
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (const auto* line = std::get_if<LineSegment>(&*it)) {
      out.emplace_back(LineSegment{line->end, line->start});
    } else {
      ArcSegment arc = std::get<ArcSegment>(*it);
      std::swap(arc.start_angle, arc.end_angle);
      arc.clockwise = !arc.clockwise;
      out.emplace_back(arc);
    }
  }
  return out;
}

PointF32 segment_start(const JoinedPathSegment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) return line->start;
  const auto& arc = std::get<ArcSegment>(segment);
  const float a = arc.start_angle + arc.rotation * kDegree;
  return {arc.center_x + arc.radius * std::cos(a), arc.center_y + arc.radius * std::sin(a)};
}

// How far the chords of an arc may stray from it, in the project's unit.
float arc_tolerance(const gcode::GCodeConfig& config) {
  const float mm = core::shape_fill::kJoinedArcToleranceMm;
  return config.is_inch() ? mm / 25.4f : mm;
}

bool same_point(PointF32 a, PointF32 b) { return a.x == b.x && a.y == b.y; }

// Ends closer than this are one point: the last segment of an imported path
// ends where its first starts, give or take the rounding of an arc's end
// worked out from its centre and angles.
constexpr float kClosingGap = 0.0001f;

// Closes the sampled ring. A last point that misses the first by a rounding
// error takes its place: an edge that short has no direction the offset can
// trust, and turns a convex corner into one it treats as concave, leaving
// the drawn corner itself in the cut. For the same reason a corner the path
// holds twice, its copies a rounding error apart (0.001 mm on both axes),
// keeps its first copy only.
void close_points(std::vector<PointF32>& points, core_types::units::Unit unit) {
  if (points.empty()) return;
  if (!same_point(points.front(), points.back())) {
    const PointF32 first = points.front(), last = points.back();
    if (points.size() > 1 && std::fabs(first.x - last.x) <= kClosingGap &&
        std::fabs(first.y - last.y) <= kClosingGap) {
      points.back() = first;
    } else {
      points.push_back(first);
    }
  }
  points = core::geometry::without_rounding_copies(points, core::geometry::rounding_copy_reach(unit));
}

// A closed path inside or outside: its sampled outline offset by the cutter
// radius, every ring cut on the line with sharp corners.
void write_closed_offset(ShapeEmissionContext& ctx, const std::vector<JoinedPathSegment>& segments) {
  const gcode::GCodeConfig& config = ctx.config;
  const float d = config.cutter_diameter;
  const float spacing = std::max(d * 0.125f, 0.03f);
  namespace jp = profile::joined_path_profile;
  std::vector<PointF32> points =
      jp::sample_joined_path_points_for_clipper_offset(segments, spacing, arc_tolerance(config));
  close_points(points, config.unit);
  if (points.size() <= 3) return;
  const double delta = (config.profile_type == ProfileType::Outside ? 1.0 : -1.0) * static_cast<double>(d) / 2.0;
  // A tenth of the usual clipping grid: on the usual one, rounding alone
  // puts the cut up to 0.015 mm closer to the outline than the cutter
  // radius.
  const double multiplier = core::geometry::clipper_multiplier_for_unit(config.unit) * 10.0;
  const auto result = core::geometry::with_clipper_multiplier(multiplier, [&] {
    return core::geometry::boolean::clipper_offset_geo_for_joined_path_closed_profile(
        {core::geometry::points_to_polygon(points)}, config.sharp_corners, delta, d);
  });
  if (result.empty()) {
    ctx.output += "(Profile skipped \xE2\x80\x94 tool too large for narrow sections of this outline)\n";
    return;
  }
  gcode::GCodeConfig working = config;
  working.profile_type = ProfileType::OnLine;
  working.sharp_corners = true;
  working.start_point_index = 0;
  working.start_point_mid_edge = false;
  // An outline that the offset parts leaves each ring at depth: the tool
  // leaves the stock before the rapid to the next one.
  bool first = true;
  auto cut = [&](const core::geometry::RingF64& source) {
    const auto ring = core::drawing::linestring_to_closed_ring(source);
    if (!ring || ring->size() <= 2) return;
    if (!first) common::write_retract(ctx.output, working);
    first = false;
    common::write_ring_passes(ctx.output, working, *ring);
  };
  for (const auto& polygon : result) {
    cut(polygon.exterior);
    for (const auto& hole : polygon.holes) cut(hole);
  }
}

}  // namespace

std::optional<CncShapeOutput> write_joined_path(ShapeEmissionContext& ctx) {
  const auto* path = std::get_if<core::drawing::JoinedPath>(&ctx.shape.geometry);
  if (path == nullptr || path->segments.empty()) return std::nullopt;
  const gcode::GCodeConfig& config = ctx.config;
  const bool closed = path->closed;

  // A closed path's sampled outline, for the crossing check and a pocket.
  std::vector<PointF32> outline;
  if (closed && config.profile_type != ProfileType::OnLine) {
    outline = profile::joined_path_profile::sample_joined_path_points(path->segments, arc_tolerance(config));
    close_points(outline, config.unit);
    // One whose lobes cross has no one side to offset to: its area is cut.
    if (write_crossing_outline(ctx, outline)) return std::nullopt;
  }
  switch (config.profile_type) {
    case ProfileType::OnLine: {
      // A closed path runs as drawn with conventional milling, an open one
      // with climb milling.
      const std::vector<JoinedPathSegment> segments =
          closed == ctx.climb ? reversed_segments(path->segments) : path->segments;
      const PointF32 start = segment_start(segments.front());
      const std::string pass = profile::joined_path_profile::generate_joined_path_online_gcode(segments, config, closed);
      if (closed) {
        common::write_g0_xyz(ctx.output, config, start.x, start.y, config.safe_z);
        ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, start, [&pass] { return pass; });
      } else {
        ctx.output += multi_depth_functions::generate_multi_depth_gcode_for_open_path(config, pass, start.x, start.y);
      }
      return std::nullopt;
    }
    case ProfileType::Pocket: {
      // An open path has no inside: a pocket of it is left out, and said so.
      if (!closed) {
        ctx.output += pocket_entry::kJoinedPathNotClosedLine;
        return std::nullopt;
      }
      if (outline.size() < 2) return std::nullopt;
      ctx.output += "(Joined path pocket - arc-preserving source)\n";
      ctx.output += pocket_entry::pocket_body(config, pocket_entry::JoinedPathSource{std::move(outline)});
      return std::nullopt;
    }
    case ProfileType::Inside:
    case ProfileType::Outside:
      break;
  }
  if (closed) {
    write_closed_offset(ctx, path->segments);
    return std::nullopt;
  }
  const bool reverse = (config.profile_type != ProfileType::Inside) != ctx.climb;
  const auto comp =
      profile::joined_path_profile::generate_compensated_joined_path_gcode(path->segments, config, false, reverse);
  ctx.output +=
      multi_depth_functions::generate_multi_depth_gcode_for_open_path(config, comp.text, comp.start.x, comp.start.y);
  return CncShapeOutput{common::finalize_shape_commands(std::move(ctx.output)), comp.start.x, comp.start.y};
}

}  // namespace core::gcode::output
