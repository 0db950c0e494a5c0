/*
 * Turns grouped offset rings into the text of a pocket-clearing program. Each ring gets a comment
 * line and a start vertex, becomes a closed pass, and joins the paths of its group; the groups are
 * then split into runs. All runs go to the multi-depth writer in one call, so the pass comments
 * stand together ahead of the motion. The start choice depends on earlier passes, so rings must be
 * handled in group order.
 */
#include "core/gcode/pocket/offset_emission.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/motion/ring_moves.hpp"
#include "core_types/number_text.hpp"

namespace core::gcode::pocket {

namespace {

using core::gcode::gcode::GCodeConfig;

// For a comment: a value that is not finite leaves the number out.
void append_fixed2(std::string& out, double value) { (void)core_types::number_text::append_fixed(out, value, 2); }

// True for outside or on-line profiles cut conventionally and for the remaining types cut climb;
// otherwise the ring is walked in reverse. Start indices are counted in this direction, so both
// helpers below must use it.
bool walks_stored_order(const GCodeConfig& config) {
  using core::gcode::tool_compensation::ProfileType;
  const bool outward = config.profile_type == ProfileType::Outside || config.profile_type == ProfileType::OnLine;
  return outward != config.climb;
}

// Index in cutting order of the exterior vertex nearest the reference point.
std::size_t nearest_start_index(const PolygonF64& ring, const GCodeConfig& config, PointF32 ref) {
  std::vector<PointF32> pts;
  pts.reserve(ring.exterior.size());
  for (const PointF64& p : ring.exterior) pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  if (pts.size() <= 2) return 0;
  // The closing duplicate goes before the reversal. A B C A then becomes C B A; reversing first
  // and trimming afterwards would give A C B and shift the indices.
  if (pts.back() == pts.front()) pts.pop_back();
  if (!walks_stored_order(config)) std::reverse(pts.begin(), pts.end());
  float best = std::numeric_limits<float>::max();
  std::size_t index = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const float dx = pts[i].x - ref.x, dy = pts[i].y - ref.y;
    const float d = dx * dx + dy * dy;
    // On a tie the vertex met first in cutting order wins.
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

// The vertex at the index in cutting order.
std::optional<PointF32> vertex_in_cutting_order(const PolygonF64& ring, const GCodeConfig& config,
                                                std::size_t index) {
  std::vector<PointF32> pts;
  for (const PointF64& p : ring.exterior) pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  if (pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
  if (pts.empty()) return std::nullopt;
  if (!walks_stored_order(config)) std::reverse(pts.begin(), pts.end());
  // An index past the end falls back to the last vertex.
  return pts[std::min(index, pts.size() - 1)];
}

}  // namespace

// A 6 mm cutter with a 2.4 mm step-over compares 9, 9.6 and 0.5, giving 9.6.
float offset_pocket_link_limit(const GCodeConfig& config) {
  const float base = config.is_inch() ? 0.019685039f : 0.5f;
  return std::max({1.5f * config.cutter_diameter, 4.0f * config.step_over, base});
}

std::optional<PointF32> emit_offset_pocket_groups(const OffsetGroups& groups, const PolygonF64& boundary,
                                                  const GCodeConfig& config, const OffsetPocketSettings& s,
                                                  const std::optional<PointF32>& aligned_start, std::string& body) {
  using core::geometry::polygon_start_index_nearest_to_point;
  using core::geometry::polygon_to_gcode_impl;

  std::size_t pass = 0;
  PointF32 current{};
  bool emitted = false;
  std::vector<PathGroup> runs;
  const std::optional<PolygonF64> pocket{boundary};

  for (std::size_t gi = 0; gi < groups.groups.size(); ++gi) {
    // Marks the first group after the prefix groups, which continues from wherever the tool last
    // stopped.
    const bool first_shared = groups.reordered && gi == groups.prefixes && gi != 0;
    std::vector<ProfilePath> paths;
    for (const OffsetRing& pair : groups.groups[gi]) {
      // Counted before any motion is made, so a ring that yields no moves still has its comment
      // and is included in the closing total.
      ++pass;
      body += "(Pass ";
      body += std::to_string(pass);
      body += " - offset: ";
      body += config.fmt(static_cast<float>(pair.offset));
      body += ", area: ";
      append_fixed2(body, ring_region_area(pair.ring));
      body += ")\n";

      std::optional<PointF32> ref;
      std::size_t start = 0;
      // The first source that applies decides the start: the previous pass of this group, the
      // tool's last position for the first shared group, the ring's own centroid when there are
      // several groups, then the caller's aligned start. With none of them the start stays at
      // index 0.
      if (!paths.empty()) {
        ref = paths.back().start;
      } else if (emitted && first_shared) {
        ref = current;
      } else if (groups.several && core::geometry::polygon_centroid(pair.ring)) {
        const PointF64 c = *core::geometry::polygon_centroid(pair.ring);
        start = polygon_start_index_nearest_to_point(pair.ring, config, static_cast<float>(c.x),
                                                     static_cast<float>(c.y));
      } else if (aligned_start) {
        ref = aligned_start;
      }
      if (ref) start = nearest_start_index(pair.ring, config, *ref);

      const PolygonF64* cut = &pair.ring;
      // Declared outside the branch because cut may point to it until the moves are generated.
      PolygonF64 simplified;
      if (config.vbit_pocket_valleys) {
        simplified.exterior = simplify_ring(pair.ring.exterior, 0.01 * s.mm);
        // A closed ring needs 4 points to enclose an area, so a ring simplified below that is cut
        // in its original form.
        if (simplified.exterior.size() >= 4) {
          // Simplifying renumbers the vertices. The chosen start is looked up as a position on the
          // original ring and matched to the nearest vertex of the simplified one.
          if (const std::optional<PointF32> v = vertex_in_cutting_order(pair.ring, config, start)) {
            start = polygon_start_index_nearest_to_point(simplified, config, v->x, v->y);
          }
          cut = &simplified;
        }
      }
      core::geometry::RingMoves moves = polygon_to_gcode_impl(cut->exterior, config, start, true);
      // Skipping here leaves the current position and the group's paths untouched, so the next
      // ring refers to the last pass that really cut.
      if (moves.text.empty()) continue;
      current = extract_last_motion_xy(moves.text).value_or(moves.start);
      emitted = true;
      paths.push_back(ProfilePath{moves.start, std::move(moves.text)});
    }
    if (paths.empty()) continue;
    for (PathGroup& run : split_group_paths_on_long_bridge(std::move(paths), config, pocket)) {
      if (!run.empty()) runs.push_back(std::move(run));
    }
  }

  // When disk_area is no more than the radius squared, an empty result gets no notice.
  if (s.disk_area > s.radius * s.radius && runs.empty()) {
    body +=
        "(Offset spiral: no emitted cut paths \xe2\x80\x94 pocket may be too narrow or fragmented for offset "
        "roughing with this tool)\n";
  }

  std::string motion;
  if (!runs.empty()) {
    std::vector<multi_depth_functions::OpenPathGroup> writer_runs;
    writer_runs.reserve(runs.size());
    for (const PathGroup& run : runs) {
      multi_depth_functions::OpenPathGroup g;
      for (const ProfilePath& p : run) g.push_back({p.start.x, p.start.y, p.body});
      writer_runs.push_back(std::move(g));
    }
    motion = multi_depth_functions::generate_multi_depth_gcode_for_open_path_groups_in(
        config, writer_runs, !config.retract_between_paths, &boundary, offset_pocket_link_limit(config));
    // With a finishing pass configured, this retract is left out. The newline check keeps the
    // rapid move on a line of its own.
    if (!config.pocket_finishing_pass) {
      if (!motion.empty() && motion.back() != '\n') motion += '\n';
      config.write_g0_z(motion, config.safe_z);
    }
  }
  motion += "(Offset clearing complete - " + std::to_string(pass) + " passes)\n";
  body += motion;

  if (runs.empty()) return std::nullopt;
  // Both back() calls are valid because empty runs are never stored.
  const ProfilePath& last = runs.back().back();
  return extract_last_motion_xy(last.body).value_or(last.start);
}

}  // namespace core::gcode::pocket
