/*
 * Tests the join panel by drawing it in a headless UI, clicking on painted text and checking the
 * panel state, the memory slots and the drawing. The Sidebar fixture owns what show_join_open_menu
 * takes, passes it in again on every frame and gathers the result in changed. Click targets are
 * found by the text painted last, so a test has to draw a frame before it asks where to click.
 */
#include "app/ui/drawing_ops/join_open_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::drawing_ops {
namespace join_open_menu_tests {

using namespace app::drawing_ops::testing;
using core_types::units::Unit;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

struct Sidebar {
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  state::JoinPanel panel;
  Unit unit = Unit::Millimeter;
  bool changed = false;

  Sidebar() {
    // The lines run from x = 0 to 10 and from 10.05 to 20, so their facing ends are about 0.05
    // apart, inside the 0.1 tolerance that the joining test sets.
    put_shapes(store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{10.05f, 0}, {20, 0}})});
    panel.picks.emplace(state::ShapeIndexSet{1, 0});
  }
  void draw(Region& r) {
    r.set_max_width(280.0f);
    // The call stands left of ||, so the panel is drawn even once changed is true; with the
    // operands swapped, short-circuiting would skip it.
    changed = show_join_open_menu(r, panel, store, toolpaths, memory, unit) || changed;
  }
  void frame() {
    ui.frame([&](Region& r) { draw(r); });
  }
  void click(Vec2 at) {
    ui.click(at, [&](Region& r) { draw(r); });
  }
  // Where the last text of that string was painted.
  widgets::Rect text_rect(std::string_view text) {
    const auto shapes = ui.painter().of_kind(widgets::Shape::Kind::text);
    // The search runs backwards because a string may be painted more than once, and the last one
    // is wanted. A miss fails the test and yields a default Rect.
    const auto it = std::find_if(shapes.rbegin(), shapes.rend(), [&](const auto& s) { return s.text == text; });
    EXPECT_NE(it, shapes.rend()) << text;
    return it == shapes.rend() ? widgets::Rect{} : it->rect;
  }
};

TEST(JoinOpenMenu, ShowsItsSectionsAndTheCountOfPickedShapes) {
  Sidebar s;
  s.unit = Unit::Inch;
  s.frame();
  const std::vector<std::string> texts = s.ui.painter().texts();
  for (const char* wanted : {"← Back", "Join Open Ends", "Selection", "Selected: 2 vector(s)",
                             "Click vectors to add/remove.", "Tolerance (in)"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
  }
  // The picks were given as 1, 0, but the slot must hold them in ascending order.
  EXPECT_EQ(s.memory.get<std::vector<std::size_t>>(slots::join_selected_indices), (std::vector<std::size_t>{0, 1}));
  EXPECT_FALSE(s.changed);
}

TEST(JoinOpenMenu, ButtonJoinsThePickedShapesAndReturnsTrueOnce) {
  Sidebar s;
  s.panel.tolerance_text = "0.1";
  s.frame();
  const widgets::Rect button = s.text_rect("Join Open Ends");
  s.click(button.center());
  EXPECT_EQ(s.ui.context().cursor_request(), widgets::CursorShape::pointing_hand);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(shape_names(s.store.project), std::vector<std::string>{"Joined Vectors 1"});
  EXPECT_EQ(s.panel.picks, (state::ShapeIndexSet{0}));
  EXPECT_EQ(s.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices),
            std::vector<std::size_t>{0});
  // draw ORs into changed and does not clear it, so it is reset here to show that the next frame
  // does not report the join again.
  s.changed = false;
  s.frame();
  EXPECT_FALSE(s.changed);
  const std::vector<std::string> texts = s.ui.painter().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Selected: 1 vector(s)"), texts.end());
}

TEST(JoinOpenMenu, TypedToleranceIsFilteredForTheUnit) {
  // From "-1.23456" the minus sign is dropped and the fraction is cut, not rounded: three decimals
  // for millimetres, four for inches.
  for (const auto& [unit, kept] : {std::pair{Unit::Millimeter, "1.234"}, std::pair{Unit::Inch, "1.2345"}}) {
    Sidebar s;
    s.unit = unit;
    s.frame();
    const widgets::Rect label = s.unit == Unit::Inch ? s.text_rect("Tolerance (in)") : s.text_rect("Tolerance (mm)");
    // The point 40 to the right of the label lies in the text field, which needs the focus before
    // it can take characters.
    s.click({label.max.x + 40.0f, label.center().y});
    for (char c : std::string("-1.23456")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    // The characters wait in ImGui's input queue until new frames hand them to the focused field,
    // so the text is read after these frames.
    s.frame();
    s.frame();
    EXPECT_EQ(s.panel.tolerance_text, kept);
  }
}

TEST(JoinOpenMenu, BackClosesThePanelWithoutChangingTheDrawing) {
  Sidebar s;
  s.frame();
  // Planted after the first frame so that the click on Back has a message to clear.
  s.memory.set<std::string>(slots::join_status_message, "old");
  const std::vector<core::drawing::Shape> before = s.store.project.drawing().shapes();
  s.click(s.text_rect("← Back").center());
  EXPECT_FALSE(s.panel.picks);
  EXPECT_FALSE(s.memory.contains(slots::join_selected_indices));
  EXPECT_FALSE(s.memory.contains(slots::join_status_message));
  EXPECT_FALSE(s.changed);
  EXPECT_EQ(s.store.project.drawing().shapes(), before);
}

}  // namespace join_open_menu_tests
}  // namespace app::drawing_ops
