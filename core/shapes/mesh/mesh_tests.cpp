#include "core/shapes/mesh/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace core::mesh {
namespace mesh_tests {

Mesh make(std::vector<Vec3> points, std::vector<Triangle> triangles) {
  auto m = Mesh::create(std::move(points), std::move(triangles));
  EXPECT_TRUE(m.ok()) << m.message();
  return m.ok() ? std::move(m).value() : Mesh();
}

TEST(Mesh, CreateRefusesTheFirstTriangleWithACornerOutOfRange) {
  auto m = Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 7}, {9, 0, 0}});
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.message(), "A triangle uses corner 7 but the mesh has only 3 points");

  // A corner equal to the point count is already out of range.
  auto edge = Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}});
  ASSERT_FALSE(edge.ok());
  EXPECT_EQ(edge.message(), "A triangle uses corner 3 but the mesh has only 3 points");
}

TEST(Mesh, CreateAcceptsEmptyAndPointOnlyMeshes) {
  EXPECT_TRUE(Mesh::create({}, {}).ok());
  EXPECT_TRUE(Mesh::create({{1, 2, 3}}, {}).ok());
  // Degenerate triangles are allowed.
  EXPECT_TRUE(Mesh::create({{1, 2, 3}}, {{0, 0, 0}}).ok());
}

TEST(Mesh, FaceNormalIsTheUnnormalisedCrossProduct) {
  struct Case {
    Vec3 a, b, c, normal;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 4}},
      {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}},  // corners on one line
  };
  for (const auto& c : cases) {
    Mesh m = make({c.a, c.b, c.c}, {{0, 1, 2}});
    EXPECT_EQ(m.face_normal(0), c.normal);
  }
}

TEST(Mesh, BoundsCoverEveryPointAndPassOverNaN) {
  EXPECT_FALSE(make({{1, 2, 3}}, {}).bounds().has_value());
  EXPECT_FALSE(Mesh().bounds().has_value());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Point 3 is used by no triangle but still widens the box; point 0 starts
  // the box with a NaN that the others replace.
  Mesh m = make({{nan, 0, 0}, {1, 5, 0}, {2, -1, 0}, {-4, 0, 9}}, {{0, 1, 2}});
  auto b = m.bounds();
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->min, (Vec3{-4, -1, 0}));
  EXPECT_EQ(b->max, (Vec3{2, 5, 9}));
}

TEST(Mesh, RemoveUnusedPositionsRenumbersInOrderOfFirstUse) {
  const Vec3 a{1, 0, 0}, b{2, 0, 0}, c{3, 0, 0}, d{4, 0, 0};
  Mesh m = make({a, b, c, d}, {{3, 1, 3}});
  m.remove_unused_positions();
  EXPECT_EQ(m.positions(), (std::vector<Vec3>{d, b}));
  EXPECT_EQ(m.triangles(), (std::vector<Triangle>{{0, 1, 0}}));

  // Nothing unused, yet the points are reordered by first use.
  Mesh all = make({a, b, c}, {{2, 0, 1}, {1, 2, 0}});
  all.remove_unused_positions();
  EXPECT_EQ(all.positions(), (std::vector<Vec3>{c, a, b}));
  EXPECT_EQ(all.triangles(), (std::vector<Triangle>{{0, 1, 2}, {2, 0, 1}}));
}

TEST(Mesh, DecimatedAtOrAboveTheCountIsAnEqualCopy) {
  Mesh m = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {1, 2, 3}});
  EXPECT_EQ(m.decimated(2), m);
  EXPECT_EQ(m.decimated(100), m);
  EXPECT_EQ(Mesh().decimated(0), Mesh());
}

TEST(Mesh, DecimatedKeepsTheFirstOfTwoTrianglesOverTheSameClusters) {
  // Far-apart points stay in their own cells; the second triangle covers the
  // same three clusters with the opposite winding and is dropped.
  Mesh m = make({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}, {2, 1, 0}});
  Mesh d = m.decimated(1);
  EXPECT_EQ(d.triangles(), (std::vector<Triangle>{{0, 1, 2}}));
  EXPECT_EQ(d.positions(), m.positions());
}

// A square grid of n x n points in the plane z = `z`, two triangles a cell.
Mesh flat_grid(int n, float z) {
  std::vector<Vec3> points;
  std::vector<Triangle> triangles;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) points.push_back({static_cast<float>(i), static_cast<float>(j), z});
  }
  auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * n + i); };
  for (int j = 0; j + 1 < n; ++j) {
    for (int i = 0; i + 1 < n; ++i) {
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return make(std::move(points), std::move(triangles));
}

TEST(Mesh, DecimatedClustersAFlatMesh) {
  Mesh m = flat_grid(30, 2.5f);  // 1682 triangles
  Mesh d = m.decimated(200);
  EXPECT_GT(d.triangles().size(), 0u);
  EXPECT_LE(d.triangles().size(), 200u);
  for (const Vec3& p : d.positions()) {
    EXPECT_EQ(p[2], 2.5f);
    EXPECT_GE(p[0], 0.0f);
    EXPECT_LE(p[0], 29.0f);
  }
  // Every point of the result is used.
  std::vector<bool> used(d.positions().size());
  for (const auto& t : d.triangles()) {
    for (auto c : t) used.at(c) = true;
  }
  for (bool u : used) EXPECT_TRUE(u);
}

TEST(Mesh, DecimatedReturnsTheLastTryWhenTheTargetIsOutOfReach) {
  // A soup of unrelated triangles through a cube: even the twelfth, coarsest
  // grid leaves almost all of them distinct.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  std::vector<Vec3> points;
  for (int i = 0; i < 6000; ++i) points.push_back({next(), next(), next()});
  std::vector<Triangle> triangles;
  for (int i = 0; i < 30000; ++i) {
    auto pick = [&] { return static_cast<std::uint32_t>(next() * 6000.0f) % 6000u; };
    triangles.push_back({pick(), pick(), pick()});
  }
  Mesh m = make(std::move(points), std::move(triangles));
  Mesh d = m.decimated(20000);
  EXPECT_GT(d.triangles().size(), 20000u);
  EXPECT_LT(d.triangles().size(), m.triangles().size());
}

}  // namespace mesh_tests
}  // namespace core::mesh
