#pragma once
// Which placed models are drawn and how: one record per visible model whose
// display mesh is ready, and the camera that draws them seen from straight
// above underneath the 2D canvas.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/display_mesh.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/projection.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/shapes/shape.hpp"

namespace app::sim3d {

inline constexpr Vec4f kModelColour{0.80f, 0.72f, 0.58f, 1.0f};

struct ModelDraw {
  std::shared_ptr<const DisplayMesh> mesh;
  std::uint64_t shape_index = 0;
  Vec4f color = kModelColour;
  std::array<Vec3f, 3> linear{};  // by rows, in view space
  Vec3f translation{};
  float darkening = 0.0f;  // how much the lowest parts are darkened, 0..1

  // The box of the mesh bounds' 8 corners as placed.
  Box3 world_bounds() const;
};

// The visible models among `shapes`, placed for a view that shows a model
// point p at s * p + (0, 0, dz). Models whose display mesh is still being
// built (or cannot be built) are left out.
std::vector<ModelDraw> model_draws_on(const std::vector<core::drawing::Shape>& shapes,
                                      const std::vector<bool>& layer_visible, float stock_thickness, float s,
                                      float dz);

struct ModelsCall {
  std::vector<ModelDraw> draws;
  Projection projection;
  float depth_min = -1.0f;
  float depth_max = 1.0f;
  canvas::Rect rect;
  float pixels_per_point = 1.0f;
};

// The uniform block of each draw of `call` painted into `viewport`: the
// call's camera and depth range, the placement, and the lowest and highest
// z of the placed model for its darkening.
std::vector<ModelUniforms> model_call_uniforms(const ModelsCall& call, const PixelRect& viewport);

// The models under the canvas, drawn from straight above so that the world
// origin lands where the canvas draws it, lower parts darker. Nothing before
// the renderers are ready, with no model to draw, or when the canvas scale
// is not a positive finite number.
std::optional<ModelsCall> canvas_models_callback(const ui_memory::UiMemory& memory,
                                                 const std::vector<core::drawing::Shape>& shapes,
                                                 const std::vector<bool>& layer_visible, float stock_thickness,
                                                 const canvas::Rect& rect,
                                                 const canvas::CoordinateTransformer& transform,
                                                 float pixels_per_point);

}  // namespace app::sim3d
