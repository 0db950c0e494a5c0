/*
 * Changes to a placed model or raster image all run one way here: take the shape at an index,
 * alter a copy, and hand the copy to apply_shape_change, which compares, records and finishes the
 * edit. Model edits arrive as a callback, image edits as a typed rotation or an opacity. Requests
 * that don't fit return false before the project is touched. Deletion takes its own route through
 * the frame's services. The remaining functions only compute what the editors display: depth
 * warning, height lines, rotation and opacity.
 */
#include "app/model/drawing_ops/model3d_editor.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

namespace d = core::drawing;
namespace m = core::mesh::model;

bool apply_shape_change(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                        const d::Shape& changed, bool merge) {
  d::Drawing& drawing = project.drawing();
  if (index >= drawing.shapes().size()) return false;
  // Leaving before the undo manager is involved means that a control handing back its current
  // value adds no undo step and doesn't mark the project changed.
  if (drawing.shapes()[index] == changed) return false;
  if (!drawing.modify_shape(index, changed, project.undo_manager())) return false;
  // Folding works on recorded steps, so it has to follow modify_shape.
  if (merge) project.undo_manager().merge_last_shape_modifications(index);
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  selection_records::select_one(memory, index);
  return true;
}

bool apply_model_change(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                        const std::function<void(m::Model3d&)>& edit, bool merge) {
  const std::vector<d::Shape>& shapes = project.drawing().shapes();
  if (index >= shapes.size()) return false;
  const auto* placed = std::get_if<d::Model3d>(&shapes[index].geometry);
  if (placed == nullptr) return false;
  // The edit runs on a copy because `shapes` refers to the live drawing; changing that in place
  // would leave apply_shape_change no difference to find.
  d::Shape copy = shapes[index];
  edit(std::get<d::Model3d>(copy.geometry).model);
  return apply_shape_change(project, memory, index, copy, merge);
}

void delete_edited_shape(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> flag) {
  project_screen::edit_project(frame, project_screen::Changed::toolpaths, [&] {
    frame.services.delete_drawing_shape_at_index(frame, index);
    return true;
  });
  frame.ui.selected_shape.reset();
  frame.memory.set(flag, false);
}

// ---- Model editor ---------------------------------------------------------------

bool model_too_deep(const m::Model3d& model, float thickness) {
  const float depth = model.size[2];
  if (model.zero == m::ModelZero::StockBottom) {
    // With 18 of material and a base of 5 the room is 13, so a depth of 13.001 is too much. A base
    // above the thickness leaves room 0, not a negative amount.
    return depth > std::max(thickness - model.base_height, 0.0f) + 0.0001f;
  }
  return depth > thickness + 0.0001f;
}

std::string z_text(float z, int decimals) { return format_coord(z, decimals); }

ModelHeightLines model_height_lines(const m::Model3d& model, float thickness, std::string_view unit, int decimals) {
  ModelHeightLines lines;
  const float depth = model.size[2];
  if (model.zero == m::ModelZero::StockBottom) {
    // Z 0 is the top of the material. Thickness 18, base 5 and depth 10 give a bottom of -13 and a
    // top of -3.
    lines.bottom = model.base_height - thickness;
    lines.top = lines.bottom + depth;
  } else {
    lines.bottom = -depth;
    lines.top = 0.0f;
  }
  const std::string u(unit);
  lines.range = "Model from Z " + z_text(lines.bottom, decimals) + " to Z " + z_text(lines.top, decimals) + " " + u;
  // A model 20 deep with its top at the surface of 18 leaves -2, so `under` stays empty; the
  // tolerance keeps the line when rounding lands just below 0.
  if (thickness + lines.bottom >= -0.0001f) {
    lines.under = z_text(thickness + lines.bottom, decimals) + " " + u + " of material left under it";
  }
  if (std::fabs(depth - thickness) < 0.0001f && model.base_height == 0.0f) {
    lines.same = "It is as deep as the material, so both options are the same.";
  }
  return lines;
}

// ---- Raster image editor ------------------------------------------------------

float shown_raster_rotation(const d::Shape& image) {
  const auto* raster = std::get_if<d::RasterImage>(&image.geometry);
  if (raster == nullptr) return 0.0f;
  // A rotation of 10 with 3 quarter turns makes 280, which ends as -80. fmod keeps the sign, so
  // negative sums are lifted by 360 next.
  float shown = std::fmod(raster->rotation + 90.0f * static_cast<float>(raster->quarter_turns), 360.0f);
  if (!std::isfinite(shown)) return 0.0f;
  if (shown < 0.0f) shown += 360.0f;
  // Adding 360 to a tiny negative float can round to exactly 360, which has to wrap back to 0.
  if (shown >= 360.0f) shown -= 360.0f;
  if (shown > 180.0f) shown -= 360.0f;
  return shown;
}

float shown_raster_opacity(const d::Shape& image) {
  const auto* raster = std::get_if<d::RasterImage>(&image.geometry);
  // std::clamp would let NaN through, so non-finite opacities are shown as 1.
  if (raster == nullptr || !std::isfinite(raster->opacity)) return 1.0f;
  return std::clamp(raster->opacity, 0.0f, 1.0f);
}

bool apply_raster_rotation(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                           float typed) {
  const std::vector<d::Shape>& shapes = project.drawing().shapes();
  if (index >= shapes.size() || !std::holds_alternative<d::RasterImage>(shapes[index].geometry)) return false;
  if (!std::isfinite(typed)) return false;
  // Only the difference is turned: shown -80 and typed -70 rotate the image by 10.
  const float turn = typed - shown_raster_rotation(shapes[index]);
  if (!(std::fabs(turn) > 0.0001f)) return false;
  const d::Shape turned = shapes[index].rotate(turn);
  return apply_shape_change(project, memory, index, turned, false);
}

bool apply_raster_opacity(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                          float opacity, bool merge) {
  const std::vector<d::Shape>& shapes = project.drawing().shapes();
  if (index >= shapes.size() || !std::holds_alternative<d::RasterImage>(shapes[index].geometry)) return false;
  if (!std::isfinite(opacity)) return false;
  d::Shape copy = shapes[index];
  std::get<d::RasterImage>(copy.geometry).opacity = opacity;
  return apply_shape_change(project, memory, index, copy, merge);
}

}  // namespace app::drawing_ops
