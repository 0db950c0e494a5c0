#include "app/model/sim3d/canvas_model_cover.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/model/sim3d/model_bvh.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core/shapes/shape.hpp"

namespace app::sim3d {
namespace canvas_model_cover_tests {

using canvas::shape_selection::ModelCover;

// A 10-unit cube centred on (50, 50), on a fresh copy of its mesh so that
// its tree is not built yet.
core::drawing::Model3d cube_over(core::mesh::Mesh mesh) {
  core::mesh::model::Model3d m;
  m.mesh = core::mesh::storage::MeshData(testing::shared(std::move(mesh)));
  m.center = {50.0f, 50.0f};
  m.size = {10.0f, 10.0f, 10.0f};
  return core::drawing::Model3d{m};
}

TEST(CanvasModelCover, CannotTellWhileTheTreeIsBuiltThenHitOrMiss) {
  const core::drawing::Model3d cube = cube_over(testing::unit_cube());
  EXPECT_EQ(canvas_model_cover(cube, 20.0f, {52.0f, 48.0f}, 0.0f), ModelCover::cannot_tell);
  model_bvh::cache().wait_idle();
  EXPECT_EQ(canvas_model_cover(cube, 20.0f, {52.0f, 48.0f}, 0.0f), ModelCover::hit);
  EXPECT_EQ(canvas_model_cover(cube, 20.0f, {57.0f, 50.0f}, 0.0f), ModelCover::miss);
  // Beside the cube, but within the probe radius of its side.
  EXPECT_EQ(canvas_model_cover(cube, 20.0f, {57.0f, 50.0f}, 3.0f), ModelCover::hit);
}

TEST(CanvasModelCover, AMeshThatCannotBeSearchedIsNeverUnderThePointer) {
  const float nan = NAN;
  const core::drawing::Model3d bad =
      cube_over(core::mesh::Mesh::create({{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, {{0, 1, 2}}).value());
  canvas_model_cover(bad, 20.0f, {50.0f, 50.0f}, 0.0f);
  model_bvh::cache().wait_idle();
  EXPECT_EQ(canvas_model_cover(bad, 20.0f, {50.0f, 50.0f}, 0.0f), ModelCover::miss);
}

}  // namespace canvas_model_cover_tests
}  // namespace app::sim3d
