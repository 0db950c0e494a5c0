#pragma once
// Pockets of regular polygons and rectangles, whose walls are known exactly:
// the tool-centre contour of the wall is written as a profile with true arcs
// (corner radii, coves, dog-bone and T-bone reliefs), its polygon is cleared
// from the inside, and the wall is finished along the profile. Outlines
// without any corner treatment are pocketed as plain outlines instead.
//
// Both generators cut one shape at the configuration's `cutter_diameter`,
// which the depth passes of shaped cutters set to the contact width of each
// level. They never fail: refusals are comment lines without motion.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/gcode/text/gcode.hpp"
#include "core/shapes/kinds/fillet.hpp"

namespace core::gcode::pocket {

// Written after the header, with no motion, when the cutter is too wide for
// the shape: no tool-centre loop fits inside the wall.
inline constexpr std::string_view kPocketToolTooWideComment =
    "(Pocket skipped \xE2\x80\x94 tool diameter too large for this opening; no tool-center clearance inside "
    "boundary)\n";

// The pocket of a regular polygon (corner 0 straight above the centre before
// the rotation, numbered clockwise; rotation in degrees).
std::string generate_exact_wall_polygon_pocket_at_contact(
    std::uint64_t sides, const std::unordered_map<std::uint64_t, float>& corner_fillets,
    const std::unordered_map<std::uint64_t, fillet::FilletType>& fillet_type,
    const core::gcode::gcode::GCodeConfig& config, float center_x, float center_y, float radius, float rotation);

// The pocket of a rectangle; corners 0 top left, 1 top right, 2 bottom right,
// 3 bottom left before the rotation. An internal-corner flag (low bit) makes
// that corner a cove: a concave quarter circle about the corner point.
std::string generate_exact_wall_rectangle_pocket_at_contact(const std::array<float, 4>& corner_radius,
                                                            const std::array<std::uint8_t, 4>& internal_corners,
                                                            const std::array<fillet::FilletType, 4>& fillet_type,
                                                            const core::gcode::gcode::GCodeConfig& config,
                                                            float center_x, float center_y, float width, float height,
                                                            float rotation);

}  // namespace core::gcode::pocket
