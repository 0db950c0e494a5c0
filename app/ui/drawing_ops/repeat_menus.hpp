#pragma once
// The right sidebar's "Repeat Vectors" and "Circular Repeat" panels, each
// shown while its pick set is present, and their "Variable Text" group.
// The panels' texts, choices and list settings live in interface memory
// (app/model/drawing_ops/repeat_panels.hpp); "Load CSV…" only leaves a
// request that the screen runs between frames.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/repeat_panels.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawing_ops {

// True in the frame in which "Apply Repeat" changed the drawing.
bool show_repeat_inputs(widgets::Region& ui, ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                        core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo);

// True in the frame in which "Apply" changed the drawing.
bool show_circular_repeat_inputs(widgets::Region& ui, ui_memory::UiMemory& memory,
                                 std::optional<state::ShapeIndexSet>& picks, core::drawing::Drawing& drawing,
                                 core::undo_manager::UndoManager& undo);

// What the "Variable Text" group gives its panel this frame: the plan for
// Apply, and the count its fit button asked for.
struct RepeatVariableText {
  std::optional<VariableTextPlan> plan;
  std::optional<std::uint64_t> fit;
};

// The group in a sidebar group of its own while a listed text holds a
// placeholder (else a hint when a listed shape is a text); its settings
// are read from and stored back to interface memory.
RepeatVariableText show_repeat_variable_text(widgets::Region& ui, ui_memory::UiMemory& memory,
                                             std::span<const core::drawing::Shape> shapes,
                                             std::span<const std::size_t> listed, const RepeatLayout& layout);

// The group's body: numbering, the list switch, field and file row, the
// summary, the place-count warning and the fit button (which sets `fit`).
// "Load CSV…" sets `load_requested`.
void show_variable_text_section(widgets::Region& ui, VariableTextUi& settings, const RepeatLayout& layout,
                                std::optional<std::uint64_t>& fit, bool& load_requested);

}  // namespace app::drawing_ops
