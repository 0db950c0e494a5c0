/*
 * Checks the toolbar by running the real drawing code in a headless window. The Toolbar fixture
 * owns the window, the project frame and recording services; frame, click and hover each run
 * show_left_toolbar, then refill a map of button rectangles by name. Tests read that map for
 * layout, the recording painter for colours and texts, and the state and services for the effect
 * of clicks. A button must have been drawn by an earlier frame before it can be clicked or
 * hovered. The last tests call the glyph functions directly, without a window.
 */
#include "app/ui/toolbar/left_toolbar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/toolbar/testing/recording_toolbar_services.hpp"
#include "app/ui/toolbar/toolbar_glyphs.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::toolbar_ui {
namespace left_toolbar_tests {

namespace ps = project_screen;
using core_types::machine::MachineType;
using toolbar::Tool;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Shape;
using widgets::Vec2;

// Written out as values, not read from toolbar_colors, so a changed palette shows up as a failure.
constexpr widgets::Color32 kDarkIcon{173, 216, 230, 255};
constexpr widgets::Color32 kLightIcon{50, 52, 56, 255};
constexpr widgets::Color32 kActive{255, 165, 0, 255};

// The toolbar in a headless window, in a column `width` points wide at the
// window's top left, with the named controls of each frame kept.
struct Toolbar {
  HeadlessUi ui;
  ps::testing::Frame f;
  toolbar::testing::RecordingToolbarServices services;
  float width = 204.0f;
  std::map<std::string, widgets::Rect> controls;

  // Glyphs are painted only for visible buttons, so the window's height matters: in a much shorter
  // one the lower buttons could lose their shapes.
  explicit Toolbar(bool light = false) : ui(light, {800.0f, 1400.0f}) {
    // Recording is a global switch that the destructor turns off again, so two live fixtures would
    // disturb each other: the first one destroyed stops recording for both.
    test_state::set_recording(true);
  }
  ~Toolbar() { test_state::set_recording(false); }

