#pragma once
// Offset results come back from the clipping library as loose rings. The
// functions here regroup them into components (an outline with its holes)
// by containment, drop debris with the roughing filter, and order them left
// to right, then bottom to top.

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/geometry/clipper_binding.hpp"

namespace core::gcode::pocket {

// One millimetre in project units as a 32-bit value: 0.03937008 when the
// configuration's units are "in", 1 otherwise.
float unit_scale_of(const core::gcode::gcode::GCodeConfig& config);
// The same widened to 64 bits: 0.03937007859349251 in inch projects.
inline double unit_scale_f64(const core::gcode::gcode::GCodeConfig& config) {
  return static_cast<double>(unit_scale_of(config));
}

// The rings of the offset result nested into components: a ring's parent
// is the smallest ring more than 1e-9 larger that contains it (its centroid
// strictly inside, or else one of its first six vertices). Rings without a
// parent are outlines, their children their holes; islands inside holes are
// not emitted.
Polygons pocket_clipper_polys_to_geo_components(const core::geometry::ClipperPolygons& result);

// Area at least 0.05 mm² and at most 1.001 × the reference area, and every
// outline point within the reference bounds grown by 0.5 mm.
bool pocket_component_passes_roughing_filter(const PolygonF64& component, const Bounds& bounds, double reference_area,
                                             float unit_scale);

// Sorts components by centroid: ascending x, equal x by ascending y; stable.
void sort_components_by_centroid(Polygons& components);

// The offset result regrouped, filtered against the reference polygon's
// outline (its bounds and enclosed area) and sorted.
Polygons pocket_filtered_offset_components(const core::geometry::ClipperPolygons& result,
                                           const PolygonF64& reference, const core::gcode::gcode::GCodeConfig& config);

// The tool-centre components of the polygon for the configured cutter,
// filtered and sorted; when none remain, those of a plain inward offset.
Polygons pocket_finish_tool_center_components(const PolygonF64& polygon,
                                              const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
