#pragma once
// The settings groups of a CNC toolpath in the panel's scroll body, in the
// order of its kind: the tool with its rows, warnings and details, the
// profile type, the milling direction, the depths, the entry and leads and
// the home position. Groups that belong to other parts of the panel show
// their heading.

#include <optional>
#include <span>
#include <string_view>

#include "app/model/toolpath_panel/cnc_section.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel_view {

struct CncSectionContext {
  ui_memory::UiMemory& memory;
  toolpath_panel::PanelFrameState& state;
  toolpath_panel::ToolpathMap& store;
  toolpath_panel::RecentToolsBook& book;
  bool vcarve_clears_in_rows = false;
  // The laser line's live draft asks it for the body; none: the service.
  toolpath_panel::FrameServices* services = nullptr;
};

// The scroll body's groups for the frame's kind.
void show_cnc_section(widgets::Region& ui, CncSectionContext& cx);

// The tool picker: the icon pill with the label, "Choose a tool from the
// tool library" or "{label} — click to change" on hover.
widgets::Response tool_picker_button(widgets::Region& ui, std::string_view label, float width);

// The recent tools of a row; the tool clicked this frame.
std::optional<core::settings::RecentTool> show_recent_tools_quick_pick(
    widgets::Region& ui, std::span<const core::settings::RecentTool> recent,
    const toolpath_panel::RecentFilter& filter, std::string_view current_name, std::string_view control_prefix);

struct ToolRowAnswer {
  bool open_library = false;
  std::optional<core::settings::RecentTool> recent;
};

// "Tool:" with the picker beside "Recent:" with the quick pick, in two
// columns of equal width.
ToolRowAnswer show_tool_row(widgets::Region& ui, const toolpath_panel::ToolInfo& tool,
                            std::span<const core::settings::RecentTool> recent,
                            const toolpath_panel::RecentFilter& filter, std::string_view control_prefix);

// The smaller clearance tools after the V-carve's clearance end mill, each
// with its picker and a trash button, and "Add a smaller tool" while fewer
// than two are set.
void smaller_clearance_tools_ui(widgets::Region& ui, ui_memory::UiMemory& memory,
                                toolpath_panel::Toolpath& toolpath, std::string_view unit_label, int decimals);

}  // namespace app::toolpath_panel_view
