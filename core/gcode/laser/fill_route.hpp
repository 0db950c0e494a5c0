#pragma once
// The route by which shape fills trace a shape's on-line cut: the laser
// bridge writes the cut and the program reader reads its moves back into a
// ring. The fill lives in a lower layer and sees only the ring.

#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shape_geometry/laser/config.hpp"
#include "core/shapes/shape.hpp"

namespace core::laser::fill_route {

using core::geometry::PointF32;

// The ring traced by the G0 to G3 moves of motion text (X, Y, I, J words),
// closed; nothing for fewer than 3 points. Rapid moves go to their target
// without adding a point, except that a cut which starts from a rapid's
// target and does not end there (an open path) begins the ring with it.
// An arc is cut into at least 20 steps, and into more when its chords would
// otherwise stray more than a positive `arc_tolerance` (in the text's unit)
// from it.
std::optional<std::vector<PointF32>> gcode_xy_to_point_ring_stripped(std::string_view text,
                                                                     float arc_tolerance = 0.0f);

// The ring of the shape's on-line cut written by the laser bridge with
// these settings, its arcs within 0.005 mm; the route installed in the
// shape fills.
std::optional<std::vector<PointF32>> on_line_cut_ring(const core::drawing::Shape& shape,
                                                      const LaserOutputSettings& settings);

}  // namespace core::laser::fill_route
