#pragma once
// Clearing and finishing of a pocket whose wall is known exactly: the caller
// has written the wall's tool-centre contour (true arcs, fillets and reliefs
// included) as a closed profile body and gives its tool-centre polygon. The
// inside is cleared by zigzag or by rings from the profile, the wall cut is
// handed to the clearing when no finishing stock is left, and the finishing
// profile is entered from where the clearing ended, at depth when the link
// stays inside the pocket and from the safe height otherwise.

#include <optional>
#include <string>
#include <string_view>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket {

// Appends to `body` the clearing of the pocket and, when the configuration
// asks for a finishing pass and its contour, the finishing profile with its
// comment line. `profile` is the closed profile body, `start` where it
// begins, `tool_centre` the region its tool centre encloses.
void append_clipper_interior_clearing_and_finishing(std::string& body, std::string_view profile,
                                                    core::geometry::PointF32 start,
                                                    const core::geometry::PolygonF64& tool_centre,
                                                    const core::gcode::gcode::GCodeConfig& config);

// The finishing profile after a clearing already in `body`, behind its
// comment line. When the clearing cut nothing the profile is cut level after
// level from `start`. Otherwise it is begun near where the clearing ended
// (`end`, when known) and entered from the safe height when the last point of
// the body is farther than max(1.5 D, 4 step-over, 0.5 mm) from that start or
// the straight link would leave `limit`; else joined by one feed move.
void append_finishing_profile_after_clearing(std::string& body, bool clearing_cut,
                                             std::optional<core::geometry::PointF32> end, std::string_view profile,
                                             core::geometry::PointF32 start, const core::geometry::PolygonF64& limit,
                                             const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
