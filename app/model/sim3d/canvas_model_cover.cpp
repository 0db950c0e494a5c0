/*
 * Passes the optional answer of model_covers on as the canvas's three-way result: no value becomes
 * cannot_tell, and only a present value is read as hit or miss.
 */
#include "app/model/sim3d/canvas_model_cover.hpp"

#include "app/model/sim3d/projection.hpp"

namespace app::sim3d {

canvas::shape_selection::ModelCover canvas_model_cover(const core::drawing::Model3d& model, float thickness,
                                                       canvas::shape_selection::Point world, float probe_radius) {
  using canvas::shape_selection::ModelCover;
  const std::optional<bool> covers = model_covers(model.model, thickness, world.x, world.y, probe_radius);
  if (!covers) return ModelCover::cannot_tell;
  return *covers ? ModelCover::hit : ModelCover::miss;
}

}  // namespace app::sim3d
