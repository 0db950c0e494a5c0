#pragma once
// The 3D view's line renderer: one instance a move, widened in the vertex
// stage to a screen-space quad so that widths are in points at any zoom,
// with anti-aliased edges and premultiplied output. Needs a current OpenGL
// 3.3 core context for every call, the destructor included.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/sim3d/gpu_blocks.hpp"
#include "core_types/result.hpp"

namespace app::gfx::lines {

// One callback's drawing: the camera block, the first `count` uploaded
// instances and the whole highlight list, in the passes of
// sim3d::line_passes.
struct LinesPaint {
  sim3d::ViewUniforms view;
  std::size_t count = 0;
  bool depth_tested = false;
  float hidden_alpha = 0.0f;
  float depth_bias = 0.0f;
  bool show_rapids = true;
};

class LinesGpu {
 public:
  static core_types::Result<std::unique_ptr<LinesGpu>> create();
  ~LinesGpu();
  LinesGpu(const LinesGpu&) = delete;
  LinesGpu& operator=(const LinesGpu&) = delete;

  // Uploads the instances (none for a set above the upload limit), growing
  // the buffer to a power of two when they do not fit.
  void upload(const std::vector<sim3d::LineInstance>& instances);
  std::size_t capacity() const { return lines_.capacity; }
  std::size_t length() const { return lines_.length; }

  // The lines drawn after the uploaded ones in every pass; written anew
  // each frame.
  void upload_highlight(const std::vector<sim3d::LineInstance>& instances);
  std::size_t highlight_length() const { return highlight_.length; }

  // Draws the first `count` uploaded instances into the bound framebuffer
  // and viewport, without depth test.
  void draw(const sim3d::LineUniforms& uniforms, std::size_t count);

  // Draws a callback's passes into the bound framebuffer and viewport; the
  // depth buffer is read, never written.
  void paint(const LinesPaint& paint);

 private:
  struct InstanceBuffer {
    std::uint32_t vertex_array = 0;
    std::uint32_t buffer = 0;
    std::size_t capacity = 0;
    std::size_t length = 0;
  };
  LinesGpu() = default;
  void make_buffer(InstanceBuffer& b);
  void write(InstanceBuffer& b, const std::vector<sim3d::LineInstance>& instances, std::size_t n);
  void set_uniforms(const sim3d::LineUniforms& uniforms);
  void draw_instances(const InstanceBuffer& b, std::size_t n);

  std::uint32_t program_ = 0;
  std::uint32_t uniform_buffer_ = 0;
  InstanceBuffer lines_;
  InstanceBuffer highlight_;
};

const char* lines_vertex_source();
const char* lines_fragment_source();

}  // namespace app::gfx::lines
