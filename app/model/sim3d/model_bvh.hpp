#pragma once
// The process-wide cache of search trees over the meshes of placed models.

#include <memory>

#include "app/model/sim3d/mesh_bvh.hpp"
#include "app/model/sim3d/mesh_cache.hpp"

namespace app::sim3d::model_bvh {

// Created on first use.
MeshCache<MeshBvh>& cache();

// The tree of `mesh`, starting its build when there is none.
CacheLookup<MeshBvh> get(const std::shared_ptr<const core::mesh::Mesh>& mesh);

}  // namespace app::sim3d::model_bvh
