#pragma once
// Small meshes for the 3D view's tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d::testing {

// `n` unit right triangles in the plane z = 0, the i-th with its corner at
// (2i, 0): well apart along x.
inline core::mesh::Mesh row_of_triangles(std::uint32_t n) {
  std::vector<core::mesh::Vec3> points;
  std::vector<core::mesh::Triangle> triangles;
  for (std::uint32_t i = 0; i < n; ++i) {
    const float x = 2.0f * static_cast<float>(i);
    points.push_back({x, 0.0f, 0.0f});
    points.push_back({x + 1.0f, 0.0f, 0.0f});
    points.push_back({x, 1.0f, 0.0f});
    triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  return core::mesh::Mesh::create(std::move(points), std::move(triangles)).value();
}

// The unit cube [0, 1]^3, outward winding, 12 triangles.
inline core::mesh::Mesh unit_cube() {
  std::vector<core::mesh::Vec3> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::vector<core::mesh::Triangle> t{{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                      {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
  return core::mesh::Mesh::create(std::move(p), std::move(t)).value();
}

inline std::shared_ptr<const core::mesh::Mesh> shared(core::mesh::Mesh mesh) {
  return std::make_shared<const core::mesh::Mesh>(std::move(mesh));
}

}  // namespace app::sim3d::testing
