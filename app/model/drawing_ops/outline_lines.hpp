#pragma once
// Turning open lines into filled bands, without the drawing: the width
// shared by the "Outline lines" panel and the V-carve toolpath's offer, the
// outline itself with the selections that follow it, the lines a V-carve
// could not use, and the request the offer leaves for the frame to carry
// out after the toolpath panel.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// An outline asked for by the V-carve offer, carried out by
// `apply_pending_outline`.
struct PendingOutline {
  std::vector<std::size_t> lines;
  double width = 0.0;
};

struct OutlineWidth {
  bool valid = false;
  double width = 0.0;
};

// "3" in millimetre projects, "0.125" in inch projects.
std::string_view default_outline_width_text(core_types::units::Unit unit);
// The stored width text, or the unit's default when there is none.
std::string outline_width_text(const ui_memory::UiMemory& memory, core_types::units::Unit unit);
// The width text read: valid when it is a finite number above 0 that a
// 32-bit float holds.
OutlineWidth outline_width(const ui_memory::UiMemory& memory, core_types::units::Unit unit);

// Outlines the open lines among `indices` (one undo step, toolpaths
// renumbered), rebuilds the interface's toolpaths, marks the project
// changed, carries "selected_indices" and "canvas_selected_indices" (where
// present) to the new numbering, sets "toolpaths_updated" and forgets the
// blocked lines. The outline shape's index; nothing, and no change, when
// nothing was outlined.
std::optional<std::size_t> outline_and_select(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                                              toolpath_sync::ToolpathStore& toolpaths,
                                              std::span<const std::size_t> indices, double width);

// The panel's Apply: on success the canvas selection is the outline alone
// and the panel closes; otherwise it stays open. True when outlined.
bool apply_outline_panel(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                         toolpath_sync::ToolpathStore& toolpaths, std::span<const std::size_t> lines, double width);

// Cancel: the panel closes, nothing else changes.
void close_outline_panel(ui_memory::UiMemory& memory);

// The open lines among `indices` join the blocked list (ascending, without
// repeats); nothing is written when there is none.
void note_blocked_lines(ui_memory::UiMemory& memory, std::span<const core::drawing::Shape> shapes,
                        std::span<const std::size_t> indices);

// The blocked lines that still exist and are still open lines.
std::vector<std::size_t> blocked_open_lines(const ui_memory::UiMemory& memory,
                                            std::span<const core::drawing::Shape> shapes);

// Takes the offer's request and carries it out; when it outlined, the
// toolpath's selection and the canvas selection are the outline alone and
// the unsupported-selection record and blocked list go.
void apply_pending_outline(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                           toolpath_sync::ToolpathStore& toolpaths);

// What the toolpath panel knows of its tool for the offer.
struct VcarveToolCheck {
  bool v_bit = false;
  double angle_degrees = 0.0;
  double depth = 0.0;
};

// The narrowest band whose V reaches the given depth, 2 × depth ×
// tan(angle / 2), when it is above the valid width: then the offer warns.
// Nothing for an invalid width, a tool that is no V-bit, an angle outside
// (0.001, 180) or a depth not above 0.
std::optional<double> narrow_line_limit(const VcarveToolCheck& tool, OutlineWidth width);

// The offer's texts.
std::string blocked_lines_label(std::size_t count);
std::string outline_button_label(std::size_t count);
std::string narrow_line_warning(double limit, std::string_view unit_label);

}  // namespace app::drawing_ops
