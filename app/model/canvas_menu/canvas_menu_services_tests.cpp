/*
 * Runs the plain services, with neither toolpaths nor follow-ups set, on three circles. The calls
 * build on one another's positions, so their order matters.
 */
#include "app/model/canvas_menu/canvas_menu_services.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "core/document/project/project.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas_menu {
namespace canvas_menu_services_tests {

TEST(CanvasMenuServicesPlain, AlignDistributeAndCentreOnTheParentMoveTheShapes) {
  core::project_store::ProjectStore store;
  // Takes the steps of adding the circles, leaving the project's history to the moves alone.
  core::undo_manager::UndoManager scratch;
  auto& drawing = store.project.drawing();
  drawing.add_shape(core::drawing::Shape("big", 0, core::drawing::Circle{0, 0, 10}), scratch);
  drawing.add_shape(core::drawing::Shape("small", 0, core::drawing::Circle{40, 7, 2}), scratch);
  drawing.add_shape(core::drawing::Shape("far", 0, core::drawing::Circle{100, 0, 1}), scratch);
  CanvasMenuServices services;
  auto centre_x = [&](std::size_t i) { return std::get<core::drawing::Circle>(drawing.shapes()[i].geometry).center_x; };
  auto centre_y = [&](std::size_t i) { return std::get<core::drawing::Circle>(drawing.shapes()[i].geometry).center_y; };

  ASSERT_TRUE(services.distribute(store, {0, 1, 2}, 0));
  // Extents 20 + 4 + 2 over -10..101: gaps of 42.5, the small circle from 52.5.
  EXPECT_FLOAT_EQ(centre_x(1), 54.5f);
  // Mode 3 lines up the edges of greatest y: the big circle reaches 10, so the small one of radius
  // 2 has its centre at 8.
  ASSERT_TRUE(services.align(store, {0, 1}, 3));
  EXPECT_FLOAT_EQ(centre_y(1), 8.0f);
  ASSERT_TRUE(services.center_on_parent(store, {1, 0}));
  EXPECT_FLOAT_EQ(centre_x(1), 0.0f);
  EXPECT_FLOAT_EQ(centre_y(1), 0.0f);
  // One step for each of the three successful moves.
  EXPECT_EQ(store.project.undo_manager().undo_stack.size(), 3u);
  // Centring on a parent takes exactly two shapes.
  EXPECT_FALSE(services.center_on_parent(store, {0, 1, 2}));
}

}  // namespace canvas_menu_services_tests
}  // namespace app::canvas_menu
