/*
 * Drives the Nest Parts panel through a headless UI, with a real project store and UiMemory behind
 * it. The Sidebar fixture draws frames, collects the rectangles the panel records for its
 * controls, and clicks at their centres; the tests then check painted text, the stored draft and
 * the drawing. Planning runs in real time while the panel's own clock is a plain field, so settle
 * waits for a plan and tests of timing move the field by hand. A control can be clicked only after
 * a frame has recorded it.
 */
#include "app/ui/drawing_ops/nest_menu.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/model/drawing_ops/nest_panel.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace nest_menu_tests {

using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;
using namespace std::chrono_literals;

// Three rectangles and the panel opened on all shapes; the clock stands
// still unless a test moves it.
struct Sidebar {
  // Tall enough for the whole panel, down to the footer buttons that the tests click.
  HeadlessUi ui{false, {420.0f, 2400.0f}};
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  NestClock::time_point now{std::chrono::seconds(50)};
  // Sticky: the panel reports a change for one frame only, while a click draws several.
  bool changed = false;
  // Entries are overwritten but not removed, so a control that is no longer drawn keeps its last
  // rectangle.
  std::map<std::string, widgets::Rect> controls;

  explicit Sidebar(NestPacker packer = default_nest_packer()) {
    // Recording has to be on before the first frame, as the panel notes its Nest button only then.
    // The sheet size and shapes are likewise set before the panel opens on the project.
    test_state::set_recording(true);
    store.project.width() = 300.0f;
    store.project.height() = 200.0f;
    testing::put_shapes(store, {core::drawing::testing::rectangle(0, 0, 40, 20),
                                core::drawing::testing::rectangle(50, 0, 40, 20),
                                core::drawing::testing::rectangle(100, 0, 40, 20)});
    open_nest_panel(memory, store.project, {}, std::move(packer));
  }
  ~Sidebar() { test_state::set_recording(false); }

  void draw(Region& r) {
    r.set_max_width(300.0f);
    // The call stands left of the || on purpose: the other way round, short-circuiting would stop
    // drawing the panel once changed is true.
    changed = show_nest_menu(r, store, toolpaths, memory, std::nullopt, now) || changed;
  }
  void frame() {
    ui.painter().clear();
    ui.frame([&](Region& r) { draw(r); });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = widgets::Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // Frames until the plan for the present choices has arrived.
  void settle() {
    frame();
    // Up to 20000 waits of a millisecond, so a plan that never arrives ends the loop after some 20
    // seconds or more. It also ends if the panel has closed. The frame after the loop draws the
    // settled state.
    for (int i = 0; i < 20000; ++i) {
      const std::optional<NestDraft> d = memory.get<NestDraft>(slots::nest_panel_draft);
      if (!d || !d->running) break;
      std::this_thread::sleep_for(1ms);
      frame();
    }
    frame();
  }
  void click(const std::string& control) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(controls[control].center());
    // Hover, press and release each get a frame of their own, because the widgets see the pointer
    // only while a frame is drawn.
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  bool painted(std::string_view text) {
    for (const std::string& t : ui.painter().texts()) {
      if (t == text) return true;
    }
    // Wrapped labels come in lines.
    const std::vector<std::string> texts = ui.painter().texts();
    // From each text in turn, following ones are joined with spaces until the wanted length is
    // reached: "3 parts" and "from 3 shapes" match "3 parts from 3 shapes". A match must start and
    // end at the edges of painted texts.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string joined = texts[i];
      for (std::size_t j = i + 1; j < texts.size() && joined.size() < text.size(); ++j) joined += " " + texts[j];
      if (joined == text) return true;
    }
    return false;
  }
  // Valid only while the panel is open, since a missing record is dereferenced.
  NestDraft draft() const { return *memory.get<NestDraft>(slots::nest_panel_draft); }
  template <class Edit>
  void edit(Edit change) {
    // Works on a copy and stores it, so the panel picks the change up at its next frame.
    NestDraft d = draft();
    change(d);
    memory.set(slots::nest_panel_draft, d);
  }
};

