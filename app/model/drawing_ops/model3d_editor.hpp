#pragma once
// The rules of the placed 3D model's editor and the raster image editor:
// every change is applied at once as one undo step (changes of one drag
// folded into one), and the warnings and height lines the model editor
// shows. The show_ functions draw and call these.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"

namespace core::mesh::model {
struct Model3d;
}
namespace core::drawing {
struct Shape;
}
namespace core::project_store {
class Project;
}
namespace app::project_screen {
struct FrameState;
}

namespace app::drawing_ops {

// Puts `changed` in place of shape `index` when it differs from it: one
// undo step (folded into the step before it when `merge` is set and that
// step changed the same shape last), the project marked changed, the shape
// selected on the canvas and the toolpaths marked updated. Returns whether
// the shape changed.
bool apply_shape_change(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                        const core::drawing::Shape& changed, bool merge);

// Applies `edit` to a copy of the model at `index` (nothing when that
// shape is no model) as above.
bool apply_model_change(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                        const std::function<void(core::mesh::model::Model3d&)>& edit, bool merge = false);

// "Delete" of the model and raster editors: the shape deleted through the
// frame's services (its toolpaths follow), the project marked changed, the
// selected shape cleared, `flag` set to false and the toolpaths marked
// updated.
void delete_edited_shape(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> flag);

// ---- Model editor ---------------------------------------------------------------

inline constexpr std::array<std::string_view, 3> kModelSizingNames{"Keep proportions", "Fit to sheet",
                                                                    "Width and length separately"};

// The depth does not fit: standing on the stock bottom, deeper than the
// material above its base (+0.0001); with its top at the stock top, deeper
// than the material (+0.0001).
bool model_too_deep(const core::mesh::model::Model3d& model, float thickness);
inline constexpr std::string_view kModelTooDeep = "The model is deeper than the material has room for.";

// The lines under "Height in the material" for the zero mode the model
// has: where it lies in Z, the material left under it (when any room is
// left) and, for a model exactly as deep as the material on a base of 0,
// the note that both modes are the same.
struct ModelHeightLines {
  float bottom = 0.0f;
  float top = 0.0f;
  std::string range;                  // "Model from Z {} to Z {} {}"
  std::optional<std::string> under;   // "{} {} of material left under it"
  std::optional<std::string> same;    // "It is as deep as the material, ..."
};
ModelHeightLines model_height_lines(const core::mesh::model::Model3d& model, float thickness,
                                    std::string_view unit, int decimals);

// A Z value as the editor writes it, with the unit's decimals.
std::string z_text(float z, int decimals);

// ---- Raster image editor ------------------------------------------------------

// The rotation shown: the rotation plus 90° per quarter turn, taken into
// [0, 360) and then into (−180, 180].
float shown_raster_rotation(const core::drawing::Shape& image);
// The opacity shown on the slider, clamped to [0, 1].
float shown_raster_opacity(const core::drawing::Shape& image);

// The rotation row changed to `typed`: the image is turned about its
// centre by typed − shown when that is more than 0.0001 either way.
bool apply_raster_rotation(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                           float typed);
// The slider moved to `opacity`; `merge` folds the change into the
// previous one of the same drag.
bool apply_raster_opacity(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                          float opacity, bool merge);

}  // namespace app::drawing_ops
