#pragma once
// What the Repeat Vectors and Circular Repeat panels keep between frames
// and do without drawing: their shape lists, their texts and choices, the
// message of a refused repeat, Apply and Cancel, and the "Variable Text"
// group's settings with the list file its "Load CSV…" button reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/circular_repeat.hpp"
#include "app/model/drawing_ops/grid_repeat.hpp"
#include "app/model/drawing_ops/variable_text.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::drawing_ops {

// ---- the shape list -------------------------------------------------------

using IndexListSlot = ui_memory::Slot<std::vector<std::size_t>>;

// The panel's list in `list`: made from the pick set when absent,
// ascending without repeats, written back; the pick set is rebuilt from it.
std::vector<std::size_t> sync_repeat_list(ui_memory::UiMemory& memory, const IndexListSlot& list,
                                          std::optional<state::ShapeIndexSet>& picks);

// Closing: the list, the panel's message and the pick set go.
void close_repeat_panel(ui_memory::UiMemory& memory, const IndexListSlot& list,
                        const ui_memory::TypedId<std::string>& message, std::optional<state::ShapeIndexSet>& picks);

// ---- Repeat Vectors --------------------------------------------------------

// The texts and choices as kept between openings (defaults when absent).
GridRepeatSettings grid_settings(const ui_memory::UiMemory& memory);
void store_grid_settings(ui_memory::UiMemory& memory, const GridRepeatSettings& settings);

// "Apply Repeat" on the listed shapes, the numbers a variable text writes
// into them and the copies as one undo step: true, with the panel closed,
// when the repeat ran; a refused repeat leaves its message under
// "repeat_grid_message", the drawing unchanged and the panel open.
bool apply_grid_repeat_panel(ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                             const std::optional<VariableTextPlan>& plan, core::drawing::Drawing& drawing,
                             core::undo_manager::UndoManager& undo);

// ---- Circular Repeat -------------------------------------------------------

struct CircularRepeatPanel {
  CircularRepeatTexts texts;
  CircularRepeatChoices choices;
};

// The texts and choices as kept between openings, with the empty texts
// filled and, while both centre texts read "0.0", the centre taken from
// the listed shapes.
CircularRepeatPanel circular_panel(const ui_memory::UiMemory& memory, std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::size_t> listed);
void store_circular_panel(ui_memory::UiMemory& memory, const CircularRepeatPanel& panel);

// "Apply" on the listed shapes; as `apply_grid_repeat_panel`, the message
// going under "circular_repeat_message".
bool apply_circular_repeat_panel(ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                                 const std::optional<VariableTextPlan>& plan, core::drawing::Drawing& drawing,
                                 core::undo_manager::UndoManager& undo);

// ---- the "Variable Text" group ----------------------------------------------

VariableTextUi variable_text_ui(const ui_memory::UiMemory& memory);
void store_variable_text_ui(ui_memory::UiMemory& memory, const VariableTextUi& ui);

// Whether the group is offered: some listed text holds a placeholder;
// otherwise a hint is shown when some listed shape is a text at all.
struct VariableTextOffer {
  bool section = false;
  bool hint = false;
};
VariableTextOffer variable_text_offer(std::span<const std::size_t> listed,
                                      std::span<const core::drawing::Shape> shapes);

// The largest list file read: a list is a few thousand short rows at most,
// so anything bigger is not one.
inline constexpr std::uint64_t kMaxListFileBytes = std::uint64_t{64} << 20;

// The chooser's filter: "CSV or text" with the extensions csv and txt.
std::vector<native_dialogs::FileFilter> list_file_filters();

// File bytes as list text: byte-order marks at the start removed, every
// byte that does not belong to a UTF-8 character replaced by U+FFFD.
std::string list_text_from_bytes(std::string_view bytes);

// Reads the chosen file into the settings: the list text becomes its
// content, the first-row flag is set exactly for a ".csv" file (in any
// case) and the message goes; when it cannot be read the message says why
// and the rest stays.
void load_list_file(VariableTextUi& ui, const std::filesystem::path& path,
                    std::uint64_t max_bytes = kMaxListFileBytes);

// "Load CSV…" asks for the file chooser; the chooser blocks, so it runs
// between frames: a pending request asks for a file and loads it into the
// stored settings. True when a request was pending.
void request_list_file(ui_memory::UiMemory& memory);
bool run_list_file_request(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs,
                           std::uint64_t max_bytes = kMaxListFileBytes);

}  // namespace app::drawing_ops
