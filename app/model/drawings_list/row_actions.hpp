#pragma once
// What the rows of the vector list do, without a window: selecting a row's
// shapes for the canvas and the shape edit form, and the row menu's
// duplicate and delete, and applying a dropped row to the drawing's shape
// order so that toolpaths keep cutting the shapes they cut before and one
// undo step puts the old order back.
//
// The edited shape is the frame's `ui.selected_shape`; the edit-mode flag
// is the right column's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/drawings_list/drawings_list.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/settings/ui_drafts.hpp"

namespace app::drawings_list {

// The group a selection came from: its id (0: none) and whether it is a QR
// code's group.
struct GroupPick {
  std::uint32_t group_id = 0;
  bool qr_group = false;
};

// Edits `first` and selects `list` on the canvas (and for the toolpath
// panel while it is shown). A QR code's group in a laser project loads the
// code's draft into `qr_draft`; otherwise the draft and the QR preview go.
void apply_vector_list_selection(project_screen::FrameState& frame, std::size_t first,
                                 const std::vector<std::size_t>& list, GroupPick pick,
                                 std::optional<state::QrCodeDraftState>& qr_draft);
// One shape, with its own group (if any) as the pick.
void apply_shape_list_selection(project_screen::FrameState& frame, std::size_t index,
                                std::optional<state::QrCodeDraftState>& qr_draft);
// A material test's group is not edited: nothing selected, edit mode off.
void select_material_test_group(project_screen::FrameState& frame);

// A click on a row: a material test's group, another group or one shape.
void click_vector_row(project_screen::FrameState& frame, const VectorSidebarAux& aux, const VectorRowKey& row,
                      std::optional<state::QrCodeDraftState>& qr_draft);

// Whether any of the row's shapes (ascending) is the edited shape or on the
// canvas selection.
bool vector_row_selected(const project_screen::FrameState& frame, const std::vector<std::size_t>& canvas_selection,
                         const std::vector<std::size_t>& members);

// The shapes a row acts on: a group's members, or the one shape.
std::vector<std::size_t> vector_row_shapes(const VectorSidebarAux& aux, const VectorRowKey& row);

// --- the row menu -------------------------------------------------------------------

// What copies are moved by: 5 mm, or 5 mm in inches.
float duplicate_offset(core_types::units::Unit unit);

// Copies the shapes (ascending, each once) into one new group, named as
// copies and moved by the duplicate offset, as one undo step, and selects
// the first copy.
void duplicate_group_at(project_screen::FrameState& frame, const std::vector<std::size_t>& indices);
// Copies one shape, standing alone, and selects the copy.
void duplicate_shape_at(project_screen::FrameState& frame, std::size_t index);

// Deletes the shapes from the highest index down, all in one undo step, each
// with its toolpath follow-up; a QR group's record goes with it and the QR
// draft is cleared. The edited shape follows each deletion.
void delete_group_at(project_screen::FrameState& frame, const std::vector<std::size_t>& indices,
                     std::optional<state::QrCodeDraftState>& qr_draft);
// A shape row's Delete.
void delete_shape_row(project_screen::FrameState& frame, std::size_t index);

// The edited shape after shape `deleted` went: cleared (edit mode off, no
// canvas selection) when it was that shape, one lower (and the only
// selection) when it stood above it.
void follow_deleted_shape(project_screen::FrameState& frame, std::size_t deleted);

// --- reordering ------------------------------------------------------------------------

// Moves the dragged row to the target's place. The toolpaths of project and
// store follow their shapes, the edited shape and both selections take the
// new indices, and the change is one undo step. A key that is no row leaves
// the order as it is and clears the edited shape and the selections. The
// project is marked changed and the toolpaths updated either way.
void apply_vector_reorder(project_screen::FrameState& frame, const VectorRowKey& dragged, const VectorRowKey& target);
// The queued drop, if any, applied; once the whole list is drawn.
void apply_pending_vector_reorder(project_screen::FrameState& frame);

}  // namespace app::drawings_list
