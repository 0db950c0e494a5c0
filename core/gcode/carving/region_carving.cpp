/*
 * Carves one polygon region with a V-shaped cutter. emit_vcarve_region asks decide_region_branch
 * how the widest inscribed circle compares with the tool, collects the passes of the chosen branch
 * in a separate body and appends them once link_region_passes has processed them. The sloped cuts
 * share one scheme: densify a medial axis line, turn each point's distance to the walls into a Z,
 * add samples where the straight cut would go too deep, and break the run wherever a point may not
 * be cut. Roughing instead insets the region level by level and writes closed rings at fixed
 * depth.
 */
#include "core/gcode/carving/region_carving.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/linking.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/geometry/boolean.hpp"

namespace core::gcode::vcarve {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;

namespace {

// Wall distances are cut off at this radius before they are turned into a Z, so the depth stops
// increasing where the region is wider than the cutter can reach.
double radius_cap(const VCarveEmitConfig& config) { return static_cast<double>(config.r_max()); }

// The angle has to be above zero because depths come from dividing by, or scaling with, the
// tangent of its half.
bool has_cone(const VCarveEmitConfig& config) { return config.tool->included_angle_deg > 0.001f; }

// A point outside the region by more than 0.0001 mm.
bool outside(const EdgeIndex& index, PointF64 p) {
  // Axis lines may end on the wall itself, where rounding can put a point on the wrong side; the
  // distance test keeps such points in the run.
  return !index.inside(p.x, p.y) && index.distance(p.x, p.y) > 0.0001 * millimetre_units();
}

// A radius the tool has no Z for is placed at the top, which keeps the run in one piece instead of
// losing the sample.
float z_of_radius(const VCarveEmitConfig& config, double r) { return config.z_for_radius(r).value_or(config.top_z()); }


// Radii of the cutter at Z: lowest radius a sample is raised to.
double lowest_radius(const VCarveEmitConfig& config) {
  // A flat tip already has its full tip radius at its lowest point, so smaller wall distances are
  // treated as that radius. A ball tip starts from 0.
  const VBitShape v = VBitShape::of(*config.tool);
  return v.ball_tip ? 0.0 : static_cast<double>(v.tip_radius);
}

void orient(RingF64& ring, bool counter_clockwise) {
  // A positive area is taken as counter-clockwise. A ring of zero area has no direction and is
  // left as it is.
  const double a = core::geometry::ring_shoelace_signed_area(ring);
  if ((a > 0.0) != counter_clockwise && a != 0.0) std::reverse(ring.begin(), ring.end());
}

// How far a straight cut between two samples may lie below the depth the
// walls allow before a sample is added between them.
float refine_tolerance(const VCarveEmitConfig& config) {
  return static_cast<float>((config.quality == VCarveEmitQuality::Coarse ? 0.3 : 0.005) * millimetre_units());
}

// Adds samples between a and b, halving the span while the straight cut
// lies more than `tol` below `depth_at` (none where no sample may go); at
// most six nested levels, and none across a gap below 0.03 mm. The depth
// the walls allow bends most near their corners, which need not lie under
// the middle of the cut: its quarters are looked at as well.
template <class DepthAt>
void refine_span(std::vector<DepthSample>& samples, const DepthSample& a, const DepthSample& b,
                 const DepthAt& depth_at, float tol, int level) {
  if (level > 5) return;
  if (std::hypot(b.x - a.x, b.y - a.y) < 0.03 * millimetre_units()) return;
  float worst = 0.0f;
  for (const double t : {0.5, 0.25, 0.75}) {
    const std::optional<float> z = depth_at(PointF64{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    // Z grows upwards, so a positive difference means the straight cut is too deep. With both ends
    // at -2 and walls that allow only -1.5 in the middle, it is 0.5. Starting from 0 means a cut
    // that is too shallow never causes a split.
    if (z) worst = std::max(worst, *z - (a.z + (b.z - a.z) * static_cast<float>(t)));
  }
  if (worst <= tol) return;
  const PointF64 m{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
  const std::optional<float> zm = depth_at(m);
  // The new sample goes at the middle even when a quarter point was the worst, so refinement stops
  // if the middle has no depth.
  if (!zm) return;
  const DepthSample mid{m.x, m.y, *zm};
  // First half, middle, second half: this order keeps the samples in path order. The ends a and b
  // are the caller's to add. Started at level 0, one span gains at most 1 + 2 + 4 + 8 + 16 + 32 =
  // 63 samples.
  refine_span(samples, a, mid, depth_at, tol, level + 1);
  samples.push_back(mid);
  refine_span(samples, mid, b, depth_at, tol, level + 1);
}

}  // namespace

RegionDecision decide_region_branch(const PolygonF64& region, const VCarveEmitConfig& config) {
  RegionDecision d;
  const double u = millimetre_units();
  const VBitShape v = VBitShape::of(*config.tool);
  const double cap = radius_cap(config);
  const bool may_follow = config.follow_valleys && has_cone(config);
  const bool may_widen = has_cone(config) && cap > 0.0001;
  // The 0.02 mm margin on both thresholds keeps a region that only just matches the tool on the
  // axis branch.
  const double follow_above = static_cast<double>(v.tool_radius) + 0.02 * u;
  const double widen_above = cap + 0.02 * u;
  if (!may_follow && !may_widen) return d;
  // Only a radius above the lower threshold changes the branch, so the
  // search may stop as soon as it knows the region stays below it.
  const double lower =
      std::min(may_follow ? follow_above : widen_above, may_widen ? widen_above : follow_above);
  // The bound is treated as an upper limit on the inscribed radius, so a low one settles the
  // answer without the search.
  if (config.inscribed_radius_bound <= lower) return d;
  const double big_r = inscribed_radius_clamped(region, lower, std::numeric_limits<double>::infinity());
  if (may_follow && big_r > follow_above) {
    if (const std::optional<float> h = v.depth_at_radius(static_cast<float>(big_r))) {
      d.branch = RegionBranch::FollowValleys;
      d.virtual_tool = *config.tool;
      d.virtual_tool.diameter = static_cast<float>(2.0 * (big_r + u));
      if (d.virtual_tool.clearance_step_over <= 0.0001f) {
        // The step-over is fixed from the real diameter here, because clearance_step_over would
        // otherwise fall back to a fifth of the enlarged one.
        d.virtual_tool.clearance_step_over = std::max(0.2f * config.tool->diameter, 0.0001f);
      }
      float finish = std::fabs(config.start_depth) + *h;
      // The finish depth keeps the sign convention of the incoming config: with start depth -1, a
      // negative finish depth and a valley depth of 8, the result is -9.
      if (config.finish_depth < 0.0f && config.start_depth <= 0.0f) finish = -finish;
      d.virtual_finish_depth = finish;
      return d;
    }
    // If the tool shape gives no depth for this radius, the decision stays at its default;
    // widening is not tried as a second choice.
    return d;
  }
  if (may_widen && big_r > widen_above) d.branch = RegionBranch::Wide;
  return d;
}

void emit_vcarve_region(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config) {
  std::string body;
  const RegionDecision d = decide_region_branch(region, config);
  switch (d.branch) {
    case RegionBranch::FollowValleys: {
      VCarveEmitConfig wide = config;
      // The config points into `d`, which therefore has to outlive the emit call below.
      wide.tool = &d.virtual_tool;
      wide.finish_depth = d.virtual_finish_depth;
      // With following switched off, a decision made again from this config cannot choose the same
      // branch and recurse.
      wide.follow_valleys = false;
      body += "(V-carve region — following the valleys until the walls meet)\n";
      emit_wide_region(body, region, wide, true);
      break;
    }
    case RegionBranch::Wide:
      emit_wide_region(body, region, config, false);
      break;
    case RegionBranch::Axis:
      emit_vcarve_for_polygon(body, region, config);
      break;
  }
  // Linking gets the caller's config with the real tool, since the enlarged one serves only to
  // plan the passes.
  out += link_region_passes(body, region, config);
}

void emit_vcarve_for_polygon(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config) {
  if (!has_cone(config)) {
    out += "(V-carve skipped: tool has no included angle)\n";
    return;
  }
  const double cap = radius_cap(config);
  const AxisPolylines axis = medial_axis::polylines(region, true);
  // Without an axis the region is reduced to a single plunge at its centroid, as deep as the
  // nearest wall or hole allows. A centroid outside the fill, as in a crescent, gives no point to
  // plunge at and nothing is written.
  if (axis.empty()) {
    const std::optional<PointF64> c = core::geometry::polygon_centroid(region);
    if (!c || !point_in_fill(region, c->x, c->y)) return;
    double r = line_string_distance(*c, region.exterior);
    for (const RingF64& hole : region.holes) r = std::min(r, line_string_distance(*c, hole));
    emit_valley_roughing(out, region, config);
    emit_plunge_to_radius(out, config, c->x, c->y, r);
    return;
  }
  // When the corners need no more than one step-down of depth, rings clear the bulk first and the
  // axis is then finished in one pass. The infinite reach admits the whole axis, whatever its
  // distance from the walls.
  if (corner_slivers_are_thin(region, *config.tool, config.step_down)) {
    emit_valley_roughing(out, region, config);
    out += corner_finish_runs(axis, region, config, std::numeric_limits<double>::infinity());
    return;
  }
  const EdgeIndex index(region);
  for (const auto& polyline : axis) emit_variable_depth_path(out, polyline, index, config, cap);
}

void emit_variable_depth_path(std::string& out, const std::vector<PointF64>& points, const EdgeIndex& index,
                              const VCarveEmitConfig& config, double cap) {
  const double spacing = sample_spacing(config.quality, config.tool->diameter);
  const std::vector<PointF64> dense = densify_polyline(points, spacing);
  if (dense.empty()) return;
  const float top = config.top_z();
  std::vector<DepthSample> samples;
  for (const PointF64& p : dense) {
    if (outside(index, p)) {
      // A point outside ends the run here, so the tool lifts instead of cutting across. An empty
      // run writes nothing, and a run of one sample becomes a single plunge.
      emit_depth_sample_run(out, samples, config);
      samples.clear();
      continue;
    }
    const double r = std::min(index.distance(p.x, p.y), cap);
    const DepthSample s{p.x, p.y, z_of_radius(config, r)};
    if (!samples.empty()) {
      // A copy, not a reference: refinement appends to `samples`, and a reallocation would leave a
      // reference to its last element dangling.
      const DepthSample last = samples.back();
      refine_depth_span(samples, last, s, index, config, cap, top, 0);
    }
    samples.push_back(s);
  }
  emit_depth_sample_run(out, samples, config);
}

void refine_depth_span(std::vector<DepthSample>& samples, const DepthSample& a, const DepthSample& b,
                       const EdgeIndex& index, const VCarveEmitConfig& config, double cap, float top, int level) {
  // No depth is given outside the walls, so refinement never places a sample there. This test is
  // stricter than `outside`, which tolerates points just past a wall.
  const auto depth_at = [&](PointF64 q) -> std::optional<float> {
    if (!index.inside(q.x, q.y)) return std::nullopt;
    return config.z_for_radius(std::min(index.distance(q.x, q.y), cap)).value_or(top);
  };
  refine_span(samples, a, b, depth_at, refine_tolerance(config), level);
}

std::string depth_runs_of(const AxisPolylines& axis, const PolygonF64& region, const VCarveEmitConfig& config,
                          double reach, double offset) {
  const double spacing = sample_spacing(config.quality, config.tool->diameter);
  const EdgeIndex index(region);
  const double lowest = lowest_radius(config);
  const float tol = refine_tolerance(config);
  // The same rule as for the main samples below; the two must agree, or refinement would compare
  // the cut with a different surface. `offset` is added to the measured distance, as if the walls
  // stood that much farther away: offset 2 at 0.5 from a wall gives the Z of radius 2.5.
  const auto depth_at = [&](PointF64 q) -> std::optional<float> {
    const double d = index.distance(q.x, q.y);
    if (outside(index, q) || !(d < reach)) return std::nullopt;
    return z_of_radius(config, std::max(offset + d, lowest));
  };
  std::string result;
  for (const auto& polyline : axis) {
    std::vector<DepthSample> samples;
    auto flush = [&] {
      // A lone sample is dropped here, whereas emit_variable_depth_path turns one into a plunge.
      if (samples.size() >= 2) emit_depth_sample_run(result, samples, config);
      samples.clear();
    };
    for (const PointF64& p : densify_polyline(polyline, spacing)) {
      const double d = index.distance(p.x, p.y);
      if (outside(index, p) || !(d < reach)) {
        flush();
        continue;
      }
      const DepthSample s{p.x, p.y, z_of_radius(config, std::max(offset + d, lowest))};
      if (!samples.empty()) {
        const DepthSample last = samples.back();
        refine_span(samples, last, s, depth_at, tol, 0);
      }
      samples.push_back(s);
    }
    flush();
  }
  return result;
}

void emit_variable_z_piece(std::string& out, const PolygonF64& piece, const EdgeIndex& index,
                           const VCarveEmitConfig& config, double cap) {
  // The piece supplies only the line to follow; depths come from the walls held in `index`, which
  // the caller chooses. The second call runs only when the first finds no axis.
  AxisPolylines axis = medial_axis::polylines(piece, false);
  if (axis.empty()) axis = medial_axis::polylines(piece, true);
  if (axis.empty()) {
    const std::optional<PointF64> c = core::geometry::polygon_centroid(piece);
    if (!c || !point_in_fill(piece, c->x, c->y)) return;
    double r = line_string_distance(*c, piece.exterior);
    for (const RingF64& hole : piece.holes) r = std::min(r, line_string_distance(*c, hole));
    // This radius is measured to the piece's own rings, not through `index`.
    emit_plunge_to_radius(out, config, c->x, c->y, r);
    return;
  }
  for (const auto& polyline : axis) emit_variable_depth_path(out, polyline, index, config, cap);
}

void emit_plunge_to_radius(std::string& out, const VCarveEmitConfig& config, double x, double y, double r) {
  const std::optional<float> z = config.z_for_radius(std::min(r, radius_cap(config)));
  // Unlike a sample within a run, a radius without a Z is not moved to the top: the plunge is left
  // out altogether.
  if (!z) return;
  write_retract(out, config);
  write_rapid(out, config, x, y);
  // The tool is left down at this depth, so whatever follows has to begin with a retract, as the
  // run writers do.
  write_plunge(out, config, *z);
}

bool corner_slivers_are_thin(const PolygonF64& region, const ToolInfo& vbit, float step) {
  // The centroid estimate below looks only at the outer ring, so regions with holes do not
  // qualify.
  if (!region.holes.empty()) return false;
  const std::optional<PointF64> c = core::geometry::polygon_centroid(region);
  if (!c || !point_in_fill(region, c->x, c->y)) return false;
  const double theta = static_cast<double>(vbit.included_angle_deg) * 0.017453292519943295 * 0.5;
  const double d_in = line_string_distance(*c, region.exterior);
  double d_out = 0.0;
  for (const PointF64& p : region.exterior) d_out = std::max(d_out, std::hypot(p.x - c->x, p.y - c->y));
  const double limit = static_cast<double>(std::max(std::fabs(step), static_cast<float>(0.05 * millimetre_units())));
  // Compares the farthest vertex with the nearest wall, both from the centroid, and converts the
  // difference to depth on the cone. A 10 mm square gives 7.07 - 5 = 2.07 mm, which a 90 degree
  // tool turns into 2.07 mm of depth, so the step-down must be at least that.
  return (d_out - d_in) / std::tan(theta) <= limit;
}

double clearance_step_over(const ToolInfo& vbit) {
  // An unset step-over becomes a fifth of the diameter, such as 1.2 for a 6 mm tool. The 0.1 mm
  // minimum below also bounds the number of rings the inset loop can make.
  double s = vbit.clearance_step_over > 0.0001f ? static_cast<double>(vbit.clearance_step_over)
                                                : std::max(0.2 * static_cast<double>(vbit.diameter), 0.0001);
  return std::max(s, 0.1 * millimetre_units());
}

namespace {

// The rings of one roughing level at Z `z`: the region inset by `r`, then
// inset again by `s` until nothing is left, each piece dropped once an inset
// by `s` would leave nothing of it. None when the first inset leaves nothing.
std::optional<std::string> valley_roughing_level(const PolygonF64& region, const VCarveEmitConfig& config, float r,
                                                 double s, float z) {
  namespace gb = core::geometry::boolean;
  // Insetting by the cutter's radius at this depth keeps its flank off the walls. The empty
  // optional, unlike empty text, tells the caller that this level had no room at all.
  const gb::PolygonSet rings = gb::clipper_inset_exact_geo({region}, false, r);
  if (rings.empty()) return std::nullopt;
  std::string out;
  gb::PolygonSet current = rings;
  // The inset of `current` by `s`, when the test of the pieces below has
  // already made it: one piece left is inset alone either way.
  std::optional<gb::PolygonSet> inset_of_current;
  while (!current.empty()) {
    // Each polygon is copied because orienting and closing change its rings, while `current` is
    // still needed unchanged for the next inset.
    for (PolygonF64 poly : current) {
      orient(poly.exterior, config.climb);
      // Holes run opposite to the outer ring, so the material stays on the same side of the cutter
      // along both.
      for (RingF64& hole : poly.holes) orient(hole, !config.climb);
      std::vector<RingF64*> all{&poly.exterior};
      for (RingF64& hole : poly.holes) all.push_back(&hole);
      for (RingF64* ring : all) {
        if (!ring->empty() && !(ring->front() == ring->back())) ring->push_back(ring->front());
        if (ring->size() < 3) continue;
        const PointF64 a = ring->front();
        const PointF64 b = ring->back();
        const bool ends_differ = std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9;
        // A closed ring of three points goes out and back along one line and is skipped.
        if (!ends_differ && ring->size() == 3) continue;
        if (ends_differ) ring->push_back(a);
        emit_ring_coords(out, *ring, config, true, true, z);
      }
    }
    gb::PolygonSet next =
        inset_of_current ? std::move(*inset_of_current) : gb::clipper_inset_exact_geo(current, false, s);
    inset_of_current.reset();
    std::vector<gb::PolygonSet> insets;
    insets.reserve(next.size());
    gb::PolygonSet kept;
    for (PolygonF64& p : next) {
      gb::PolygonSet inner = gb::clipper_inset_exact_geo({p}, false, s);
      // A piece that one more inset would erase gets no ring of its own: with s = 2, a strip 4
      // wide shrinks to nothing and is dropped. The first rings at distance r are exempt from this
      // test.
      if (inner.empty()) continue;
      kept.push_back(std::move(p));
      insets.push_back(std::move(inner));
    }
    // With several pieces the insets made one by one are discarded, and the next round insets them
    // together.
    if (kept.size() == 1) inset_of_current = std::move(insets.front());
    current = std::move(kept);
  }
  return out;
}

// Below this many levels the roughing stays on the calling thread.
constexpr std::size_t kLevelsOnWorkers = 8;

}  // namespace

void emit_valley_roughing(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config) {
  const float span = std::max(config.depth_span(), 0.0001f);
  // Coarse quality makes a single level at full depth. Otherwise the step is at least 0.05 mm, so
  // the level loop advances, and at most the whole span.
  const float step = config.quality == VCarveEmitQuality::Coarse
                         ? span
                         : std::min(std::max(std::fabs(config.step_down),
                                             static_cast<float>(0.05 * millimetre_units())),
                                    span);
  const double s = clearance_step_over(*config.tool);
  out += "(V-carve region — roughing each step-down)\n";
  if (span <= 0.0001f) return;
  const VBitShape v = VBitShape::of(*config.tool);
  struct Level {
    float r = 0.0f;
    float z = 0.0f;
    std::optional<std::string> text;
  };
  std::vector<Level> levels;
  float d = 0.0f;
  for (;;) {
    // The last level is shortened to end exactly at the span: span 2.5 and step 1 give depths 1, 2
    // and 2.5. With start depth 1 the last of these lies at Z -3.5.
    d = std::min(d + step, span);
    const float r = v.ball_tip && d <= 0.0f ? 0.0f : v.radius_at_depth(d);
    const float z = -(std::fabs(config.start_depth) + std::clamp(d, 0.0f, span));
    levels.push_back({r, z, std::nullopt});
    // The small allowance prevents an extra level that would differ from the last one only by
    // rounding.
    if (d + 0.0001f >= span) break;
  }
  // Every level starts from the region itself, so the levels are made side
  // by side and written in order, up to the first that leaves nothing.
  const auto make = [&](std::size_t i) {
    // Each call writes only its own element, and the vector is not resized after this point, so
    // the levels can be made in parallel without a lock.
    levels[i].text = valley_roughing_level(region, config, levels[i].r, s, levels[i].z);
  };
  if (levels.size() < kLevelsOnWorkers) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
      make(i);
      // A V cutter gets wider with depth, so once one level leaves no room the deeper ones have
      // none either.
      if (!levels[i].text) break;
    }
  } else {
    const core::gcode::IndexedRun run = core::gcode::run_indexed_on_workers(levels.size(), make, true);
    // A fault counts only where the levels before it all left rings.
    for (std::size_t i = 0; i < levels.size(); ++i) {
      // The serial loop stops at the first empty level and would never meet a later fault, so
      // checking in level order gives both ways the same outcome.
      if (run.faults[i]) std::rethrow_exception(run.faults[i]);
      if (!levels[i].text) break;
    }
  }
  for (const Level& level : levels) {
    if (!level.text) return;
    out += *level.text;
  }
}

std::string corner_finish_runs(const AxisPolylines& axis, const PolygonF64& region, const VCarveEmitConfig& config,
                               double reach) {
  const double spacing = sample_spacing(config.quality, config.tool->diameter);
  const EdgeIndex index(region);
  const double lowest = lowest_radius(config);
  // The Z that belongs to a point on the wall, used below to tell which end of a run lies in the
  // corner.
  const float z_end = config.z_for_radius(0.0).value_or(config.top_z());
  const float tol = refine_tolerance(config);
  const auto depth_at = [&](PointF64 q) -> std::optional<float> {
    const double d = index.distance(q.x, q.y);
    if (outside(index, q) || !(d < reach)) return std::nullopt;
    return z_of_radius(config, std::max(d, lowest));
  };
  std::string result;
  for (const auto& polyline : axis) {
    std::vector<DepthSample> samples;
    auto flush = [&] {
      if (samples.size() >= 2) {
        std::vector<DepthSample> run = samples;
        // The run is turned so that its first sample is the one closest to the wall's Z: with ends
        // at -3 and 0 and z_end 0, the cut starts at 0 and descends.
        if (std::fabs(run.front().z - z_end) > std::fabs(run.back().z - z_end)) std::reverse(run.begin(), run.end());
        // Written directly, without step-down levels or a new choice of start, so the direction
        // set above is kept and the full depth is cut in one pass.
        emit_depth_samples(result, run, config);
      }
      samples.clear();
    };
    for (const PointF64& p : densify_polyline(polyline, spacing)) {
      const double d = index.distance(p.x, p.y);
      if (outside(index, p) || !(d < reach)) {
        flush();
        continue;
      }
      const DepthSample s{p.x, p.y, z_of_radius(config, std::max(d, lowest))};
      if (!samples.empty()) {
        const DepthSample last = samples.back();
        refine_span(samples, last, s, depth_at, tol, 0);
      }
      samples.push_back(s);
    }
    flush();
  }
  return result;
}

void emit_corner_valleys(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config, double cap) {
  // One index over the whole region serves all rings, so a valley at one corner also respects the
  // walls of the others.
  const EdgeIndex index(region);
  emit_ring_corner_valleys(out, region.exterior, true, index, config, cap);
  for (const RingF64& hole : region.holes) emit_ring_corner_valleys(out, hole, false, index, config, cap);
}

void emit_ring_corner_valleys(std::string& out, const std::vector<PointF64>& ring, bool exterior,
                              const EdgeIndex& index, const VCarveEmitConfig& config, double cap) {
  const std::size_t n = ring.size();
  if (n < 4) return;
  // The ring repeats its first point at the end; leaving that out lets the neighbour indices wrap
  // around cleanly.
  const std::size_t m = n - 1;
  double area2 = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const PointF64 a = ring[i];
    const PointF64 b = ring[(i + 1) % m];
    area2 += a.x * b.y - a.y * b.x;
  }
  const double u = millimetre_units();
  for (std::size_t i = 0; i < m; ++i) {
    const PointF64 prev = ring[(i + m - 1) % m];
    const PointF64 cur = ring[i];
    const PointF64 next = ring[(i + 1) % m];
    PointF64 du{cur.x - prev.x, cur.y - prev.y};
    PointF64 dv{next.x - cur.x, next.y - cur.y};
    const double lu = std::hypot(du.x, du.y);
    const double lv = std::hypot(dv.x, dv.y);
    // Repeated points give an edge without direction, and dividing by its length would fail.
    if (lu <= 1e-12 || lv <= 1e-12) continue;
    du = {du.x / lu, du.y / lu};
    dv = {dv.x / lv, dv.y / lv};
    const double c = du.x * dv.y - du.y * dv.x;
    if (c == 0.0) continue;
    // `area2` is twice the signed area, and only its sign matters. A positive product means the
    // corner turns the same way as the ring, whichever way the ring is wound. The outer ring keeps
    // those corners and a hole keeps the opposite ones; in both cases the region itself narrows to
    // a point there.
    if ((area2 * c > 0.0) != exterior) continue;
    const double alpha = M_PI - std::acos(std::clamp(du.x * dv.x + du.y * dv.y, -1.0, 1.0));
    const double s = std::sin(alpha / 2.0);
    // The gap between the vertex and a circle of radius `cap` pushed into the corner. A square
    // corner with cap 2 has s = 0.707 and a gap of 2 * (1.414 - 1) = 0.83. Blunt corners fall
    // under the 0.03 mm limit and need no valley.
    const double length = cap * (1.0 / s - 1.0);
    if (length < 0.03 * u) continue;
    // The difference of the unit edge directions points along the bisector into the region:
    // turning from (1, 0) to (0, 1) gives (-1, 1).
    const PointF64 w{dv.x - du.x, dv.y - du.y};
    const double lw = std::hypot(w.x, w.y);
    if (lw <= 1e-12) continue;
    const PointF64 b{w.x / lw, w.y / lw};
    // The valley starts just off the vertex and ends at the centre of that circle, cap / s away,
    // which is 2.83 in the example. There the wall distance reaches `cap`, provided no other wall
    // is nearer.
    const PointF64 start{cur.x + b.x * 0.01 * u, cur.y + b.y * 0.01 * u};
    const PointF64 end{cur.x + b.x * (cap / s), cur.y + b.y * (cap / s)};
    emit_variable_depth_path(out, {start, end}, index, config, cap);
  }
}

}  // namespace core::gcode::vcarve
