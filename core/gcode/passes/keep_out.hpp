#pragma once
// The keep-out check: shapes on a project's keep-out layers mark areas the
// cutter must stay out of (clamps, screws, used parts of a sheet). A
// toolpath's body is replayed as straight tool moves and tested against the
// keep-out zones, each the shape's area grown by the tool radius. The check
// only reports; it never changes a body.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::project_store {
class Project;
struct Toolpath;
}  // namespace core::project_store

namespace core::keep_out {

using core::geometry::PointF32;
using core::geometry::PolygonF64;

// A straight tool move; rapid when it travels without cutting.
struct KeepOutMove {
  std::array<float, 3> from{};  // x, y, z
  std::array<float, 3> to{};
  bool rapid = false;
  bool operator==(const KeepOutMove&) const = default;
};

// The area of one keep-out shape, as its fill polygons.
struct ZoneSource {
  std::size_t shape_index = 0;
  std::vector<PolygonF64> polygons;
};

// A keep-out area grown by the tool radius.
struct Zone {
  std::vector<PolygonF64> polygons;
  std::size_t shape_index = 0;
  std::array<double, 4> bounds{};  // min x, min y, max x, max y of the outer rings
};

// How a toolpath meets one zone.
struct ZoneCrossing {
  std::size_t shape_index = 0;
  std::size_t moves = 0;        // moves that meet the zone
  std::size_t rapid_moves = 0;  // how many of them are rapid
  PointF32 first_point;         // where the first of them meets it
  float lowest_z = 0.0f;        // the lowest Z of those moves
  bool operator==(const ZoneCrossing&) const = default;
};

// The crossings of one toolpath's body with the project's keep-out zones,
// in zone order; empty when keep-out is off, there are no zones, or nothing
// crosses. Works at the project unit's clipping precision.
std::vector<ZoneCrossing> check_toolpath(const core::project_store::Project& project,
                                         const core::project_store::Toolpath& toolpath, std::string_view body);

// The straight moves of a body. No move is recorded until X and Y have both
// been given in absolute coordinates; arcs (G2, G3 with I or J) become one
// straight piece per 5 degrees of sweep. Moves with the spindle stopped (M5,
// S0) and G0 moves are rapid.
std::vector<KeepOutMove> moves_from_gcode(std::string_view body);

// The crossings of the moves with zones made from the sources, each grown by
// `tool_radius` (round joins, at the calling thread's clipping precision).
// Rapids of a laser are skipped; with `clearance_set`, the parts of moves at
// or above `clearance_height` pass over the zones.
std::vector<ZoneCrossing> find_crossings(const std::vector<KeepOutMove>& moves, const std::vector<ZoneSource>& sources,
                                         bool clearance_set, bool laser, double tool_radius, float clearance_height);

// "NAME passes through Clamp (3 moves, 1 rapid), Screw (1 move)": the zones
// named by their shapes ("a zone" for an index beyond the drawing).
std::string describe(const core::project_store::Project& project, std::string_view toolpath_name,
                     const std::vector<ZoneCrossing>& crossings);

// The warning line for one toolpath's stored body, or none when it keeps
// out of every zone.
std::optional<std::string> toolpath_warning(const core::project_store::Project& project,
                                            const core::project_store::Toolpath& toolpath);

}  // namespace core::keep_out
