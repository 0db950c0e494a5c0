/*
 * Checks the triangle tree at three levels: its node layout, the line test on a single triangle,
 * and whole first_hit queries. The layout tests read nodes and order directly, so a change to the
 * split rule or the node order breaks them even when queries still answer correctly. The last test
 * compares the tree with a plain loop over all triangles of a random mesh. That loop relies on
 * line_meets_triangle, whose own results are fixed separately by a table of cases.
 */
#include "app/model/sim3d/mesh_bvh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "app/model/sim3d/testing/meshes.hpp"
#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d {
namespace mesh_bvh_tests {

using testing::row_of_triangles;
using testing::unit_cube;

// Tests the triangles in index order. The strict comparison keeps the lowest index on equal t,
// while the tree may meet tied triangles in another order, so a caller should compare t and not
// the triangle.
std::optional<LineHit> brute_force(const core::mesh::Mesh& mesh, const DVec3& o, const DVec3& d) {
  std::optional<LineHit> best;
  const auto& p = mesh.positions();
  for (std::uint32_t i = 0; i < mesh.triangles().size(); ++i) {
    const auto& t = mesh.triangles()[i];
    auto w = [&](std::uint32_t k) { return DVec3{p[k][0], p[k][1], p[k][2]}; };
    const auto hit = line_meets_triangle(o, d, {w(t[0]), w(t[1]), w(t[2])});
    if (hit && (!best || *hit < best->t)) best = LineHit{i, *hit};
  }
  return best;
}

TEST(MeshBvh, AMeshWithoutTrianglesHasNoNodesAndNoHit) {
  const auto tree = MeshBvh::build(core::mesh::Mesh{});
  EXPECT_TRUE(tree.nodes.empty());
  EXPECT_FALSE(tree.first_hit(core::mesh::Mesh{}, {0, 0, 1}, {0, 0, -1}).has_value());
}

TEST(MeshBvh, UpToEightTrianglesMakeOneLeaf) {
  // Eight is the largest count that still fits one leaf.
  for (std::uint32_t n : {1u, 5u, 8u}) {
    const auto tree = MeshBvh::build(row_of_triangles(n));
    ASSERT_EQ(tree.nodes.size(), 1u) << n;
    EXPECT_EQ(tree.nodes[0].count, n);
    EXPECT_EQ(tree.nodes[0].start, 0u);
  }
}

TEST(MeshBvh, NineTrianglesSplitIntoLeavesOfFourAndFive) {
  const auto mesh = row_of_triangles(9);
  const auto tree = MeshBvh::build(mesh);
  // Nine is one too many for a leaf, so the root splits at 9 / 2 = 4. Depth-first order puts the
  // root at 0, the left leaf at 1 and the right leaf at 2, which is why the root's start is 2.
  ASSERT_EQ(tree.nodes.size(), 3u);
  EXPECT_EQ(tree.nodes[0].count, 0u);
  EXPECT_EQ(tree.nodes[0].start, 2u);
  EXPECT_EQ(tree.nodes[1].count, 4u);
  EXPECT_EQ(tree.nodes[2].count, 5u);
  // Positions 0 to 3 of order belong to the left leaf, so the right leaf's range begins at 4.
  EXPECT_EQ(tree.nodes[2].start, 4u);
  // Split along x: the left leaf holds the four leftmost triangles.
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_LT(tree.order[i], 4u);
  // The expected bounds fit triangle i spanning x from 2i to 2i + 1: the last one ends at 2 * 8 +
  // 1 = 17, and the fourth, the last in the left leaf, at 2 * 3 + 1 = 7.
  EXPECT_FLOAT_EQ(tree.nodes[0].min[0], 0.0f);
  EXPECT_FLOAT_EQ(tree.nodes[0].max[0], 17.0f);
  EXPECT_FLOAT_EQ(tree.nodes[1].max[0], 7.0f);
}

TEST(LineMeetsTriangle, EdgesParallelAndDegenerateCases) {
  const std::array<DVec3, 3> tri{DVec3{0, 0, 0}, DVec3{1, 0, 0}, DVec3{0, 1, 0}};
  struct Case {
    const char* name;
    DVec3 origin;
    DVec3 direction;
    std::optional<double> t;
  };
  // t counts in lengths of the direction vector, so 2 - 4t = 0 gives 0.5 for the scaled direction.
  // The point just outside has x + y = 1.0001, which passes the long edge by far more than the
  // 1e-9 tolerance.
  const std::vector<Case> cases{
      {"inside from above", {0.25, 0.25, 2}, {0, 0, -1}, 2.0},
      {"inside, scaled direction", {0.25, 0.25, 2}, {0, 0, -4}, 0.5},
      {"origin below: negative t", {0.25, 0.25, -3}, {0, 0, -1}, -3.0},
      {"on the long edge", {0.5, 0.5, 1}, {0, 0, -1}, 1.0},
      {"on a corner", {0, 0, 1}, {0, 0, -1}, 1.0},
      {"just outside the long edge", {0.5001, 0.5, 1}, {0, 0, -1}, std::nullopt},
      {"in the plane", {-1, 0.25, 0}, {1, 0, 0}, std::nullopt},
      {"parallel within 1e-12", {-1, 0.25, 0}, {1, 0, 1e-13}, std::nullopt},
      {"zero direction", {0.25, 0.25, 1}, {0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto t = line_meets_triangle(c.origin, c.direction, tri);
    // The assertion leaves the test on a mismatch, so c.t is known to hold a value when it is
    // dereferenced below.
    ASSERT_EQ(t.has_value(), c.t.has_value()) << c.name;
    if (t) {
      EXPECT_NEAR(*t, *c.t, 1e-12) << c.name;
    }
  }
  // Three corners on one line span no area, so there is no plane to meet even though the line
  // passes through the segment.
  const std::array<DVec3, 3> sliver{DVec3{0, 0, 0}, DVec3{1, 0, 0}, DVec3{2, 0, 0}};
  EXPECT_FALSE(line_meets_triangle({0.5, 0, 1}, {0, 0, -1}, sliver).has_value());
}

TEST(MeshBvh, ALineThroughASharedEdgeHitsTheFirstTriangleFound) {
  const auto mesh = core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}).value();
  const auto tree = MeshBvh::build(mesh);
  // The point (0.5, 0.5) lies on the diagonal that both triangles share, so both are met at t = 1
  // and only the tie rule decides.
  const auto hit = tree.first_hit(mesh, {0.5, 0.5, 1}, {0, 0, -1});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->triangle, 0u);
  EXPECT_DOUBLE_EQ(hit->t, 1.0);
}

