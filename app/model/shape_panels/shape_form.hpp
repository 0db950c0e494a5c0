#pragma once
// The shape edit form's decisions: which panel a frame shows, the hold on
// the footer after a "Use Diameter" toggle, the footer that keeps the drafts
// in step with the typed texts, and what the panels' buttons do to the
// project, the form and the selection. The show_ functions draw and call
// these.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/geometry/polygon.hpp"

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"

namespace app::project_screen {
struct FrameState;
}
namespace app::state {
struct UiState;
}
namespace core::project_store {
class Project;
}

namespace app::shape_panels {

using drawing_ops::ShapeEditorKind;

// What the form shows this frame, first that applies: a draft panel in the
// order square, circle, ellipse, polygon, star; with no draft and no edit
// target only the footer runs; a target past the drawing's shapes closes
// the form; else the target's editor.
enum class FormPanel : std::uint8_t { new_square, new_circle, new_ellipse, new_polygon, new_star, footer_only, close,
                                      editor };
FormPanel form_panel(const state::UiState& ui, std::optional<std::size_t> target, std::size_t shape_count);

// The line shown over a draft panel while its shape is still too small to
// see (below 0.05): how to drag it out on the canvas. None otherwise.
std::optional<std::string_view> placement_hint(const state::UiState& ui);

// A shape newly picked on the canvas (the primary shape moved to it) is
// opened in the form, while no other panel of the right column takes the
// picks. The primary shape last seen is kept in `memory`.
void open_picked_shape(project_screen::FrameState& frame);

// A 64-bit fingerprint of a polyline's rotation and points (their 32-bit
// patterns, in order): an editor reloads its texts when the fingerprint of
// its shape moves away from the one it loaded. Compared only within a run.
std::uint64_t polyline_edit_geometry_fingerprint(std::span<const core::geometry::PointF32> points, float rotation);

// The star the form opens a polyline shape as: the star its points draw
// with the polyline's own rotation added in; none when the shape is no
// star, which opens the polyline editor instead.
std::optional<drawing_ops::StarParams> star_params_from_shape(const core::drawing::Shape& shape);

// 3 decimals in millimetre projects, 4 in inch projects.
int form_decimals(const core::project_store::Project& project);

// The toggle flag below the form's id holds the footer back in every frame
// in which the primary pointer button is down, once a toggle has stored it.
bool checkbox_interaction_at_start(const ui_memory::UiMemory& memory, ui_memory::Id form, bool pointer_down);
// A "Use Diameter" toggle: the stored flag and this frame's copy are set.
void note_diameter_toggle(ui_memory::UiMemory& memory, ui_memory::Id form, bool& frame_flag);

// The footer, run after every panel the form drew. Nothing in a frame held
// by a toggle, nor in one without window focus and without an edit; else a
// changed "Internal Corners" choice goes to the edited rectangle as one undo
// step and the texts go into the present drafts. Returns whether the
// drawing changed.
struct FooterFlags {
  bool window_focused = true;
  bool changed = false;
  bool checkbox_interaction = false;
};
bool apply_form_footer(const FooterFlags& flags, project_screen::FrameState& frame,
                       std::optional<std::size_t> target);

// The form closes: no edit target and the design tab's "edit_mode" off.
void close_form(project_screen::FrameState& frame);

// "Save Changes" of every shape editor. A text that does not read or a
// failed size test changes nothing but the rotation text, rewritten
// normalised, and gives the reason. Saved: one undo step, the project
// marked changed, the shape selected alone, the toolpaths marked updated and
// the form closed. The polyline editor's point texts kept for the shape
// must read; its save that changes nothing records no undo step and leaves
// the project and the toolpaths as they were, but still closes.
core_types::Status save_edited_shape(project_screen::FrameState& frame, std::size_t index, int decimals);

// "Delete" of an editor: the shape leaves with its toolpath bookkeeping and
// the form closes.
void delete_edited_shape(project_screen::FrameState& frame, std::size_t index);

// "Save Changes" of a draft panel: the shape is added on the current layer
// as one undo step, named "<Kind> {n}", the draft ends and the form closes;
// the canvas selection stays as it is. New ellipses are kept as diameters.
core_types::Status create_drafted_shape(project_screen::FrameState& frame, ShapeEditorKind kind, int decimals);

// "Cancel" of a draft panel: the draft and its canvas placement end, the
// canvas selection empties and the form closes.
void cancel_draft(project_screen::FrameState& frame, ShapeEditorKind kind);

// Whether the editor open on `index` holds what Save Changes would write:
// a rename or a typed value that differs from the shape. False for a shape
// without that editor.
bool editor_has_unsaved_changes(const project_screen::FrameState& frame, std::size_t index, int decimals);

// Escape while the shape editor holds unsaved changes: the user is asked
// first, titled "Unsaved changes", as the toolpath panel asks, and the
// form stays until the answer. True when Escape was taken so (a question
// already waiting takes it too).
bool ask_before_leaving_editor(project_screen::FrameState& frame);

// The answer, in a later frame: Yes saves and closes (a save the form
// refuses keeps it open and says why), No runs `leave` (Escape's own
// work), Cancel keeps the form as it is.
void settle_editor_leave_answer(project_screen::FrameState& frame, const std::function<void()>& leave);

}  // namespace app::shape_panels
