#pragma once
// The 3D view's model renderer: placed models drawn shaded, lit by a key and
// a fill light, depth-tested (less-or-equal, depth written), premultiplied.
// One vertex buffer per display mesh id, uploaded once and kept while the
// mesh is drawn. Needs a current OpenGL 3.3 core context for every call,
// the destructor included.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/model/sim3d/display_mesh.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "core_types/result.hpp"

namespace app::gfx::models {

struct ModelDrawCall {
  std::shared_ptr<const sim3d::DisplayMesh> mesh;
  sim3d::ModelUniforms uniforms;
};

class ModelsGpu {
 public:
  static core_types::Result<std::unique_ptr<ModelsGpu>> create();
  ~ModelsGpu();
  ModelsGpu(const ModelsGpu&) = delete;
  ModelsGpu& operator=(const ModelsGpu&) = delete;

  // Keeps the buffers of this frame's meshes only, uploads the missing ones
  // and draws every model into the bound framebuffer and viewport.
  void draw(const std::vector<ModelDrawCall>& calls);
  std::size_t meshes_held() const { return meshes_.size(); }

 private:
  struct MeshGpu {
    std::uint32_t vertex_array = 0;
    std::uint32_t buffer = 0;
    std::int32_t count = 0;
  };
  ModelsGpu() = default;
  void release(MeshGpu& m);

  std::uint32_t program_ = 0;
  std::uint32_t uniform_buffer_ = 0;
  std::map<std::uint64_t, MeshGpu> meshes_;
};

const char* models_vertex_source();
const char* models_fragment_source();

}  // namespace app::gfx::models
