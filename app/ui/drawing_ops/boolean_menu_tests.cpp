/*
 * Checks the Boolean icons shape by shape on a recording painter, then runs the whole panel
 * headlessly. The `Sidebar` fixture holds a project with three squares, the panel state and the UI
 * memory, and steers the pointer by the recorded control names. The panel tests cover button
 * sizes, the hovered and the chosen operation, the order of deletion, and the refusal of a wrong
 * number of shapes.
 */
#include "app/ui/drawing_ops/boolean_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace boolean_menu_tests {

using ui_memory::Id;
using widgets::Color32;
using widgets::HeadlessUi;
using widgets::RecordingPainter;
using widgets::Region;
using widgets::Vec2;
using Kind = widgets::Shape::Kind;
using IndexList = std::vector<std::size_t>;

constexpr Color32 kInk{10, 20, 30, 255};

std::size_t count(const RecordingPainter& painter, Kind kind) { return painter.of_kind(kind).size(); }

TEST(OperationIcon, EachOperationDrawsItsSolidAndDashedCircles) {
  struct Case {
    std::uint8_t operation;
    std::size_t circles;
    std::size_t dashes;
    std::size_t arcs;
  };
  // A dashed circle is every other one of 24 steps, so 12 lines, and the intersection has two of
  // them plus two overlap arcs. Codes 4 and 200 have no operation of their own and must look like
  // the union.
  const Case cases[] = {{0, 2, 0, 0}, {1, 1, 12, 0}, {2, 1, 12, 0}, {3, 0, 24, 2}, {4, 2, 0, 0}, {200, 2, 0, 0}};
  for (const Case& c : cases) {
    RecordingPainter painter;
    draw_op_icon(painter, widgets::Rect{{0, 0}, {40, 40}}, c.operation, kInk);
    EXPECT_EQ(count(painter, Kind::circle_stroke), c.circles) << int(c.operation);
    EXPECT_EQ(count(painter, Kind::line), c.dashes) << int(c.operation);
    EXPECT_EQ(count(painter, Kind::polyline), c.arcs) << int(c.operation);
    for (const widgets::Shape& s : painter.shapes()) {
      EXPECT_EQ(s.color, kInk);
      EXPECT_EQ(s.width, 1.5f);
    }
  }
}

TEST(OperationIcon, CirclesSitBesideTheMiddleAndTheDashedSideIsTheOperand) {
  // In 60 × 40: r = 0.27 × 40 = 10.8, centres 0.65 r either side of x = 30.
  const float r = 10.8f;
  RecordingPainter minus_b;
  draw_op_icon(minus_b, widgets::Rect{{0, 0}, {60, 40}}, 1, kInk);
  const auto solid = minus_b.of_kind(Kind::circle_stroke);
  ASSERT_EQ(solid.size(), 1u);
  EXPECT_NEAR(solid[0].rect.center().x, 30.0f - 0.65f * r, 1e-3f) << "A - B keeps A solid";
  EXPECT_NEAR(solid[0].rect.width(), 2.0f * r, 1e-3f);
  const auto dashes = minus_b.of_kind(Kind::line);
  // The first dash is the chord from 0° to 15° on B.
  const Vec2 b{30.0f + 0.65f * r, 20.0f};
  // Angle 0° lies straight to the right of the centre, at x = 30 + 7.02 + 10.8 = 47.82.
  EXPECT_NEAR(dashes[0].rect.min.x, b.x + r, 1e-3f);
  EXPECT_NEAR(dashes[0].rect.min.y, b.y, 1e-3f);

  RecordingPainter intersect;
  draw_op_icon(intersect, widgets::Rect{{0, 0}, {60, 40}}, 3, kInk);
  const auto lines = intersect.of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 24u);
  // B's dashes start one step later, at 15°.
  const double a15 = std::numbers::pi / 12.0;
  EXPECT_NEAR(lines[12].rect.min.x, b.x + r * std::cos(a15), 1e-3);
  EXPECT_NEAR(lines[12].rect.min.y, b.y + r * std::sin(a15), 1e-3);
  const auto arcs = intersect.of_kind(Kind::polyline);
  ASSERT_EQ(arcs.size(), 2u);
  // 18 pieces and both end points make 19 points.
  EXPECT_EQ(arcs[0].path.size(), 19u);
  // The overlap's outline meets where the circles cross, on the middle line.
  EXPECT_NEAR(arcs[0].path.front().x, 30.0f, 1e-3f);
  EXPECT_NEAR(arcs[1].path.back().x, 30.0f, 1e-3f);
}

// Holds all that the panel needs between frames. `deleter` is empty unless a test sets it, in
// which case the panel uses its own deletion, and `deleted` is filled only by a test's deleter.
struct Sidebar {
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  state::BooleanPanel panel;
  std::vector<std::size_t> deleted;
  ShapeDeleter deleter;
  bool changed = false;
  std::map<std::string, widgets::Rect> controls;

