/*
 * Turns a closed tool-centre loop into G-code text that clears its inside. The loop becomes
 * Clipper paths, a probe finds the offset sign that shrinks them, and offset_levels steps on from
 * there, collecting one Level per distance. The main function sorts the levels by area, writes a
 * pass comment per polygon, turns the polygons into rings and hands the grouped rings to the
 * multi-depth writer. The same levels then count as the area already cut when rest regions are
 * sought, so rest cutting follows the rings. All text goes into one string, from which the end
 * position is read back last.
 */
#include "core/gcode/pocket/interior_clearing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/centre_limits.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/rest_groups.hpp"
#include "core/gcode/pocket/robust_offset.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/motion/ring_moves.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/number_text.hpp"

namespace core::gcode::pocket {

namespace {

using core::gcode::gcode::GCodeConfig;
using core::geometry::ClipperPolygons;
namespace md = core::gcode::multi_depth_functions;

constexpr double kMiterLimit = 3.0;
constexpr double kRestLimitMargin = 0.02;  // millimetres


// One percent of the tool radius, but never finer than one step of the Clipper integer grid, which
// could not represent it. A 6 mm cutter gives 0.03; at a multiplier of 100 the floor is 0.01.
double arc_tolerance(const GCodeConfig& config) {
  return std::max(static_cast<double>(config.cutter_diameter) * 0.5 / 100.0,
                  1.0 / core::geometry::clipper_multiplier());
}

// Must run before the clamps to 0: std::max(NaN, 0.0) returns its first argument, so a NaN would
// pass straight through them into the offsets.
double nan_as_zero(float v) { return std::isnan(v) ? 0.0 : static_cast<double>(v); }

// The sum of the absolute areas of the paths of the offset by d, each path
// read back as a polygon of its own; nothing when the offset is empty.
std::optional<double> offset_area(const ClipperPolygons& paths, double d, double tolerance) {
  const ClipperPolygons result = try_clipper_inflate(paths, d, kMiterLimit, tolerance);
  if (result.empty()) return std::nullopt;
  double sum = 0.0;
  for (const auto& path : result) {
    if (auto polygon = core::geometry::boolean::clipper_polygons_to_polygon({path})) {
      sum += std::fabs(core::geometry::polygon_signed_area(*polygon));
    }
  }
  return sum;
}

// +1 or -1: the sign by which an offset distance shrinks the loop, whichever
// way its rings run. Found by probing a small offset both ways.
double inward_sign(const PolygonF64& loop, const ClipperPolygons& paths, double step, const GCodeConfig& config) {
  // At most a quarter of the cutter, so that a long step does not wipe out the loop during the
  // probe, and at least 0.01. With a 6 mm cutter and a step of 5 the probe is 1.5.
  const double probe = std::min(std::max(std::fabs(step), 0.01),
                                std::max(0.25 * std::max(static_cast<double>(config.cutter_diameter), 0.01), 0.01));
  const double tolerance = arc_tolerance(config);
  const double a = std::fabs(core::geometry::polygon_signed_area(loop));
  const double lowest = -std::numeric_limits<double>::infinity();
  const auto shrunk = offset_area(paths, -probe, tolerance);
  const auto grown = offset_area(paths, probe, tolerance);
  // Area lost on each side; the side that loses more is inward. An offset that leaves nothing
  // counts as minus infinity and so loses the comparison: a 2 by 2 loop probed by 1.5 vanishes
  // inward, and the outward sign is returned. offset_levels has to cope with that case. A tie
  // gives -1.
  const double dn = shrunk ? a - *shrunk : lowest;
  const double dp = grown ? a - *grown : lowest;
  return dn < dp ? 1.0 : -1.0;
}

// For a comment: a value that is not finite leaves the number out.
std::string two_decimals(double v) {
  std::string text;
  (void)core_types::number_text::append_fixed(text, v, 2);
  return text;
}

// One step of the chain: the signed distance from the original loop, and the pieces that passed
// the filters there. The list may be empty, in which case the level sorts first and writes no
// pass.
struct Level {
  double offset = 0.0;
  Polygons polygons;
};

double level_area(const Level& level) {
  double sum = 0.0;
  for (const PolygonF64& p : level.polygons) sum += std::fabs(core::geometry::polygon_signed_area(p));
  return sum;
}

struct Box {
  double min_x, min_y, max_x, max_y;
  bool holds(const PointF64& p) const { return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y; }
};

// Stepping inward from the loop, level after level, until nothing is left
// or the levels stop making sense.
std::vector<Level> offset_levels(const ClipperPolygons& paths, double sigma, double allowance, double step,
                                 double disk_area, const Box& box, const GCodeConfig& config, std::string& body) {
  const double u = unit_scale_f64(config);
  const double tolerance = arc_tolerance(config);
  std::vector<Level> levels;
  // The first level lies at the allowance, not one step in, so with no allowance it is the loop
  // itself and later becomes the outermost ring.
  double offset = sigma * allowance;
  ClipperPolygons current = try_clipper_inflate(paths, offset, kMiterLimit, tolerance);
  while (!current.empty()) {
    Level level{offset, {}};
    double kept_area = 0.0;
    double all_area = 0.0;
    double widest = 0.0;
    for (const auto& path : current) {
      for (PolygonF64& piece : clipper_polygon_to_geo_rings(path)) {
        const double area = core::geometry::polygon_area(piece);
        all_area += area;
        // Drops specks and anything larger than the loop, with 0.1 percent spare for grid
        // rounding. Written as a negated range so that a NaN area is dropped too.
        if (!(area >= 0.01 * u * u && area <= 1.001 * disk_area)) continue;
        if (!std::all_of(piece.exterior.begin(), piece.exterior.end(), [&](const PointF64& p) { return box.holds(p); })) {
          continue;
        }
        kept_area += area;
        level.polygons.push_back(std::move(piece));
      }
    }
    // Rings growing instead of shrinking (a loop too thin for the direction
    // probe) are filtered out above but would be grown on to the level limit,
    // ever larger; stop once they are plainly larger than the loop.
    if (kept_area > 2.5 * disk_area || all_area > 2.5 * disk_area) break;
    // Finds the largest narrow side among the kept pieces' bounding boxes. It has to be measured
    // here, because the level is moved into the list right after.
    for (const PolygonF64& p : level.polygons) {
      if (auto b = ring_box(p.exterior)) widest = std::max(widest, std::min(b->max_x - b->min_x, b->max_y - b->min_y));
    }
    levels.push_back(std::move(level));
    if (levels.size() > 500) {
      body += "(Safety limit reached)\n";
      break;
    }
    // Each step starts from the previous rings rather than from the loop, and from all of them,
    // including pieces the filters kept out of the level.
    ClipperPolygons next = try_clipper_inflate(current, sigma * step, kMiterLimit, tolerance);
    if (!next.empty()) {
      current = std::move(next);
      offset += sigma * step;
      continue;
    }
    // The full step left nothing. If what remains is no wider than three quarters of the cutter
    // (4.5 for a 6 mm cutter), no shorter step is tried.
    if (widest <= 0.750000001 * static_cast<double>(config.cutter_diameter)) break;
    // The shortest partial step worth taking: 2 percent of the step or 0.02 mm, whichever is
    // larger, but never more than the step itself. A step of 5 mm gives 0.1 mm.
    const double smallest = std::min(std::max(0.02 * u, 0.02 * step), step);
    auto found = try_clipper_inflate_largest_step(current, sigma * step, kMiterLimit, tolerance, smallest);
    if (!found) break;
    // The loop goes round again from the partial step, so its rings pass through the same filters
    // and the next attempt is a full step once more.
    current = std::move(found->polygons);
    offset += found->distance;
  }
  return levels;
}

// One polygon's exterior as a closed cut, started at the vertex nearest to
// the preferred start (vertex 0 without one); nothing when it writes no move.
std::optional<ProfilePath> ring_path(const PolygonF64& polygon, const std::optional<PointF32>& preferred,
                                     const GCodeConfig& config) {
  const std::size_t start =
      preferred ? core::geometry::polygon_start_index_nearest_to_point(polygon, config, preferred->x, preferred->y) : 0;
  core::geometry::RingMoves moves = core::geometry::polygon_to_gcode_impl(polygon.exterior, config, start, true);
  if (moves.text.empty()) return std::nullopt;
  return ProfilePath{moves.start, std::move(moves.text)};
}

md::OpenPathGroup open_group(const PathGroup& group) {
  md::OpenPathGroup out;
  out.reserve(group.size());
  for (const ProfilePath& p : group) out.push_back({p.start.x, p.start.y, p.body});
  return out;
}

// The longest distance passed on for linking paths. A 6 mm cutter with a step-over of 1 gives 9,
// from 1.5 cutters; the base, 0.5 mm or the same length in inches, only matters for very small
// tools.
float longest_link(const GCodeConfig& config) {
  const float base = config.is_inch() ? 0.019685039f : 0.5f;
  return std::max({1.5f * config.cutter_diameter, 4.0f * config.step_over, base});
}

}  // namespace

// The floor of 1e-6 on the cutter keeps the step above 0 even for a zero diameter; with a step of
// 0 offset_levels would repeat the same ring up to its level limit. For an unshaped 6 mm cutter, a
// step-over of 1 gives 5, and 5.5 gives 0.6 rather than 0.5.
double interior_clearing_step(const GCodeConfig& config) {
  const double c = std::max(static_cast<double>(config.cutter_diameter), 1e-6);
  const double step_over = config.step_over;
  if (config.shaped_cutter) return step_over <= 1e-9 ? c : std::min(c, step_over);
  return std::max(c - step_over, 0.1 * c);
}

InteriorClearing generate_interior_clearing_from_boundary(const PolygonF64& input_loop, const PolygonF64& limit,
                                                          const GCodeConfig& config,
                                                          std::optional<ProfilePath> closing_profile) {
  InteriorClearing out;
  std::string& body = out.body;
  const PolygonF64 loop = ensure_ccw_outer(input_loop);
  const double u = unit_scale_f64(config);

  const double bevel = std::max(nan_as_zero(config.bevel_wall_allowance), 0.0);
  double allowance = bevel;
  // The finishing allowance is capped at the step-over, and the bevel is added after the cap. An
  // allowance of 2 with a step-over of 1 and a bevel of 0.5 gives 1.5.
  if (config.pocket_finishing_pass) {
    allowance = std::min(std::max(nan_as_zero(config.pocket_finishing_allowance), 0.0),
                         std::max(nan_as_zero(config.step_over), 0.0)) +
                bevel;
  }
  // From here on the offsets, the printed allowance and the rest limit share this one value,
  // rounded to float.
  allowance = static_cast<float>(allowance);
  const double step = interior_clearing_step(config);

  body += "(Tool diameter: " + config.fmt(config.cutter_diameter) + ", Step over: " + config.fmt(config.step_over) +
          ", Step distance: " + config.fmt(static_cast<float>(step)) + ")\n";
  if (allowance > 0) {
    body += "(Stock allowance: " + config.fmt(static_cast<float>(allowance)) + std::string(config.unit_text()) +
            " for finishing pass)\n";
  }

  const ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(loop);
  const double disk_area = polygon_outer_filled_disk_area(loop);
  const auto exterior_box = ring_box(loop.exterior);
  // An empty loop ends here: the header is already in the body and the end position stays unset.
  if (!exterior_box) return out;
  const Box box{exterior_box->min_x - 0.5 * u, exterior_box->min_y - 0.5 * u, exterior_box->max_x + 0.5 * u,
                exterior_box->max_y + 0.5 * u};

  const double sigma = inward_sign(loop, paths, step, config);
  std::vector<Level> levels = offset_levels(paths, sigma, allowance, step, disk_area, box, config, body);
  // The levels were collected from the loop inward; ascending area puts the innermost first and
  // the loop's own level last, which the replacement by the closing profile below depends on.
  std::stable_sort(levels.begin(), levels.end(),
                   [](const Level& a, const Level& b) { return level_area(a) < level_area(b); });

  const std::optional<PointF32> preferred = core::geometry::polygon_exterior_aligned_start_xy(loop, config);
  std::size_t passes = 0;
  std::vector<ProfilePath> rings;
  for (const Level& level : levels) {
    for (const PolygonF64& polygon : level.polygons) {
      // Counts polygons, not levels or cuts: a level split into two pieces makes two passes, and a
      // polygon whose ring writes no move is still counted.
      ++passes;
      body += "(Pass " + std::to_string(passes) + " - offset: " + config.fmt(static_cast<float>(level.offset)) +
              ", area: " + two_decimals(core::geometry::polygon_area(polygon)) + ")\n";
      if (auto path = ring_path(polygon, preferred, config)) rings.push_back(std::move(*path));
    }
  }

  if (!config.pocket_finishing_pass && closing_profile) {
    // Removed before rings.back() is read, so that the profile's entry is chosen against the ring
    // cut just before it. The pass comment of the removed ring is already written and stays.
    if (!rings.empty()) rings.pop_back();
    if (!rings.empty()) {
      auto [text, start] = rotate_closed_profile_gcode_scored_entry(closing_profile->body, config,
                                                                    closing_profile->start, rings.back().start,
                                                                    closing_profile->start, 0.0);
      rings.push_back({start, ensure_profile_closes_to_start(text, config, start.x, start.y)});
    } else {
      rings.push_back(std::move(*closing_profile));
    }
  }

  std::optional<PointF32> fallback_end;
  // Must be taken before the rings are moved into the groups. A closed ring ends where it starts,
  // so its start can stand in for the end position.
  if (!rings.empty()) fallback_end = rings.back().start;

  const float link = longest_link(config);
  std::vector<PathGroup> groups = split_group_paths_on_long_bridge(std::move(rings), config, loop);
  std::erase_if(groups, [](const PathGroup& g) { return g.empty(); });
  if (!groups.empty()) {
    std::vector<md::OpenPathGroup> open;
    for (const PathGroup& g : groups) open.push_back(open_group(g));
    const bool linked = open.size() > 1 && !config.retract_between_paths;
    body += md::generate_multi_depth_gcode_for_open_path_groups_in(config, open, linked, nullptr, link);
    if (!config.pocket_finishing_pass) {
      // The retract has to begin on a line of its own, or it would run into the last move.
      if (!body.empty() && body.back() != '\n') body += '\n';
      config.write_g0_z(body, config.safe_z);
    }
  }

  if (const auto part = pocket_part_boundary_from_tool_center_loop(loop, config)) {
    Polygons cut;
    // Taken from the levels because the rings have been moved away by now. The outermost level is
    // included even where the closing profile replaced its ring.
    for (const Level& level : levels) cut.insert(cut.end(), level.polygons.begin(), level.polygons.end());
    const float unit32 = static_cast<float>(u);
    auto found = pocket_rest_machining_groups_impl(*part, std::move(cut), false,
                                                   static_cast<double>(config.cutter_diameter) / 2.0, allowance, step,
                                                   unit32);
    std::vector<OffsetRingGroup> rest;
    if (found.ok()) {
      rest = std::move(found.value());
    } else {
      // A failed rest search is not fatal: the rings already written stay, the body gets a warning
      // line, and the empty list skips the rest cutting.
      body += body_warnings::rest_machining_left_out_line(ramp::lead_shape_name(), found.message());
    }
    // The clamp keeps regions that reach up to 0.01 mm past the limit, and
    // the limit itself lies on the integer grid of the offsets: kept back
    // by that much more, rest regions cannot take the cutter past the wall.
    const Polygons limits = tool_centre_limit(ensure_ccw_outer(limit), allowance + kRestLimitMargin * u);
    if (!limits.empty()) rest = clamp_tool_centre_groups_to(std::move(rest), limits, unit32);
    if (!rest.empty()) {
      // The number is that of the regions after clamping; a region whose rings write no move is
      // counted here but not cut.
      body += "(Rest machining \xE2\x80\x94 " + std::to_string(rest.size()) + " region(s) the offset chain left)\n";
      std::vector<md::OpenPathGroup> open;
      for (const OffsetRingGroup& group : rest) {
        md::OpenPathGroup g;
        for (const OffsetRing& entry : group) {
          if (auto path = ring_path(entry.ring, preferred, config)) {
            g.push_back({path->start.x, path->start.y, std::move(path->body)});
          }
        }
        if (!g.empty()) open.push_back(std::move(g));
      }
      if (!open.empty()) body += md::generate_multi_depth_gcode_for_open_path_groups_in(config, open, false, nullptr, link);
    }
  }

  body += "(Offset clearing complete - " + std::to_string(passes) + " passes)\n";
  // Read from the whole body, so rest cutting moves the end position too. The last ring's start is
  // used only when no XY motion is found in the text.
  out.end = extract_last_motion_xy(body);
  if (!out.end) out.end = fallback_end;
  return out;
}

std::optional<PolygonF64> pocket_part_boundary_from_tool_center_loop(const PolygonF64& input_loop,
                                                                     const GCodeConfig& config) {
  const PolygonF64 loop = ensure_ccw_outer(input_loop);
  const ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(loop);
  const double sigma = inward_sign(loop, paths, interior_clearing_step(config), config);
  const double r = static_cast<double>(config.cutter_diameter) / 2.0;
  if (r <= 1e-9) return loop;
  // The opposite of the inward sign grows the loop. Round joins give every outer corner the tool's
  // own radius: a 20 by 10 loop with a 6 mm cutter becomes 200 + 180 + 9π, about 408.3.
  const ClipperPolygons grown = core::geometry::clipper_inflate(paths, core::geometry::JoinType::Round,
                                                                core::geometry::EndType::Polygon, -sigma * r,
                                                                kMiterLimit, arc_tolerance(config));
  if (grown.empty()) return std::nullopt;
  return core::geometry::boolean::clipper_polygons_to_polygon(grown);
}

}  // namespace core::gcode::pocket
