#pragma once
// The settings an offset pocket derives from its configuration, and its ring
// levels: the tool-centre region of the boundary inset again and again by
// the ring step until nothing is left, outermost level first, together with
// the machinable shells and islands of the first inset that the inner
// clearing keeps its extra rings within.

#include <optional>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/offset_contour_plan.hpp"
#include "core/gcode/pocket/robust_offset.hpp"

namespace core::gcode::pocket {

// Lengths in project units, 64-bit unless noted.
struct OffsetPocketSettings {
  float unit_scale = 1.0f;  // one millimetre in project units (0.03937008 in inch projects)
  double diameter = 0.0;
  double radius = 0.0;
  double allowance = 0.0;  // radial stock left for the finishing pass
  double ring_step = 0.0;  // distance between neighbouring rings
  double mm = 1.0;         // one millimetre at the thread's precision multiplier
  double arc_tolerance = 0.0;
  double min_step = 0.0;   // the smallest inward step a collapsing region may take
  double disk_area = 0.0;  // area inside the boundary's exterior ring
  Bounds bounds;           // of the boundary's exterior points
};

// The settings for a boundary (already normalised) and a configuration, at
// the calling thread's precision multiplier.
OffsetPocketSettings offset_pocket_settings(const PolygonF64& boundary, const core::gcode::gcode::GCodeConfig& config);

// The radial stock: min(allowance, step-over) when a finishing pass follows,
// plus the extra stock; negative values count as 0.
double offset_pocket_allowance(const core::gcode::gcode::GCodeConfig& config);

// The distance between rings: the diameter less the step-over, kept within
// [0.1, 1/√2] of the diameter; for shaped cutters the step-over itself, at
// most the diameter (the diameter when the step-over is 0).
double offset_pocket_ring_step(const core::gcode::gcode::GCodeConfig& config);

// Where the inner clearing may put extra rings: the exteriors of the first
// inset's components and its holes, slightly shrunk.
struct ToolCenterBounds {
  Polygons shells;
  Polygons islands;
};

// The bounds of the first inset's regions: their exteriors as shells, and
// every hole of 4 points or more (once closed) shrunk by the min step as
// islands (the hole itself when the shrink leaves nothing).
ToolCenterBounds tool_center_bounds(const Polygons& first_inset, double min_step);

struct OffsetRingLevels {
  std::vector<OffsetLevel> levels;  // outermost first
  std::optional<ToolCenterBounds> bounds;
};

// At most this many levels are made; the last one made is kept.
inline constexpr std::size_t kMaxOffsetLevels = 501;

// The ring levels of the boundary, or those of the thread's stored plan when
// it fits. Comment lines about the cap and the outer-inset fallback go into
// `body`. A level's rings pass when their area lies in [0.05 mm², 1.001 ×
// disk area] and they stay within the boundary's box grown by 0.5 mm.
OffsetRingLevels offset_ring_levels(const PolygonF64& boundary, const core::gcode::gcode::GCodeConfig& config,
                                    const OffsetPocketSettings& settings, std::string& body,
                                    const Inflater& inflate = round_inflate);

// Unsigned area: the exterior's area less the holes', taken absolute; a
// ring not closed or shorter than 3 points counts 0.
double ring_region_area(const PolygonF64& polygon);

// The smaller side of the box of the exterior points, 0 for none.
double narrow_width(const PolygonF64& polygon);

// The kept rings of one offset result, in order.
Polygons kept_offset_rings(const ClipperPolygons& result, const OffsetPocketSettings& settings);

}  // namespace core::gcode::pocket
