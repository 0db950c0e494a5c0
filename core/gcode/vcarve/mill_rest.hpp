#pragma once
// What a clearance end mill leaves in a raised carve, and how the V-bit cuts
// it: the corners of the field too tight for the mill, the channels between
// raised shapes that stand close together and the bays of concave shapes.
// Thin pieces and the tight corners of small pieces are carved at variable
// depth; every piece then gets rows of constant-depth passes of the V-bit
// tip, which is also how the flat floors of wide regions are cleared.
//
// Polygons are in project units at the calling thread's precision
// multiplier; U is one millimetre in project units and every area limit is a
// multiple of U². In a raised region the holes are the shapes that stand.

#include <string>
#include <vector>

#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

class EdgeIndex;

// The region with every hole grown by max(d, 0.001); the region itself when
// it has no usable holes or the growth comes out empty.
std::vector<core::geometry::PolygonF64> expand_holes(const core::geometry::PolygonF64& region, double d);

// Where the centre of a round tool of radius d may go: at least d from the
// exterior and from every hole. Empty when the tool fits nowhere.
std::vector<core::geometry::PolygonF64> field_mill_region(const core::geometry::PolygonF64& region, double d);

// The pieces of the region that neither the mill of radius b (swept inside
// the area it may reach with the carve radius a kept from the walls) nor the
// V-bit's walls clear: tight corners near a boundary, channels between close
// holes and the bays of concave holes, kept off the holes. Pieces below
// 0.02 U² or of half the region's area or more are dropped. Nothing for a
// mill radius of 1e-6 or less.
std::vector<core::geometry::PolygonF64> mill_rest_remainder(const core::geometry::PolygonF64& region, double a,
                                                            double b);

// Cuts one rest piece with the V-bit: the whole piece at variable depth when
// it is thinner than 2 × max(a, 0.0001), else its corners when it is
// narrower than 28 U; then the tip rows of the piece. `index` is the
// region's.
void emit_mill_on_rest_piece(std::string& out, const core::geometry::PolygonF64& piece, const EdgeIndex& index,
                             const VCarveEmitConfig& settings, double a);

// Horizontal rows of constant-depth passes of the V-bit tip across the piece,
// level by level down to the floor (only the floor when `single_level` is set
// or the quality is Coarse), each row kept where the cone fits clear of the
// region's edges; the rows of a level alternate in direction. The runs are
// linked with the region's `index` and appended.
void emit_rest_with_tip(std::string& out, const core::geometry::PolygonF64& piece, const EdgeIndex& index,
                        const VCarveEmitConfig& settings, bool single_level, double a);

}  // namespace core::gcode::vcarve
