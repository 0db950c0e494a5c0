/*
 * Checks the canvas's slot accessors against a fresh interface memory in each test. Values are put
 * in through the setters, through typed slots, or through a slot's bare id, which lets a test
 * store a type the slot was not declared with. The accessors must then return the stored value,
 * the cleaned-up value or the default.
 */
#include "app/model/canvas_draw/canvas_state_keys.hpp"

#include <gtest/gtest.h>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/shapes/font_type.hpp"

namespace app::canvas_draw {
namespace canvas_state_keys_tests {

using ui_memory::Id;

TEST(CanvasStateKeys, FirstFrameStartsEmptyAndKeepsItsState) {
  UiMemory memory;
  EXPECT_FALSE(memory.contains(slots::gfx_canvas_instance));
  const std::shared_ptr<GfxCanvas> first = canvas_instance(memory);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cpu_mesh, nullptr);
  EXPECT_EQ(first->cpu_mesh_serial, 0u);
  // Marks the object with a value a newly made canvas does not have, so a replacement would show
  // up below.
  first->cpu_mesh_serial = 7;
  // The next frame finds the state changed in place, not a copy.
  const std::shared_ptr<GfxCanvas> next = canvas_instance(memory);
  EXPECT_EQ(next.get(), first.get());
  EXPECT_EQ(next->cpu_mesh_serial, 7u);

  // A value of another type under the key is no canvas state.
  UiMemory other;
  // The bare Id leaves out the slot's type, which allows an int under the canvas's key. The
  // accessor must then make a new canvas, whose serial is 0.
  other.set<int>(Id(slots::gfx_canvas_instance.key()), 5);
  EXPECT_EQ(canvas_instance(other)->cpu_mesh_serial, 0u);
}

TEST(CanvasStateKeys, BakeSlotReadTwiceIsTheSameSlot) {
  UiMemory memory;
  const auto slot = preview_bake_slot(memory);
  {
    // The inner block releases the lock before the same mutex is locked again below; std::mutex is
    // not recursive, so holding it there would deadlock.
    std::lock_guard lock(slot->mutex);
    slot->done = ToolpathPreviewBakeDone{{}, 4};
  }
  const auto again = preview_bake_slot(memory);
  // Equal pointers show that the second call made no new slot, so the result with generation 4 is
  // still in it.
  EXPECT_EQ(again.get(), slot.get());
  std::lock_guard lock(again->mutex);
  ASSERT_TRUE(again->done.has_value());
  EXPECT_EQ(again->done->generation, 4u);
}

TEST(CanvasStateKeys, StartPointsBelongToOneShape) {
  UiMemory memory;
  set_start_point_index(memory, 3, 2);
  set_start_point_mid_edge(memory, 3, true);
  EXPECT_EQ(start_point_index(memory, 3), 2u);
  EXPECT_EQ(start_point_mid_edge(memory, 3), true);
  // Shape 4 was never given a start point, so shape 3's values must not show through.
  EXPECT_EQ(start_point_index(memory, 4), std::nullopt);
  EXPECT_EQ(start_point_mid_edge(memory, 4), std::nullopt);
  // The plain key text is not any shape's value.
  EXPECT_FALSE(memory.contains(slots::start_point_index_of_shape));
}

TEST(CanvasStateKeys, ValuesOfAnotherTypeReadAsTheDefault) {
  UiMemory memory;
  // Each value here is close to what the slot expects but of another type. None may be converted:
  // the int 1 does not read as true, nor the float 2.0f as the double 2.0.
  memory.set<int>(slots::boolean_panel_open.id(), 1);
  memory.set<float>(slots::offset_preview_amount.id(), 2.0f);  // float, not double
  memory.set<std::vector<int>>(slots::mirror_selected_indices.id(), {1});
  memory.set<std::string>(slots::new_text_font_hover_preview.id(), "Open Sans");
  memory.set<int>(slots::start_point_index_of_shape.at(1).id(), 3);
  memory.set<int>(Id(slots::shape_drag_in_progress.key()), 1);
  EXPECT_FALSE(canvas_flag(memory, slots::boolean_panel_open));
  EXPECT_EQ(offset_preview_amount(memory), 0.0);
  EXPECT_TRUE(shape_index_set(memory, slots::mirror_selected_indices).empty());
  EXPECT_FALSE(font_hover_preview_active(memory));
  EXPECT_EQ(start_point_index(memory, 1), std::nullopt);
  // None rather than false: a value of the wrong type counts as nobody having said whether a drag
  // is on.
  EXPECT_EQ(shape_drag_state(memory), std::nullopt);
  // This slot was never set, so it covers the missing value rather than the wrong type.
  EXPECT_EQ(qr_code_preview_rects(memory), std::nullopt);

  // Setting the right type replaces the mismatched value under the same key, and the accessors
  // read it at once.
  memory.set<bool>(slots::boolean_panel_open, true);
  memory.set<double>(slots::offset_preview_amount, 2.0);
  // The new-text slot still holds the string from above, so the edit-text hover alone must make
  // the preview active.
  memory.set<EditTextFontHover>(slots::edit_text_font_hover_preview, {2, core::fonts::default_text_font()});
  EXPECT_TRUE(canvas_flag(memory, slots::boolean_panel_open));
  EXPECT_EQ(offset_preview_amount(memory), 2.0);
  EXPECT_TRUE(font_hover_preview_active(memory));
}

TEST(CanvasStateKeys, IndexListsAreSortedSets) {
  UiMemory memory;
  memory.set<std::vector<std::size_t>>(slots::boolean_selected_indices, {5, 1, 5, 3, 1});
  // Both repeated values, 1 and 5, are apart in the stored list, so removing repeats without
  // sorting first would fail here.
  EXPECT_EQ(shape_index_set(memory, slots::boolean_selected_indices), (std::vector<std::size_t>{1, 3, 5}));
}

TEST(CanvasStateKeys, FilletRadiusReadsTheTypedText) {
  // The none case leaves the slot unset, unlike the empty text, which is stored. 1e99 is a valid
  // number but exceeds the largest float, about 3.4e38, and must give 0 rather than infinity.
  const std::pair<std::optional<std::string>, float> cases[] = {
      {std::nullopt, 0.0f}, {"2.5", 2.5f}, {" 1.25 ", 1.25f}, {"abc", 0.0f}, {"", 0.0f}, {"1e99", 0.0f},
  };
  for (const auto& [text, radius] : cases) {
    // A new memory for each case keeps an earlier radius from standing in for the missing one.
    UiMemory memory;
    if (text) memory.set<std::string>(slots::fillet_radius_value, *text);
    EXPECT_EQ(fillet_radius_value(memory), radius) << text.value_or("(none)");
  }
}

TEST(CanvasStateKeys, GuidesRemovalLeavesNoGuides) {
  UiMemory memory;
  // Stored through the bare id as plain floats, since removal goes by the key and must work
  // whatever type is held.
  memory.set<std::vector<float>>(Id(slots::shape_drag_alignment_guides.key()), {1, 2, 3, 4});
  remove_drag_alignment_guides(memory);
  EXPECT_FALSE(memory.contains(slots::shape_drag_alignment_guides));
}

}  // namespace canvas_state_keys_tests
}  // namespace app::canvas_draw
