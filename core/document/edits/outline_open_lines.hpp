#pragma once
// Puts one outline region in place of the selected open lines of the active
// drawing, as one undo step that also repairs the shape lists of the
// toolpaths.

#include <cstddef>
#include <optional>
#include <span>

#include "core/document/project/project.hpp"
#include "core/shape_geometry/line_outline.hpp"

namespace core::geometry::line_outline {

// The outline (a Region named "<first line's name> outline", on the first
// line's layer and in its group) replaces the lowest line; the other lines
// are removed. Toolpaths that used a line now use the outline and lose
// their body; the others are renumbered. Nothing happens, and nothing is
// returned, when the selection has no open line or the band is empty.
std::optional<OutlinedLines> outline_open_lines(core::project_store::Project& project,
                                                std::span<const std::size_t> selected, float width);

}  // namespace core::geometry::line_outline
