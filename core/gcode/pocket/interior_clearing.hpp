#pragma once
// Clearing the inside of a pocket whose wall has already been written as an
// exact tool-centre profile: offset rings stepped inward from the tool-centre
// loop are cut from the innermost outward, the outermost ring can be replaced
// by the exact profile, close rings are linked at depth, and whatever the
// ring chain leaves standing is cleared afterwards as rest regions.
//
// Lengths are in project units; every offset runs at the calling thread's
// precision multiplier.

#include <optional>
#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket {

struct InteriorClearing {
  std::string body;
  std::optional<PointF32> end;  // where the tool stands after the body
};

// The distance between the offset rings: for shaped cutters the step-over
// itself (the cutter when it is 0), capped at the cutter; for other cutters
// the cutter minus the step-over, never below a tenth of the cutter.
double interior_clearing_step(const core::gcode::gcode::GCodeConfig& config);

// The clearing of the tool-centre loop (its holes are islands the tool centre
// keeps out of). `limit` bounds where rest clearing may put the tool centre
// (a finer linearisation of the same profile, or the loop itself). When the
// configuration asks for no finishing pass and a closing profile is given,
// the profile takes the place of the outermost ring, started near the ring
// cut before it, and the body ends with a retract to the safe height.
InteriorClearing generate_interior_clearing_from_boundary(const PolygonF64& loop, const PolygonF64& limit,
                                                          const core::gcode::gcode::GCodeConfig& config,
                                                          std::optional<ProfilePath> closing_profile);

// The part region a tool-centre loop belongs to: the loop grown outward by
// the tool radius (the loop itself for a tool without radius); nothing when
// the offset leaves nothing.
std::optional<PolygonF64> pocket_part_boundary_from_tool_center_loop(const PolygonF64& loop,
                                                                     const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
