// Closed polylines cut inside or outside through the geometry kernel's
// offset where the edge-by-edge offset breaks: the corner treatments baked
// into the outline, the outline offset as a whole, every ring that is not a
// sliver cut at every level from near the chosen start.

#include <algorithm>
#include <cmath>

#include "core/gcode/motion/fillet_arc.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/profile/polyline_profile.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::output::common {

namespace {

using core::drawing::FilletType;
using core::geometry::PolygonF64;
using tool_compensation::ProfileType;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTenDegrees = 0.17453294f;

double orient(PointF32 a, PointF32 b, PointF32 c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

bool strictly_cross(PointF32 a, PointF32 b, PointF32 c, PointF32 d) {
  const double d1 = orient(a, b, c);
  const double d2 = orient(a, b, d);
  const double d3 = orient(c, d, a);
  const double d4 = orient(c, d, b);
  return d1 != 0.0 && d2 != 0.0 && d3 != 0.0 && d4 != 0.0 && (d1 > 0.0) != (d2 > 0.0) && (d3 > 0.0) != (d4 > 0.0);
}

// Whether two edges of the closed edge-by-edge offset that are not
// neighbours cross.
bool offset_crosses_itself(const std::vector<PointF32>& off) {
  if (off.size() <= 4) return false;
  const std::size_t m = off.size() - 1;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i + 2; j < m; ++j) {
      if (i == 0 && j == m - 1) continue;  // neighbours across the seam
      if (strictly_cross(off[i], off[(i + 1) % m], off[j], off[(j + 1) % m])) return true;
    }
  }
  return false;
}

// Whether an offset edge runs back against its source edge.
bool offset_turns_an_edge_back(const std::vector<PointF32>& points, const std::vector<PointF32>& off) {
  if (off.size() != points.size()) return false;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const float ax = points[k + 1].x - points[k].x;
    const float ay = points[k + 1].y - points[k].y;
    const float bx = off[k + 1].x - off[k].x;
    const float by = off[k + 1].y - off[k].y;
    const float la = std::hypot(ax, ay);
    const float lb = std::hypot(bx, by);
    if (la >= 1e-5f && lb >= 0.001f && (ax * bx + ay * by) / (la * lb) < -0.5f) return true;
  }
  return false;
}

double point_to_segment(PointF32 p, PointF32 a, PointF32 b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
  const double len_sq = dx * dx + dy * dy;
  const double t = len_sq > 0.0 ? std::clamp((px * dx + py * dy) / len_sq, 0.0, 1.0) : 0.0;
  return std::hypot(px - t * dx, py - t * dy);
}

// The shortest distance between segments ab and cd.
double segment_gap(PointF32 a, PointF32 b, PointF32 c, PointF32 d) {
  if (strictly_cross(a, b, c, d)) return 0.0;
  return std::min({point_to_segment(a, c, d), point_to_segment(b, c, d), point_to_segment(c, a, b),
                   point_to_segment(d, a, b)});
}

// Whether an offset edge lies wholly past an end of its source edge: no
// point of it is at the offset distance from the source edge, as when the
// corner before a short edge moves its offset beyond the edge's far end
// (the narrow spikes of a star). Every other offset edge touches its source
// edge's band at exactly the offset distance; `distance` is that distance,
// and a miss within a thousandth of it counts as touching.
bool offset_leaves_an_edge(const std::vector<PointF32>& points, const std::vector<PointF32>& off, float distance) {
  if (off.size() != points.size()) return false;
  const double reach = std::fabs(static_cast<double>(distance));
  const double allowed = reach + std::max(reach * 1e-3, 1e-6);
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    if (segment_gap(points[k], points[k + 1], off[k], off[k + 1]) > allowed) return true;
  }
  return false;
}

