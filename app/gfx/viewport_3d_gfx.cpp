/*
 * Keeps one process-wide set of 3D renderers and paints line and model calls with them into a
 * rectangle of the bound framebuffer. Initialisation has to succeed first, since both paint
 * functions return early while their renderer is missing. Lines are drawn from buffers held per
 * owner, so the shared line renderer serves paint_lines only as the sign that initialisation
 * succeeded. Models all go through the one shared renderer.
 */
#include "app/gfx/viewport_3d_gfx.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <utility>
#include <vector>

#include "app/gfx/lines_gpu.hpp"
#include "app/gfx/models_gpu.hpp"
#include "app/model/sim3d/projection.hpp"
#include "app/model/slots/sim3d_slots.hpp"

namespace app::gfx::viewport_3d {

Viewport3dResources& resources() {
  static Viewport3dResources* held = new Viewport3dResources;
  return *held;
}

core_types::Status initialize_viewport_3d_gfx(ui_memory::UiMemory& memory) {
  memory.set(slots::viewport_3d_gfx_ready, false);
  Viewport3dResources& held = resources();
  // Old renderers and every owner's buffers go before new ones are made, so a failure below leaves
  // nothing half replaced.
  held.lines.reset();
  held.models.reset();
  held.line_owners.clear();
  auto lines = lines::LinesGpu::create();
  if (!lines) return lines.error();
  auto models = models::ModelsGpu::create();
  if (!models) return models.error();
  // Stored only once both exist; an early return above frees a line renderer already made.
  held.lines = std::move(*lines);
  held.models = std::move(*models);
  memory.set(slots::viewport_3d_gfx_ready, true);
  return {};
}

namespace {

// Viewport and scissor on a rectangle counted from the top.
void set_paint_rect(const sim3d::PixelRect& px, int target_height) {
  // GL counts rows from the bottom: y 10 and height 30 in a target 100 high give 100 - (10 + 30) =
  // 60.
  const int gl_y = target_height - (px.y + px.height);
  glViewport(px.x, gl_y, px.width, px.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(px.x, gl_y, px.width, px.height);
}

}  // namespace

void paint_lines(const sim3d::LinesCall& call, const PaintTarget& target) {
  Viewport3dResources& held = resources();
  if (!held.lines) return;
  OwnerLinesGpu& owner = held.line_owners[call.owner];
  if (!owner.gpu) {
    auto made = lines::LinesGpu::create();
    if (!made) return;
    owner.gpu = std::move(*made);
    // A new buffer is empty, so the record of its contents must be too, or prepare_lines could
    // skip a needed upload.
    owner.held = {};
  }
  const sim3d::LinesPrepare prepare = sim3d::prepare_lines(owner.held, call);
  // Uploading before the empty-rectangle return keeps the buffer in step with owner.held even when
  // nothing is drawn.
  if (prepare.upload) owner.gpu->upload(call.set.instances ? *call.set.instances : std::vector<sim3d::LineInstance>{});
  owner.gpu->upload_highlight(call.highlight);
  const sim3d::PixelRect px = sim3d::viewport_px(call.rect.left, call.rect.top, call.rect.right, call.rect.bottom,
                                                 target.width, target.height, target.pixels_per_point);
  if (px.width <= 0 || px.height <= 0) return;
  lines::LinesPaint paint;
  paint.view = sim3d::view_uniforms(call.projection, call.depth_min, call.depth_max, px, call.pixels_per_point);
  paint.count = prepare.draw_count;
  paint.depth_tested = call.depth_tested;
  paint.hidden_alpha = call.hidden_alpha;
  paint.depth_bias = call.depth_bias;
  paint.show_rapids = call.show_rapids;
  set_paint_rect(px, target.height);
  owner.gpu->paint(paint);
}

void paint_models(const sim3d::ModelsCall& call, const PaintTarget& target) {
  models::ModelsGpu* gpu = resources().models.get();
  if (gpu == nullptr) return;
  const sim3d::PixelRect px = sim3d::viewport_px(call.rect.left, call.rect.top, call.rect.right, call.rect.bottom,
                                                 target.width, target.height, target.pixels_per_point);
  if (px.width <= 0 || px.height <= 0) return;
  const std::vector<sim3d::ModelUniforms> uniforms = sim3d::model_call_uniforms(call, px);
  std::vector<models::ModelDrawCall> calls;
  calls.reserve(call.draws.size());
  // uniforms[i] belongs to draws[i], so the two lists must keep the same order and length.
  for (std::size_t i = 0; i < call.draws.size(); ++i) calls.push_back({call.draws[i].mesh, uniforms[i]});
  set_paint_rect(px, target.height);
  gpu->draw(calls);
}

}  // namespace app::gfx::viewport_3d
