#pragma once
// The arc tool's "New Arc" panel and the arc editor: the mode and steps
// groups of the panel, the arc editor's Start Point, End Point, Radius and
// Rotation sections, and plain frames around them (heading, groups and
// buttons) until the shape panels' own frames host the sections.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/arc_panel.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

// "Arc Creation Mode" with its two radio buttons.
void show_arc_mode_group(widgets::Region& ui, ui_memory::UiMemory& memory, state::ArcDraftState::Mode& shown_mode,
                         std::optional<state::ArcDraftState>& draft);

// The step the draft is at: the points set so far, the coordinate row and
// the step's button; nothing without a draft of the shown mode.
void show_arc_steps_group(widgets::Region& ui, ui_memory::UiMemory& memory, bool center_mode,
                          std::optional<state::ArcDraftState>& draft, int decimals);

// The "New Arc" frame: heading, both groups and "Cancel"; the finish
// request is then taken and the arc added. Returns whether the drawing
// changed.
bool show_arc_creation_menu(widgets::Region& ui, project_screen::FrameState& frame);

// ---- Arc editor ----------------------------------------------------------------

// "Start Point" or "End Point": X and Y fields, each text stored under its
// key when it changed.
void arc_point_section(widgets::Region& ui, ui_memory::UiMemory& memory, std::string_view heading,
                       std::string& x, std::string& y, ui_memory::TypedId<std::string> x_key,
                       ui_memory::TypedId<std::string> y_key, std::string_view unit);
// "Radius": the field (stored under `key` when changed) and the grey
// minimum line.
void arc_radius_section(widgets::Region& ui, ui_memory::UiMemory& memory, std::string_view unit, std::string& radius,
                        ui_memory::TypedId<std::string> key, float minimum, int decimals);
// "Rotation": "Angle (degrees):" and a signed field stored under `key`.
void arc_rotation_section(widgets::Region& ui, ui_memory::UiMemory& memory, std::string& rotation,
                          ui_memory::TypedId<std::string> key);

// The "Edit Arc" frame for the arc at `index`: Name, the four sections,
// "Update" and "Delete". Returns whether the drawing changed.
bool show_edit_arc(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index, bool reload);

}  // namespace app::drawing_ops