TEST(MeshBvh, AnOriginBeyondTheModelReportsTheSmallestNegativeT) {
  const auto mesh = unit_cube();
  const auto tree = MeshBvh::build(mesh);
  // The line runs away from the cube, so both faces lie behind the origin: the top at t = 1 - 5 =
  // -4 and the bottom at 0 - 5 = -5. The y of 0.25 keeps the line off the diagonals of those
  // faces.
  const auto hit = tree.first_hit(mesh, {0.5, 0.25, 5}, {0, 0, 1});
  ASSERT_TRUE(hit.has_value());
  EXPECT_DOUBLE_EQ(hit->t, -5.0);  // the bottom face, first along +z
  EXPECT_LT(hit->triangle, 2u);
}

TEST(MeshBvh, AnOriginOnABoxFaceCountsAsInside) {
  const auto mesh = unit_cube();
  const auto tree = MeshBvh::build(mesh);
  // The line runs within the plane of the cube's y = 1 side and has no y component. Dividing the
  // zero distance to that side by the zero component would give NaN, and the box must still count
  // as met.
  const auto hit = tree.first_hit(mesh, {0.5, 1.0, 5}, {0, 0, -1});
  ASSERT_TRUE(hit.has_value());
  EXPECT_DOUBLE_EQ(hit->t, 4.0);
}

TEST(MeshBvh, NonFiniteOrZeroQueriesFindNothing) {
  const auto mesh = unit_cube();
  const auto tree = MeshBvh::build(mesh);
  const double inf = INFINITY;
  const double nan = NAN;
  // Each query spoils one thing only: a zero direction, a NaN or infinite origin, or a NaN
  // direction.
  const std::vector<std::pair<DVec3, DVec3>> queries{
      {{0.5, 0.5, 5}, {0, 0, 0}}, {{0.5, nan, 5}, {0, 0, -1}}, {{0.5, 0.5, inf}, {0, 0, -1}}, {{0.5, 0.5, 5}, {0, nan, -1}}};
  for (const auto& [o, d] : queries) EXPECT_FALSE(tree.first_hit(mesh, o, d).has_value());
}

TEST(MeshBvh, AgreesWithTestingEveryTriangleOnARandomSoup) {
  // The fixed seed repeats the same run on one standard library, but the distributions may yield
  // other numbers on another. Braced initialisers evaluate left to right, so the order of the
  // draws is fixed.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
  std::uniform_real_distribution<float> step(-0.8f, 0.8f);
  std::vector<core::mesh::Vec3> points;
  std::vector<core::mesh::Triangle> triangles;
  for (std::uint32_t i = 0; i < 600; ++i) {
    const core::mesh::Vec3 a{coord(rng), coord(rng), coord(rng)};
    points.push_back(a);
    points.push_back({a[0] + step(rng), a[1] + step(rng), a[2] + step(rng)});
    points.push_back({a[0] + step(rng), a[1] + step(rng), a[2] + step(rng)});
    // No points are shared between triangles. With 600 of them, halving down to leaves of at most
    // 8 takes seven levels of splits, so queries have many subtrees to skip.
    triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  const auto mesh = core::mesh::Mesh::create(std::move(points), std::move(triangles)).value();
  const auto tree = MeshBvh::build(mesh);
  int hits = 0;
  for (int q = 0; q < 400; ++q) {
    const DVec3 o{coord(rng), coord(rng), coord(rng)};
    const DVec3 d{step(rng), step(rng), step(rng)};
    const auto expected = brute_force(mesh, o, d);
    const auto got = tree.first_hit(mesh, o, d);
    ASSERT_EQ(got.has_value(), expected.has_value()) << q;
    if (got) {
      ++hits;
      // Equality is exact, so the tree must compute t with the same arithmetic as the loop; a
      // tolerance could hide a wrongly skipped triangle nearby.
      EXPECT_EQ(got->t, expected->t) << q;
    }
  }
  // Without this bound the test would also pass if every query missed.
  EXPECT_GT(hits, 20);
}

}  // namespace mesh_bvh_tests
}  // namespace app::sim3d
