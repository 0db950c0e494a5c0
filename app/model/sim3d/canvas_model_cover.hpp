#pragma once
// The canvas's question "does this placed model lie under the pointer?",
// answered from the model's search tree.

#include "app/model/canvas/shape_selection.hpp"

namespace app::sim3d {

// Hit or miss from the model's search tree; cannot_tell while the tree is
// still being built (the canvas then counts the point as covered). A mesh
// whose tree cannot be built is a miss.
canvas::shape_selection::ModelCover canvas_model_cover(const core::drawing::Model3d& model, float thickness,
                                                       canvas::shape_selection::Point world, float probe_radius);

}  // namespace app::sim3d
