/*
 * Runs the Offset panel in a headless UI over two squares, checking what it paints, the preview
 * values it leaves in memory and the shapes it adds. The Sidebar fixture owns the state the panel
 * edits in place, so tests can set it directly between frames and read it back after clicks.
 * Controls are found by the rectangles recorded while they are drawn.
 */
#include "app/ui/drawing_ops/offset_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/model/drawing_ops/offset_panel.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace offset_menu_tests {

using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;
using IndexList = std::vector<std::size_t>;

struct Sidebar {
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  state::OffsetPanel panel;
  bool changed = false;
  std::map<std::string, widgets::Rect> controls;

  Sidebar() {
    test_state::set_recording(true);
    testing::put_shapes(store, {core::drawing::testing::square(0, 0, 10), core::drawing::testing::square(30, 0, 10)});
    // An engaged pick set, even an empty one, is what makes the panel draw.
    panel.picks.emplace();
    panel.amount_text = "1";
    // Given out of order on purpose; the first test expects the panel to leave it as {0, 1}.
    memory.set<IndexList>(slots::offset_selected_indices, IndexList{1, 0});
  }
  ~Sidebar() { test_state::set_recording(false); }
  void draw(Region& r) {
    r.set_max_width(280.0f);
    // The panel is called first, then combined, so it is drawn in each frame and a change seen
    // once stays noted.
    changed = show_offset_menu(r, panel, store, memory, 0) || changed;
  }
  void frame() {
    ui.frame([&](Region& r) { draw(r); });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = widgets::Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  void click(const std::string& control) {
    // Draws first, so that a test can click without a frame of its own and the rectangle fits the
    // present layout.
    frame();
    ASSERT_TRUE(controls.contains(control)) << control;
    const Vec2 at = controls[control].center();
    ui.pointer_at(at);
    frame();
    // Press and release fall in separate frames, as the widgets notice the pointer's state only
    // while they are drawn.
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  // Whether `text` was painted, also when wrapping split it over lines.
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    // Tries each text as the start of a wrapped line, adding the next ones with a space until the
    // wanted length is reached. Only an exact match counts, so "Offset" isn't found inside a
    // longer sentence.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string joined = texts[i];
      for (std::size_t j = i + 1; j < texts.size() && joined.size() < text.size(); ++j) joined += " " + texts[j];
      if (joined == text) return true;
    }
    return false;
  }
};

TEST(OffsetMenu, ShowsItsSectionsAndNothingWhileClosed) {
  Sidebar s;
  s.store.project.unit = core_types::units::Unit::Inch;
  s.frame();
  for (const char* wanted : {"Offset", "Selection", "Selected: 2 item(s)", "Amount", "in", "Direction", "Outward",
                             "Inward", "Both", "Corners", "Rounded", "Sharp", "Apply", "Cancel"}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  EXPECT_FALSE(s.painted("⚠ Select one or more shapes on the canvas to offset."));
  // The selection in memory was put in order merely by drawing the panel.
  EXPECT_EQ(s.memory.get<IndexList>(slots::offset_selected_indices), (IndexList{0, 1}));

  // Dropping the pick set closes the panel: the next frame must paint nothing at all.
  s.panel.picks.reset();
  s.frame();
  EXPECT_TRUE(s.ui.painter().shapes().empty());
  EXPECT_FALSE(s.changed);
}

TEST(OffsetMenu, EmptyListWarnsAndTheRadiosSetTheValuesThePreviewCarries) {
  Sidebar s;
  s.memory.set<IndexList>(slots::offset_selected_indices, IndexList{});
  s.click("offset_direction_Inward");
  s.click("offset_corners_Sharp");
  EXPECT_TRUE(s.painted("⚠ Select one or more shapes on the canvas to offset."));
  EXPECT_EQ(s.panel.direction, 1);
  EXPECT_TRUE(s.panel.sharp_corners);
  // Choices made by click are read back from the preview slots, which shows that they are
  // published after the radios have run. The amount 1.0 comes from the fixture's text "1".
  EXPECT_EQ(s.memory.get<std::uint8_t>(slots::offset_preview_direction), std::uint8_t{1});
  EXPECT_EQ(s.memory.get<bool>(slots::offset_preview_sharp), true);
  EXPECT_EQ(s.memory.get<double>(slots::offset_preview_amount), 1.0);
}

TEST(OffsetMenu, TypedLettersGiveARedMessageAndNoShape) {
  Sidebar s;
  s.panel.amount_text.clear();
  // The click gives the field the keyboard focus; without it the characters queued below would go
  // nowhere.
  s.click("offset_amount");
  for (char c : std::string("abc")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
  s.frame();
  EXPECT_EQ(s.panel.amount_text, "abc");
  // Text that isn't a number publishes an amount of 0 to the preview.
  EXPECT_EQ(s.memory.get<double>(slots::offset_preview_amount), 0.0);
  s.click("offset_apply");
  EXPECT_FALSE(s.changed);
  EXPECT_EQ(s.store.project.drawing().shapes().size(), 2u);
  const auto texts = s.ui.painter().of_kind(widgets::Shape::Kind::text);
  // The shape itself is looked up, not just its text, because the colour is checked too.
  const auto it = std::find_if(texts.begin(), texts.end(),
                               [](const widgets::Shape& t) { return t.text == "Enter a positive offset amount."; });
  ASSERT_NE(it, texts.end());
  EXPECT_EQ(it->color, (widgets::Color32{255, 0, 0, 255}));
  // A refused Apply leaves the panel open, so the amount can be corrected.
  EXPECT_TRUE(s.panel.picks.has_value());
}

TEST(OffsetMenu, ApplyAddsTheShapesOnceAndCancelClosesWithout) {
  Sidebar s;
  s.click("offset_apply");
  EXPECT_TRUE(s.changed);
  // Two squares give two new shapes after the originals, which stay in place; a second set would
  // show up here as extra names.
  EXPECT_EQ(testing::shape_names(s.store.project),
            (std::vector<std::string>{"square", "square", "Offset 1", "Offset 2"}));
  EXPECT_FALSE(s.panel.picks.has_value());

  // A fresh fixture, because Apply has closed the first one's panel.
  Sidebar c;
  c.click("offset_cancel");
  EXPECT_FALSE(c.changed);
  EXPECT_FALSE(c.panel.picks.has_value());
  EXPECT_EQ(c.store.project.drawing().shapes().size(), 2u);
}

}  // namespace offset_menu_tests
}  // namespace app::drawing_ops
