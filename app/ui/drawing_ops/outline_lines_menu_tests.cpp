/*
 * Drives the outline panel and the V-carve offer frame by frame through a headless UI and checks
 * what they paint, store and change. Sidebar holds the project, the UI memory and a `body`
 * callback that draws one frame; Offer reuses it with another body. Recorded control rectangles
 * tell the pointer where to go, so a control has to be drawn once before it can be clicked.
 * Results are read back from the painter's text shapes, the memory slots and the drawing's shape
 * list.
 */
#include "app/ui/drawing_ops/outline_lines_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace outline_lines_menu_tests {

using core_types::units::Unit;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using IndexList = std::vector<std::size_t>;

// The panel's warning when the selection holds no open line; it has to match the drawn text apart
// from spaces.
constexpr const char* kNoLines = "⚠ Select the lines to outline on the canvas: polylines, arcs or open paths.";

// Two open polylines around a rectangle; the panel is open.
struct Sidebar {
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  // What one frame draws. The callback captures `this`, so a copied Sidebar would still draw with
  // the state of the one it was copied from.
  std::function<void(Region&)> body;
  // Stays true once a frame has reported a change, because the panel reports it only in the frame
  // in which it happens.
  bool changed = false;
  // Last known rectangle of each named control. Entries are overwritten but not removed, so a
  // control that is no longer drawn keeps its old place here.
  std::map<std::string, widgets::Rect> controls;

  Sidebar() {
    // Has to be on before the first frame: note_control drops rectangles while recording is off,
    // and click() would then find nothing.
    test_state::set_recording(true);
    // Index 0 and 2 are open lines, index 1 is the closed rectangle; the index lists in the tests
    // rely on this order.
    testing::put_shapes(store, {testing::polyline("a", {{0, 0}, {10, 0}}),
                                core::drawing::testing::rectangle(50, 50, 4, 4),
                                testing::polyline("b", {{0, 20}, {10, 20}})});
    memory.set<bool>(slots::outline_lines_panel_open, true);
    // The rectangle is selected too, so a count of 2 shows that closed shapes are left out.
    memory.set<IndexList>(slots::canvas_selected_indices, IndexList{0, 1, 2});
    body = [this](Region& r) { changed = show_outline_lines_menu(r, store, toolpaths, memory) || changed; };
  }
  ~Sidebar() { test_state::set_recording(false); }
  // Draws one frame at a sidebar width of 280, narrow enough for long texts to wrap, then collects
  // the rectangles noted during it.
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      body(r);
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = widgets::Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // A full click takes four frames: one to learn the rectangle, one to hover, one with the button
  // down and one with it released. The pointer moves away afterwards without another frame, so the
  // painter still holds the frame of the release.
  void click(const std::string& control) {
    frame();
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(controls[control].center());
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  void type_width(std::string_view text) {
    // Emptied first, so that the typed characters are the whole text and are not added to a
    // default or earlier width.
    memory.set<std::string>(slots::outline_lines_width, std::string());
    click("outline_lines_width");
    // ImGui queues the characters for the next frame, where the field focused by the click takes
    // them. Each char is sent as one character, so this suits plain ASCII such as "5".
    for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    frame();
  }
  // The text shape that starts `wanted`, also when wrapping split it over
  // several lines.
  std::optional<widgets::Shape> text(std::string_view wanted) {
    const auto texts = ui.painter().of_kind(widgets::Shape::Kind::text);
    const std::string bare = without_blanks(wanted);
    // Tries each text shape as the start and joins the following ones until the wanted length is
    // reached. "Line width" split into "Line" and "width" joins to "Linewidth" and matches;
    // looking for "Width" does not match there, since only whole shapes are compared. The shape
    // returned is the first piece, so its colour stands for the whole text.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string joined;
      for (std::size_t j = i; j < texts.size() && joined.size() < bare.size(); ++j) joined += without_blanks(texts[j].text);
      if (joined == bare) return texts[i];
    }
    return std::nullopt;
  }
  // Wrapping may drop the space at a break, so both sides are compared without spaces.
  static std::string without_blanks(std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c != ' ') out.push_back(c);
    }
    return out;
  }
};

