/*
 * Builds the cutting passes for closed outlines and holds the small text helpers that shape
 * programs share. Ellipse and region outlines are first offset by half the cutter, after which
 * each resulting ring is cut with a cutter diameter of zero. All rings go through
 * write_ring_passes, which travels to the start at safe height and repeats one pass over the
 * depths. Rings given to write_closed_profile_as_polyline skip the offset step and keep their
 * configuration.
 */
#include "core/gcode/profile/common.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/polyline_profile.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::output::common {

namespace {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using tool_compensation::ProfileType;

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegree = 0.017453292f;

// The tolerance applies to each axis separately and is exclusive, so a difference equal to it
// already makes two points distinct.
bool same_point(PointF32 a, PointF32 b, float tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

// Number of distinct points of a ring whose last point may repeat the first.
std::size_t distinct_count(const std::vector<PointF32>& ring, float tolerance) {
  if (ring.size() >= 2 && same_point(ring.front(), ring.back(), tolerance)) return ring.size() - 1;
  return ring.size();
}

// A positive distance grows the polygon and a negative one shrinks it: with a cutter of 4, Outside
// gives 2, Inside and Pocket give -2.
double offset_distance(const gcode::GCodeConfig& config) {
  const double half = static_cast<double>(config.cutter_diameter) / 2.0;
  switch (config.profile_type) {
    case ProfileType::Outside:
      return half;
    case ProfileType::OnLine:
      return 0.0;
    case ProfileType::Inside:
    case ProfileType::Pocket:
      break;
  }
  return -half;
}

// The polygons offset by the cut side's distance under the unit's precision,
// with the rings that the offset lost put back.
core::geometry::boolean::PolygonSet offset_for_profile(const core::geometry::boolean::PolygonSet& polygons,
                                                       const gcode::GCodeConfig& config) {
  namespace b = core::geometry::boolean;
  const double delta = offset_distance(config);
  const bool miter = config.sharp_corners;
  // Both steps run inside the same precision scope, with the same delta and corner style, so the
  // rings put back are judged on the terms of the offset that lost them.
  return core::geometry::with_clipper_unit_precision(config.unit, [&] {
    const b::PolygonSet result = b::clipper_offset_geo(polygons, miter, delta);
    return b::keep_rings_clipper_dropped(polygons, miter, result, delta);
  });
}

// The configuration for rings that already carry the tool offset.
gcode::GCodeConfig offset_ring_config(const gcode::GCodeConfig& config, std::uint64_t start_index) {
  gcode::GCodeConfig working = config;
  // With a zero diameter the offset is not applied a second time. The cut side stays set, because
  // it still decides direction and leads.
  working.cutter_diameter = 0.0f;
  working.start_point_index = start_index;
  return working;
}

}  // namespace

// Start indices count eighths of a turn clockwise from the top, as for circles, and the rotation
// is applied afterwards. Index 0 gives (0, ry) and index 2 gives (rx, 0) before rotation; turned
// by 90°, index 2 ends at (cx, cy + rx). With unequal radii the odd indices are not at true 45°
// angles.
PointF32 ellipse_start_anchor(std::uint64_t k, float cx, float cy, float rx, float ry, float rotation) {
  const float theta = static_cast<float>(k) * kTwoPi * 0.125f - kHalfPi;
  const float lx = rx * std::cos(theta);
  const float ly = -ry * std::sin(theta);
  const float rad = rotation * kDegree;
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  return {cx + lx * c - ly * s, cy + lx * s + ly * c};
}

void write_g0_xyz(std::string& out, const gcode::GCodeConfig& config, float x, float y, float z) {
  out += "G0 X";
  gcode::append_length(out, x, config.decimals);
  out += " Y";
  gcode::append_length(out, y, config.decimals);
  out += " Z";
  gcode::append_length(out, z, config.decimals);
  out += '\n';
}

// Uses the sign of the shoelace area with y up: the square (0,0), (1,0), (1,1), (0,1) sums to 2,
// hence is counter-clockwise. Rings with fewer than three distinct points or no area count as not
// clockwise.
bool ring_is_clockwise(const std::vector<PointF32>& ring) {
  const std::size_t n = distinct_count(ring, 1e-6f);
  if (n < 3) return false;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const PointF32 a = ring[i];
    const PointF32 b = ring[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum * 0.5 < 0.0;
}

// Compares squared distances, and on a tie the earlier vertex wins. The repeated closing point is
// left out, so a closed ring yields the index of its first copy. An empty ring gives 0.
std::uint64_t nearest_vertex_index(const std::vector<PointF32>& ring, PointF32 anchor) {
  if (ring.empty()) return 0;
  const std::size_t n = distinct_count(ring, 1e-4f);
  std::uint64_t best = 0;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = ring[i].x - anchor.x;
    const float dy = ring[i].y - anchor.y;
    const float d = dx * dx + dy * dy;
    if (i == 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return std::min<std::uint64_t>(best, ring.size() - 1);
}

void write_ring_passes(std::string& out, const gcode::GCodeConfig& config, const std::vector<PointF32>& ring,
                       const core::drawing::CornerMap<float>& radii,
                       const core::drawing::CornerMap<core::drawing::FilletType>& types) {
  // The pass is generated before anything is written, because only the generator knows the start
  // point that the travel move needs.
  const auto cut_pass = profile::polyline_profile::generate_polyline_with_fillets_map_and_start_position(
      ring, radii, types, config, ring_is_clockwise(ring), true);
  const std::string& pass = cut_pass.first;
  const PointF32 start = cut_pass.second;
  write_g0_xyz(out, config, start.x, start.y, config.safe_z);
  // The same pass text serves each depth. The lambda refers to the local cut_pass, so it must not
  // outlive this call.
  out += multi_depth_functions::generate_multi_depth_gcode(config, start, [&pass] { return pass; });
}

std::string ellipse_offset_profile_gcode(const std::vector<PointF32>& outline, const gcode::GCodeConfig& config,
                                         float center_x, float center_y, float radius_x, float radius_y,
                                         float rotation) {
  std::string body;
  PolygonF64 polygon;
  for (const PointF32& p : outline) polygon.exterior.push_back(PointF64{p.x, p.y});
  if (!polygon.exterior.empty()) {
    const PointF64 first = polygon.exterior.front();
    const PointF64 last = polygon.exterior.back();
    // The ring is closed before its size is tested: three distinct points become four and pass,
    // while two become three and give an empty body.
    if (std::fabs(first.x - last.x) > 1e-9 || std::fabs(first.y - last.y) > 1e-9) polygon.exterior.push_back(first);
  }
  if (polygon.exterior.size() <= 3) return body;

  const auto result = offset_for_profile({polygon}, config);
  // The anchor lies on the original ellipse, not on the offset ring, so each ring starts at its
  // own vertex nearest to it.
  const PointF32 anchor =
      ellipse_start_anchor(config.start_point_index, center_x, center_y, radius_x, radius_y, rotation);
  auto cut = [&](const core::geometry::RingF64& source) {
    const auto ring = core::drawing::linestring_to_closed_ring(source);
    if (!ring || ring->size() <= 2) return;
    write_ring_passes(body, offset_ring_config(config, nearest_vertex_index(*ring, anchor)), *ring);
  };
  for (const PolygonF64& p : result) {
    cut(p.exterior);
    for (const auto& hole : p.holes) cut(hole);
  }
  return body;
}

std::string region_component_profile_gcode(const core::drawing::RegionComponent& component,
                                           const gcode::GCodeConfig& config) {
  std::optional<PolygonF64> polygon = component.to_polygon();
  // A component that yields no polygon gives empty text.
  if (!polygon) return {};
  return region_polygons_profile_gcode({std::move(*polygon)}, config);
}

std::string region_polygons_profile_gcode(const std::vector<PolygonF64>& polygons,
                                          const gcode::GCodeConfig& config) {
  std::string body;
  if (polygons.empty()) return body;
  const auto result = offset_for_profile(polygons, config);
  const gcode::GCodeConfig working = offset_ring_config(config, 0);
  // A hole's wall faces the other way: cutting outside the part is cutting
  // inside its holes, so a hole takes the other side for its direction and
  // its leads, which then stay in the hole's waste.
  gcode::GCodeConfig hole_working = working;
  // Both tests read the original config. Testing hole_working in the second would swap an Outside
  // hole straight back. OnLine and Pocket holes keep their setting.
  if (config.profile_type == ProfileType::Outside) hole_working.profile_type = ProfileType::Inside;
  if (config.profile_type == ProfileType::Inside) hole_working.profile_type = ProfileType::Outside;
  bool first = true;
  auto cut = [&](const core::geometry::RingF64& source, const gcode::GCodeConfig& ring_config) {
    const auto ring = core::drawing::linestring_to_closed_ring(source);
    if (!ring || ring->size() <= 2) return;
    // The next ring begins with a rapid in X, Y and Z together, so the tool is first raised
    // straight up out of the cut. Skipped rings leave `first` untouched, so the first ring
    // actually written has no extra lift.
    if (!first) working.write_g0_z(body, working.safe_z);
    first = false;
    write_ring_passes(body, ring_config, *ring);
  };
  for (const PolygonF64& p : result) {
    cut(p.exterior, working);
    for (const auto& hole : p.holes) cut(hole, hole_working);
  }
  return body;
}

// The configuration is passed on as it is, with its own cutter diameter and start index, unlike
// the offset paths above.
void write_closed_profile_as_polyline(std::string& out, const gcode::GCodeConfig& config,
                                      std::vector<PointF32> ring, const core::drawing::CornerMap<float>& radii,
                                      const core::drawing::CornerMap<core::drawing::FilletType>& types) {
  write_ring_passes(out, config, ring, radii, types);
}

// Returning false from the callback ends the scan at the first line with a motion; text without
// one gives false.
bool has_motion(std::string_view body) {
  bool found = false;
  program_reader::for_each_line_while(body, [&](std::string_view line) {
    found = program_reader::motion_of(line).has_value();
    return !found;
  });
  return found;
}

void write_retract(std::string& out, const gcode::GCodeConfig& config) {
  // The retract must begin on its own line, but empty text gets no leading blank line.
  if (!out.empty() && out.back() != '\n') out += '\n';
  config.write_g0_z(out, config.safe_z);
}

// The last line is ended before the feed rates are processed over the whole body; an empty body
// gets no newline.
std::string finalize_shape_commands(std::string body) {
  if (!body.empty() && body.back() != '\n') body += '\n';
  return modal_feed::strip_redundant_modal_feed_rates(body);
}

}  // namespace core::gcode::output::common
