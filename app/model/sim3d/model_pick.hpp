#pragma once
// Picking placed 3D models: which model a click in the 3D view lands on, and
// carrying that click into the canvas selection on the next frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "app/model/sim3d/projection.hpp"
#include "core/shapes/shape.hpp"

namespace app::sim3d {

struct ModelHit {
  std::uint64_t shape_index = 0;
  double t = 0.0;
  Vec3f point{};  // project units
};

// The visible model under `pointer` nearest the viewer. The view shows a
// model point p at s * p + (0, 0, dz); a model whose tree is still being
// built is skipped this time; a layer index past `layer_visible` counts as
// visible.
std::optional<ModelHit> pick_model(const std::vector<core::drawing::Shape>& shapes,
                                   const std::vector<bool>& layer_visible, float stock_thickness,
                                   const Projection& camera, const Vec2f& pointer, const Vec2f& rect_centre, float s,
                                   float dz);

// Records a click of the 3D view (the model's shape index, or none for empty
// space) until the next apply_click.
void click_model(ui_memory::UiMemory& memory, std::optional<std::size_t> shape_index);

// Takes the recorded click and applies it: a model becomes the sole canvas
// selection; empty space clears a selected model (any other selection
// stays). A click is dropped while `blocked` (a dialog is open) and ignored
// when its index no longer names a model.
void apply_click(ui_memory::UiMemory& memory, const std::vector<core::drawing::Shape>& shapes,
                 std::optional<std::size_t>& selected_model, bool blocked);

}  // namespace app::sim3d
