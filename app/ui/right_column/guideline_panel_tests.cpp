/*
 * Drives the guidelines panel without a window. The fixture feeds pointer moves and presses to a
 * headless UI, draws a frame after each, and finds controls by the rectangles the panel recorded
 * in the latest frame, so a frame must be drawn before the first click. The tests then check the
 * project, the memory and the painted texts.
 */
#include "app/ui/right_column/guideline_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/model/right_column/guideline_list.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::right_column_view {
namespace guideline_panel_tests {

using core::project_store::Guideline;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;

struct Panel {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  state::UiState ui_state;
  core::project_store::Project project;
  std::map<std::string, test_state::Rect> controls;

  Panel() {
    // Recording is a shared switch, not a part of this object: the destructor turns it off, so two
    // of these fixtures must not overlap. Rectangles left from earlier drawing are taken and
    // dropped.
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  ~Panel() { test_state::set_recording(false); }
  void add(std::string name, bool locked) {
    Guideline g;
    g.name = std::move(name);
    g.locked = locked;
    project.guidelines().push_back(g);
  }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      show_guideline_properties_panel(r, memory, ui_state, project);
    });
    // Cleared first, so that a control no longer drawn is not found at its old place.
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  // A click takes three frames: hover, press and release. A missing control ends this helper but
  // not the calling test, which goes on to its own checks.
  void click(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    const test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST(GuidelinePanel, TheLockAllRowReadsAndFlipsTheLocks) {
  Panel p;
  p.add("G1", true);
  p.add("G2", true);
  p.frame();
  EXPECT_TRUE(p.painted("Unlock All"));
  p.click("guidelines_lock_all");
  EXPECT_FALSE(p.project.guidelines()[0].locked || p.project.guidelines()[1].locked);
  // Drawn once more because the label is read before the click is applied.
  p.frame();
  EXPECT_TRUE(p.painted("Lock All"));
}

TEST(GuidelinePanel, ALockedRowCannotBeDeletedAnUnlockedOneCanWithOneUndoStep) {
  Panel p;
  p.add("G1", true);
  p.add("G2", false);
  p.memory.set(slots::selected_guideline_index, std::optional<std::size_t>(1));
  p.frame();
  p.click("guideline_delete_0");
  EXPECT_EQ(p.project.guidelines().size(), 2u);
  p.click("guideline_delete_1");
  ASSERT_EQ(p.project.guidelines().size(), 1u);
  EXPECT_EQ(p.project.guidelines()[0].name, "G1");
  // The fixture adds guidelines straight to the list, past the undo manager, so the one step
  // counted here comes from the deletion.
  EXPECT_EQ(p.project.undo_manager().undo_stack.size(), 1u);
  // The outer optional says the slot is still set, the inner one that no guideline is selected.
  EXPECT_EQ(p.memory.get<std::optional<std::size_t>>(slots::selected_guideline_index),
            std::optional<std::optional<std::size_t>>(std::optional<std::size_t>{}));
}

TEST(GuidelinePanel, AnEmptyListSaysHowToAddOneUnlessTheToolIsPlacing) {
  Panel p;
  p.frame();
  EXPECT_TRUE(p.painted(right_column::kNoGuidelinesText));
  p.ui_state.guideline_placing = true;
  p.frame();
  EXPECT_FALSE(p.painted(right_column::kNoGuidelinesText));
  EXPECT_TRUE(p.painted("Click to place a vertical guideline."));
  p.click("guidelines_back");
  EXPECT_FALSE(p.ui_state.guideline_placing);
}

}  // namespace guideline_panel_tests
}  // namespace app::right_column_view
