#pragma once
// Writers that several shape writers share: closed outlines cut as profiles
// through the offset rings of the geometry kernel (ellipses, region
// components), and the finishing of every shape's body.
//
// Each ring is cut as one closed pass at every depth level: a rapid to its
// start at the safe height, then the closed multi-depth passes. Rings that
// are already offset are cut with a copy of the configuration whose cutter
// diameter is 0, so that no second offset is applied.

#include <cstdint>
#include <string>
#include <vector>

#include "core/gcode/gcode.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::output::common {

using core::geometry::PointF32;

// "G0 X{x} Y{y} Z{z}\n" with the configuration's decimals.
void write_g0_xyz(std::string& out, const gcode::GCodeConfig& config, float x, float y, float z);

// True when the shoelace area of the ring's distinct points (the last point
// left out when it repeats the first within 1e-6) is negative; fewer than
// three distinct points count as counter-clockwise.
bool ring_is_clockwise(const std::vector<PointF32>& ring);

// Index of the ring vertex nearest to the anchor (squared distance, the first
// of equal ones), counting the vertices without a last one that lies within
// 1e-4 of the first, capped at the number of points less one; 0 for an empty
// ring.
std::uint64_t nearest_vertex_index(const std::vector<PointF32>& ring, PointF32 anchor);

// Cuts a closed ring (last point repeating the first) at every level with the
// configuration as given: the rapid to its start and the closed passes.
void write_ring_passes(std::string& out, const gcode::GCodeConfig& config, const std::vector<PointF32>& ring);

// The start anchor k of an ellipse: k·45° clockwise from the top of the
// unturned ellipse (2 the right end of its x axis), then turned by the
// rotation (degrees) about the centre.
PointF32 ellipse_start_anchor(std::uint64_t k, float center_x, float center_y, float radius_x, float radius_y,
                              float rotation);

// The outline of an ellipse (its points in world coordinates) offset by the
// cut side's distance, every ring of the result cut at every level, each
// starting at its vertex nearest to the start anchor of the configured start
// index. Empty when the outline has three points or fewer or the offset
// vanishes.
std::string ellipse_offset_profile_gcode(const std::vector<PointF32>& outline, const gcode::GCodeConfig& config,
                                         float center_x, float center_y, float radius_x, float radius_y,
                                         float rotation);

// One component of a region offset by the cut side's distance, its rings
// cut from vertex 0, a retract to the safe height before every ring but the
// first. Empty when the component gives no polygon or the offset vanishes.
std::string region_component_profile_gcode(const core::drawing::RegionComponent& component,
                                           const gcode::GCodeConfig& config);

// A closed ring of a rectangle's or regular polygon's outline (last point
// repeating the first) cut as a closed polyline profile: the tool offset of
// the cut side, the corner radii and types and the configured start applied
// to it, then the passes at every level.
void write_closed_profile_as_polyline(std::string& out, const gcode::GCodeConfig& config,
                                      std::vector<PointF32> ring, const core::drawing::CornerMap<float>& radii,
                                      const core::drawing::CornerMap<core::drawing::FilletType>& types);

// The finished body of one shape: a line feed appended when the body is not
// empty and does not end with one, then feed words that repeat the feed in
// force removed.
std::string finalize_shape_commands(std::string body);

}  // namespace core::gcode::output::common
