/*
 * Draws the new-toolpath rows headlessly on a project with one square and clicks one of them, to
 * check that the row starts a toolpath of its own kind on the selected shape.
 */
#include "app/ui/toolpaths_tab/new_toolpath_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpaths_tab_view {
namespace new_toolpath_menu_tests {

using widgets::HeadlessUi;
using widgets::Region;

TEST(NewToolpathMenuView, ChosenRowStartsItsKind) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  core::project_store::Project project;
  project.drawing().add_shape(core::drawing::testing::square(0, 0, 10), project.undo_manager());
  // Control rectangles are needed to aim the click, so recording starts before the first frame,
  // and the take that follows throws away anything recorded earlier.
  test_state::set_recording(true);
  (void)test_state::take_controls();
  bool opened = false;
  std::map<std::string, test_state::Rect> controls;
  auto frame = [&] {
    ui.frame([&](Region&) { new_toolpath_menu_rows(memory, project, {0}, opened); });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  };
  frame();
  const std::vector<std::string> texts = ui.painter().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "End mill inlay\u2026"), texts.end());
  ASSERT_TRUE(controls.contains("new_toolpath_menu_Pocket\u2026"));
  const test_state::Rect r = controls.at("new_toolpath_menu_Pocket\u2026");
  EXPECT_FALSE(opened);
  // The rows react while they are being drawn, so the click gets the same drawing call again,
  // aimed at the middle of the rectangle recorded by the first frame.
  ui.click({r.x + r.width / 2.0f, r.y + r.height / 2.0f}, [&](Region&) {
    new_toolpath_menu_rows(memory, project, {0}, opened);
  });
  test_state::set_recording(false);
  EXPECT_TRUE(opened);
  // A started toolpath shows up as two entries in the UI memory: the panel mode and the shape
  // indices passed in, here just 0.
  EXPECT_EQ(memory.get(slots::toolpath_panel_mode), "Pocket");
  EXPECT_EQ(memory.get<std::vector<std::size_t>>(slots::selected_indices),
            std::vector<std::size_t>{0});
}

}  // namespace new_toolpath_menu_tests
}  // namespace app::toolpaths_tab_view
