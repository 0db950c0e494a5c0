/*
 * Tests picking and click handling with cubes placed at known heights. The picking tests cast a
 * ray twice, with a wait between, because the trees are built in the background and a model
 * without a finished tree is skipped. The click test runs a table of cases through click_model and
 * apply_click on a fresh UI memory and compares the selected model and the canvas selection
 * afterwards.
 */
#include "app/model/sim3d/model_pick.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/model_bvh.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core/shapes/shape.hpp"

namespace app::sim3d {
namespace model_pick_tests {

using core::drawing::Shape;
// The stock reaches from z = 0 down to z = -20, which places a cube standing on the bottom at
// -20..-10.
constexpr float kThickness = 20.0f;

// A 10-unit cube centred on (50, 50): on the material top (z -10..0), or on
// the bottom (z -20..-10).
Shape cube(bool on_bottom, std::uint64_t layer = 0) {
  core::mesh::model::Model3d m;
  m.mesh = core::mesh::storage::MeshData(testing::unit_cube());
  m.center = {50.0f, 50.0f};
  m.size = {10.0f, 10.0f, 10.0f};
  if (on_bottom) m.zero = core::mesh::model::ModelZero::StockBottom;
  return Shape("model", layer, core::drawing::Model3d{m});
}

// A shape that is no model, used to check that picking and selecting pass over it.
Shape rectangle() { return Shape("rect", 0, core::drawing::Square{}); }

// Looking straight down at (x, y) from height `z`.
std::optional<ModelHit> pick_at(const std::vector<Shape>& shapes, const std::vector<bool>& layers, float x, float y,
                                float z) {
  // The pointer equals the rectangle centre in both calls, so the ray passes through exactly (x,
  // y) and the scale of 3 has no effect on where it goes.
  Projection top;
  top.center = {x, y, z};
  top.scale = 3.0f;
  // This call gets the trees requested, and its answer is dropped because they may not be ready
  // yet.
  const auto first = pick_model(shapes, layers, kThickness, top, {200, 100}, {200, 100}, 1.0f, 0.0f);
  model_bvh::cache().wait_idle();
  (void)first;
  return pick_model(shapes, layers, kThickness, top, {200, 100}, {200, 100}, 1.0f, 0.0f);
}

TEST(PickModel, TheNearerOfTwoOverlappingModelsWinsWhateverTheSignOfT) {
  // The lower cube comes first in the list, so the upper one can't win by its position alone.
  const std::vector<Shape> shapes{cube(true), cube(false)};
  // From z = 50 the tops are met at t = 50 and 60; from z = -50, below both cubes, at t = -50 and
  // -40. The upper cube has the smaller t both times, though comparing absolute values would
  // choose the lower one in the second case.
  for (float z : {50.0f, -50.0f}) {
    const auto hit = pick_at(shapes, {true}, 52.0f, 48.0f, z);
    ASSERT_TRUE(hit.has_value()) << z;
    EXPECT_EQ(hit->shape_index, 1u) << z;
    EXPECT_DOUBLE_EQ(hit->t, static_cast<double>(z)) << z;
    EXPECT_FLOAT_EQ(hit->point[2], 0.0f);
    EXPECT_FLOAT_EQ(hit->point[0], 52.0f);
  }
  // x = 70 lies outside the cubes' 45..55, so the ray misses both.
  EXPECT_FALSE(pick_at(shapes, {true}, 70.0f, 48.0f, 50.0f).has_value());
}

// Each case looks down at the middle of the cube, so a missing hit can only come from the layer,
// the model's flag or the kind of shape. A layer index of 5 in a two-entry list counts as visible.
TEST(PickModel, HiddenLayersAndHiddenModelsAreNeverPicked) {
  auto hidden_model = cube(false);
  std::get<core::drawing::Model3d>(hidden_model.geometry).model->visible = false;
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    std::vector<bool> layers;
    bool picked;
  };
  const std::vector<Case> cases{
      {"visible layer", {cube(false, 1)}, {true, true}, true},
      {"hidden layer", {cube(false, 1)}, {true, false}, false},
      {"layer past the list", {cube(false, 5)}, {true, false}, true},
      {"model hidden", {hidden_model}, {true}, false},
      {"not a model", {rectangle()}, {true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pick_at(c.shapes, c.layers, 50.0f, 50.0f, 30.0f).has_value(), c.picked) << c.name;
  }
}

TEST(PickModel, ATurnedCameraCastsAlongItsViewDirection) {
  // Front view: looking along +y; the pointer at the centre sees the model
  // side at y = 45 from y = 0.
  const std::vector<Shape> shapes{cube(false)};
  Projection front;
  // Preset 2 turns the view direction from -z to +y.
  front.orbit_quat = view_preset(2);
  // The ray runs at x = 50 and z = -5, halfway up the cube, and starts at y = 0. It meets the side
  // at y = 45 after 45 units.
  front.center = {50.0f, 0.0f, -5.0f};
  front.scale = 2.0f;
  (void)pick_model(shapes, {true}, kThickness, front, {0, 0}, {0, 0}, 1.0f, 0.0f);
  model_bvh::cache().wait_idle();
  const auto hit = pick_model(shapes, {true}, kThickness, front, {0, 0}, {0, 0}, 1.0f, 0.0f);
  ASSERT_TRUE(hit.has_value());
  // The preset's components are rounded to five decimals, so the ray is very slightly off the axis
  // and the check needs a tolerance.
  EXPECT_NEAR(hit->point[1], 45.0f, 1e-3);
  EXPECT_NEAR(hit->t, 45.0, 1e-3);
}

TEST(ApplyClick, ModelClicksSelectAndEmptyClicksClearOnlyModels) {
  // Index 0 is a rectangle and index 1 a model, so a click on 0 stands for an index that no longer
  // names a model, and 9 for one past the end.
  const std::vector<Shape> shapes{rectangle(), cube(false)};
  // The selection is read and written through an id made from its name, so the checks hold only if
  // apply_click uses the same key.
  const ui_memory::Id selected("canvas_selected_indices");
  struct Case {
    const char* name;
    // The nesting mirrors what apply_click takes out of memory: an inner none is a click on empty
    // space.
    std::optional<std::optional<std::size_t>> click;  // outer none: no click recorded
    std::optional<std::size_t> selected_model;
    std::vector<std::size_t> selection;
    bool blocked;
    std::optional<std::size_t> want_model;
    std::optional<std::vector<std::size_t>> want_selection;  // none: removed
  };
  const std::vector<Case> cases{
      {"model click", std::optional<std::size_t>(1), std::nullopt, {0}, false, 1, std::vector<std::size_t>{1}},
      {"empty click clears a model", std::optional<std::size_t>(), 1, {1}, false, std::nullopt, std::nullopt},
      {"empty click keeps a rectangle", std::optional<std::size_t>(), std::nullopt, {0}, false, std::nullopt,
       std::vector<std::size_t>{0}},
      {"stale index", std::optional<std::size_t>(0), std::nullopt, {0}, false, std::nullopt, std::vector<std::size_t>{0}},
      {"past the shapes", std::optional<std::size_t>(9), std::nullopt, {0}, false, std::nullopt,
       std::vector<std::size_t>{0}},
      {"blocked", std::optional<std::size_t>(1), std::nullopt, {0}, true, std::nullopt, std::vector<std::size_t>{0}},
      {"no click", std::nullopt, 1, {1}, false, 1, std::vector<std::size_t>{1}},
  };
  for (const auto& c : cases) {
    ui_memory::UiMemory memory;
    memory.set<std::vector<std::size_t>>(selected, c.selection);
    // Without a click nothing is stored, and apply_click must leave both selections alone.
    if (c.click) click_model(memory, *c.click);
    // apply_click changes its argument in place, so it works on a copy of the constant case.
    auto model = c.selected_model;
    apply_click(memory, shapes, model, c.blocked);
    EXPECT_EQ(model, c.want_model) << c.name;
    // When the selection has been removed, get answers none, which differs from an empty list.
    EXPECT_EQ(memory.get<std::vector<std::size_t>>(selected), c.want_selection) << c.name;
    // The click is taken once, also when dropped.
    EXPECT_FALSE(memory.contains(slots::viewport_3d_clicked_model)) << c.name;
  }
}

}  // namespace model_pick_tests
}  // namespace app::sim3d
