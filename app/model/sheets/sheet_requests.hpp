#pragma once
// Sheet changes asked for anywhere on the project screen. A widget never
// changes sheets where it is clicked: it queues one `SheetRequest` under
// "sheet_tabs_request", and the project screen applies it at the start of the
// next frame, before any panel or the canvas reads the active sheet. The same
// step publishes, once a frame, why a sheet switch is refused at the moment,
// so that every sheet control of the frame can disable itself and say why.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets {

inline constexpr std::string_view kPanelOpenReason = "Save or close the toolpath panel to change sheet.";
inline constexpr std::string_view kDialogOpenReason = "Close the open dialog to change sheet.";

namespace request {
struct Switch {
  std::size_t sheet = 0;
};
struct Add {};
struct Duplicate {
  std::size_t sheet = 0;
};
// Asks first; the user's Yes issues it again, confirmed.
struct Delete {
  std::size_t sheet = 0;
  bool confirmed = false;
};
struct Rename {
  std::size_t sheet = 0;
  std::string new_name;
};
struct Move {
  std::size_t from = 0;
  std::size_t to = 0;
};
// Moves (copy false) or copies shapes of the active sheet, with the toolpath
// data that belongs to them, to another sheet; no target: a new sheet.
struct TransferShapes {
  std::optional<std::size_t> target_sheet;
  std::vector<std::size_t> shape_indices;
  bool copy = false;
};
}  // namespace request

// Queues `request`, replacing one queued earlier in the same frame.
void issue(ui_memory::UiMemory& memory, SheetRequest request);

// Why a sheet switch is refused now, or none: an open toolpath panel first,
// then any open dialog.
std::optional<std::string_view> sheet_switch_blocked_reason(const ui_memory::UiMemory& memory,
                                                            bool toolpath_panel_open);
// The reason the apply step published for this frame.
std::optional<std::string_view> published_reason(const ui_memory::UiMemory& memory);

// What a toolpath of the active sheet carries along when its shapes move to
// another sheet.
struct TransferEntry {
  std::string name;
  core::project_store::Toolpath toolpath;
  bool visible = true;
  bool tool_is_imperial = false;
};

// What placing shapes on a sheet reports back.
struct TransferOutcome {
  std::size_t target_sheet = 0;
  std::vector<std::size_t> placed_indices;
};

// The operations a sheet change needs from the parts around it.
class SheetServices {
 public:
  virtual ~SheetServices() = default;
  // Removes the shapes and their toolpath references from the active sheet
  // and returns the undo actions of the removal (recorded by the caller as
  // one batch).
  virtual std::vector<core::undo_manager::UndoAction> take_shapes_out(core::project_store::Project& project,
                                                                      const std::vector<std::size_t>& indices) = 0;
  // Places copies of shapes and the toolpath data on sheet `target`; none
  // when nothing could be placed. `indices` are the shapes' places on the
  // active sheet, ascending, one for each shape.
  virtual std::optional<TransferOutcome> put_shapes_on_sheet(core::project_store::Project& project,
                                                             std::size_t target,
                                                             const std::vector<core::drawing::Shape>& shapes,
                                                             const std::vector<std::size_t>& indices,
                                                             const std::vector<TransferEntry>& entries) = 0;
  // Starts loading every toolpath of the active sheet into the simulator.
  virtual void begin_simulator_load_all(project_screen::FrameState& frame) = 0;
};

// What the keyboard gave this frame, for Ctrl+Page Up / Page Down.
struct KeyFacts {
  const input::InputSnapshot* input = nullptr;
  bool text_field_focused = false;
};

// Publishes the blocking reason, takes the queued request (or the keyboard's
// switch), drops it when it is blocked and carries it out.
void apply_pending_sheet_request(project_screen::FrameState& frame, SheetServices& services, const KeyFacts& keys);

// The sheet-change procedure whose change step deletes the active sheet at
// `position`.
void change_active_sheet(project_screen::FrameState& frame, std::size_t position);

// Forgets every piece of interface state bound to shapes or tools of the
// sheet being left.
void clear_sheet_bound_ui(ui_memory::UiMemory& memory, state::UiState& ui);

// Empties the simulator's memory; the simulator itself stays, empty.
void clear_toolpath_simulator(ui_memory::UiMemory& memory);

}  // namespace app::sheets
