#pragma once
// QR codes on a laser sheet. A placed code is one Region shape of its dark
// modules, tagged with a vector group id; the drawing keeps the code's
// settings under that id, so it can be built again. Here: turning a draft
// into that shape (also rebuilding an installed code), the preview of a new
// code, the edit draft of an installed code, keeping drafts and records in
// step after the shapes were dragged, and the form the QR Code panel and
// the Generate QR Code dialog share (its defaults, number fields and
// validation).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core_types/result.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using state::QrCodeDraftState;

using QrPreviewRects = std::vector<std::array<float, 4>>;

inline constexpr std::string_view kQrLaserOnlyMessage = "QR codes are only available in laser cutter projects.";

// --- groups -------------------------------------------------------------------

// The value with exactly `decimals` decimals.
std::string format_coord(float value, int decimals);

// Writes the centre and rotation texts from the draft.
void refresh_qr_form_texts(ui_memory::UiMemory& memory, const QrCodeDraftState& draft, int decimals);

// Reads the centre and rotation texts back into the draft; an absent text
// or one that is not a number leaves its value.
void flush_draft_form_inputs(const ui_memory::UiMemory& memory, QrCodeDraftState& draft);

// The text the draft encodes, or why there is none.
core_types::Result<std::string> resolved_draft_payload(const QrCodeDraftState& draft);

// Rewrites the preview of a new code: removed while an installed code is
// edited; empty when the draft does not encode; else its dark modules
// (unturned).
void update_qr_code_preview(ui_memory::UiMemory& memory, const QrCodeDraftState& draft);

struct InstalledQrCode {
  std::size_t index = 0;  // of the new shape, the last of the sheet
  std::size_t count = 1;
  std::uint32_t group_id = 0;
};

// Builds the draft's code as a shape at the end of the active sheet and
// stores its record. A new code takes a new group id. An edited code keeps
// its id: its old shapes are removed, the toolpaths that cut them cut the
// new shape instead, and the removal, the addition, the toolpath changes
// and the record's change are one undo step, so one undo brings back the
// old code whole. The interface's toolpaths are written into the project
// first and rebuilt from it after an edit. Fails, changing nothing, outside
// laser projects or when the code cannot be built. The caller finishes the
// edit.
core_types::Result<InstalledQrCode> install_qr_code_shapes(core::project_store::ProjectStore& store,
                                                           const QrCodeDraftState& draft,
                                                           toolpath_sync::ToolpathStore& toolpaths);

// Whether the draft is a new code, not yet on the sheet: the canvas leaves
// its clicks and box selections alone meanwhile. An edit draft's code is
// on the sheet, among the shapes.
bool qr_draft_waits_for_position(const std::optional<QrCodeDraftState>& draft);

// The edit draft of an installed code: its record, centred on its shapes'
// box, sized by the record (or the box's larger side when the record has no
// size), turned as its first shape. None without record or shapes.
std::optional<QrCodeDraftState> qr_draft_for_group(const core::project_store::Project& project,
                                                   std::uint32_t group_id);

// Brings an edit draft to its shapes' box centre, larger side and turn, then
// rewrites the form texts; nothing for a new-code draft.
void sync_qr_edit_draft_from_installed(const core::project_store::Project& project, QrCodeDraftState& draft,
                                       ui_memory::UiMemory& memory, int decimals);
// The same, only when a moved shape belongs to the edited group.
void sync_qr_edit_draft_after_shape_drag(const core::project_store::Project& project, QrCodeDraftState& draft,
                                         const std::vector<std::size_t>& moved, ui_memory::UiMemory& memory,
                                         int decimals);

// After shapes were moved: the record of each QR group met among them (once
// a group) takes its shapes' box centre, and, unless the code is turned,
// the size measured from the box. Each record it changes is recorded in
// `steps`, so that the change goes with the move's own undo step.
void sync_qr_code_groups_after_shape_drag(core::drawing::Drawing& drawing, const std::vector<std::size_t>& moved,
                                          core::undo_manager::UndoManager& steps);
