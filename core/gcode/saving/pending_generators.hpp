#pragma once
// The generators that saving asks for but this program does not have yet:
// V-carve bodies and their region plans, and the nesting test of a
// selection. Each answers "nothing" until its generator exists; the export
// turns that into a refusal the user can read, never into an empty or wrong
// program.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/document/toolpath/toolpath.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::gcode::format_toolpaths_for_saving::pending {

// The comment line that opens a V-carve body that could not be made.
inline constexpr std::string_view kVcarveFailedPrefix = "(V-carve generation failed";
inline constexpr std::string_view kCannotCutPrefix = "(Cannot cut: ";

// The V-carve body of the toolpath at export quality, with its V-bit marker
// when it has a clearance end mill; none while no V-carve generator exists.
std::optional<std::string> vcarve_body(const project_store::Toolpath& toolpath,
                                       std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit,
                                       float safe_z);

// The body saved in place of a V-carve that could not be generated: a
// failure comment that the export's checks report as an issue.
std::string vcarve_unavailable_body();

// The user's sentence for a V-carve body that opens with a failure comment.
std::string vcarve_generation_failed_message(std::string_view toolpath_name, std::string_view body);

// Whether the V-carve regions of the selection leave an area for a
// clearance end mill; none while the region planner does not exist.
std::optional<bool> vcarve_clearance_area(std::span<const core::drawing::Shape> shapes,
                                          std::span<const std::uint64_t> selection, core_types::units::Unit unit);

// The selected shapes that lie inside other selected shapes.
std::set<std::size_t> nested_shape_indices_in_selection(std::span<const core::drawing::Shape> shapes,
                                                        std::span<const std::uint64_t> selection,
                                                        core_types::units::Unit unit);

}  // namespace core::gcode::format_toolpaths_for_saving::pending
