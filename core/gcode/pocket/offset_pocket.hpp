#pragma once
// Offset ("spiral") roughing of one closed region: the tool centre follows
// concentric rings obtained by insetting the region again and again, cut
// from the centre of each part of the region outward, at every depth level.
// The pocket entry calls it once per region and reads the result's comment
// lines ("(Rest machining", "(Inner island clearing", "(Center-outward
// clearing - 0 passes)") and whether it cut ("G1 ") to decide how to go on.

#include <optional>
#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/offset_rest_regions.hpp"

namespace core::gcode::pocket {

struct OffsetPocketOutput {
  std::string body;
  std::optional<PointF32> last_xy;  // where the last path ended; nothing when nothing was cut
};

// The roughing body of the boundary (holes are islands left standing) at
// the calling thread's precision multiplier. Never fails: an empty exterior
// gives an empty body, geometry without rings a body of comment lines. Rings
// far denser than the offsets' arc tolerance needs (see thin_dense_rings)
// are thinned within 1/32 of it before they are offset.
OffsetPocketOutput generate_offset_pocket(const PolygonF64& boundary, const core::gcode::gcode::GCodeConfig& config,
                                          const RestGroupsFn& rest = offset_pocket_rest_groups);

}  // namespace core::gcode::pocket
