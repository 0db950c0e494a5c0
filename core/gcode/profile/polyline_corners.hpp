#pragma once
// The corner writer of polyline profiles: writes a prepared tool-centre path
// corner by corner, each corner sharp, rounded, or relieved by a dog-bone or
// T-bone, and the fallback used when a relief does not fit.
//
// Lines are appended in body-text form, plane moves only; the first path
// point is not written (the caller has put the tool there).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/gcode/profile/shared/direction.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::polyline_profile {

using core::geometry::PointF32;
using shared::direction::CornerRadii;
using shared::direction::CornerTypes;

// Where a pass begins: `mid_edge` when it begins half-way along an edge.
struct PassStart {
  bool mid_edge = false;
  PointF32 point;
};

// What the corner writer needs besides the path and its maps.
struct CornerPathSettings {
  float offset = 0.0f;       // signed cutter offset: −D/2 inside and pocket, +D/2 outside, 0 on the line
  bool closed = false;       // the path repeats its first point at the end
  bool auto_rounding = false;  // corners without a radius entry are rounded with the cutter radius
  bool orientation = false;  // the path is cut clockwise
  bool clockwise = false;    // the drawn polyline winds clockwise
  std::optional<std::vector<PointF32>> drawn;  // the drawn corners, indexed like the path, or none
  PassStart start;
  bool mid_edge = false;         // a closed path starts half-way along the edge after corner `mid_edge_index`
  std::uint64_t mid_edge_index = 0;
  bool reverse = false;          // with a mid-edge start: the ring is walked backwards
};

// Appends the moves of `path` after its first point. Fewer than two points:
// nothing; two: one cut to the second. An open path treats its inner corners
// and ends at its last point; a closed one treats corners 1 … m − 1 and then
// corner 0, or, from a mid-edge start, every corner from the one after the
// start edge round to its start and back to the start point. A corner
// without a radius entry and without automatic rounding is sharp (on a
// closed path written with a blank before the line feed).
void generate_polyline_with_fillets_selective(std::string& out, const std::vector<PointF32>& path,
                                              const gcode::GCodeConfig& config, const CornerRadii& radii,
                                              const CornerTypes& types, const CornerPathSettings& settings);

// Where the treatment of corner `corner` of the closed `path` (neighbours
// taken cyclically) leaves the corner: the end of the last move it writes.
PointF32 closed_corner_exit(const std::vector<PointF32>& path, const gcode::GCodeConfig& config,
                            const CornerRadii& radii, const CornerTypes& types, const CornerPathSettings& settings,
                            std::uint64_t corner);

// A corner whose relief did not fit: sharp when `reflex` on an outside cut;
// otherwise rounded with the cutter radius (reduced to what the edges allow)
// on closed outside cuts and on open cuts that turn away from the material,
// unless sharp corners are asked for; else sharp.
void write_corner_fallback(std::string& out, const gcode::GCodeConfig& config, bool reflex, bool closed,
                           bool orientation, PointF32 previous, PointF32 corner, PointF32 next);

}  // namespace core::gcode::profile::polyline_profile
