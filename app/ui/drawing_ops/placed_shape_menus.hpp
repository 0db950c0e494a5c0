#pragma once
// The editors of placed 3D models and raster images: their sections, which
// apply every change at once as one undo step (one step per drag), and
// plain frames around them until the shape panels' own frames host the
// sections.

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

// What the model sections are given by their frame.
struct ModelSectionContext {
  project_screen::FrameState& frame;
  std::size_t index;
  float thickness;
  std::string_view unit;
  int decimals;
};

// "Size": Width, Length and Depth, the depth warning, the sizing choice
// and the Real size / Fit to sheet / Fit depth buttons.
bool model_size_section(widgets::Region& ui, const ModelSectionContext& c);
// "Side facing up": the six sides and the two mirror switches.
bool model_side_section(widgets::Region& ui, const ModelSectionContext& c);
// "Position": X, Y, rotation and "Centre on sheet".
bool model_position_section(widgets::Region& ui, const ModelSectionContext& c);
// "Height in the material": the zero mode, the base height and the lines
// that place the model in Z.
bool model_height_section(widgets::Region& ui, const ModelSectionContext& c);
// The danger button "Delete" of both editors; true when clicked (the shape
// is then gone).
bool placed_shape_delete(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index,
                         ui_memory::TypedId<bool> flag);

// The model editor frame: heading, the four sections and Delete.
bool show_edit_model(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index);

// "Placement": the hint and the rotation row.
bool raster_placement_section(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index,
                              float shown_rotation);
// "Opacity": a slider from 0 to 1; the frames of one drag make one step.
bool raster_opacity_section(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index,
                            float shown_opacity);

// The raster editor frame: the image's name, Placement, Opacity and Delete.
bool show_edit_raster(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index);

// The merged-vectors editor: its name, kept as typed until the region is
// selected again (`reload`), and "Update name" while it differs.
bool show_edit_region(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index, bool reload);

}  // namespace app::drawing_ops

namespace app::drawing_ops {

// The editor of a single selected 3D model, raster image, region or joined
// path; none when the shape at `index` is of another kind (its editor is
// elsewhere). Otherwise whether the drawing changed.
std::optional<bool> show_own_shape_editor(widgets::Region& ui, project_screen::FrameState& frame, std::size_t index,
                                          bool selection_changed);

}  // namespace app::drawing_ops
