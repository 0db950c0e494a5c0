/*
 * Checks normals, bounds, ids and decimation on small hand-made meshes and on grids sized around
 * the triangle limit. Vertices are addressed by position, since corner k of triangle i lands at
 * index 3 * i + k. The expected normals follow from the angle between neighbouring faces.
 */
#include "app/model/sim3d/display_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/model/sim3d/testing/meshes.hpp"
#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d {
namespace display_mesh_tests {

// A flat grid of `cells_x` x `cells_y` squares, two triangles each, plus
// `extra` loose triangles.
core::mesh::Mesh grid(std::uint32_t cells_x, std::uint32_t cells_y, std::uint32_t extra) {
  std::vector<core::mesh::Vec3> p;
  std::vector<core::mesh::Triangle> t;
  // A row has one point more than it has squares, so nx is also the step from a point to the one
  // above it.
  const std::uint32_t nx = cells_x + 1;
  for (std::uint32_t y = 0; y <= cells_y; ++y)
    for (std::uint32_t x = 0; x < nx; ++x) p.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
  for (std::uint32_t y = 0; y < cells_y; ++y) {
    for (std::uint32_t x = 0; x < cells_x; ++x) {
      const std::uint32_t a = y * nx + x;
      t.push_back({a, a + 1, a + nx + 1});
      t.push_back({a, a + nx + 1, a + nx});
    }
  }
  for (std::uint32_t i = 0; i < extra; ++i) {
    // Each loose triangle brings three points of its own, so base must be read before they are
    // appended.
    const auto base = static_cast<std::uint32_t>(p.size());
    p.push_back({-5.0f, 0.0f, 0.0f});
    p.push_back({-4.0f, 0.0f, 0.0f});
    p.push_back({-5.0f, 1.0f, 0.0f});
    t.push_back({base, base + 1, base + 2});
  }
  return core::mesh::Mesh::create(std::move(p), std::move(t)).value();
}

TEST(DisplayMesh, ACubeKeepsCrispFaceNormals) {
  const auto mesh = testing::unit_cube();
  const auto d = build_display_mesh(mesh);
  ASSERT_EQ(d.vertices.size(), 36u);
  for (std::size_t i = 0; i < 36; ++i) {
    const auto n = d.vertices[i].normal;
    const auto face = mesh.face_normal(i / 3);
    const float len = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], face[k] / len, 1e-6) << i;
  }
  EXPECT_EQ(d.bounds.min, (core::mesh::Vec3{0, 0, 0}));
  EXPECT_EQ(d.bounds.max, (core::mesh::Vec3{1, 1, 1}));
  EXPECT_NE(build_display_mesh(mesh).id, d.id);
}

TEST(DisplayMesh, GentleEdgesAreSmoothedWeightedByArea) {
  // Two triangles hinged along x = 1 by 20 degrees: the shared corners get
  // the area-weighted mean normal, the outer corners their own.
  const float s = std::sin(0.34906585f);
  const float c = std::cos(0.34906585f);
  const auto mesh = core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1 + c, 0, s}},
                                             {{0, 1, 2}, {1, 3, 2}})
                        .value();
  // The second face normal points along (-s, 0, c), and cos 20 degrees is about 0.94, above the
  // 0.819 limit. At the hinge the sum is along (-0.342, 0, 1.940), or about (-0.174, 0, 0.985) at
  // unit length.
  const auto d = build_display_mesh(mesh);
  ASSERT_EQ(d.vertices.size(), 6u);
  EXPECT_EQ(d.vertices[0].normal, (Vec3f{0, 0, 1}));
  const auto shared = d.vertices[1].normal;  // point 1, on the hinge
  EXPECT_LT(shared[0], 0.0f);
  EXPECT_GT(shared[2], 0.9f);
  // Vertex 3 is point 1 again, reached through the second triangle; exact equality holds because
  // both corners add the same normals in the same order.
  EXPECT_EQ(d.vertices[3].normal, shared);
}

TEST(DisplayMesh, DegenerateTrianglesFaceUp) {
  const auto mesh = core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}).value();
  const auto d = build_display_mesh(mesh);
  ASSERT_EQ(d.vertices.size(), 3u);
  for (const auto& v : d.vertices) EXPECT_EQ(v.normal, (Vec3f{0, 0, 1}));
}

TEST(DisplayMesh, OnlyMeshesAboveTheLimitAreDecimated) {
  // 500 x 400 squares of two triangles make exactly 400,000, which is still kept; one loose
  // triangle tips it over.
  const auto kept = build_display_mesh(grid(500, 400, 0));
  EXPECT_EQ(kept.vertices.size(), 3u * 400000u);
  const auto decimated = build_display_mesh(grid(500, 400, 1));
  EXPECT_LE(decimated.vertices.size(), 3u * 400000u);
  EXPECT_GT(decimated.vertices.size(), 0u);
}

}  // namespace display_mesh_tests
}  // namespace app::sim3d
