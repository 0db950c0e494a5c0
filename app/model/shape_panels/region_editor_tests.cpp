/*
 * Checks the region editor's name handling in two parts: how long typed text lives in UI memory,
 * and what writing it to the drawing changes. The second part runs on a full frame fixture, so the
 * undo stack, selection and edit flag can be seen together.
 */
#include "app/model/shape_panels/region_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels {
namespace region_editor_tests {

using core::drawing::Shape;

// Layer 1 and a rotation of 15 differ from plain zeros, so a rename that dropped either would
// show.
Shape merged(std::string name) {
  core::drawing::Region region;
  core::drawing::RegionComponent part;
  part.exterior = {{0, 0}, {10, 0}, {10, 10}};
  region.components.push_back(part);
  region.rotation = 15.0f;
  return Shape(std::move(name), 1, region);
}

TEST(RegionEditor, TypedNameLastsUntilTheRegionIsSelectedAgain) {
  ui_memory::UiMemory memory;
  const Shape region = merged("Merged 1");
  EXPECT_EQ(region_name_text(memory, 0, region, false), "Merged 1") << "nothing stored yet";
  EXPECT_FALSE(region_name_offered("Merged 1", region));
  store_region_name_text(memory, 0, "Lid");
  EXPECT_EQ(region_name_text(memory, 0, region, false), "Lid");
  EXPECT_TRUE(region_name_offered("Lid", region));
  // Another shape was selected and then the region again: the reload wins.
  EXPECT_EQ(region_name_text(memory, 0, region, true), "Merged 1");
  // Without a reload the name still comes back, which proves the stored "Lid" was replaced and not
  // just passed over.
  EXPECT_EQ(region_name_text(memory, 0, region, false), "Merged 1");
}

TEST(RegionEditor, UpdateNameIsOneStepThatKeepsTheGeometry) {
  project_screen::testing::Frame f;
  // The circle at index 0 serves as the shape that is no region.
  f.project().drawing().add_shape(project_screen::testing::circle("c", 0), f.project().undo_manager());
  f.project().drawing().add_shape(merged("Merged 1"), f.project().undo_manager());
  const std::size_t before = f.project().undo_manager().undo_stack.size();
  // Set beforehand so that the reset at the end can be observed.
  f.ui.selected_shape = 1;
  const ui_memory::TypedId<bool> edit_mode(ui_memory::Id("edit_mode_flag"));
  project_screen::FrameState frame = f.state();
  EXPECT_FALSE(update_region_name(frame, 0, "Lid", edit_mode)) << "not a region";
  ASSERT_TRUE(update_region_name(frame, 1, "Lid", edit_mode));
  const Shape& renamed = f.project().drawing().shapes()[1];
  EXPECT_EQ(renamed.name, "Lid");
  EXPECT_EQ(renamed.layer_index, 1u);
  // The name is not part of the geometry, so a fresh region with an empty name is a fair
  // comparison.
  EXPECT_EQ(std::get<core::drawing::Region>(renamed.geometry), std::get<core::drawing::Region>(merged("").geometry));
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), before + 1);
  EXPECT_TRUE(f.project().has_unsaved_changes);
  EXPECT_EQ(f.canvas_selection(), std::vector<std::size_t>{1});
  EXPECT_FALSE(f.ui.selected_shape);
  EXPECT_EQ(f.memory.get<bool>(edit_mode), false);
}

}  // namespace region_editor_tests
}  // namespace app::shape_panels
