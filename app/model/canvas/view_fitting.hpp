#pragma once
// Keeping the canvas view in step with the project: a new project, a
// converted material or another sheet makes the view fit the drawing; F
// shows the whole material (or the whole sheet layout); Reset View fits the
// drawing. Each step changes only the frame's working zoom state.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core_types/bounds.hpp"

namespace app::canvas {

// What the fits need of the frame.
struct FitFrame {
  Rect canvas;
  float material_width = 0.0f;
  float material_height = 0.0f;
  float base_scale = 0.0f;  // pixels per project unit at zoom 1
  float fitted_width = 0.0f;
  float available_width = 0.0f;
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;
};

// Keeps the sheets view's layout on screen after a sheet change; true when
// it did. None: there is no recorded layout camera to keep.
using KeepSheetLayout = std::function<bool(ZoomState&)>;

// Step 1, every frame: when the project store's view generation differs
// from the one last seen, either keep the sheet layout (the sheet change
// asked for it with "sheet_tabs_keep_view" and `keep_layout` did it) or,
// unless this is the first frame, request a Reset View. "sheet_tabs_keep_view"
// is taken every frame.
void notice_view_generation(ui_memory::UiMemory& memory, std::uint64_t generation, ZoomState& zoom,
                            const KeepSheetLayout& keep_layout);

// The sheets view as F sees it.
struct SheetsLayout {
  bool shown = false;  // the project's show_all_sheets with at least 2 sheets
  std::span<const core::project_store::SheetRect> rects;
  std::size_t active = 0;
};

// Whether F asks for the whole material this frame: a first press of F
// without Control, while no text field has the keyboard.
bool whole_material_requested(const input::InputSnapshot& input, bool text_field_focused);

// Step 2: the whole material at zoom 1, or in the sheets view the whole
// layout with the origin at 95 % of the canvas.
void fit_whole_material(ZoomState& zoom, const FitFrame& frame, const SheetsLayout& sheets);

// The drawing's bounds: every shape of the active sheet and the placed
// raster images of laser toolpaths. Bounds that are not finite are left
// out. None for an empty drawing.
std::optional<core_types::bounds::BoundingBox2D> drawing_bounds(const core::project_store::Project& project,
                                                                const toolpath_model::ToolpathMap& toolpaths);

// Step 3's fit: the drawing at 92 % of the fitted material, centred; zoom 1
// and no pan without bounds.
void fit_drawing(ZoomState& zoom, const FitFrame& frame, const std::optional<core_types::bounds::BoundingBox2D>& bounds);

// Step 3: when "reset_canvas_view_requested" is set, removes it and fits
// the drawing, whose bounds `bounds` gives only then. Returns whether it did.
bool serve_reset_view(ui_memory::UiMemory& memory, ZoomState& zoom, const FitFrame& frame,
                      const std::function<std::optional<core_types::bounds::BoundingBox2D>()>& bounds);

}  // namespace app::canvas
