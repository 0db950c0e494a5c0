#pragma once
// The canvas scene in the interface's own pass: a paint callback runs
// inside the toolkit's render, uploads the scene mesh when its serial
// moved, writes the uniform block, and lays the kept picture of the chunks
// within the callback rectangle, drawing it first when the frame shows
// something else (or draws the chunks straight there when no picture can
// be made). Needs a current OpenGL 3.3 core context.

#include <cstdint>

#include "app/gfx/canvas_gpu.hpp"
#include "app/model/canvas_draw/canvas_paint.hpp"

namespace app::canvas_gfx {

// The GPU side of the paint steps over the canvas's GpuResources.
class GlCanvasGpu final : public canvas_draw::CanvasGpu {
 public:
  explicit GlCanvasGpu(std::unique_ptr<GpuResources> resources) : resources_(std::move(resources)) {}
  bool update_buffers(const canvas_draw::GfxCpuMesh& scene) override { return resources_->update_buffers(scene); }
  void write_uniforms(const std::array<std::uint8_t, 80>& block) override { resources_->write_uniforms(block); }
  std::vector<std::uint32_t> chunk_index_counts() const override { return resources_->chunk_index_counts(); }
  void draw_chunks() override { resources_->draw_chunks(); }
  bool draw_picture(const canvas_draw::PixelRect& pixels) override { return resources_->draw_picture(pixels); }
  bool draw_over_picture(const canvas_draw::PixelRect& pixels, canvas_draw::ChunkPosition from) override {
    return resources_->draw_over_picture(pixels, from);
  }
  std::optional<canvas_draw::ChunkPosition> chunk_position(std::size_t part, std::uint32_t index) const override {
    return resources_->chunk_position(part, index);
  }
  void show_picture() override { resources_->show_picture(); }
  GpuResources& resources() { return *resources_; }

 private:
  std::unique_ptr<GpuResources> resources_;
};

// Framebuffer pixels of the paint rectangle, origin bottom left as GL has
// them.
struct FramebufferRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The rectangle (left, top, right, bottom in interface points) in
// framebuffer pixels for a display of `display_height` points and a
// framebuffer scale.
FramebufferRect framebuffer_rect(float left, float top, float right, float bottom, float display_height,
                                 float scale_x, float scale_y);

// Makes the canvas resources (the chunk cap at least 65,536 bytes) and
// stores them; a failure is written to standard error and leaves none.
void initialize_gfx_resources(canvas_draw::CallbackResources& resources, std::uint64_t max_buffer_size);

// One paint callback: viewport and scissor on the rectangle, prepare, then
// paint. Profile lines go to standard error while profiling is on.
void run_canvas_callback(canvas_draw::CallbackResources& resources, const canvas_draw::GfxCanvasCallback& callback,
                         const FramebufferRect& rect);

}  // namespace app::canvas_gfx
