/*
 * Tests how placed 3D models become draw records and then a draw call on the flat canvas. The
 * helpers make a cube shape, a canvas transform and a list of draws whose display meshes are
 * finished. Meshes are built through a shared cache in the background, so each test first runs the
 * draws once, waits for the cache and only then checks results. The canvas tests then follow the
 * data further, from the shapes through canvas_models_callback to the uniforms of each draw.
 */
#include "app/model/sim3d/model_draws.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/display_mesh.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core/shapes/shape.hpp"

namespace app::sim3d {
namespace model_draws_tests {

using core::drawing::Shape;

// Builds a model shape of 10 by 10 by 4 units centred on (x, y). No zero is set, and the tests
// below rely on the cube then reaching from z -4 up to 0.
Shape cube_at(float x, float y, std::uint64_t layer = 0) {
  core::mesh::model::Model3d m;
  m.mesh = core::mesh::storage::MeshData(testing::unit_cube());
  m.center = {x, y};
  m.size = {10.0f, 10.0f, 4.0f};
  return Shape("model", layer, core::drawing::Model3d{m});
}

// Returns the draws once their meshes exist. The result of the first call is dropped, because that
// call is there to request the meshes; without the wait in between, the second call could still
// miss models.
std::vector<ModelDraw> draws_when_built(const std::vector<Shape>& shapes, const std::vector<bool>& layers, float s,
                                        float dz) {
  (void)model_draws_on(shapes, layers, 20.0f, s, dz);
  display_mesh::cache().wait_idle();
  return model_draws_on(shapes, layers, 20.0f, s, dz);
}

TEST(ModelDraws, VisibleModelsArePlacedScaledAndRaised) {
  // The four shapes cover one case each: plainly visible, hidden by its own flag, on hidden layer
  // 1, and on layer 7, which the two-entry layer list doesn't reach. Indices 0 and 3 must remain,
  // still counted in the full shape list.
  auto hidden = cube_at(0, 0);
  std::get<core::drawing::Model3d>(hidden.geometry).model->visible = false;
  const std::vector<Shape> shapes{cube_at(50, 50), hidden, cube_at(10, 10, 1), cube_at(20, 20, 7)};
  const auto draws = draws_when_built(shapes, {true, false}, 2.0f, 3.0f);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].shape_index, 0u);
  EXPECT_EQ(draws[1].shape_index, 3u);  // its layer is past the list
  EXPECT_EQ(draws[0].color, kModelColour);
  const Box3 box = draws[0].world_bounds();
  // The cube spans 45..55 by 45..55 by -4..0, doubled and raised by 3.
  EXPECT_FLOAT_EQ(box.min[0], 90.0f);
  EXPECT_FLOAT_EQ(box.max[1], 110.0f);
  EXPECT_FLOAT_EQ(box.min[2], -5.0f);
  EXPECT_FLOAT_EQ(box.max[2], 3.0f);
}

