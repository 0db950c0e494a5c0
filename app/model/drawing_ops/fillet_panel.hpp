#pragma once
// The Fillet Corners panel's work without its drawing. In fillet mode the
// canvas picks corners of rectangles, regular polygons and polylines (and,
// for T-bones, the edge at a corner); the panel keeps the radius text and
// the corner type, writes them into the picked corners, clears fillets and
// keeps the reason it refused. It publishes its radius and type for the
// canvas's direct apply and keeps the radius text sensible when the
// project unit changes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// Corner indices picked on the canvas, by shape index.
using SelectedCorners = std::map<std::size_t, std::set<std::size_t>>;

// The radius an empty field shows: "5" in millimetre projects, "0.1969" in
// inch projects.
std::string default_fillet_radius(bool inches);

// Fills an empty radius text with the default, and rewrites it in the
// project unit when the unit it was written in ("fillet_radius_input_unit")
// changed: the other unit's default becomes this one's, any other number is
// converted and written with 3 decimals (mm) or 4 (in), a text that does
// not read becomes the default. Stores the unit.
void ensure_default_fillet_radius(ui_memory::UiMemory& memory, std::string& radius_text, bool inches);

// The radius field's text as typed, keeping digits, the first point and at
// most 3 decimals (mm) or 4 (in); everything else goes.
std::string filter_fillet_radius_text(std::string_view typed, bool inches);

// The shapes the panel works on: the mode's set, the shapes with picked
// corners, the canvas selection and the hovered shapes, ascending without
// repeats.
std::vector<std::size_t> fillet_worked_on_shapes(const ui_memory::UiMemory& memory, const state::FilletPanel& panel);

// Each frame before the panel's rows: fillet mode marked active, the picked
// corners created empty when absent, the worked-on shapes stored under
// "fillet_selected_indices", the radius default ensured and the radius and
// type taken from the picked corners when the pick changed. Returns the
// worked-on shapes.
std::vector<std::size_t> begin_fillet_frame(ui_memory::UiMemory& memory, state::FilletPanel& panel,
                                            const std::vector<core::drawing::Shape>& shapes,
                                            core_types::units::Unit unit);

// When the picked corners differ from those of the last call: none picked
// resets the radius to the default and the type to Regular; otherwise the
// radius shows the picked corners' common radius (within 0.001; differing
// radii empty the field) and the type their common type (else Regular).
void sync_fillet_selection(ui_memory::UiMemory& memory, state::FilletPanel& panel,
                           const std::vector<core::drawing::Shape>& shapes, core_types::units::Unit unit);

// Publishes the radius text and the type for the canvas.
void publish_fillet_choice(ui_memory::UiMemory& memory, const state::FilletPanel& panel);

// "Clear all": every corner of every worked-on shape loses its fillet, all
// in one undo step. True when the drawing counts as changed; a
// refusal leaves its sentence under "fillet_error_message".
bool clear_all_fillets(ui_memory::UiMemory& memory, state::FilletPanel& panel, core::drawing::Drawing& drawing,
                       core::undo_manager::UndoManager& undo);

// "Apply Fillet": the radius and type go into the picked corners, all in
// one undo step, unless the radius is negative or larger than a
// shape's picked corners allow, in which case no shape changes. True when
// the drawing counts as changed; a refusal leaves its sentence under
// "fillet_error_message".
bool apply_fillet(ui_memory::UiMemory& memory, state::FilletPanel& panel, core::drawing::Drawing& drawing,
                  core::undo_manager::UndoManager& undo, core_types::units::Unit unit);

// "Cancel": fillet mode ends with its picked corners.
void cancel_fillet_panel(ui_memory::UiMemory& memory, state::FilletPanel& panel);

// With the mode's set absent: the mode's records go.
void forget_fillet_mode(ui_memory::UiMemory& memory);

}  // namespace app::drawing_ops
