#pragma once
// The right column's rules, without a window: which body fills it this
// frame, when its transient state is reset (another project, another unit),
// whether the tab bar or the edit view shows, what "← Back" clears, and the
// bookkeeping around the toolpath settings panel and the join panel.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "core_types/machine.hpp"

namespace app::right_column {

// The column's edit-mode flag, handed to the panels that leave or enter
// the edit view themselves.
ui_memory::TypedId<bool> edit_mode_key();

// What fills the column this frame.
enum class Body { toolpath_panel, polyline_creation, fillet, join, trim, guidelines, sidebar };
Body column_body(const state::UiState& ui, const ui_memory::UiMemory& memory, bool toolpath_panel_open);

// --- the toolpath settings panel --------------------------------------------------

// What the toolpath settings panel answers for one frame.
struct ToolpathPanelAnswer {
  bool stay_open = true;
  bool drop_selection = false;
  std::optional<project_screen::toolpath_undo::ToolpathUndoCommit> commit;
};

// Before the panel runs: the panel flag set, the selected shape dropped while
// no toolpath is edited; returns the shapes the panel works on.
std::vector<std::size_t> begin_toolpath_panel(project_screen::FrameState& frame);
// After it ran: a saved inlay's planned plug shapes put into the drawing
// and recorded with the save as one undo step, its commit recorded, a
// pending project toolpath deletion carried out, and the panel closed or its selection dropped as it asked;
// an Escape routed to the panel closes it as its back button does.
void finish_toolpath_panel(project_screen::FrameState& frame, const ToolpathPanelAnswer& answer);
// Every other frame: the panel's keys go.
void forget_toolpath_panel(ui_memory::UiMemory& memory);

// After the join panel or a geometry panel (Boolean, Offset, outline of
// open lines) drew: an edit marks the project and the toolpaths.
void after_join_panel(project_screen::FrameState& frame, bool changed);
// The Design tab edited the interface's layers: the project takes them.
void write_layers_back(project_screen::FrameState& frame);

// --- the sidebar host ------------------------------------------------------------

enum class View { tabs, edit };

struct SidebarStep {
  View view = View::tabs;
  bool selection_changed = false;
  std::size_t tab = 0;
};

// The host's bookkeeping of one frame: selection change, resets on another
// project or unit, and the view to show.
SidebarStep begin_right_sidebar(project_screen::FrameState& frame);

// The second tab's label: "Laser operations" for lasers, else "Toolpaths".
std::vector<std::string> tab_labels(core_types::machine::MachineType machine);
// Stores the picked tab; on the Design tab the toolpaths tab's material
// popup and the material size dialog close.
void pick_tab(ui_memory::UiMemory& memory, std::size_t tab);

// "← Back": edit mode off, nothing selected, every draft and selection set
// gone, a running nest cancelled.
void back_to_tabs(project_screen::FrameState& frame);

// In the edit view of a router project the QR draft goes.
void drop_router_qr_draft(project_screen::FrameState& frame);

// The panel of the edit view, the first that applies.
enum class EditPanel {
  text,
  qr_code,
  measure,
  node_edit,
  arc,
  repeat,
  circular_repeat,
  boolean_op,
  offset,
  outline_lines,
  nest,
  mirror,
  shape_form,
};
EditPanel edit_panel(const state::UiState& ui, const ui_memory::UiMemory& memory, bool laser);

// Number of decimals of the arc creation and QR code panels.
int panel_decimals(core_types::units::Unit unit);

}  // namespace app::right_column
