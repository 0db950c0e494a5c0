/*
 * Checks the Escape routing and the two flag lists against a bare UiMemory, with no window or
 * screen. Each case sets flags by key, makes one call and reads the resulting keys back. Many keys
 * are spelled as strings and not taken from the slots, so a renamed key or a changed list shows up
 * as a failure here. The lists in the last two tests repeat those of the code and have to be kept
 * in step with them by hand.
 */
#include "app/model/screen_state/dialog_flags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::project_screen {
namespace dialog_flags_tests {

using ui_memory::Id;

// A missing key reads as false, the same as a stored false; tests that must tell the two apart ask
// contains instead.
bool is_set(const ui_memory::UiMemory& memory, std::string_view key) { return memory.get_or<bool>(Id(key), false); }

TEST(EscapeRouting, GivesEachPressToTheFirstTaker) {
  // flags are the keys set to true before the call. close_popups is the expected return value, and
  // the last three fields are the expected escape keys.
  struct Case {
    const char* name;
    bool popup_open;
    std::vector<const char*> flags;
    bool close_popups;
    bool consumed;
    bool dismiss_dialog;
    bool close_toolpath_panel;
  };
  // Rows with two possible takers pin the order. In "popup over a dialog" the press is consumed
  // and popups are to close, yet dismiss_dialog stays false, so the About window survives that
  // press.
  const std::vector<Case> cases = {
      {"popup over a dialog", true, {"show_about_popup"}, true, true, false, false},
      {"top menu over a dialog", false, {"top_nav_menu_open", "show_about_popup"}, false, true, false, false},
      {"About window", false, {"show_about_popup"}, false, true, true, false},
      {"raster import", false, {"raster_image_import_modal_open"}, false, true, false, false},
      {"dialog over the toolpath panel", false, {"edit_material_dialog_open", "show_toolpath_panel"}, false, true,
       true, false},
      {"toolpath panel", false, {"show_toolpath_panel"}, false, true, false, true},
      {"popup over the toolpath panel", true, {"show_toolpath_panel"}, true, true, false, false},
      {"top menu over the toolpath panel", false, {"top_nav_menu_open", "show_toolpath_panel"}, false, true, false,
       false},
      {"nothing open", false, {}, false, false, false, false},
  };
  for (const Case& c : cases) {
    // A new memory for each case keeps one row's flags from deciding the next.
    ui_memory::UiMemory memory;
    for (const char* key : c.flags) memory.set<bool>(Id(key), true);
    // Left over from the last frame: reset before the decision.
    memory.set<bool>(slots::escape_close_toolpath_panel, true);
    memory.set<bool>(slots::escape_close_context_menus, true);
    // Stands for state that is not the routing's business: it has to come through each case
    // unchanged, even when nothing takes the press.
    const std::vector<std::size_t> canvas_selection = {1, 2};
    memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, canvas_selection);

    // The braces fill EscapeFacts in declaration order: escape_pressed first, then popup_open.
    // Swapping them would still compile.
    EXPECT_EQ(prepare_escape_dismiss(memory, {true, c.popup_open}), c.close_popups) << c.name;
    EXPECT_EQ(is_set(memory, slots::escape_consumed.key()), c.consumed) << c.name;
    EXPECT_EQ(is_set(memory, slots::escape_dismiss_dialog.key()), c.dismiss_dialog) << c.name;
    EXPECT_EQ(is_set(memory, slots::escape_close_toolpath_panel.key()), c.close_toolpath_panel) << c.name;
    // This key records the popup as it was at the start of the frame, whoever takes the press.
    EXPECT_EQ(memory.get_or(slots::context_menu_open_at_frame_start, false), c.popup_open) << c.name;
    EXPECT_FALSE(is_set(memory, slots::escape_close_context_menus.key())) << c.name;
    EXPECT_EQ(memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), canvas_selection) << c.name;
  }
}

TEST(EscapeRouting, FlagsThatAreFalseOrMissingTakeNothing) {
  // The panel, the top menu and the raster import set to false, or absent:
  // the press goes nowhere.
  for (const bool present : {false, true}) {
    ui_memory::UiMemory memory;
    // Absent and stored false have to route alike, so the same checks run once with an empty
    // memory and once with the three flags stored as false.
    if (present) {
      for (const std::string_view key : {slots::show_toolpath_panel.key(), slots::top_nav_menu_open.key(),
                                         slots::raster_image_import_modal_open.key()}) {
        memory.set<bool>(Id(key), false);
      }
    }
    EXPECT_FALSE(prepare_escape_dismiss(memory, {true, false})) << present;
    for (const std::string_view key : {slots::escape_consumed.key(), slots::escape_dismiss_dialog.key(),
                                       slots::escape_close_context_menus.key(), slots::escape_close_toolpath_panel.key()}) {
      // is_set alone would also pass if the key were never written, so its presence is checked
      // first.
      EXPECT_TRUE(memory.contains(Id(key))) << key << " is written every frame";
      EXPECT_FALSE(is_set(memory, key)) << key << " " << present;
    }
  }
}