// Whether an offset edge passes nearer to the outline beside it than the
// offset distance. Each edge of a sound offset keeps that distance from its
// own source edge and from the two next to it; a corner drawn twice, or
// passed by a step and come back to, leaves an edge without a direction of
// its own, and its offset then runs across the corner instead of round it.
// A closing point that repeats the first is expected; a miss within a
// thousandth of the distance counts as keeping it.
bool offset_cuts_a_corner(const std::vector<PointF32>& points, const std::vector<PointF32>& off, float distance) {
  if (off.size() != points.size() || points.size() < 4) return false;
  const double reach = std::fabs(static_cast<double>(distance));
  const double allowed = reach - std::max(reach * 1e-3, 1e-6);
  const std::size_t m = points.size() - 1;
  for (std::size_t k = 0; k < m; ++k) {
    for (const std::size_t j : {(k + m - 1) % m, k, (k + 1) % m}) {
      if (segment_gap(points[j], points[j + 1], off[k], off[k + 1]) < allowed) return true;
    }
  }
  return false;
}

bool shoelace_negative(const std::vector<PointF32>& points, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const PointF32 a = points[i];
    const PointF32 b = points[(i + 1) % count];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum < 0.0;
}

void sample_round(std::vector<PointF32>& out, const core::gcode::fillet::FilletArc& arc) {
  const float a0 = std::atan2(arc.start.y - arc.center.y, arc.start.x - arc.center.x);
  const float a1 = std::atan2(arc.end.y - arc.center.y, arc.end.x - arc.center.x);
  float sweep = a1 - a0;
  while (sweep > kPi) sweep -= kTwoPi;
  while (sweep <= -kPi) sweep += kTwoPi;
  const int steps = std::max(static_cast<int>(std::ceil(std::fabs(sweep) / kTenDegrees)), 1);
  for (int t = 0; t <= steps; ++t) {
    const float a = a0 + sweep * static_cast<float>(t) / static_cast<float>(steps);
    out.push_back({arc.center.x + arc.radius * std::cos(a), arc.center.y + arc.radius * std::sin(a)});
  }
}

}  // namespace

void sample_arc_dir_into(std::vector<PointF32>& points, bool clockwise, float center_x, float center_y,
                         float start_x, float start_y, float end_x, float end_y, float radius) {
  const float a0 = std::atan2(start_y - center_y, start_x - center_x);
  float sweep = std::atan2(end_y - center_y, end_x - center_x) - a0;
  if (clockwise) {
    while (sweep > 0.0f) sweep -= kTwoPi;
    while (sweep <= -kTwoPi) sweep += kTwoPi;
  } else {
    while (sweep < 0.0f) sweep += kTwoPi;
    while (sweep >= kTwoPi) sweep -= kTwoPi;
  }
  const int steps = std::max(static_cast<int>(std::ceil(std::fabs(sweep) / kTenDegrees)), 1);
  for (int t = 0; t <= steps; ++t) {
    const float a = a0 + sweep * static_cast<float>(t) / static_cast<float>(steps);
    points.push_back({center_x + radius * std::cos(a), center_y + radius * std::sin(a)});
  }
}

std::vector<PointF32> bake_fillets_to_contour(const std::vector<PointF32>& points,
                                              const core::drawing::CornerMap<float>& radii,
                                              const core::drawing::CornerMap<FilletType>& types, float unit_scale) {
  if (points.size() <= 3 || radii.empty()) return points;
  const std::size_t f = points.size() - 1;
  const bool clockwise = shoelace_negative(points, f);
  std::vector<PointF32> out;
  for (std::size_t i = 0; i < f; ++i) {
    const PointF32 corner = points[i];
    const auto r_it = radii.find(i);
    if (r_it == radii.end() || r_it->second <= 1e-4f) {
      out.push_back(corner);
      continue;
    }
    const float r = r_it->second;
    const PointF32 prev = points[(i + f - 1) % f];
    const PointF32 next = points[(i + 1) % f];
    const auto t_it = types.find(i);
    const FilletType type = t_it == types.end() ? FilletType::Regular : t_it->second;
    if (type == FilletType::TBoneEntry || type == FilletType::TBoneExit) {
      const auto relief = profile::shared::fillet_math::calculate_tbone_fillet(type == FilletType::TBoneExit, clockwise,
                                                                               prev, corner, next, r, unit_scale);
      if (!relief) {
        out.push_back(corner);
      } else {
        sample_arc_dir_into(out, relief->clockwise, relief->centre.x, relief->centre.y, relief->start.x,
                            relief->start.y, relief->end.x, relief->end.y, relief->radius);
      }
      continue;
    }
    if (type == FilletType::DogBone) {
      if (const auto relief = profile::shared::fillet_math::calculate_dogbone_fillet(prev, corner, next, r, unit_scale)) {
        sample_arc_dir_into(out, relief->clockwise, relief->start.x + relief->i, relief->start.y + relief->j,
                            relief->start.x, relief->start.y, relief->end.x, relief->end.y,
                            std::hypot(relief->i, relief->j));
        continue;
      }
    }
    if (const auto arc = core::gcode::fillet::calculate_fillet_arc(prev, corner, next, r)) {
      sample_round(out, *arc);
    } else {
      out.push_back(corner);
    }
  }
  if (!out.empty()) out.push_back(out.front());
  return out;
}

