/*
 * Plans the models, depth range and stock lines for a frame, then sets up the toolpath lines to
 * match. The result of plan_scene_models is handed to set_toolpath_line_passes, and an empty one
 * switches the lines to drawing without a depth test. Models and lines must use the same range, or
 * their depths could not be compared.
 */
#include "app/model/sim/scene_models.hpp"

#include <algorithm>
#include <utility>

#include "app/model/canvas/rulers.hpp"

namespace app::sim {

std::optional<SceneModels> plan_scene_models(const SceneModelInputs& in) {
  if (in.shapes == nullptr) return std::nullopt;
  SceneModels models;
  models.draws = sim3d::model_draws_on(*in.shapes, in.layer_visible, in.thickness, 1.0f, in.stock_top_z);
  if (models.draws.empty()) return std::nullopt;
  std::vector<sim3d::Box3> boxes;
  for (sim3d::ModelDraw& draw : models.draws) {
    if (std::find(in.selected.begin(), in.selected.end(), draw.shape_index) != in.selected.end()) {
      draw.color = kSelectedModelColour;
    }
    boxes.push_back(draw.world_bounds());
  }
  // The stock always joins the boxes and the lines do when they have bounds, so the range is not
  // fitted to the models alone.
  boxes.push_back(in.stock);
  if (in.line_bounds) boxes.push_back(*in.line_bounds);
  std::tie(models.depth_min, models.depth_max) = in.projection.depth_range(boxes);
  models.depth_bias = (models.depth_max - models.depth_min) * 0.002f;
  if (in.show_grid) {
    const float spacing = canvas::compute_ruler_intervals(in.unit, in.frame_scale).step;
    models.stock = sim3d::LineSet::make(
        sim3d::stock_lines(in.stock.min, in.stock.max, spacing, in.orientation, in.stock_colours));
  }
  return models;
}

void set_toolpath_line_passes(sim3d::LinesCall& call, const std::optional<SceneModels>& models) {
  if (models) {
    call.depth_tested = true;
    call.hidden_alpha = kHiddenLineAlpha;
    call.depth_min = models->depth_min;
    call.depth_max = models->depth_max;
    call.depth_bias = models->depth_bias;
    return;
  }
  call.depth_tested = false;
  call.hidden_alpha = 0.0f;
  call.depth_bias = 0.0f;
  // Lines without bounds leave the call's earlier depth range as it was.
  if (call.set.bounds) {
    std::tie(call.depth_min, call.depth_max) = call.projection.depth_range({*call.set.bounds});
  }
}

}  // namespace app::sim
