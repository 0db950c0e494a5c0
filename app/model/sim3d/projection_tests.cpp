/*
 * Checks the depth range, the pixel viewport and the model line tests against values worked out by
 * hand. The model tests share one 10-unit cube, and its search tree is built on a worker, so they
 * wait for the cache to go idle before relying on an answer. The last test looks at the answers
 * given before and after that wait for a mesh whose tree cannot be built.
 */
#include "app/model/sim3d/projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "app/model/sim3d/model_bvh.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"

namespace app::sim3d {
namespace projection_tests {

TEST(DepthRange, EmptyZeroSizeAndTurnedBoxes) {
  Projection p;
  EXPECT_EQ(p.depth_range({}), std::make_pair(-1.0f, 1.0f));
  EXPECT_EQ(p.depth_range({Box3{{NAN, NAN, NAN}, {NAN, NAN, NAN}}}), std::make_pair(-1.0f, 1.0f));

  // A single point has no span, so the pad comes from the 0.001 minimum: 0.001 * 0.08 = 0.00008 on
  // both sides of z = 3.
  const auto point = p.depth_range({Box3{{1, 2, 3}, {1, 2, 3}}});
  EXPECT_FLOAT_EQ(point.first, 3.0f - 0.00008f);
  EXPECT_FLOAT_EQ(point.second, 3.0f + 0.00008f);

  // Turned a quarter about x: camera depth is world y.
  const float h = std::sqrt(0.5f);
  p.orbit_quat = {-h, 0.0f, 0.0f, h};
  p.center = {0, 10, 0};
  // With the centre at y = 10 the depth works out as 10 - y, so y from 0 to 20 covers -10 to 10.
  // The span of 20 gives a pad of 1.6.
  const auto turned = p.depth_range({Box3{{0, 0, 0}, {1, 20, 5}}});
  EXPECT_NEAR(turned.first, -10.0f - 1.6f, 1e-4);
  EXPECT_NEAR(turned.second, 10.0f + 1.6f, 1e-4);
}

TEST(ViewportPx, ClipsToTheScreen) {
  struct Case {
    const char* name;
    float min_x, min_y, max_x, max_y, ppp;
    PixelRect want;
  };
  // The screen is 800 x 600. In the halves case 20.5 and 40.5 become 21 and 41, so the width stays
  // 20.
  const std::vector<Case> cases{
      {"inside, 2 px a point", 10, 20, 110, 70, 2.0f, {20, 40, 200, 100}},
      {"halves away from zero", 10.25f, 0, 20.25f, 10, 2.0f, {21, 0, 20, 20}},
      {"off the left", -50, 0, 100, 100, 1.0f, {0, 0, 100, 100}},
      {"past the right edge", 700, 0, 900, 100, 1.0f, {700, 0, 100, 100}},
      {"fully off the right", 900, 0, 1000, 100, 1.0f, {800, 0, 0, 100}},
      {"fully off the top", 0, -300, 100, -200, 1.0f, {0, 0, 100, 0}},
  };
  for (const auto& c : cases) {
    const auto r = viewport_px(c.min_x, c.min_y, c.max_x, c.max_y, 800, 600, c.ppp);
    EXPECT_EQ(r.x, c.want.x) << c.name;
    EXPECT_EQ(r.y, c.want.y) << c.name;
    EXPECT_EQ(r.width, c.want.width) << c.name;
    EXPECT_EQ(r.height, c.want.height) << c.name;
  }
}

// A 10 x 10 x 10 cube standing with its footprint centred on (50, 50), its
// top at the top of the material (z from -10 to 0).
core::mesh::model::Model3d cube_model() {
  core::mesh::model::Model3d m;
  m.mesh = core::mesh::storage::MeshData(testing::unit_cube());
  m.center = {50.0f, 50.0f};
  m.size = {10.0f, 10.0f, 10.0f};
  return m;
}

// The first request gets the build going, and only the second, after the worker is idle, can be
// counted on to hold the tree.
std::shared_ptr<const MeshBvh> tree_of(const core::mesh::model::Model3d& m) {
  (void)model_bvh::get(m.mesh.shared_mesh());
  model_bvh::cache().wait_idle();
  return model_bvh::get(m.mesh.shared_mesh()).value;
}

TEST(ModelHit, PlacedMirroredAndSingularModels) {
  auto m = cube_model();
  const auto tree = tree_of(m);
  ASSERT_NE(tree, nullptr);
  const DVec3 down{0, 0, -1};
  struct Case {
    const char* name;
    bool mirror_x;
    float depth;
    DVec3 origin;
    std::optional<double> t;
  };
  // The lines start at z = 5 and the top face is at 0, hence t = 5. The footprint runs from 45 to
  // 55 on both axes, so x = 56 and x = 44 miss by one unit.
  const std::vector<Case> cases{
      {"top face", false, 10, {52, 47, 5}, 5.0},
      {"beside", false, 10, {56, 47, 5}, std::nullopt},
      {"mirrored", true, 10, {46, 54, 5}, 5.0},
      {"flat (singular) model", false, 0, {52, 47, 5}, 5.0},
      {"flat model, beside", false, 0, {44, 47, 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    m.mirror_x = c.mirror_x;
    // A depth of 0 makes one column of the placement zero, which forces the triangle by triangle
    // path. The tree stays valid through these changes because only the placement differs, not the
    // mesh.
    m.size[2] = c.depth;
    const auto t = model_hit(m, *tree, c.origin, down, 20.0f);
    ASSERT_EQ(t.has_value(), c.t.has_value()) << c.name;
    if (t) {
      EXPECT_NEAR(*t, *c.t, 1e-9) << c.name;
    }
  }
}

TEST(ModelCovers, CentreFirstThenEightPointsAround) {
  const auto m = cube_model();
  // Without this wait model_covers could still answer with nothing.
  ASSERT_NE(tree_of(m), nullptr);
  // The centre lies on the diagonal shared by the two triangles of the top face, so a line through
  // a shared edge has to count as a hit.
  EXPECT_EQ(model_covers(m, 20.0f, 50.0f, 50.0f, 0.0f), std::optional<bool>(true));
  // 2 units right of the right side.
  EXPECT_EQ(model_covers(m, 20.0f, 57.0f, 50.0f, 0.0f), std::optional<bool>(false));
  // The probe towards -x lands at 54, inside the side at 55; with radius 1.5 it stops at 55.5 and
  // misses.
  EXPECT_EQ(model_covers(m, 20.0f, 57.0f, 50.0f, 3.0f), std::optional<bool>(true));
  EXPECT_EQ(model_covers(m, 20.0f, 57.0f, 50.0f, 1.5f), std::optional<bool>(false));
  // Beyond a corner: only the diagonal probe at 225 degrees reaches it.
  EXPECT_EQ(model_covers(m, 20.0f, 56.0f, 56.0f, 1.5f), std::optional<bool>(true));
}

TEST(ModelCovers, UnknownWhileBuildingAndFalseForAMeshThatCannotBeBuilt) {
  auto bad = cube_model();
  bad.mesh = core::mesh::storage::MeshData(
      core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, NAN}}, {{0, 1, 2}}).value());
  // The first answer may come before the worker has run.
  const auto first = model_covers(bad, 20.0f, 50.0f, 50.0f, 0.0f);
  // Accepts both nothing and false, as either may come first depending on the worker.
  EXPECT_NE(first, std::optional<bool>(true));
  model_bvh::cache().wait_idle();
  EXPECT_EQ(model_covers(bad, 20.0f, 50.0f, 50.0f, 0.0f), std::optional<bool>(false));
}

}  // namespace projection_tests
}  // namespace app::sim3d