TEST(EscapeRouting, WithoutEscapeOnlyTheFrameStartFactsChange) {
  ui_memory::UiMemory memory;
  // An open dialog and, in the call below, an open popup are both possible takers. With no press
  // neither is used: the call returns false and the dialog is not dismissed.
  memory.set<bool>(Id("show_about_popup"), true);
  // A leftover from an earlier frame, which the call has to clear even though Escape is not
  // pressed.
  memory.set<bool>(slots::escape_consumed, true);
  EXPECT_FALSE(prepare_escape_dismiss(memory, {false, true}));
  EXPECT_FALSE(is_set(memory, slots::escape_consumed.key()));
  EXPECT_FALSE(is_set(memory, slots::escape_dismiss_dialog.key()));
  EXPECT_TRUE(memory.get_or(slots::context_menu_open_at_frame_start, false));
}

// A key dropped from the clearing list fails here. A key added there goes unnoticed until it is
// added to this list too.
TEST(DialogFlags, ClearingRemovesEveryDialogStateButTheBitmapTrace) {
  const std::vector<std::string_view> removed = {
      "tool_database_dialog_open", "save_toolpaths_dialog_open", "show_save_toolpaths_dialog",
      "save_toolpaths_fresh_open", "toolpath_summary_dialog_open", "show_toolpath_summary_dialog",
      "edit_material_dialog_open", "show_material_size_dialog", "show_tool_library_dialog",
      "tool_dialog_from_toolpath", "tool_dialog_for_drill", "show_toolpath_panel",
      "edit_home_position_dialog_open", "edit_reference_point_dialog_open", "raster_image_import_modal_open",
      "raster_image_import_job", "simulator_load_modal_open", "qr_code_dialog_open", "show_qr_code_dialog",
      "show_hotkeys_popup", "show_about_popup", "show_vector_library_dialog", "vector_library_new_category_open",
      "qr_code_dialog_draft", "simulator_load_job", "transform_tool_state", "laser_app_modal_blocks_canvas",
      "material_preset_modal_blocks_canvas", "vector_library_dialog_open"};
  ui_memory::UiMemory memory;
  // Whatever type each holds.
  for (std::size_t i = 0; i < removed.size(); ++i) {
    // Even positions get a bool and odd ones a string, so save_toolpaths_dialog_open at index 1
    // holds text. Clearing must remove it by key without reading it as a bool.
    if (i % 2 == 0) memory.set<bool>(Id(removed[i]), true);
    else memory.set<std::string>(Id(removed[i]), "state");
  }
  memory.set<bool>(Id("bitmap_trace_dialog_open"), true);

  clear_modal_dialog_flags(memory);
  for (const std::string_view key : removed) EXPECT_FALSE(memory.contains(Id(key))) << key;
  EXPECT_TRUE(is_set(memory, "bitmap_trace_dialog_open"));
  // A running trace goes on blocking the canvas after the clear, since its flag is the one modal
  // flag that was kept.
  EXPECT_TRUE(any_modal_dialog_open(memory));
}

TEST(DialogFlags, EachFlagBlocksAndTheFrameLoopReadsTheSameList) {
  const std::vector<std::string_view> flags = {
      "tool_database_dialog_open", "save_toolpaths_dialog_open", "toolpath_summary_dialog_open",
      "edit_material_dialog_open", "edit_home_position_dialog_open", "edit_reference_point_dialog_open",
      "laser_app_modal_blocks_canvas", "raster_image_import_modal_open", "simulator_load_modal_open",
      "material_preset_modal_blocks_canvas", "qr_code_dialog_open", "bitmap_trace_dialog_open",
      "vector_library_dialog_open", "vector_library_new_category_open", "show_hotkeys_popup", "show_about_popup"};
  // Only one key is stored at a time, so a true result can come from no other flag, and a key
  // missing from the tested list fails under its own name.
  for (const std::string_view key : flags) {
    ui_memory::UiMemory memory;
    // A stored false must not block: it is the flag's value that counts, not its presence.
    memory.set<bool>(Id(key), false);
    EXPECT_FALSE(any_modal_dialog_open(memory)) << key;
    memory.set<bool>(Id(key), true);
    EXPECT_TRUE(any_modal_dialog_open(memory)) << key;
  }
  // The panel and the top menu take Escape but are not modal, so with both open the canvas still
  // gets its input.
  ui_memory::UiMemory other;
  other.set<bool>(slots::show_toolpath_panel, true);
  other.set<bool>(Id("top_nav_menu_open"), true);
  EXPECT_FALSE(any_modal_dialog_open(other));
}

}  // namespace dialog_flags_tests
}  // namespace app::project_screen
