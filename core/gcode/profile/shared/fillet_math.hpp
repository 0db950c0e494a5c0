#pragma once
// Corner reliefs and the cutter paths through them.
//
// A round cutter cannot cut a sharp inside corner. A corner marked T-bone or
// dog-bone gets a relief: a circular notch through the corner point that the
// cutter can reach. This header gives
//   - the relief arcs themselves, on the contour and on a path offset from it
//     (fillet_math.cpp),
//   - the tool-centre paths through T-bone reliefs (tbone_corner_paths.cpp),
//   - the tool-centre paths through dog-bone reliefs and the two-pivot
//     rounded corner (dogbone_corner_paths.cpp),
// with a writer for each record.
//
// Corner conventions: the path runs prev P → corner C → next N; d1 = P − C,
// d2 = N − C, u1 and u2 their unit vectors; CW(v) = (v.y, −v.x) and
// CCW(v) = (−v.y, v.x); θ is the angle between the edges and b = (u1 + u2)/2
// the bisector. `unit_scale` is one millimetre in project units (1, or
// 0.03937008 for inch projects). A `clockwise` argument is the orientation of
// the contour the corner belongs to (true for a negative signed area); a
// `clockwise` field selects G2 (true) or G3 (false).
//
// Every calculation returns none when the treatment does not apply; callers
// then fall back to a plain rounding or a sharp corner. Nothing here fails by
// error. Points and lengths are 32-bit, in project units.

#include <optional>
#include <string>
#include <variant>

#include "core/geometry/corner_relief.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::shared::fillet_math {

using core::geometry::PointF32;

// --- relief arcs ---------------------------------------------------------

using TboneFillet = core::geometry::corner_relief::TboneFillet;

using DogboneFillet = core::geometry::corner_relief::DogboneFillet;

// The plain reliefs (core/geometry/corner_relief.hpp).
using core::geometry::corner_relief::calculate_dogbone_fillet;
using core::geometry::corner_relief::calculate_tbone_fillet;

// The T-bone relief of the contour corner carried onto the path `offset`
// away from it (outward for a positive offset): the relief circle grown or
// shrunk by the offset, between its crossings with the offset edge lines.
std::optional<TboneFillet> calculate_tbone_fillet_with_offset(bool exit, bool clockwise, PointF32 prev,
                                                              PointF32 corner, PointF32 next, float radius,
                                                              float offset);

// The dog-bone relief carried onto an offset path whose vertex at this
// corner is `offset_corner`.
std::optional<DogboneFillet> calculate_dogbone_fillet_with_offset(PointF32 prev, PointF32 corner, PointF32 next,
                                                                  PointF32 offset_corner, float radius, float offset,
                                                                  float unit_scale);

// "G1 X{} Y{} F{}" to the start, then the relief arc.
void generate_tbone_fillet_gcode(std::string& out, const TboneFillet& fillet, const gcode::GCodeConfig& config);
void generate_dogbone_fillet_gcode(std::string& out, const DogboneFillet& fillet, const gcode::GCodeConfig& config);

// --- tool-centre paths at T-bone corners ---------------------------------
//
// m1 = CW(u1) and m2 = CCW(u2) for a clockwise contour, the other quarter
// turns otherwise: the outward normals of the two edges.

// Path: `start`, an arc about `first_centre` to `mid`, an arc about
// `second_centre` to `end`. One arc follows the relief shrunk by the cutter
// (the notch arc), the other rolls about the point where the relief meets
// the crossed edge (the pivot arc, turning the other way).
struct SmoothedInsideTbone {
  PointF32 start;
  PointF32 mid;
  PointF32 first_centre;
  PointF32 end;
  PointF32 second_centre;
  bool pivot_first = false;      // the first arc is the pivot arc
  bool notch_clockwise = false;  // the notch arc is G2
  bool operator==(const SmoothedInsideTbone&) const = default;
};

// Path as above: the relief arc and a circle of the smoothing radius that
// touches both it and the crossed edge.
struct SmoothedOutsideTbone {
  PointF32 start;
  PointF32 mid;
  PointF32 first_centre;
  PointF32 end;
  PointF32 second_centre;
  bool first_clockwise = false;
  bool second_clockwise = false;
  bool operator==(const SmoothedOutsideTbone&) const = default;
};

// Path: `first`, an arc about `pivot` to `second`.
struct SimpleTboneCorner {
  PointF32 first;
  PointF32 second;
  PointF32 pivot;
  bool pivot_ccw = false;  // G3 when true
  bool operator==(const SimpleTboneCorner&) const = default;
};

// The tool-centre path of a cutter of radius `tool_radius` through a T-bone
// relief of radius `relief_radius` clearly larger than it (by more than 15 %
// of the cutter radius and more than 0.1 mm).
std::optional<SmoothedInsideTbone> calculate_smoothed_inside_tbone(bool exit, bool clockwise, PointF32 prev,
                                                                   PointF32 corner, PointF32 next,
                                                                   float relief_radius, float tool_radius,
                                                                   float unit_scale);