std::pair<std::vector<PointF32>, std::uint64_t> loop_start_on_offset_contour(std::vector<PointF32> ring, bool exact,
                                                                             PointF32 anchor) {
  if (!exact) {
    const std::uint64_t index = nearest_vertex_index(ring, anchor);
    return {std::move(ring), index};
  }
  if (ring.size() < 2) return {std::move(ring), 0};
  const bool closed =
      std::fabs(ring.front().x - ring.back().x) <= 1e-4f && std::fabs(ring.front().y - ring.back().y) <= 1e-4f;
  const std::size_t c = closed ? ring.size() - 1 : ring.size();
  if (closed && ring.size() == 2) return {std::move(ring), 0};
  std::size_t best_edge = 0;
  PointF32 best_point = ring[0];
  float best_d = 0.0f;
  for (std::size_t j = 0; j < c; ++j) {
    const PointF32 a = ring[j];
    const PointF32 b = ring[(j + 1) % c];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    PointF32 q = a;
    if (len2 > 1e-12f) {
      const float t = std::clamp(((anchor.x - a.x) * dx + (anchor.y - a.y) * dy) / len2, 0.0f, 1.0f);
      q = {a.x + t * dx, a.y + t * dy};
    }
    const float d = (q.x - anchor.x) * (q.x - anchor.x) + (q.y - anchor.y) * (q.y - anchor.y);
    if (j == 0 || d < best_d) {
      best_edge = j;
      best_point = q;
      best_d = d;
    }
  }
  auto near = [](PointF32 a, PointF32 b) { return std::fabs(a.x - b.x) <= 1e-4f && std::fabs(a.y - b.y) <= 1e-4f; };
  if (near(best_point, ring[best_edge])) return {std::move(ring), best_edge};
  if (near(best_point, ring[(best_edge + 1) % c])) return {std::move(ring), (best_edge + 1) % c};
  ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(best_edge + 1), best_point);
  if (closed) ring.back() = ring.front();
  return {std::move(ring), best_edge + 1};
}

PointF32 outline_start_anchor(const std::vector<PointF32>& points, std::uint64_t index, bool mid_edge) {
  const std::size_t n = points.size();
  if (n == 0) return {};
  std::size_t distinct = n;
  if (n > 1 && std::fabs(points.front().x - points.back().x) <= 1e-4f &&
      std::fabs(points.front().y - points.back().y) <= 1e-4f) {
    --distinct;
  }
  const std::size_t s = std::min<std::uint64_t>(index, distinct - 1);
  PointF32 anchor = points[s];
  if (mid_edge) {
    const PointF32 next = points[(s + 1) % distinct];
    anchor = {(anchor.x + next.x) * 0.5f, (anchor.y + next.y) * 0.5f};
  }
  return anchor;
}