  Sidebar() {
    test_state::set_recording(true);
    // With size 10 and offsets 0, 6 and 60, the first two squares overlap and the third stands
    // apart.
    testing::put_shapes(store, {core::drawing::testing::square(0, 0, 10), core::drawing::testing::square(6, 0, 10),
                                core::drawing::testing::square(60, 0, 10)});
    // Both parts are needed: the pick set makes the panel draw at all, and the index list in
    // memory names the operands.
    panel.picks.emplace();
    memory.set<IndexList>(slots::boolean_selected_indices, IndexList{0, 1});
  }
  ~Sidebar() { test_state::set_recording(false); }
  void draw(Region& r) {
    r.set_max_width(280.0f);
    // The panel is called before the `||` is decided, so it is still drawn after a change, and
    // `changed` keeps the result of the earlier frames.
    changed = show_boolean_menu(r, panel, store, toolpaths, memory, 0, deleter) || changed;
  }
  // The map is not emptied between frames, so a control keeps its last rectangle even when the
  // panel no longer draws it.
  void frame() {
    ui.frame([&](Region& r) { draw(r); });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = widgets::Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // The first frame finds the control; the two after it run with the pointer over it, so the hover
  // is settled before a press follows.
  void hover(const std::string& control) {
    frame();
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(controls[control].center());
    frame();
    frame();
  }
  // Press and release fall in separate frames. No frame follows the release, so a test sees what
  // the panel painted in the very frame that handled the click.
  void click(const std::string& control) {
    hover(control);
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
};

TEST(BooleanMenu, ButtonsAreSquaresWithinTheirLimitsAndTheCurrentOneIsFilled) {
  // 60 is too narrow for four buttons of the smallest size and 1000 leaves room for far more than
  // the largest, so both limits are reached.
  for (const float width : {60.0f, 280.0f, 1000.0f}) {
    Sidebar s;
    s.panel.operation = 2;
    // Draws the panel directly because `draw` would set its own width of 280.
    s.ui.frame([&](Region& r) {
      r.set_max_width(width);
      show_boolean_menu(r, s.panel, s.store, s.toolpaths, s.memory, 0);
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      if (c.name.rfind("boolean_op_", 0) != 0) continue;
      EXPECT_EQ(c.rect.width, c.rect.height) << width;
      EXPECT_GE(c.rect.width, 32.0f) << width;
      EXPECT_LE(c.rect.width, 49.0f) << width;
    }
    const auto fills = s.ui.painter().of_kind(Kind::rect_filled);
    // The highlight is recognised by its alpha, 43 being 17 % of 255, and by being square like the
    // button.
    const bool accent_fill = std::any_of(fills.begin(), fills.end(), [](const widgets::Shape& f) {
      return f.color.a == 43 && f.rect.width() == f.rect.height();
    });
    EXPECT_TRUE(accent_fill) << width;
  }
}

TEST(BooleanMenu, HoverPreviewsAnOperationUntilAnotherIsHoveredAndAClickChoosesIt) {
  Sidebar s;
  s.hover("boolean_op_3");
  EXPECT_EQ(s.memory.get<std::uint8_t>(slots::boolean_preview_op), std::uint8_t{3});
  EXPECT_EQ(s.ui.context().cursor_request(), widgets::CursorShape::pointing_hand);
  // Moving away must leave the preview at 3, and hovering alone must not have changed the chosen
  // operation from 0.
  s.ui.pointer_away();
  s.frame();
  EXPECT_EQ(s.memory.get<std::uint8_t>(slots::boolean_preview_op), std::uint8_t{3});
  EXPECT_EQ(s.panel.operation, 0);
  // The click passes through a hover first, which is why the preview ends at 1 as well.
  s.click("boolean_op_1");
  EXPECT_EQ(s.panel.operation, 1);
  EXPECT_EQ(s.memory.get<std::uint8_t>(slots::boolean_preview_op), std::uint8_t{1});
}

TEST(BooleanMenu, ApplyUsesTheHostsDeletionHigherIndexFirst) {
  Sidebar s;
  s.deleter = [&](std::size_t i) {
    s.deleted.push_back(i);
    s.store.project.drawing().remove_shape(i, s.store.project.undo_manager());
  };
  s.click("boolean_apply");
  EXPECT_TRUE(s.changed);
  // Index 1 has to go before index 0. The other way round, removing 0 would move every later shape
  // down by one, and index 1 would then be the square at 60.
  EXPECT_EQ(s.deleted, (IndexList{1, 0}));
  // The untouched third square moves to the front and the merged shape is added behind it.
  EXPECT_EQ(testing::shape_names(s.store.project), (std::vector<std::string>{"square", "Merged vectors 1"}));
  EXPECT_FALSE(s.panel.picks.has_value());
}

TEST(BooleanMenu, ThreeShapesShowTheRedMessageAndCancelRemovesIt) {
  Sidebar s;
  // One shape too many makes Apply refuse: the drawing stays as it was and the panel stays open,
  // so that Cancel can still be clicked below.
  s.memory.set<IndexList>(slots::boolean_selected_indices, IndexList{0, 1, 2});
  s.click("boolean_apply");
  EXPECT_FALSE(s.changed);
  const auto texts = s.ui.painter().of_kind(Kind::text);
  const auto it = std::find_if(texts.begin(), texts.end(), [](const widgets::Shape& t) {
    return t.text == "Select exactly 2 shapes (currently 3).";
  });
  ASSERT_NE(it, texts.end());
  EXPECT_EQ(it->color, (Color32{255, 0, 0, 255}));
  s.click("boolean_cancel");
  EXPECT_FALSE(s.panel.picks.has_value());
  EXPECT_FALSE(s.memory.contains(slots::boolean_error_message));
  EXPECT_EQ(s.store.project.drawing().shapes().size(), 3u);
}

}  // namespace boolean_menu_tests
}  // namespace app::drawing_ops
