#pragma once
// The round that replaces a sharp corner by an arc of a given radius tangent
// to both edges, and the arc line that cuts it.

#include <optional>
#include <string>

#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::fillet {

using core::geometry::PointF32;

struct FilletArc {
  PointF32 center;
  PointF32 start;  // tangent point on the edge coming into the corner
  PointF32 end;    // tangent point on the edge leaving it
  float radius = 0.0f;
  bool clockwise = false;
  bool operator==(const FilletArc&) const = default;
};

// The round of radius `radius` at `corner` between the edges to `previous`
// and to `next`, in 32-bit arithmetic. None when an edge has no length, when
// the corner is nearly straight or folded back (its angle outside
// [0.01, π − 0.01] radians), or when a tangent point would lie beyond the end
// of its edge.
std::optional<FilletArc> calculate_fillet_arc(PointF32 previous, PointF32 corner, PointF32 next, float radius);

// Appends "G2 X{} Y{} I{} J{} F{}" (clockwise) or the same with G3: the end
// point, the centre relative to the start, and the configuration's feed.
void generate_fillet_arc_gcode(std::string& out, const FilletArc& arc, const gcode::GCodeConfig& config);

}  // namespace core::gcode::fillet