// The same on the project after a move that its undo history holds as the
// newest `move_steps` steps: each changed record joins the newest of those
// steps that changed a shape of its group, so that Undo puts the record back
// with its shapes and Redo takes it along again. A record none of those
// steps concerns (all of them with no steps) follows without a step. True
// when a record followed (the caller finishes the move's edit).
bool sync_qr_code_groups_after_recorded_move(core::project_store::Project& project,
                                             const std::vector<std::size_t>& moved, std::size_t move_steps);

// Drops a group's record and records that on the project's history, so
// that the undo step of the edit it is part of brings the record back with
// the group's shapes. True when there was one.
bool remove_qr_code_group_metadata(core::project_store::Project& project, std::uint32_t group_id);

// Gives the group `group_id` the record `record` and records that on
// `undo`, so that the undo step of the edit it is part of takes it away
// again (or puts back the record the group had).
void give_qr_code_group_metadata(core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo,
                                 std::uint32_t group_id, const core::qr_code::StoredQrCode& record);

// --- the form -----------------------------------------------------------------

// "mm" or "in".
std::string_view unit_label(core_types::units::Unit unit);

// A new code's draft: Text, WPA, medium correction, no turn; edge the larger
// of 10 mm (in the project's unit) and a quarter of the material's smaller
// side; centred on the material, to thousandths.
QrCodeDraftState new_qr_code_draft(const core::project_store::Project& project);

// A typed number: digits, the first ".", at most three digits after it, and
// a "-" only as the first character; everything else dropped.
std::string filter_decimal_text(std::string_view text);

// A number field edited to `typed`: the filtered text is stored under `key`
// and, when it reads, `value` takes it. Returns the stored text.
std::string apply_qr_number_text(ui_memory::UiMemory& memory, ui_memory::TypedId<std::string> key,
                                 std::string_view typed, float& value);

// The text a number field shows: its stored text, else the value with the
// decimals (not stored).
std::string qr_number_field_text(const ui_memory::UiMemory& memory, ui_memory::TypedId<std::string> key, float value,
                                 int decimals);

// The first message that keeps the draft from being built, if any.
std::optional<std::string> validate_qr_draft(const QrCodeDraftState& draft);

// When the group being edited (0 for a new code) is not the one the centre
// and rotation texts were last written for, rewrites them from the draft
// and remembers the group. True when it rewrote them.
bool refresh_qr_form_for_group(ui_memory::UiMemory& memory, const QrCodeDraftState& draft, int decimals);

// --- the panel and the dialog ------------------------------------------------

// What the panel's buttons leave behind in the sidebar.
struct QrPanelSlots {
  std::optional<QrCodeDraftState>& draft;
  std::optional<std::size_t>& selected_shape;
  bool& edit_mode;
};

// "Add to drawing" / "Apply changes": installs a copy of the draft that took
// the form texts. On success the new shape is the canvas selection, the
// toolpaths are refreshed, the preview and the draft go, the selected shape
// is cleared and edit mode is turned off.
core_types::Result<InstalledQrCode> apply_qr_panel(ui_memory::UiMemory& memory,
                                                   core::project_store::ProjectStore& store,
                                                   toolpath_sync::ToolpathStore& toolpaths, QrPanelSlots slots);
// "Cancel": the preview and the draft go; after an edit also the selected
// shape, edit mode and the canvas selection.
void cancel_qr_panel(ui_memory::UiMemory& memory, QrPanelSlots slots);

// The dialog at the start of its frame: outside laser projects its state is
// removed; a request opens it with a new draft. The draft to show while it
// is open, else none.
std::optional<QrCodeDraftState> begin_qr_dialog_frame(ui_memory::UiMemory& memory,
                                                      const core::project_store::Project& project);
// "Generate": installs a copy of the draft that took the form texts; on
// success the new shape is the canvas selection and the toolpaths are
// refreshed.
core_types::Result<InstalledQrCode> generate_from_qr_dialog(ui_memory::UiMemory& memory,
                                                            core::project_store::ProjectStore& store,
                                                            toolpath_sync::ToolpathStore& toolpaths,
                                                            const QrCodeDraftState& draft);
// The dialog at the end of its frame: while open the draft is kept and the
// preview refreshed; once closed its draft, flag and preview are removed.
void end_qr_dialog_frame(ui_memory::UiMemory& memory, const QrCodeDraftState& draft, bool open);

}  // namespace app::drawing_ops
