/*
 * Connects the canvas paint steps to OpenGL: one function stores the GPU resources, and a later
 * callback draws through them in a framebuffer rectangle measured from the bottom left. Resources
 * have to be initialised before the first callback.
 */
#include "app/gfx/canvas_renderer.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <iostream>

namespace app::canvas_gfx {

FramebufferRect framebuffer_rect(float left, float top, float right, float bottom, float display_height,
                                 float scale_x, float scale_y) {
  FramebufferRect r;
  r.x = static_cast<int>(std::lround(left * scale_x));
  r.width = static_cast<int>(std::lround((right - left) * scale_x));
  r.height = static_cast<int>(std::lround((bottom - top) * scale_y));
  // Flips the axis by measuring from the display's bottom: height 150, bottom 140 and scale 2 give
  // y = 20.
  r.y = static_cast<int>(std::lround((display_height - bottom) * scale_y));
  return r;
}

void initialize_gfx_resources(canvas_draw::CallbackResources& resources, std::uint64_t max_buffer_size) {
  core_types::Result<std::unique_ptr<GpuResources>> made = GpuResources::create(max_buffer_size);
  if (!made) {
    std::cerr << "[canvas] " << made.message() << '\n';
    // Drops any earlier canvas too, so a null `canvas` marks the failure.
    resources.canvas.reset();
    return;
  }
  canvas_draw::initialize_gfx_resources(resources, std::make_unique<GlCanvasGpu>(std::move(made).value()));
}

void run_canvas_callback(canvas_draw::CallbackResources& resources, const canvas_draw::GfxCanvasCallback& callback,
                         const FramebufferRect& rect) {
  // An empty or inverted rectangle leaves GL state untouched and uploads nothing.
  if (rect.width <= 0 || rect.height <= 0) return;
  glViewport(rect.x, rect.y, rect.width, rect.height);
  // Not switched off again in this function.
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  std::ostream* profile = canvas_draw::canvas_profile_enabled() ? &std::cerr : nullptr;
  canvas_draw::prepare_canvas_paint(callback, resources, profile);
  canvas_draw::paint_canvas(resources, callback, {rect.x, rect.y, rect.width, rect.height}, profile);
}

}  // namespace app::canvas_gfx
