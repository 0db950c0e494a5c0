#pragma once
// Guidelines and the measure tool on the canvas.
//
// Guidelines are the sheet's straight construction lines. A pointer within
// 8 pixels hovers one; a click selects it (unless the click hit a shape);
// a press on an unlocked one drags it — freely, on the grid, or with Shift
// onto shape points and lines — and the release records one undo step when
// it moved. While guideline placing is on, a click adds a vertical one
// (with Shift a horizontal one) across the material.
//
// The measure tool takes a first and a second point by clicks, with Shift
// keeping the second on an axis through the first; the point under the
// pointer is kept live for the panel.

#include <cstdint>
#include <optional>
#include <span>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "core/document/guideline/guideline.hpp"

namespace core::project_store {
class Project;
}
namespace app::state {
struct UiState;
}

namespace app::canvas::guidelines {

// A guideline is within reach below this many pixels.
inline constexpr float kGuidelineReachPixels = 8.0f;

enum class Orientation : std::uint8_t { vertical = 1, horizontal = 2, slanted = 3 };
Orientation orientation_of(const core::project_store::Guideline& g);

// The pointer's distance in pixels to the guideline on screen; `pointer`
// is canvas-local. A slanted guideline whose ends meet on screen is
// measured to its start.
float guideline_pixel_distance(const CoordinateTransformer& t, const core::project_store::Guideline& g, Point pointer);

// The nearest guideline within reach; of equal distances the earlier one.
std::optional<std::size_t> nearest_guideline(const CoordinateTransformer& t,
                                             std::span<const core::project_store::Guideline> guidelines,
                                             Point pointer);

// Whether any guideline is within reach (shown, not placing, pointer known).
bool guideline_hovered(const CanvasFrameContext& ctx, const core::project_store::Project& project,
                       const state::UiState& ui);

// A click while guideline placing is on: the new guideline, with its undo
// step; the sheet is marked changed.
void place_guideline(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                     core::project_store::Project& project, ui_memory::UiMemory& memory);

// A click of the measure tool, and the live point every frame.
void measure_click(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                   const core::project_store::Project& project, state::UiState& ui);
void measure_preview(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                     const core::project_store::Project& project, state::UiState& ui);

// Hover, selection by click and dragging of guidelines, once a frame after
// the shape drag. Reads the frame's hit test and its drag flags.
void handle_guideline_interactions(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                   const input::InputSnapshot& input, core::project_store::Project& project,
                                   state::UiState& ui);

}  // namespace app::canvas::guidelines
