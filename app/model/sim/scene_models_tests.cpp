/*
 * Checks the planning of the models and the line passes that follow from it, on one small stock
 * with a rectangle and two cubes. The Scene helper fills the inputs and waits for the meshes,
 * after which each test changes one input and plans again. Results are compared mainly with each
 * other or with the inputs, not with fixed depth values.
 */
#include "app/model/sim/scene_models.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/model/sim3d/display_mesh.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core/shapes/shape.hpp"

namespace scene_models_tests {

using app::sim::SceneModelInputs;
using app::sim::SceneModels;
using core::drawing::Shape;

// Each cube is 10 x 10 x 4 about the given centre, so at (50, 50) and (150, 50) both lie well
// inside the stock and do not overlap.
Shape cube_at(float x, float y) {
  core::mesh::model::Model3d m;
  m.mesh = core::mesh::storage::MeshData(app::sim3d::testing::unit_cube());
  m.center = {x, y};
  m.size = {10.0f, 10.0f, 4.0f};
  return Shape("model", 0, core::drawing::Model3d{m});
}

// A 200 x 100 x 20 stock looked at from above, with a rectangle and two
// cubes on it; the display meshes are built before planning.
struct Scene {
  std::vector<Shape> shapes{Shape("rect", 0, core::drawing::Square{}), cube_at(50, 50), cube_at(150, 50)};
  SceneModelInputs in;

  Scene() {
    // The inputs point at this object's own vector, so a copied or moved Scene would still refer
    // to the first one's shapes.
    in.shapes = &shapes;
    in.layer_visible = {true};
    in.thickness = 20.0f;
    in.projection.center = {100, 50, -10};
    in.projection.scale = 2.0f;
    in.frame_scale = 2.0f;
    in.stock = {{0, 0, -20}, {200, 100, 0}};
    in.stock_colours = {{70, 72, 82, 255}, {255, 255, 255, 255}, {130, 130, 130, 255}};
    (void)app::sim::plan_scene_models(in);
    // The plan above is thrown away, as it is made only to ask for the meshes. Without the wait a
    // test could plan before they are ready and find fewer models or none.
    app::sim3d::display_mesh::cache().wait_idle();
  }
};

TEST(SceneModels, SelectedModelsAreTintedAndShareOneDepthRange) {
  Scene scene;
  // Selection goes by position in shapes, not in draws: 2 is the second cube, which is draws[1]
  // because the rectangle at 0 gives no draw.
  scene.in.selected = {2};
  const std::optional<SceneModels> models = app::sim::plan_scene_models(scene.in);
  ASSERT_TRUE(models.has_value());
  ASSERT_EQ(models->draws.size(), 2u);
  EXPECT_EQ(models->draws[0].shape_index, 1u);
  EXPECT_EQ(models->draws[0].color, app::sim3d::kModelColour);
  EXPECT_EQ(models->draws[1].shape_index, 2u);
  EXPECT_EQ(models->draws[1].color, app::sim::kSelectedModelColour);
  EXPECT_LT(models->depth_min, models->depth_max);
  EXPECT_FLOAT_EQ(models->depth_bias, (models->depth_max - models->depth_min) * 0.002f);

  // Toolpath lines high above the stock widen the range so they are not cut
  // away by the far or near plane.
  scene.in.line_bounds = app::sim3d::Box3{{0, 0, 0}, {200, 100, 60}};
  const std::optional<SceneModels> with_lines = app::sim::plan_scene_models(scene.in);
  ASSERT_TRUE(with_lines.has_value());
  // The lines reach z = 60 while the stock ends at 0, and seen from above that height adds to the
  // depth range.
  EXPECT_GT(with_lines->depth_max - with_lines->depth_min, models->depth_max - models->depth_min);
}

TEST(SceneModels, TheStockLinesComeWithTheGridAndStayOnTheStock) {
  Scene scene;
  const std::optional<SceneModels> models = app::sim::plan_scene_models(scene.in);
  ASSERT_TRUE(models && models->stock);
  ASSERT_GT(models->stock->size(), 4u);
  for (const app::sim3d::LineInstance& line : *models->stock->instances) {
    for (const auto& p : {line.a, line.b}) {
      // The small margin allows for float rounding in the line ends.
      EXPECT_GE(p[0], -0.001f);
      EXPECT_LE(p[0], 200.001f);
      EXPECT_GE(p[1], -0.001f);
      EXPECT_LE(p[1], 100.001f);
    }
  }
  scene.in.show_grid = false;
  const std::optional<SceneModels> bare = app::sim::plan_scene_models(scene.in);
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->stock.has_value());
}

TEST(SceneModels, ToolpathLinesAreDepthTestedOnlyAgainstDrawnModels) {
  app::sim3d::LinesCall call;
  call.set = app::sim3d::LineSet::make({{{0, 0, 0}, {10, 0, 5}, {0, 127, 255, 255}, 1.5f, 0}});
  call.projection.scale = 2.0f;
  call.depth_bias = 9.0f;  // left from an earlier frame
  app::sim::set_toolpath_line_passes(call, std::nullopt);
  EXPECT_FALSE(call.depth_tested);
  EXPECT_EQ(call.hidden_alpha, 0.0f);
  EXPECT_EQ(call.depth_bias, 0.0f);
  EXPECT_EQ(std::make_pair(call.depth_min, call.depth_max), call.projection.depth_range({*call.set.bounds}));

  // Only models, no loaded lines: nothing is drawn without a model mesh.
  Scene scene;
  // The inputs point at the vector, not at its elements, so they stay valid after the erase.
  scene.shapes.erase(scene.shapes.begin() + 1, scene.shapes.end());  // the rectangle alone
  EXPECT_FALSE(app::sim::plan_scene_models(scene.in).has_value());

  Scene with_models;
  const std::optional<SceneModels> models = app::sim::plan_scene_models(with_models.in);
  ASSERT_TRUE(models.has_value());
  // The same call is used again after the pass without models, so this also shows that each
  // setting is overwritten in both directions.
  app::sim::set_toolpath_line_passes(call, models);
  EXPECT_TRUE(call.depth_tested);
  EXPECT_EQ(call.hidden_alpha, app::sim::kHiddenLineAlpha);
  EXPECT_EQ(call.depth_min, models->depth_min);
  EXPECT_EQ(call.depth_max, models->depth_max);
  EXPECT_EQ(call.depth_bias, models->depth_bias);
}

}  // namespace scene_models_tests
