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

class LinesGpu {
 public:
  static core_types::Result<std::unique_ptr<LinesGpu>> create();
  ~LinesGpu();
  LinesGpu(const LinesGpu&) = delete;
  LinesGpu& operator=(const LinesGpu&) = delete;

  // Uploads the instances (none for a set above the upload limit), growing
  // the buffer to a power of two when they do not fit.
  void upload(const std::vector<sim3d::LineInstance>& instances);
  std::size_t capacity() const { return capacity_; }
  std::size_t length() const { return length_; }

  // Draws the first `count` uploaded instances into the bound framebuffer
  // and viewport, without depth test.
  void draw(const sim3d::LineUniforms& uniforms, std::size_t count);

 private:
  LinesGpu() = default;
  std::uint32_t program_ = 0;
  std::uint32_t vertex_array_ = 0;
  std::uint32_t instances_ = 0;
  std::uint32_t uniform_buffer_ = 0;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
};

const char* lines_vertex_source();
const char* lines_fragment_source();

}  // namespace app::gfx::lines
