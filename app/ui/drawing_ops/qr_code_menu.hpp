#pragma once
// The QR Code panel of the right sidebar and the Generate QR Code dialog,
// with the form both show: payload type, content, error correction, edge
// size, rotation and centre. Both install codes through
// app/model/drawing_ops/qr_code.hpp.

#include <cstddef>
#include <optional>
#include <string>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {

// The form; returns the first validation message, if any. `unit` labels the
// captions ("mm" or "in").
std::optional<std::string> show_qr_code_form_fields(widgets::Region& ui, ui_memory::UiMemory& memory,
                                                    QrCodeDraftState& draft, int decimals, std::string_view unit);

// The panel while the sidebar holds a draft; true in the frame a code was
// installed. `edit_mode_key` is where the sidebar keeps its edit-mode flag.
bool show_qr_code_menu(widgets::Region& ui, ui_memory::UiMemory& memory, std::optional<QrCodeDraftState>& draft,
                       core::project_store::ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths,
                       int decimals, std::optional<std::size_t>& selected_shape, bool& edit_mode,
                       ui_memory::TypedId<bool> edit_mode_key);

// The dialog, each frame: a modal window over a translucent layer while it
// is open. Escape closes it.
void show_qr_code_dialog_if_needed(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                                   toolpath_sync::ToolpathStore& toolpaths, int decimals,
                                   const input::InputSnapshot& input);

}  // namespace app::drawing_ops
