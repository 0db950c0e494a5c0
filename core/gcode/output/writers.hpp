#pragma once
// The writer of each shape kind: from the shape emission context it decides
// how the shape is cut (profile or pocket, closed or open, direction and
// start), writes the rapid to the start at the safe height and the passes at
// every depth level, or a comment line for a shape that cannot be cut.
// Each appends to the context's output and ignores shapes of other kinds.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/gcode/output/cnc_output.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::output {

using cnc_output::CncShapeOutput;
using cnc_output::ShapeEmissionContext;

// Rectangles through the rectangle cut engine; the record takes the shape's
// start corner, mid-edge flag and fillet types.
void write_square(ShapeEmissionContext& ctx);

// Circles as six-arc revolutions. An Inside circle exactly as wide as the
// cutter is cut by entries at its centre; one narrower than the cutter is
// refused with a comment line.
void write_circle(ShapeEmissionContext& ctx);

// Ellipses: biarcs on the line, offset outlines inside and outside.
void write_ellipse(ShapeEmissionContext& ctx);

// Regular polygons through the polygon profile; a mid-edge start through
// the closed polyline profile of the outline.
void write_polygon(ShapeEmissionContext& ctx);

// Polylines: closed ones as closed passes (inside and outside through the
// geometry kernel where the edge-by-edge offset breaks), open ones entered
// from the safe height at every level.
void write_polyline(ShapeEmissionContext& ctx);

// The passes of a polyline profile of the points, as the polyline writer
// cuts them: closed with a rapid and the closed passes, open re-entered
// from the safe height at every level.
void write_polyline_passes(ShapeEmissionContext& ctx, const std::vector<core::geometry::PointF32>& points,
                           const core::drawing::CornerMap<float>& radii,
                           const core::drawing::CornerMap<core::drawing::FilletType>& types, bool clockwise,
                           bool closed);

// Where the user set the start of an outline's cut: a point on or near it,
// and whether the cut starts exactly at the nearest point of each ring cut
// (a mid-edge start) or at its nearest corner.
struct OutlineStart {
  core::geometry::PointF32 anchor;
  bool exact = false;
};

// A closed outline (last point repeating the first) that crosses itself, or
// passes through one of its corners twice, cut inside, outside or as a
// pocket: the area the drawing fills, the union of its lobes, is cut as a
// region's polygons are, after a comment line that says so. Inside and
// outside, every ring starts where an ordinary outline's offset would for
// the start given, and at its first corner without one. False, with
// nothing written, for any other outline and for a cut on the line, which
// follows the outline as drawn.
bool write_crossing_outline(ShapeEmissionContext& ctx, const std::vector<core::geometry::PointF32>& ring,
                            const std::optional<OutlineStart>& start = std::nullopt);
// Regions: one comment line, then every component.
void write_region(ShapeEmissionContext& ctx);

// Text: the comment line naming the shape, then the text's toolpaths made
// at the clipping precision of the project unit (the thread's own precision
// is put back afterwards, however the generation ends). Pockets of the
// letters go through `pocket`.
void write_text(ShapeEmissionContext& ctx);
// The pocket of one polygon under a precision multiplier (the pocket code's
// own by default).
using TextPocket =
    std::function<std::string(double multiplier, const gcode::GCodeConfig&, const core::geometry::PolygonF64&)>;
void write_text_with_pocket(ShapeEmissionContext& ctx, const TextPocket& pocket);

// Arcs as open paths; an arc whose cut radius would be negative (a cutter
// wider than the arc inside) is refused with a comment line.
void write_arc(ShapeEmissionContext& ctx);

// Joined paths; an open path cut inside or outside returns the whole
// dispatch result (its text and its start point in the two values).
std::optional<CncShapeOutput> write_joined_path(ShapeEmissionContext& ctx);

// Vertex min(start_index, sides − 1) of a regular polygon of the given
// circumradius (vertex 0 at the top, then clockwise), turned by the rotation
// about the centre; the centre itself for fewer than 3 sides.
core::geometry::PointF32 calculate_polygon_start_position(std::uint64_t sides, std::uint64_t start_index,
                                                          float center_x, float center_y, float radius,
                                                          float rotation);

}  // namespace core::gcode::output