TEST(NestMenu, ShowsItsGroupsAndAReadyPlan) {
  Sidebar s;
  s.settle();
  for (const char* text : {"Nest Parts", "Preview", "Parts", "Method", "Spacing", "Rotation", "Start corner",
                           "All shapes", "3 of 3 parts fit", "3 parts from 3 shapes", "Material 300 \u00d7 200 mm",
                           "True shape", "Bounding box", "As drawn", "Grain", "90\u00b0 turns", "Any angle",
                           "Bottom left", "Nest", "Cancel"}) {
    bool found = s.painted(text);
    if (!found) {
      // A painted text that merely begins with the wanted words counts too, for lines that carry
      // more after them.
      for (const std::string& t : s.ui.painter().texts()) found = found || t.rfind(text, 0) == 0;
    }
    EXPECT_TRUE(found) << text;
  }
  EXPECT_FALSE(s.painted("Planning the nest\u2026"));
  EXPECT_FALSE(s.ui.painter().of_kind(widgets::Shape::Kind::mesh).empty()) << "the parts are filled";
  EXPECT_TRUE(s.controls.contains("nest_corner_3"));
}

TEST(NestMenu, ProgressShowsOnlyForRunsLongerThan150Milliseconds) {
  // Holds the planner back until the test lets go. The flag is shared because the packer that
  // reads it is handed over to the panel and runs on another thread.
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  Sidebar s([release](std::span<const core::nesting::NestPart> parts, const core::nesting::NestSettings& settings,
                      const std::atomic<bool>& cancel) {
    while (!release->load() && !cancel.load()) std::this_thread::sleep_for(1ms);
    // Reached after a cancel as well, so an abandoned run doesn't wait for a release that may not
    // come.
    return core::nesting::nest_cancellable(parts, settings, cancel);
  });
  s.frame();
  // The threshold is tested from both sides: 149 ms shows nothing, and one more makes exactly 150,
  // which shows progress.
  s.now += 149ms;
  s.frame();
  EXPECT_FALSE(s.painted("Planning the nest\u2026"));
  EXPECT_FALSE(s.painted("Nothing to nest yet.")) << "busy: nothing to say yet";
  s.now += 1ms;
  s.frame();
  EXPECT_TRUE(s.painted("Planning the nest\u2026"));
  release->store(true);
  s.settle();
  EXPECT_FALSE(s.painted("Planning the nest\u2026"));
}

TEST(NestMenu, BadInputsWarnAndNestStaysShut) {
  struct Case {
    const char* copies;
    const char* gap;
    const char* warning;
  };
  for (const Case& c : {Case{"0", "7", "\u26a0 Copies must be a whole number from 1 to 999."},
                        Case{"1", "-1", "\u26a0 Gap and margin must be zero or more."}}) {
    Sidebar s;
    s.edit([&](NestDraft& d) {
      d.copies_text = c.copies;
      d.gap_text = c.gap;
    });
    s.settle();
    EXPECT_TRUE(s.painted(c.warning)) << c.warning;
    EXPECT_TRUE(s.painted("Nothing to nest yet.")) << c.warning;
    // The click lands on a disabled button, so both the flag and the three shapes must stay as
    // they were.
    s.click("nest_apply");
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.store.project.drawing().shapes().size(), 3u);
  }
}

TEST(NestMenu, BoundingBoxLeavesAnyAngleForQuarterTurns) {
  Sidebar s;
  s.settle();
  s.click("nest_rotation_3");
  EXPECT_EQ(s.draft().rotation, 3);
  s.click("nest_method_bounding_box");
  s.frame();
  EXPECT_FALSE(s.draft().true_shape);
  // Switching to the bounding box turned 3 into 2 without a click on a rotation card.
  EXPECT_EQ(s.draft().rotation, 2);
  EXPECT_FALSE(s.painted("Any angle")) << "offered with true shape only";
  s.click("nest_corner_2");
  EXPECT_EQ(s.draft().start_corner, 2);
  EXPECT_TRUE(s.painted("Top left"));
}

TEST(NestMenu, NestAppliesThePlanAndCloses) {
  Sidebar s;
  s.edit([](NestDraft& d) { d.copies_text = "2"; });
  s.settle();
  s.click("nest_apply");
  EXPECT_TRUE(s.changed);
  // Three shapes at two copies each, originals included, make 6; the whole nest is a single undo
  // step.
  EXPECT_EQ(s.store.project.drawing().shapes().size(), 6u);
  EXPECT_FALSE(s.memory.contains(slots::nest_panel_draft));
  EXPECT_EQ(s.store.project.undo_manager().undo_stack.size(), 1u);
}

TEST(NestMenu, CancelClosesWithoutChanges) {
  Sidebar s;
  s.settle();
  s.click("nest_cancel");
  EXPECT_FALSE(s.changed);
  EXPECT_FALSE(s.memory.contains(slots::nest_panel_draft));
  // The first rectangle was made at the origin and must still be there.
  EXPECT_EQ(s.store.project.drawing().shapes()[0].center(), (std::pair<float, float>{0.0f, 0.0f}));
}

}  // namespace nest_menu_tests
}  // namespace app::drawing_ops