// The same points with the notch arc turning the other way, for outside cuts
// at inward corners.
std::optional<SmoothedInsideTbone> calculate_smoothed_outside_inward_tbone(bool exit, bool clockwise, PointF32 prev,
                                                                           PointF32 corner, PointF32 next,
                                                                           float relief_radius, float tool_radius,
                                                                           float unit_scale);
// The joint between a relief of `calculate_tbone_fillet` and the edge it
// crosses, rounded by a circle of radius `smoothing_radius` touching both.
std::optional<SmoothedOutsideTbone> calculate_smoothed_outside_tbone(const TboneFillet& relief, PointF32 prev,
                                                                     PointF32 corner, PointF32 next,
                                                                     float smoothing_radius, float unit_scale);
// A relief no larger than the cutter: along the edge's offset line until the
// cutter touches the relief's far crossing, then about it.
std::optional<SimpleTboneCorner> calculate_simple_inside_tbone_corner(bool exit, bool clockwise, PointF32 prev,
                                                                      PointF32 corner, PointF32 next,
                                                                      float relief_radius, float tool_radius);
std::optional<SimpleTboneCorner> calculate_simple_outside_tbone_corner(bool exit, bool clockwise, PointF32 prev,
                                                                       PointF32 corner, PointF32 next,
                                                                       float relief_radius, float tool_radius);

void generate_smoothed_inside_tbone_gcode(std::string& out, const SmoothedInsideTbone& path,
                                          const gcode::GCodeConfig& config);
void generate_smoothed_outside_tbone_gcode(std::string& out, const SmoothedOutsideTbone& path,
                                           const gcode::GCodeConfig& config);
void generate_simple_inside_tbone_corner_gcode(std::string& out, const SimpleTboneCorner& path,
                                               const gcode::GCodeConfig& config);

// --- tool-centre paths at dog-bone and rounded corners -------------------

// Path: `start`, the first pivot arc about `first_centre` to `first_mid`,
// the notch arc about `notch_centre` to `second_mid`, the last pivot arc
// about `last_centre` to `end`.
struct SmoothedDogbone {
  PointF32 start;
  PointF32 first_mid;
  PointF32 first_centre;
  PointF32 second_mid;
  PointF32 notch_centre;
  PointF32 end;
  PointF32 last_centre;
  bool clockwise = false;  // direction of the notch arc
  bool operator==(const SmoothedDogbone&) const = default;
};

using OutsidePolylineDogbone = std::variant<SmoothedDogbone, DogboneFillet>;

// Path: `start`, an arc about `first_centre` to `mid`, an arc about
// `second_centre` to `end`, both G3 when `clockwise`, else both G2.
struct SimpleRoundedCorner {
  PointF32 start;
  PointF32 mid;
  PointF32 first_centre;
  PointF32 end;
  PointF32 second_centre;
  bool clockwise = false;
  bool operator==(const SimpleRoundedCorner&) const = default;
};

// The cutter (radius `tool_radius`) rolls about the point where the
// dog-bone relief (radius `dogbone_radius`, through the corner) leaves the
// incoming edge, follows the relief, and rolls about the point where it
// meets the outgoing edge. None when the relief is smaller than the cutter,
// when the two pivot arcs cross or meet, or, for a relief of the cutter's
// own size, at corners sharper than 60°.
std::optional<SmoothedDogbone> calculate_smoothed_inside_dogbone(PointF32 prev, PointF32 corner, PointF32 next,
                                                                 float dogbone_radius, float tool_radius);

// The dog-bone of an outside cut on the offset path through `offset_corner`:
// at a corner turning against the contour the relief circle is joined to the
// offset edges by circles of radius `offset` (Smoothed), elsewhere the grown
// relief circle runs between the offset edges (Plain).
std::optional<OutsidePolylineDogbone> calculate_smoothed_outside_polyline_dogbone(
    bool clockwise, PointF32 prev, PointF32 corner, PointF32 next, PointF32 offset_corner, float dogbone_radius,
    float offset, float unit_scale);

// A rounded corner that pivots about the points one cutter radius from the
// corner along each edge. Only corners where both arcs turn at most half a
// circle in the record's direction get one: at corners sharper than 90° the
// arcs would loop round their pivots (and the cutter would leave the
// corner's angle), so those are none and the caller falls back.
std::optional<SimpleRoundedCorner> calculate_simple_rounded_corner(bool clockwise, PointF32 prev, PointF32 corner,
                                                                   PointF32 next, float dogbone_radius,
                                                                   float tool_radius);

void generate_smoothed_dogbone_fillet_gcode(std::string& out, const SmoothedDogbone& path,
                                            const gcode::GCodeConfig& config);
// An arc whose end is written like its start is left out: a controller
// would read it as a full circle.
void generate_simple_rounded_corner_gcode(std::string& out, const SimpleRoundedCorner& path,
                                          const gcode::GCodeConfig& config);

}  // namespace core::gcode::profile::shared::fillet_math
