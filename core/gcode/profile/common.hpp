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
#include <string_view>
#include <utility>
#include <vector>

#include "core/gcode/text/gcode.hpp"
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

// Cuts a closed ring (last point repeating the first) at every level as a
// closed polyline profile with the configuration as given, its orientation
// taken from its area: the rapid to its start and the closed passes.
void write_ring_passes(std::string& out, const gcode::GCodeConfig& config, const std::vector<PointF32>& ring,
                       const core::drawing::CornerMap<float>& radii = {},
                       const core::drawing::CornerMap<core::drawing::FilletType>& types = {});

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

// The same for a piece of a region given as polygons (components merged into
// one piece): the polygons offset together, every ring cut from vertex 0.
std::string region_polygons_profile_gcode(const std::vector<core::geometry::PolygonF64>& polygons,
                                          const gcode::GCodeConfig& config);

// A closed ring of a rectangle's or regular polygon's outline (last point
// repeating the first) cut as a closed polyline profile: the tool offset of
// the cut side, the corner radii and types and the configured start applied
// to it, then the passes at every level.
void write_closed_profile_as_polyline(std::string& out, const gcode::GCodeConfig& config,
                                      std::vector<PointF32> ring, const core::drawing::CornerMap<float>& radii,
                                      const core::drawing::CornerMap<core::drawing::FilletType>& types);

// Whether the body holds a G0 to G3 move (and not only comment lines).
bool has_motion(std::string_view body);

// Ends the body's last line when it is open, then "G0 Z{safe_z}": the tool
// leaves the stock before a rapid across to the next cut.
void write_retract(std::string& out, const gcode::GCodeConfig& config);

// A closed polyline (last point repeating the first) cut inside or outside
// through the geometry kernel's offset when the edge-by-edge offset breaks
// (an offset edge crosses another or runs back against its source edge, as
// where the tool is wider than a neck of the outline, or passes nearer to
// the outline than the offset, as across a corner drawn twice). Corner
// treatments are baked into the outline first; offset rings smaller than
// (0.06·D)² are dropped; each ring starts at its vertex nearest to the
// chosen start (or, with a mid-edge start, exactly at the nearest point of
// the ring), a retract before every ring but the first. When nothing of the
// offset is left, the comment "(Profile skipped — tool too large for narrow
// sections of this outline)" stands for the cut. False, with nothing
// written, when the edge-by-edge offset is sound or the cut is not inside or
// outside.
bool write_closed_polyline_clipper_compensated_profile(std::string& out, const gcode::GCodeConfig& config,
                                                       const std::vector<PointF32>& points,
                                                       const core::drawing::CornerMap<float>& radii,
                                                       const core::drawing::CornerMap<core::drawing::FilletType>& types,
                                                       bool clockwise);

// The closed outline (last point repeating the first) with its corner
// treatments turned into points: rounds, dog-bones and T-bones sampled at
// most 10° a step. Outlines of three points or fewer, and outlines without
// radii, come back unchanged.
std::vector<PointF32> bake_fillets_to_contour(const std::vector<PointF32>& points,
                                              const core::drawing::CornerMap<float>& radii,
                                              const core::drawing::CornerMap<core::drawing::FilletType>& types,
                                              float unit_scale);

// Appends the points of the arc from the start to the end about the centre,
// turning clockwise or counter-clockwise, in steps of at most 10°, both ends
// included.
void sample_arc_dir_into(std::vector<PointF32>& points, bool clockwise, float center_x, float center_y,
                         float start_x, float start_y, float end_x, float end_y, float radius);

// Where the user's start lies on a closed outline (last point repeating the
// first): its corner `index`, capped at the last distinct one, or with
// `mid_edge` the middle of the edge from that corner. Offset rings of the
// outline start at their point nearest to it (loop_start_on_offset_contour).
PointF32 outline_start_anchor(const std::vector<PointF32>& points, std::uint64_t index, bool mid_edge);

// The ring and the index at which its cut starts: the vertex nearest to the
// anchor, or with `exact` the nearest point on the ring, inserted as a new
// vertex when it is not one already.
std::pair<std::vector<PointF32>, std::uint64_t> loop_start_on_offset_contour(std::vector<PointF32> ring, bool exact,
                                                                             PointF32 anchor);

// The finished body of one shape: a line feed appended when the body is not
// empty and does not end with one, then feed words that repeat the feed in
// force removed.
std::string finalize_shape_commands(std::string body);

}  // namespace core::gcode::output::common
