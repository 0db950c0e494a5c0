#pragma once
// The drawable copy of a placed model's mesh: three vertices per triangle
// with normals that are smooth across gentle edges (under 35 degrees) and
// crisp across sharper ones. Meshes above 400,000 triangles are decimated
// for display only; picking keeps the full mesh.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/mesh_cache.hpp"
#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d {

inline constexpr std::size_t kMaxDisplayTriangles = 400000;

struct DisplayMesh {
  std::vector<DisplayVertex> vertices;
  std::uint64_t id = 0;     // unique per build, first 1
  core::mesh::Bounds3 bounds;  // of the mesh it was built from; zeros without points
};

DisplayMesh build_display_mesh(const core::mesh::Mesh& mesh);

namespace display_mesh {

// Created on first use.
MeshCache<DisplayMesh>& cache();

// The drawable copy of `mesh`, starting its build when there is none.
CacheLookup<DisplayMesh> get(const std::shared_ptr<const core::mesh::Mesh>& mesh);

}  // namespace display_mesh
}  // namespace app::sim3d