  void layout(bool vertical, bool two_columns) {
    f.ui.left_toolbar_vertical = vertical;
    f.ui.left_toolbar_two_columns = two_columns;
  }
  // Wraps the toolbar in a body and hands it to `step`, which decides how it is run. The frame
  // state is rebuilt from `f` on each run of the body, so changes a test makes to `f` take effect
  // in the next one.
  template <class F>
  void run(F&& step) {
    step([&](Region& root) {
      root.set_max_width(width);
      ps::FrameState frame = f.state();
      show_left_toolbar(root, frame, services);
    });
  }
  void frame() {
    ui.painter().clear();
    run([&](auto body) { ui.frame(body); });
    take_controls();
  }
  // Does not clear the painter, so a test that looks at shapes afterwards calls frame first.
  void click(std::string_view name) {
    const Vec2 centre = at(name).center();
    run([&](auto body) { ui.click(centre, body); });
    take_controls();
  }
  void hover(std::string_view name) {
    ui.pointer_at(at(name).center());
    frame();
  }
  void take_controls() {
    controls.clear();
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      // A name noted more than once keeps its last rectangle.
      controls[c.name] = widgets::Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // Throws std::out_of_range for a button that was not drawn. The reference dies with the next
  // take_controls.
  const widgets::Rect& at(std::string_view name) const { return controls.at("project_tool_" + std::string(name)); }
  // The shapes painted inside a button.
  std::vector<Shape> glyph(std::string_view name) {
    // Half a point of slack lets in shapes that touch the edge or miss it by rounding; the group's
    // card is far larger and stays out.
    const widgets::Rect button = at(name).expand(0.5f);
    std::vector<Shape> out;
    for (const Shape& s : ui.painter().shapes()) {
      if (s.kind == Shape::Kind::text) continue;
      const bool inside = s.path.empty()
                              ? button.contains(s.rect.min) && button.contains(s.rect.max)
                              : std::all_of(s.path.begin(), s.path.end(), [&](Vec2 p) { return button.contains(p); });
      if (inside) out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> texts() { return ui.painter().texts(); }
};

bool has(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The distinct y (or x) positions of the named buttons, in order.
std::vector<float> rows_of(const Toolbar& t, std::initializer_list<std::string_view> names) {
  std::vector<float> ys;
  for (std::string_view n : names) {
    const float y = t.at(n).min.y;
    // Positions less than half a point apart count as one row: 10, 10.2 and 48 give two entries.
    if (std::none_of(ys.begin(), ys.end(), [&](float v) { return std::abs(v - y) < 0.5f; })) ys.push_back(y);
  }
  return ys;
}

TEST(LeftToolbarLayout, HorizontalRowsHoldAtMostFourButtonsAndToolsHasThreeRows) {
  Toolbar t;
  t.layout(false, false);
  t.frame();
  EXPECT_EQ(rows_of(t, {"Square", "Circle", "Ellipse", "Polygon"}).size(), 1u);
  EXPECT_GT(t.at("Star").min.y, t.at("Square").min.y);
  EXPECT_EQ(t.at("Star").min.x, t.at("Square").min.x);
  // A router project: the fillet row starts a row of its own under Text.
  EXPECT_EQ(t.at("Fillet").min.x, t.at("Square").min.x);
  EXPECT_GT(t.at("Fillet").min.y, t.at("Text").min.y);
  EXPECT_FALSE(t.controls.contains("project_tool_QR_Code"));
  // Buttons 30 points square, 8 apart.
  EXPECT_EQ(t.at("Square").size(), (Vec2{30, 30}));
  EXPECT_FLOAT_EQ(t.at("Circle").min.x - t.at("Square").max.x, 8.0f);
  // The group frame's inner margin: 10 from the column's edge.
  EXPECT_FLOAT_EQ(t.at("Square").min.x, 10.0f);
  // Tools: the four tools, the join row, then Measure with Guideline.
  const std::vector<float> rows = rows_of(t, {"Transform", "Node_Edit", "Boolean", "Trim", "Join_Open_Ends",
                                              "Join_Line", "Join_Snap", "Join_Deform", "Measure", "Guideline"});
  EXPECT_EQ(rows.size(), 3u);
  // Copy & Repeat wraps at the width available, not at four.
  t.width = 260.0f;
  t.frame();
  EXPECT_EQ(rows_of(t, {"Repeat_Grid", "Repeat_Circular", "Mirror", "Offset", "Nest"}).size(), 1u);
  // Five buttons need 5 × 30 + 4 × 8 = 182 points, which the 260-point column holds, so the break
  // in the Draw group can only come from its limit of four.
  EXPECT_EQ(rows_of(t, {"Square", "Circle", "Ellipse", "Polygon", "Star"}).size(), 2u);
}

// Runs both vertical layouts with the same pairs, one from each group and one from the joins. In
// two columns a pair shares a row, the second starting 36 points to the right; in one column it
// starts 36 points lower.
TEST(LeftToolbarLayout, VerticalLayoutsShowOneOrTwoButtonsARowInEveryGroup) {
  for (const bool two : {false, true}) {
    Toolbar t;
    // Room for two buttons, which need 66 points, but not for three, which need 102.
    t.width = 90.0f;
    t.layout(true, two);
    t.frame();
    // Margins 3 at the side.
    EXPECT_FLOAT_EQ(t.at("Square").min.x, 3.0f) << two;
    for (const auto& [first, second] : {std::pair{"Square", "Circle"}, std::pair{"Repeat_Grid", "Repeat_Circular"},
                                        std::pair{"Transform", "Node_Edit"}, std::pair{"Join_Snap", "Join_Deform"}}) {
      const widgets::Rect a = t.at(first);
      const widgets::Rect b = t.at(second);
      if (two) {
        EXPECT_FLOAT_EQ(a.min.y, b.min.y) << first;
        EXPECT_FLOAT_EQ(b.min.x - a.max.x, 6.0f) << first;
      } else {
        EXPECT_FLOAT_EQ(a.min.x, b.min.x) << first;
        EXPECT_FLOAT_EQ(b.min.y - a.max.y, 6.0f) << first;
      }
    }
    // Measure and Guideline belong to the body; in two columns the joins too.
    EXPECT_GT(t.at("Measure").min.y, t.at("Trim").min.y);
    EXPECT_GT(t.at("Join_Open_Ends").min.y, t.at("Guideline").min.y);
  }
}

TEST(LeftToolbarLayout, TheGroupsStartAfterTheRoundedFirstSpace) {
  for (const auto& [vertical, space] : {std::pair{false, 8.0f}, std::pair{true, 1.5f}}) {
    Toolbar t;
    t.layout(vertical, false);
    t.frame();
    // The first frame painted is the Draw group's card (radius 8).
    const std::vector<Shape> fills = t.ui.painter().of_kind(Shape::Kind::rect_filled);
    const auto card = std::find_if(fills.begin(), fills.end(), [](const Shape& s) { return s.rounding.nw == 8; });
    ASSERT_NE(card, fills.end());
    EXPECT_FLOAT_EQ(card->rect.min.y, space) << vertical;
  }
}

TEST(LeftToolbarLayout, ALaserProjectShowsTheQrButtonNinthAndTheExtraButtonsInTheBody) {
  Toolbar t;
  t.f.project().machine_type = MachineType::LaserCutter;
  t.layout(false, false);
  t.frame();
  ASSERT_TRUE(t.controls.contains("project_tool_QR_Code"));
  // Ninth: first of the third row, with Fillet beside it.
  EXPECT_EQ(t.at("QR_Code").min.x, t.at("Square").min.x);
  EXPECT_EQ(t.at("Fillet").min.y, t.at("QR_Code").min.y);
  EXPECT_GT(t.at("QR_Code").min.y, t.at("Text").min.y);
}

TEST(LeftToolbarGlyphs, OffGlyphsTakeTheThemesIconColour) {
  for (const bool light : {false, true}) {
    Toolbar t(light);
    t.frame();
    const widgets::Color32 icon = light ? kLightIcon : kDarkIcon;
    for (std::string_view name : {"Square", "Circle", "Star", "Transform", "Trim", "Measure", "Guideline", "Nest"}) {
      const std::vector<Shape> shapes = t.glyph(name);
      ASSERT_FALSE(shapes.empty()) << name;
      // Only the first shape is compared, because a glyph such as Measure adds a detail in another
      // colour later.
      EXPECT_EQ(shapes.front().color, icon) << name << " light " << light;
    }
    // Accent details: the fillet's rounded corner.
    const std::vector<Shape> fillet = t.glyph("Fillet");
    // The arc is the last thing paint_fillet draws, which is why back() finds it.
    EXPECT_EQ(fillet.back().color, light ? (widgets::Color32{0, 149, 255, 255}) : (widgets::Color32{59, 130, 246, 255}));
  }
}

// tool_button reads the on state before it presses, so each click needs a further frame before the
// new colour can be seen. Pressing Square ends the measuring, which returns the glyph to the icon
// colour.
TEST(LeftToolbarGlyphs, MeasureTurnsActiveTheFrameAfterItsClickAndBackAfterAnotherButton) {
  Toolbar t;
  t.frame();
  t.ui.painter().clear();
  // The click's last frame paints the glyph before the click is handled.
  t.click("Measure");
  EXPECT_TRUE(t.f.ui.measure.mode == 0);
  t.ui.painter().clear();
  t.frame();
  EXPECT_EQ(t.glyph("Measure").front().color, kActive);
  t.click("Square");
  EXPECT_TRUE(t.f.ui.square_draft.has_value());
  t.frame();
  EXPECT_EQ(t.glyph("Measure").front().color, kDarkIcon);
}

TEST(LeftToolbarGlyphs, ToggledToolsDrawInTheActiveColour) {
  Toolbar t;
  t.f.ui.trim = state::TrimDraftState{};
  t.f.ui.guideline_placing = true;
  t.f.ui.node_edit = state::NodeEditDraftState{};
  t.frame();
  for (std::string_view name : {"Trim", "Guideline", "Node_Edit"}) {
    EXPECT_EQ(t.glyph(name).front().color, kActive) << name;
  }
  // The node-edit peak is accent only while editing is off.
  const auto peak_colours = [&] {
    std::vector<widgets::Color32> colours;
    for (const Shape& s : t.glyph("Node_Edit")) {
      if (s.kind == Shape::Kind::rect_filled) colours.push_back(s.color);
    }
    return colours;
  };
  ASSERT_EQ(peak_colours().size(), 3u);
  EXPECT_EQ(peak_colours()[1], kActive);
  t.f.ui.node_edit.reset();
  t.frame();
  EXPECT_EQ(peak_colours()[1], (widgets::Color32{59, 130, 246, 255}));
}

TEST(LeftToolbarTooltips, HoveringShowsTheTextAndTheImportTextFollowsTheMachine) {
  Toolbar t;
  t.frame();
  t.hover("Trim");
  EXPECT_TRUE(has(t.texts(), "Trim (Ctrl+K)"));
  t.hover("Transform");
  EXPECT_TRUE(has(t.texts(), "Transform (Move / Resize / Rotate)"));
  EXPECT_TRUE(has(t.texts(), "Ctrl+click a vector to transform; click empty canvas to leave."));
  // The earlier tooltip is gone because each frame starts with a cleared painter and only the
  // hovered button shows one.
  EXPECT_FALSE(has(t.texts(), "Trim (Ctrl+K)"));
  EXPECT_EQ(t.ui.context().cursor_request(), widgets::CursorShape::pointing_hand);

  t.hover("Import_Artwork");
  EXPECT_TRUE(has(t.texts(), "Import vector artwork (.svg, .dxf, .ai). Paths are added as polylines on the canvas."));
  // Another project, a laser one, opened in the same run.
  t.f.project().machine_type = MachineType::LaserCutter;
  t.frame();
  t.hover("Import_Artwork");
  EXPECT_TRUE(has(t.texts(),
                  "Import vector or raster artwork. Allowed file types: .svg, .dxf, .pdf, .ai, .png, .jpg, .jpeg, "
                  ".tif, .tiff, .webp, .gif"));
}

TEST(LeftToolbarClicks, AClickRunsTheButtonsRuleInTheFrameOfTheClick) {
  Toolbar t;
  t.f.ui.selected_shape = 2;
  t.f.toolpath_panel_open = true;
  t.frame();
  t.click("Square");
  EXPECT_TRUE(t.f.ui.square_draft.has_value());
  EXPECT_FALSE(t.f.ui.selected_shape);
  EXPECT_FALSE(t.f.toolpath_panel_open);
  t.click("Import_Artwork");
  EXPECT_EQ(t.services.calls, (std::vector<std::string>{"import vector"}));
  EXPECT_TRUE(t.f.ui.square_draft.has_value());  // no reset
}

// Fourteen segments give 15 points, so index 7 is the middle. For the left arc that is 90 + 90 =
// 180 degrees, which puts it at 10 - 6 = 4 across and 20 down.
TEST(ToolbarGlyphShapes, JoinSemicirclesRunBottomToTopOnTheLeftAndTopToBottomOnTheRight) {
  const Vec2 c{10, 20};
  const std::vector<Vec2> left = join_icon_vertical_semicircle_points(true, 14, c, 6.0f);
  const std::vector<Vec2> right = join_icon_vertical_semicircle_points(false, 14, c, 6.0f);
  ASSERT_EQ(left.size(), 15u);
  ASSERT_EQ(right.size(), 15u);
  const auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
  EXPECT_TRUE(near(left.front(), {10, 26}));  // bottom (y down)
  EXPECT_TRUE(near(left[7], {4, 20}));         // leftmost
  EXPECT_TRUE(near(left.back(), {10, 14}));    // top
  EXPECT_TRUE(near(right.front(), {10, 14}));
  EXPECT_TRUE(near(right[7], {16, 20}));
  EXPECT_TRUE(near(right.back(), {10, 26}));
}

// The centre is at 15, so the line runs from 6.09 to 23.91. The third dash starts at 6.09 + 14 =
// 20.09 and would end at 24.09 if it were not cut.
TEST(ToolbarGlyphShapes, GuidelineDashesAreCutAtTheEndOfTheLine) {
  widgets::RecordingPainter painter;
  const widgets::Rect button = widgets::Rect::from_min_size({0, 0}, {30, 30});
  paint_tool_glyph(painter, Tool::guideline, button, toolbar::toolbar_colors(true), false);
  const std::vector<Shape> dashes = painter.of_kind(Shape::Kind::line);
  // 17.82 points: dashes start at 0, 7 and 14; the last runs 3.82.
  ASSERT_EQ(dashes.size(), 3u);
  EXPECT_NEAR(dashes[0].rect.min.y, 15.0f - 8.91f, 1e-4f);
  EXPECT_NEAR(dashes[2].rect.max.y - dashes[2].rect.min.y, 3.82f, 1e-3f);
  EXPECT_NEAR(dashes[2].rect.max.y, 15.0f + 8.91f, 1e-4f);
}

// The star icon follows the drawing's star on a screen whose y grows down:
// the first tip straight above the centre, the next corner clockwise, on
// the inner radius.
TEST(ToolbarGlyphs, StarIconPointsUpAndRunsClockwise) {
  const Vec2 c{20, 30};
  // Corners lie 36 degrees apart and alternate between radius 10 and 10 × 0.4 = 4. The second is
  // therefore near (22.35, 26.76), right of and above the centre, and the third, a tip, lies
  // further right near x 29.5.
  const std::vector<Vec2> v = star_vertices(c, 10, 0.4f, 5);
  ASSERT_EQ(v.size(), 10u);
  EXPECT_NEAR(v[0].x, 20, 1e-4);
  EXPECT_NEAR(v[0].y, 20, 1e-4);
  EXPECT_GT(v[1].x, c.x);
  EXPECT_LT(v[1].y, c.y);
  EXPECT_NEAR(std::hypot(v[1].x - c.x, v[1].y - c.y), 4, 1e-4);
  EXPECT_GT(v[2].x, v[1].x);
}

}  // namespace left_toolbar_tests
}  // namespace app::toolbar_ui
