#pragma once
// Depth levels of a pocket. A V-bit or ball-nose cutter meets the material
// narrower the shallower it cuts, so its pocket is cut level by level, each
// run of levels with one contact width as a pocket of its own at that width;
// a flat cutter with a rough bevel keeps the wall back level by level. The
// per-thread pocket entry here is what the writers call for one polygon.

#include <functional>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/offset_contour_plan.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// The cut of the caller's shape at one configuration (the caller's own, or a
// level copy whose `cutter_diameter` is the contact width of the level).
using LevelFunction = std::function<std::string(const core::gcode::gcode::GCodeConfig&)>;

// The positive depths of the levels, increasing, the last the full depth:
// (3, 1) gives 1, 2, 3; (2.5, 1) gives 1, 2, 2.5. A step below 1e-4 (or not a
// number) counts as 1e-4; a depth of at most 1e-6 gives the one level 1e-4.
std::vector<float> pocket_positive_depths(float depth, float step);

// True while a level of the shaped-cutter passes runs on this thread.
bool in_shaped_cutter_level();

// Marks this thread as running a level for the life of the scope; the mark
// is cleared when the scope ends, however it ends.
class ShapedCutterLevelScope {
 public:
  ShapedCutterLevelScope();
  ~ShapedCutterLevelScope();
  ShapedCutterLevelScope(const ShapedCutterLevelScope&) = delete;
  ShapedCutterLevelScope& operator=(const ShapedCutterLevelScope&) = delete;
};

// Runs the level function once per configuration, in order, each under the
// level mark; the bodies in the same order.
std::vector<std::string> shaped_cutter_level_bodies(const std::vector<core::gcode::gcode::GCodeConfig>& levels,
                                                    const LevelFunction& level);

// A run of levels of one contact width (within 0.001), cut as one pocket
// down to its deepest level.
struct LevelGroup {
  core::gcode::gcode::GCodeConfig config;  // the level copy
  float depth = 0.0f;                      // deepest level of the group
};

// The groups of a shaped cutter's levels with their configuration copies:
// depth, contact width (at least 1e-4) and step-down (the group's first
// depth) of the group; the finishing step-over and the finishing flags only
// on the deepest group; V-bit pockets mark their copies as levels and keep
// the offset step-over within 0.9 of the contact width.
std::vector<LevelGroup> shaped_cutter_level_groups(const core::gcode::gcode::GCodeConfig& config);

// The pocket of a shaped cutter level group by level group, bodies in depth
// order, each behind "(Shaped cutter pocket — contact width … at depth …)"
// when there are two levels or more. A flat cutter, or a call from inside a
// level, runs the level function once at the given configuration. Zigzag
// pockets without leads run their groups on at most as many worker threads
// as the machine has hardware threads, each under the caller's precision; a
// level failing there fails the call with a fault beginning "shaped cutter
// level".
std::string with_shaped_cutter_pocket_passes(const core::gcode::gcode::GCodeConfig& config,
                                             const LevelFunction& level);

// The pocket of a flat cutter with a rough bevel, one level a pass, each
// level keeping the wall back by its depth times the bevel's tangent.
std::string with_bevel_rough_pocket_passes(const core::gcode::gcode::GCodeConfig& config,
                                           const PolygonF64& polygon);

// Runs the work with this thread's offset contour plan slot armed, so that
// the levels of one pocket share their offset rings; the slot is cleared
// afterwards, however the work ends.
template <class F>
decltype(auto) with_shaped_cutter_offset_xy_cache(F&& work) {
  shaped_cutter_xy_cache::PlanSlotScope scope;
  return std::forward<F>(work)();
}

// The pocket of one polygon under the given precision multiplier (100 for
// millimetre projects, 2539.9999618530273 for inch projects): the shaped
// cutter levels, the bevel levels or one plain pocket, then the stay-down
// links and, for V-bit pockets, the valley passes. The thread's multiplier
// is put back afterwards, however the call ends.
std::string generate_pocket_gcode_at_precision(double multiplier, const core::gcode::gcode::GCodeConfig& config,
                                               const PolygonF64& polygon);

}  // namespace core::gcode::pocket
