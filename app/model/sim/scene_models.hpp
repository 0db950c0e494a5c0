#pragma once
// The sheet's 3D models in the router simulator's view: which models are
// drawn and in what colour, the depth range they share with the stock and
// the toolpath lines, the stock's own lines drawn against them, and how the
// toolpath lines are then drawn: depth-tested, faint where a model hides
// them, or over everything when no model is drawn.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/line_sets.hpp"
#include "app/model/sim3d/model_draws.hpp"
#include "app/model/sim3d/projection.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::sim {

inline constexpr sim3d::Vec4f kSelectedModelColour{0.5f, 0.66f, 0.92f, 1.0f};
// Lines behind a model show at this opacity.
inline constexpr float kHiddenLineAlpha = 0.3f;

struct SceneModels {
  std::vector<sim3d::ModelDraw> draws;  // never empty
  float depth_min = -1.0f;
  float depth_max = 1.0f;
  float depth_bias = 0.0f;               // for lines drawn against the models
  std::optional<sim3d::LineSet> stock;  // the stock's grid and edges, with the grid shown
};

struct SceneModelInputs {
  const std::vector<core::drawing::Shape>* shapes = nullptr;
  std::vector<bool> layer_visible;
  float thickness = 0.0f;
  std::vector<std::size_t> selected;  // canvas selection
  sim3d::Projection projection;
  sim3d::Quatf orientation{0.0f, 0.0f, 0.0f, 1.0f};
  float frame_scale = 1.0f;  // points per project unit
  sim3d::Box3 stock;
  float stock_top_z = 0.0f;
  std::optional<sim3d::Box3> line_bounds;  // of the toolpath's line set
  bool show_grid = true;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  sim3d::StockColours stock_colours;
};

// The models to draw this frame; none when no visible model has its display
// mesh ready.
std::optional<SceneModels> plan_scene_models(const SceneModelInputs& in);

// The toolpath lines' passes and depths: against the drawn models when
// there are any, else over everything in the lines' own depth range.
void set_toolpath_line_passes(sim3d::LinesCall& call, const std::optional<SceneModels>& models);

}  // namespace app::sim