bool write_closed_polyline_clipper_compensated_profile(std::string& out, const gcode::GCodeConfig& config,
                                                       const std::vector<PointF32>& points,
                                                       const core::drawing::CornerMap<float>& radii,
                                                       const core::drawing::CornerMap<FilletType>& types,
                                                       bool clockwise) {
  namespace pp = profile::polyline_profile;
  const std::size_t n = points.size();
  if (n <= 4) return false;
  if (config.profile_type != ProfileType::Inside && config.profile_type != ProfileType::Outside) return false;
  const float d = config.cutter_diameter;
  const float h = config.profile_type == ProfileType::Outside ? d / 2.0f : -d / 2.0f;
  if (std::fabs(h) < 1e-6f) return false;

  const float applied = clockwise ? -h : h;
  std::vector<PointF32> off = pp::calculate_parallel_offset(points, applied);
  if (off.size() > 2) {
    off.front() = pp::calculate_offset_point_middle(points[n - 2], points[0], points[1], applied);
    off.back() = off.front();
  }
  if (!offset_crosses_itself(off) && !offset_turns_an_edge_back(points, off) &&
      !offset_leaves_an_edge(points, off, applied) && !offset_cuts_a_corner(points, off, applied)) {
    return false;
  }

  const float unit_scale = config.is_inch() ? 0.03937008f : 1.0f;
  const std::vector<PointF32> contour = bake_fillets_to_contour(points, radii, types, unit_scale);
  const core::geometry::boolean::PolygonSet source{core::geometry::points_to_polygon(contour)};
  const double delta = static_cast<double>(h);
  // A tenth of the usual clipping grid, which also makes the rounded
  // corners' chords finer: with the usual grid, rounding and chords together
  // put the cut up to 0.025 mm closer to the outline than the cutter radius.
  const double multiplier = core::geometry::clipper_multiplier_for_unit(config.unit) * 10.0;
  const auto result = core::geometry::with_clipper_multiplier(multiplier, [&] {
    namespace b = core::geometry::boolean;
    const b::PolygonSet r = b::clipper_offset_geo_for_joined_path_closed_profile(source, config.sharp_corners, delta, d);
    return b::keep_rings_clipper_dropped(source, config.sharp_corners, r, delta);
  });
  if (result.empty()) {
    out += "(Profile skipped \xE2\x80\x94 tool too large for narrow sections of this outline)\n";
    return true;
  }

  const PointF32 anchor = outline_start_anchor(points, config.start_point_index, config.start_point_mid_edge);
  const double sliver = std::max(std::pow(0.06 * static_cast<double>(d), 2.0), 0.0001);

  gcode::GCodeConfig working = config;
  working.cutter_diameter = 0.0f;
  working.sharp_corners = true;
  working.start_point_mid_edge = false;
  bool first = true;
  auto cut = [&](const core::geometry::RingF64& source_ring) {
    const auto closed = core::drawing::linestring_to_closed_ring(source_ring);
    if (!closed || closed->size() <= 2) return;
    auto [ring, start_index] = loop_start_on_offset_contour(*closed, config.start_point_mid_edge, anchor);
    working.start_point_index = start_index;
    const bool ring_clockwise = ring_is_clockwise(ring);
    const auto cut_pass =
        pp::generate_polyline_with_fillets_map_and_start_position(ring, {}, {}, working, ring_clockwise, true);
    const std::string& pass = cut_pass.first;
    const PointF32 start = cut_pass.second;
    if (!first) working.write_g0_z(out, working.safe_z);
    first = false;
    write_g0_xyz(out, working, start.x, start.y, working.safe_z);
    out += multi_depth_functions::generate_multi_depth_gcode(working, start, [&pass] { return pass; });
  };
  for (const PolygonF64& polygon : result) {
    if (std::fabs(core::geometry::polygon_signed_area(polygon)) < sliver) continue;
    cut(polygon.exterior);
    for (const auto& hole : polygon.holes) {
      if (hole.size() > 2 && std::fabs(core::geometry::ring_signed_area(hole)) >= sliver) cut(hole);
    }
  }
  return true;
}

}  // namespace core::gcode::output::common
