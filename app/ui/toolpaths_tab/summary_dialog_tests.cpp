/*
 * Runs the content of the summary dialog frame by frame without a window and checks what it paints
 * and returns. A test fills the Dialog fixture with toolpaths and flags, draws a frame, and then
 * looks at the painted texts, the recorded controls or the outcome.
 */
#include "app/ui/toolpaths_tab/summary_dialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::toolpaths_tab_view {
namespace summary_dialog_tests {

using core_types::units::Unit;
using toolpath_model::Toolpath;
using widgets::HeadlessUi;
using widgets::Region;

struct Dialog {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  input::InputSnapshot input;
  toolpath_model::ToolpathMap store;
  std::set<std::string> selection;
  bool show_all = true;
  bool laser = false;
  SummaryOutcome outcome;
  std::map<std::string, test_state::Rect> controls;

  // Recording is a switch shared by the tests, so it lasts as long as the fixture, and leftovers
  // of earlier tests are dropped at the start.
  Dialog() {
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  ~Dialog() { test_state::set_recording(false); }
  void add(Toolpath t) {
    // The name is copied out first because the toolpath itself is moved into the same entry.
    std::string name = t.name;
    store.insert({std::move(name), std::move(t)});
  }
  void frame() {
    ui.frame([&](Region& r) {
      // No numbering callback is given, so the tool numbers come from the toolpaths' own tools.
      outcome = show_toolpath_summary_content(r, {memory, input}, {&store, Unit::Millimeter, laser}, selection, show_all);
    });
    // Emptied each frame, so a control that is no longer drawn cannot be clicked at its old place.
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Needs an earlier frame() to know the control. Hovering, pressing and releasing get a frame
  // each, and `outcome` is then that of the release frame. A failed ASSERT leaves this method, not
  // the calling test.
  void click(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    const test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
};

TEST(SummaryDialogView, AllListsTextAndFooter) {
  Dialog d;
  d.add(Toolpath::new_for_unit("Frame", Unit::Millimeter));
  d.frame();
  EXPECT_TRUE(d.painted("Export order and tool numbers"));
  EXPECT_TRUE(d.painted("1. Frame"));
  EXPECT_TRUE(d.painted("No tool changes"));
  EXPECT_TRUE(d.outcome.text.starts_with("Toolpath summary\n"));
  EXPECT_TRUE(d.controls.contains("dialog_button_Save as text\u2026"));
}

TEST(SummaryDialogView, SelectedWithNothingTickedDisablesSaving) {
  Dialog d;
  d.add(Toolpath::new_for_unit("Frame", Unit::Millimeter));
  d.show_all = false;
  d.frame();
  EXPECT_TRUE(d.painted("Select at least one toolpath to show a summary."));
  EXPECT_TRUE(d.painted("Pick toolpaths \u00b7 0 of 1 selected"));
  EXPECT_TRUE(d.outcome.text.empty());
  // The disabled button is still recorded as a control, so it can be aimed at.
  d.click("dialog_button_Save as text\u2026");
  EXPECT_FALSE(d.outcome.save) << "disabled without a text";
}

TEST(SummaryDialogView, LaserHasNoToolsSection) {
  Dialog d;
  d.laser = true;
  d.add(Toolpath::new_laser("Cut", "Line"));
  d.frame();
  // painted() compares whole texts, so a longer text containing "Tools" would not count as the
  // section label.
  EXPECT_TRUE(d.painted("Laser operations"));
  EXPECT_FALSE(d.painted("Tools"));
  EXPECT_TRUE(d.painted("1 laser operation"));
  EXPECT_TRUE(d.outcome.text.starts_with("Laser operation summary\n"));
}

TEST(SummaryDialogView, EmptyStoreAndClose) {
  Dialog d;
  d.frame();
  EXPECT_TRUE(d.painted("No toolpaths yet"));
  EXPECT_TRUE(d.outcome.text.empty());
  d.click("dialog_button_Close");
  EXPECT_TRUE(d.outcome.close);
}

}  // namespace summary_dialog_tests
}  // namespace app::toolpaths_tab_view
