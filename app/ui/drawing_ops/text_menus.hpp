#pragma once
// The New Text panel, which drafts a text until "Create Text" adds it, and
// the Edit Text panel of one selected text shape. The logic is in
// app/model/drawing_ops/text_panels.hpp and app/model/shape_panels/text_update.hpp.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/text_panels.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::project_screen {
struct FrameState;
}

namespace app::drawing_ops {

// What the panels need of the frame besides the project.
struct TextPanelFrame {
  const input::InputSnapshot& input;
  double now = 0.0;  // seconds, the frame clock
  std::uint64_t frame_number = 0;
  // The edited shape was newly selected: its buffers are filled afresh.
  bool begin_editing = false;
};

// The "New Text" panel while there is a draft; true in the frame the text
// was created.
bool show_text_creation_menu(widgets::Region& ui, ui_memory::UiMemory& memory, std::optional<TextDraftState>& draft,
                             core::project_store::Project& project, const TextPanelFrame& frame);

// The "Edit Text" panel of the text shape at `index`: font, size and
// alignment apply at once, the other fields with "Update Text"; true in a
// frame that changed the drawing.
bool show_edit_text(widgets::Region& ui, project_screen::FrameState& state, std::size_t index,
                    const TextPanelFrame& frame);

}  // namespace app::drawing_ops