// Describes a canvas whose 200 by 100 material is drawn `material_screen_width` wide and half as
// high, so both axes share one scale: 400 gives 400 / 200 = 2 screen units per material unit.
// Passing zero, a negative number, NaN or infinity yields a transform with no usable scale.
canvas::CoordinateTransformer canvas_of(float material_screen_width) {
  canvas::CoordinateTransformer t;
  t.canvas_rect = {100, 50, 700, 450};
  t.material_width = 200.0f;
  t.material_height = 100.0f;
  t.material_rect = {150, 100, 150 + material_screen_width, 100 + material_screen_width / 2};
  t.offset = {12.0f, -7.0f};
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

TEST(CanvasModels, NothingBeforeTheRenderersOrWithoutAUsableScale) {
  const std::vector<Shape> shapes{cube_at(50, 50)};
  (void)draws_when_built(shapes, {true}, 1.0f, 0.0f);
  const canvas::Rect rect{0, 0, 600, 400};
  ui_memory::UiMemory memory;
  // The same call is made before and after the ready flag is set, which shows that the flag alone
  // decides here.
  EXPECT_FALSE(canvas_models_callback(memory, shapes, {true}, 20.0f, rect, canvas_of(400), 1.0f).has_value());
  memory.set(slots::viewport_3d_gfx_ready, true);
  EXPECT_TRUE(canvas_models_callback(memory, shapes, {true}, 20.0f, rect, canvas_of(400), 1.0f).has_value());
  // These widths give scales of 0, -2, NaN and infinity, and the callback must answer with nothing
  // for each of them.
  for (float width : {0.0f, -400.0f, NAN, INFINITY}) {
    EXPECT_FALSE(canvas_models_callback(memory, shapes, {true}, 20.0f, rect, canvas_of(width), 1.0f).has_value())
        << width;
  }
  // With a ready renderer and a good scale, an empty shape list still yields no call.
  EXPECT_FALSE(canvas_models_callback(memory, {}, {true}, 20.0f, rect, canvas_of(400), 1.0f).has_value());
}

TEST(CanvasModels, TheTopCameraDrawsWorldPointsWhereTheCanvasDoes) {
  const std::vector<Shape> shapes{cube_at(50, 50)};
  (void)draws_when_built(shapes, {true}, 1.0f, 0.0f);
  ui_memory::UiMemory memory;
  memory.set(slots::viewport_3d_gfx_ready, true);
  const auto transform = canvas_of(400);
  const canvas::Rect rect{0, 0, 600, 400};
  const auto call = canvas_models_callback(memory, shapes, {true}, 20.0f, rect, transform, 2.0f);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->draws[0].darkening, 0.5f);
  // The scale follows from the transform, 400 / 200.
  EXPECT_FLOAT_EQ(call->projection.scale, 2.0f);
  // The last point has x = -5, left of the material, so the match has to hold beyond the sheet
  // too.
  for (const canvas::Point world : {canvas::Point{0, 0}, canvas::Point{30, 20}, canvas::Point{-5, 80}}) {
    const auto want = transform.transform_point(world);
    // Repeats by hand what the camera does to a point: turn it about the camera centre, subtract
    // the camera offset, scale it and move it to the middle of the rectangle. The result must
    // equal the canvas's own mapping, or models would drift away from the flat shapes under them.
    const auto r = view_rotate(call->projection.orbit_quat,
                               {world.x - call->projection.center[0], world.y - call->projection.center[1], 0.0f});
    const float x = rect.width() / 2 + (r[0] - call->projection.pcx) * call->projection.scale;
    // The turned y is negated because screen y grows downwards while camera y grows upwards.
    const float y = rect.height() / 2 + (-r[1] - call->projection.pcy) * call->projection.scale;
    EXPECT_NEAR(x, want.x, 1e-3);
    EXPECT_NEAR(y, want.y, 1e-3);
  }
  // The depth range covers the model: z -4..0 padded by 8 %.
  EXPECT_NEAR(call->depth_min, -4.32f, 1e-4);
  EXPECT_NEAR(call->depth_max, 0.32f, 1e-4);
}

TEST(CanvasModels, EachDrawGetsTheCallsCameraAndItsOwnHeightRange) {
  const std::vector<Shape> shapes{cube_at(50, 50), cube_at(10, 10)};
  (void)draws_when_built(shapes, {true}, 1.0f, 0.0f);
  ui_memory::UiMemory memory;
  memory.set(slots::viewport_3d_gfx_ready, true);
  auto call = canvas_models_callback(memory, shapes, {true}, 20.0f, {0, 0, 600, 400}, canvas_of(400), 2.0f);
  ASSERT_TRUE(call.has_value());
  // The draw is raised after the call was made, so the depth range stored in the call stays as it
  // was while the height range of this one draw moves.
  call->draws[1].translation[2] += 6.0f;  // the second model stands higher
  const auto uniforms = model_call_uniforms(*call, PixelRect{0, 0, 1200, 0});
  ASSERT_EQ(uniforms.size(), 2u);
  for (const ModelUniforms& u : uniforms) {
    // The view part is the same for both draws, including the depth range taken from the call and
    // not from the single draw.
    EXPECT_EQ(u.view.scale_pcx_pcy_depth_min, (Vec4f{2.0f, 0.0f, 0.0f, call->depth_min}));
    // A viewport with no height is still one pixel high.
    EXPECT_EQ(u.view.depth_max_viewport, (Vec4f{call->depth_max, 1200.0f, 1.0f, 2.0f}));
    EXPECT_EQ(u.color, kModelColour);
  }
  // The first two numbers are the draw's own lowest and highest world z, and the third is its
  // darkening. Raising the second model by 6 turns -4..0 into 2..6.
  EXPECT_EQ(uniforms[0].tint, (Vec4f{-4.0f, 0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(uniforms[1].tint, (Vec4f{2.0f, 6.0f, 0.5f, 0.0f}));
  // The matrix is indexed row first, so the z shift sits in row 2, column 3.
  EXPECT_FLOAT_EQ(uniforms[1].m[2][3], call->draws[1].translation[2]);
}

}  // namespace model_draws_tests
}  // namespace app::sim3d
