#include "core/gcode/pocket/offset_pocket.hpp"

#include <algorithm>
#include <utility>

#include "core/gcode/pocket/offset_emission.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/offset_inner_clearing.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/motion/ring_moves.hpp"

namespace core::gcode::pocket {

namespace {

// A traced outline may carry many times the points the offsets' arc
// tolerance needs, and every offset of the pocket then pays for all of them.
// Rings that dense are thinned within this share of the arc tolerance before
// anything is offset: the rings stay within it (and the arc tolerance) of
// those of the full outline, while slivers on the edge of the rest
// machining's size limits may come or go.
constexpr double kThinningShare = 1.0 / 32.0;

}  // namespace

OffsetPocketOutput generate_offset_pocket(const PolygonF64& input, const core::gcode::gcode::GCodeConfig& config,
                                          const RestGroupsFn& rest) {
  OffsetPocketOutput out;
  const PolygonF64 boundary = ensure_ccw_outer(input);
  if (boundary.exterior.empty()) return out;
  const OffsetPocketSettings s = offset_pocket_settings(boundary, config);

  const PolygonF64 region = thin_dense_rings(boundary, kThinningShare * s.arc_tolerance);

  OffsetRingLevels levels = offset_ring_levels(region, config, s, out.body);
  const NestedInsets nested = nested_insets_of(levels.levels);
  std::reverse(levels.levels.begin(), levels.levels.end());
  out.body += "(Center-outward clearing - " + std::to_string(levels.levels.size()) + " passes)\n";
  if (s.allowance > 0) {
    out.body += "(Stock allowance: " + config.fmt(static_cast<float>(s.allowance)) + std::string(config.unit_text()) +
                " for finishing pass)\n";
  }
  const std::optional<PointF32> aligned = core::geometry::polygon_exterior_aligned_start_xy(boundary, config);

  OffsetGroups groups = reorder_offset_groups_for_shared_loops(group_offset_contours_by_seed(levels.levels));
  if (levels.bounds) clear_inside_innermost_rings(groups, *levels.bounds, s);
  append_rest_and_missed_groups(groups, region, config, s, out.body, rest, &nested);
  out.last_xy = emit_offset_pocket_groups(groups, boundary, config, s, aligned, out.body);
  return out;
}

}  // namespace core::gcode::pocket
