/*
 * Ties the mesh cache to the tree builder, so callers get trees without waiting for them.
 */
#include "app/model/sim3d/model_bvh.hpp"

namespace app::sim3d::model_bvh {

MeshCache<MeshBvh>& cache() {
  // Initialised once even under concurrent first calls; its destructor waits for running builds.
  static MeshCache<MeshBvh> instance;
  return instance;
}

CacheLookup<MeshBvh> get(const std::shared_ptr<const core::mesh::Mesh>& mesh) {
  return cache().get(mesh, [](const core::mesh::Mesh& m) { return MeshBvh::build(m); });
}

}  // namespace app::sim3d::model_bvh