// No width is stored beforehand, so a single frame has to write the default of the project's unit
// into memory: "3" for millimetres, "0.125" for inches.
TEST(OutlineLinesMenu, CountsTheLinesAndWritesTheUnitsDefaultWidth) {
  for (const auto& [unit, width, label] :
       {std::tuple{Unit::Millimeter, "3", "mm"}, std::tuple{Unit::Inch, "0.125", "in"}}) {
    Sidebar s;
    s.store.project.unit = unit;
    s.frame();
    for (const char* wanted : {"Outline lines", "Lines", "Selected: 2 line(s)", "Width", "Line width", label}) {
      EXPECT_TRUE(s.text(wanted)) << wanted;
    }
    EXPECT_EQ(s.memory.get<std::string>(slots::outline_lines_width), std::string(width));
  }
  Sidebar closed;
  // With the flag gone the panel must not paint even one shape.
  closed.memory.remove(slots::outline_lines_panel_open);
  closed.frame();
  EXPECT_TRUE(closed.ui.painter().shapes().empty());
}

TEST(OutlineLinesMenu, ApplyOutlinesTheLinesOnlyAndCloses) {
  Sidebar s;
  s.click("outline_lines_apply");
  EXPECT_TRUE(s.changed);
  const auto& shapes = s.store.project.drawing().shapes();
  // Three shapes become two: both lines end up in one region at index 0, and the selection is
  // moved to it.
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::Region>(shapes[0].geometry));
  EXPECT_EQ(s.memory.get<IndexList>(slots::canvas_selected_indices), IndexList{0});
  EXPECT_FALSE(s.memory.contains(slots::outline_lines_panel_open));
}

TEST(OutlineLinesMenu, ApplyIsDisabledWithoutLinesOrWithoutAWidth) {
  struct Case {
    const char* what;
    IndexList selected;
    const char* width;
    bool warns;
  };
  Sidebar enabled;
  enabled.frame();
  // The reference colour comes from a panel that can apply, so the test does not depend on the
  // theme's actual values.
  const widgets::Color32 enabled_ink = enabled.text("Apply")->color;
  // The two causes look different to the user: a missing line is explained by the warning, an
  // empty width only disables the button. An empty text counts as cleared and is not replaced by
  // the default, unlike a width that was never stored.
  for (const Case& c : {Case{"rectangle only", {1}, "3", true}, Case{"cleared width", {0, 2}, "", false}}) {
    Sidebar s;
    s.memory.set<IndexList>(slots::canvas_selected_indices, c.selected);
    s.memory.set<std::string>(slots::outline_lines_width, c.width);
    s.click("outline_lines_apply");
    EXPECT_EQ(s.text(kNoLines).has_value(), c.warns) << c.what;
    EXPECT_NE(s.text("Apply")->color, enabled_ink) << c.what << ": drawn disabled";
    EXPECT_FALSE(s.changed) << c.what;
    EXPECT_EQ(s.store.project.drawing().shapes().size(), 3u) << c.what;
    EXPECT_TRUE(s.memory.contains(slots::outline_lines_panel_open)) << c.what;
  }
  // Cancel closes the panel too, but leaves all three shapes in place.
  Sidebar cancel;
  cancel.click("outline_lines_cancel");
  EXPECT_FALSE(cancel.memory.contains(slots::outline_lines_panel_open));
  EXPECT_EQ(cancel.store.project.drawing().shapes().size(), 3u);
}

// The toolpath panel's part of a frame: the offer, then the request taken.
struct Offer : Sidebar {
  // With these values the offer's warning names 6.00 mm as the width that is needed.
  VcarveToolCheck tool{true, 90.0, 3.0};
  Offer() {
    memory.remove(slots::outline_lines_panel_open);
    // Replaces the panel's callback. The request is taken after the offer is drawn, so a click is
    // carried out within its own frame.
    body = [this](Region& r) {
      show_vcarve_outline_offer(r, memory, store.project.drawing().shapes(), Unit::Millimeter, "mm", tool);
      apply_pending_outline(memory, store, toolpaths);
    };
  }
};

