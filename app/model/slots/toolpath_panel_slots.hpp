#pragma once
// Interface-memory slots of the toolpath settings panel that other parts of
// the program raise or read. The panel's own temps hang below the panel's
// id (see panel_temps.hpp); these are the unscoped ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "core_types/units.hpp"

namespace app::native_dialogs {
enum class Answer;
}  // namespace app::native_dialogs

namespace app::save_toolpaths {
struct InlayPlugEdit;
}  // namespace app::save_toolpaths

namespace app::toolbar {
enum class Tool : std::uint8_t;
}  // namespace app::toolbar

namespace app::toolpath_panel::operation_sections {
struct PlannedDepthEntry;
}  // namespace app::toolpath_panel::operation_sections

namespace app::slots {

// --- what the open panel makes --------------------------------------------------

// The kind of toolpath a new panel makes ("Pocket", "Drill", "VCarve", …);
// absent for a profile.
inline constexpr ui_memory::Slot<std::string> toolpath_panel_mode{"toolpath_panel_mode"};

// The name under which the open panel keeps its unsaved toolpath in the
// store, so that the canvas and the simulator show it.
inline constexpr ui_memory::Slot<std::string> live_draft_toolpath_name{"live_draft_toolpath_name"};

// The drawing the panel's temps were filled for ("drawing-<shape count>");
// another one fills them afresh.
inline constexpr ui_memory::Slot<std::string> current_project_id{"current_project_id"};

// The project unit the panel's temps were last shown in; a change carries
// them over.
inline constexpr ui_memory::Slot<core_types::units::Unit> toolpath_options_unit{"toolpath_options_unit"};

// The open panel makes a V-carve (or inlay), or a laser image toolpath.
inline constexpr ui_memory::Slot<bool> toolpath_panel_is_vcarve{"toolpath_panel_is_vcarve"};
inline constexpr ui_memory::Slot<bool> toolpath_panel_is_laser_image{"toolpath_panel_is_laser_image"};

// Whether the shapes of a selection (its hash) make an inverted composite
// pocket, kept so that the answer is worked out once per selection.
inline constexpr ui_memory::Slot<std::pair<std::uint64_t, bool>> composite_inverted_memo{"composite_inverted_memo"};

// The deepest cut a V-carve of a selection plans, per selection and V-bit
// (`.at(their hash)`), with the hash kept to tell a clash of the family.
inline constexpr ui_memory::Slot<toolpath_panel::operation_sections::PlannedDepthEntry> vcarve_planned_max_depth{
    "vcarve_planned_max_depth"};

// Which clearance tool of a pocket the tool library's choice is for.
inline constexpr ui_memory::Slot<std::size_t> clearance_tool_slot{"clearance_tool_slot"};

// How the panel's shapes are chosen ("manual" or by layer), the layers
// chosen, and the order in which they are cut.
inline constexpr ui_memory::Slot<std::string> vector_selection_mode{"toolpath_options_vector_selection_mode"};
inline constexpr ui_memory::Slot<std::vector<std::uint64_t>> vector_selected_layers{
    "toolpath_options_vector_selected_layers"};
inline constexpr ui_memory::Slot<std::vector<std::uint64_t>> vector_layer_cut_order{
    "toolpath_options_vector_layer_cut_order"};

// --- what the panel publishes for the canvas ------------------------------------

// Tabs of a CNC profile: placing them by clicking is on, they are placed
// automatically, they are on at all, and the toolpath they belong to.
inline constexpr ui_memory::Slot<bool> cnc_tab_place_active{"cnc_tab_place_active"};
inline constexpr ui_memory::Slot<bool> cnc_tab_auto_mode{"cnc_tab_auto_mode"};
inline constexpr ui_memory::Slot<bool> cnc_tabs_enabled_panel{"cnc_tabs_enabled_panel"};
inline constexpr ui_memory::Slot<std::string> cnc_tab_toolpath_key{"cnc_tab_toolpath_key"};

// The same for the tabs of a laser line toolpath, and whether the canvas
// places them now.
inline constexpr ui_memory::Slot<bool> laser_tab_canvas_placement_active{"laser_tab_canvas_placement_active"};
inline constexpr ui_memory::Slot<bool> laser_tab_place_active{"laser_tab_place_active"};
inline constexpr ui_memory::Slot<bool> laser_tab_auto_mode{"laser_tab_auto_mode"};
inline constexpr ui_memory::Slot<bool> laser_tabs_enabled_panel{"laser_tabs_enabled_panel"};
inline constexpr ui_memory::Slot<std::string> laser_tab_toolpath_key{"laser_tab_toolpath_key"};

// The toolpath whose fill islands the canvas tunes by hand.
inline constexpr ui_memory::Slot<std::string> pocket_manual_tune_toolpath_key{"pocket_manual_tune_toolpath_key"};

// --- leaving the panel ----------------------------------------------------------

// Another tool was chosen while the panel holds unsaved changes: the panel
// asks before it closes, and the tool waits for the answer.
inline constexpr ui_memory::Slot<bool> leave_toolpath_panel{"leave_toolpath_panel"};
inline constexpr ui_memory::Slot<toolbar::Tool> tool_after_toolpath_panel{"tool_after_toolpath_panel"};

// The open panel's footer found changes that are not saved.
inline constexpr ui_memory::Slot<bool> toolpath_panel_unsaved_changes{"toolpath_panel_unsaved_changes"};

// The panel's question about its unsaved changes waits for the frame's
// blocking step, and the user's answer for the panel's next frame.
inline constexpr ui_memory::Slot<bool> toolpath_panel_leave_question{"toolpath_panel_leave_question"};
inline constexpr ui_memory::Slot<native_dialogs::Answer> toolpath_panel_leave_answer{"toolpath_panel_leave_answer"};

// --- requests for the right column ----------------------------------------------

// The plug shapes a saved inlay adds to the drawing, planned by the panel
// and taken by the right column with the save.
inline constexpr ui_memory::Slot<save_toolpaths::InlayPlugEdit> pending_inlay_plug_edit{"pending_inlay_plug_edit"};

// The name of a toolpath the panel deleted; the project drops it too.
inline constexpr ui_memory::Slot<std::string> pending_delete_project_toolpath{"pending_delete_project_toolpath"};

// --- the panel's own controls ---------------------------------------------------

// The vector selection's tab (0 the first), and a request to scroll the
// panel to that section once.
inline constexpr ui_memory::Slot<std::size_t> toolpath_selection_tab{"toolpath_selection_tab"};
inline constexpr ui_memory::Slot<bool> toolpath_selection_scroll_request{"toolpath_selection_scroll_request"};

// The tab the laser image section shows (0 the first).
inline constexpr ui_memory::Slot<std::size_t> laser_image_section_tab{"laser_image_section_tab"};

// Saving also updates the linked sheets' toolpaths of the same name; on
// until switched off.
inline constexpr ui_memory::Slot<bool> toolpath_update_linked_sheets{"toolpath_update_linked_sheets"};

// What Save changed about the leads, shown in a message once the save is
// done.
inline constexpr ui_memory::Slot<std::string> pending_lead_notes{"toolpath_panel_pending_lead_notes"};

// The text of each of the panel's tab and laser number fields as typed, by
// the field's control name (`.named(control)`); below it, the value it was
// written from (draft_tracked_value).
inline constexpr ui_memory::Slot<std::string> toolpath_field_text{"toolpath_panel_field_text"};

// The panel's own id, below which its temps hang: one per column the panel
// is shown in and per project unit, and a plain one before it has either.
inline constexpr ui_memory::Id toolpath_options_panel{"toolpath_options"};
constexpr ui_memory::Id toolpath_options_panel_in(std::uint64_t column_id, core_types::units::Unit unit) {
  const char byte = static_cast<char>(unit);
  return ui_memory::Id("toolpath_options", column_id).with(std::string_view(&byte, 1));
}

}  // namespace app::slots
