/*
 * Turns the placed models of a drawing into draw records and sets up the view from straight above
 * that shows them under the 2D canvas. canvas_models_callback gathers the draws, derives the
 * camera from the canvas transform and takes the depth range from the placed boxes.
 * model_call_uniforms then makes one uniform block per draw of such a call, in the same order. A
 * model whose display mesh is not ready is skipped, so callers must ask again to see it.
 */
#include "app/model/sim3d/model_draws.hpp"

#include <cmath>
#include <limits>
#include <variant>

#include "app/model/slots/sim3d_slots.hpp"

namespace app::sim3d {

Box3 ModelDraw::world_bounds() const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The box starts inside out, so the first corner sets both ends. A draw without a mesh returns a
  // default box instead of this inverted one.
  Box3 out{{inf, inf, inf}, {-inf, -inf, -inf}};
  if (!mesh) return {};
  const auto& b = mesh->bounds;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: i = 5 is binary 101, which takes max x, min y and max z. All
    // eight are needed because a rotation can make any of them the extreme.
    const Vec3f p{(i & 1) ? b.max[0] : b.min[0], (i & 2) ? b.max[1] : b.min[1], (i & 4) ? b.max[2] : b.min[2]};
    for (int r = 0; r < 3; ++r) {
      const float v = linear[r][0] * p[0] + linear[r][1] * p[1] + linear[r][2] * p[2] + translation[r];
      out.min[r] = std::fmin(out.min[r], v);
      out.max[r] = std::fmax(out.max[r], v);
    }
  }
  return out;
}

std::vector<ModelDraw> model_draws_on(const std::vector<core::drawing::Shape>& shapes,
                                      const std::vector<bool>& layer_visible, float stock_thickness, float s,
                                      float dz) {
  std::vector<ModelDraw> draws;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const auto& shape = shapes[i];
    // A layer index past the end of the list counts as visible.
    if (shape.layer_index < layer_visible.size() && !layer_visible[shape.layer_index]) continue;
    const auto* geometry = std::get_if<core::drawing::Model3d>(&shape.geometry);
    if (!geometry || !geometry->model->visible) continue;
    const auto display = display_mesh::get(geometry->model->mesh.shared_mesh());
    if (display.state != BuildState::Ready || !display.value) continue;
    const auto placement = geometry->model->transform(stock_thickness);
    ModelDraw d;
    d.mesh = display.value;
    // This is the position in shapes, not in draws; the two differ as soon as a shape is skipped.
    d.shape_index = i;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) d.linear[r][c] = s * placement.linear[r][c];
    // The scale applies before dz is added: with s = 2, dz = -3 and a translation of (1, 4, 5) the
    // result is (2, 8, 7).
    d.translation = {s * placement.translation[0], s * placement.translation[1], dz + s * placement.translation[2]};
    draws.push_back(std::move(d));
  }
  return draws;
}

std::vector<ModelUniforms> model_call_uniforms(const ModelsCall& call, const PixelRect& viewport) {
  const ViewUniforms view =
      view_uniforms(call.projection, call.depth_min, call.depth_max, viewport, call.pixels_per_point);
  std::vector<ModelUniforms> out;
  out.reserve(call.draws.size());
  for (const ModelDraw& d : call.draws) {
    const Box3 box = d.world_bounds();
    // The z range is taken after placement, so each model is darkened over its own height and not
    // over that of the whole scene.
    out.push_back(model_uniforms(view, d.linear, d.translation, d.color, box.min[2], box.max[2], d.darkening));
  }
  return out;
}

std::optional<ModelsCall> canvas_models_callback(const ui_memory::UiMemory& memory,
                                                 const std::vector<core::drawing::Shape>& shapes,
                                                 const std::vector<bool>& layer_visible, float stock_thickness,
                                                 const canvas::Rect& rect,
                                                 const canvas::CoordinateTransformer& transform,
                                                 float pixels_per_point) {
  if (!memory.get_or(slots::viewport_3d_gfx_ready, false)) return std::nullopt;
  const float scale = transform.material_rect.width() / transform.material_width;
  // The negated comparison also rejects NaN, which 0 / 0 gives; a positive width over a zero
  // material width gives infinity, which isfinite rejects.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return std::nullopt;
  // Draws stay in world units here, and the canvas zoom enters only through the projection's
  // scale.
  auto draws = model_draws_on(shapes, layer_visible, stock_thickness, 1.0f, 0.0f);
  if (draws.empty()) return std::nullopt;
  for (auto& d : draws) d.darkening = 0.5f;

  const canvas::Point origin = transform.transform_point({0.0f, 0.0f});
  ModelsCall call;
  // The centre is the world point at the middle of the rect. With a rect of 800 by 600, the origin
  // drawn at (100, 500) and a scale of 2, it is (400 - 100) / 2 = 150 and (500 - 300) / 2 = 100.
  // The y difference is reversed because screen y grows downwards.
  call.projection.center = {(rect.width() / 2.0f - origin.x) / scale, (origin.y - rect.height() / 2.0f) / scale,
                            0.0f};
  call.projection.scale = scale;
  std::vector<Box3> boxes;
  // The boxes must be taken before the draws are moved into the call.
  for (const auto& d : draws) boxes.push_back(d.world_bounds());
  const auto [lo, hi] = call.projection.depth_range(boxes);
  call.depth_min = lo;
  call.depth_max = hi;
  call.draws = std::move(draws);
  call.rect = rect;
  call.pixels_per_point = pixels_per_point;
  return call;
}

}  // namespace app::sim3d