TEST(VcarveOutlineOffer, ShowsOnlyForBlockedLinesWithTheirCount) {
  Offer none;
  none.frame();
  EXPECT_TRUE(none.ui.painter().shapes().empty());

  struct Case {
    IndexList blocked;
    const char* label;
    const char* button;
  };
  // In the second case the rectangle at index 1 is listed as well, yet the text says 2: the offer
  // counts open lines, not entries.
  for (const Case& c : {Case{{2}, "1 line can't be carved as drawn. Outline them to give them a width:", "Outline line"},
                        Case{{0, 1, 2}, "2 lines can't be carved as drawn. Outline them to give them a width:",
                             "Outline 2 lines"}}) {
    Offer o;
    o.memory.set<IndexList>(slots::vcarve_blocked_open_lines, c.blocked);
    o.frame();
    EXPECT_TRUE(o.text(c.label)) << c.label;
    EXPECT_TRUE(o.text(c.button)) << c.button;
  }
}

TEST(VcarveOutlineOffer, WarnsInOrangeBelowTheWidthTheVReaches) {
  const std::string warning =
      "⚠ Lines under 6.00 mm wide don't reach the pocket floor. The plug's ridges come to a sharp edge and can snap.";
  // 5 lies below the 6.00 mm limit and warns; 6 is exactly on it and must not.
  for (const auto& [width, warns] : {std::pair{"5", true}, std::pair{"6", false}}) {
    Offer o;
    o.memory.set<IndexList>(slots::vcarve_blocked_open_lines, IndexList{0});
    o.type_width(width);
    EXPECT_EQ(o.memory.get<std::string>(slots::outline_lines_width), std::string(width));
    const std::optional<widgets::Shape> shown = o.text(warning);
    EXPECT_EQ(shown.has_value(), warns) << width;
    if (shown) { EXPECT_EQ(shown->color, (widgets::Color32{230, 149, 0, 255})); }
  }
}

TEST(VcarveOutlineOffer, TheButtonOutlinesInTheSameFrameAndTheSelectionHolds) {
  Offer o;
  o.memory.set<IndexList>(slots::vcarve_blocked_open_lines, IndexList{0, 2});
  // The project screen's selection and the canvas selection are separate slots. Both have to point
  // at the new region afterwards, as the old indices no longer fit a drawing of two shapes.
  o.memory.set<IndexList>(slots::selected_indices, IndexList{0, 1, 2});
  o.memory.set<int>(slots::vcarve_unsupported_selection.id(), 1);
  o.frame();
  ASSERT_TRUE(o.controls.contains("vcarve_outline_button"));
  o.ui.pointer_at(o.controls["vcarve_outline_button"].center());
  o.frame();
  o.ui.pointer_down();
  o.frame();
  o.ui.pointer_up();
  o.frame();  // clicked: the request is made and carried out in this frame
  EXPECT_FALSE(o.memory.contains(slots::pending_outline_lines));
  ASSERT_EQ(o.store.project.drawing().shapes().size(), 2u);
  EXPECT_EQ(o.memory.get<IndexList>(slots::selected_indices), IndexList{0});
  EXPECT_EQ(o.memory.get<IndexList>(slots::canvas_selected_indices), IndexList{0});
  EXPECT_FALSE(o.memory.contains(slots::vcarve_blocked_open_lines));
  EXPECT_FALSE(o.memory.contains(slots::vcarve_unsupported_selection));
  // The offer was drawn before the request was carried out in the last frame, so it takes one more
  // frame to see that it has gone.
  o.frame();
  EXPECT_EQ(o.memory.get<IndexList>(slots::selected_indices), IndexList{0});
  EXPECT_TRUE(o.ui.painter().shapes().empty()) << "no blocked lines are left to offer";
}

TEST(VcarveOutlineOffer, AnEmptyWidthDisablesTheButton) {
  Offer o;
  // Leaves out apply_pending_outline, so a request made by mistake would stay in memory and be
  // caught by the last check.
  o.body = [&o](Region& r) {
    show_vcarve_outline_offer(r, o.memory, o.store.project.drawing().shapes(), Unit::Millimeter, "mm", o.tool);
  };
  o.memory.set<IndexList>(slots::vcarve_blocked_open_lines, IndexList{0});
  o.memory.set<std::string>(slots::outline_lines_width, std::string());
  o.click("vcarve_outline_button");
  EXPECT_EQ(o.store.project.drawing().shapes().size(), 3u);
  EXPECT_FALSE(o.memory.contains(slots::pending_outline_lines));
}

}  // namespace outline_lines_menu_tests
}  // namespace app::drawing_ops
