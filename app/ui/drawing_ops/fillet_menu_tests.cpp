/*
 * Runs the fillet panel on a headless interface and checks what it paints, what it writes to the
 * panel state and memory records, and what it does to a one-square drawing. Panel tests go through
 * Sidebar, whose frames draw the panel and collect the rectangles of named controls, at which
 * clicks are then aimed. Painted results come from the latest frame, so a change of state needs
 * another frame to show. Glyph tests skip the panel and check one icon's recorded strokes as
 * geometry.
 */
#include "app/ui/drawing_ops/fillet_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/model/drawing_ops/fillet_panel.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace fillet_menu_tests {

using core::drawing::FilletType;
using ui_memory::Id;
using widgets::Color32;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::RecordingPainter;
using widgets::Region;
using widgets::Vec2;
using Kind = widgets::Shape::Kind;

// The panel's arguments and results, kept across frames. Control recording is switched on globally
// here and off in the destructor, so destroying one Sidebar stops recording for another still
// alive.
struct Sidebar {
  HeadlessUi ui;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  ui_memory::UiMemory memory;
  state::FilletPanel panel;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  bool changed = false;
  // Last known rectangle of each control. Entries are overwritten but not removed, so a name stays
  // after its control is no longer drawn.
  std::map<std::string, Rect> controls;

  explicit Sidebar(bool light = false) : ui(light) {
    test_state::set_recording(true);
    core::undo_manager::UndoManager scratch;
    // The square is added through a throwaway undo manager, so `undo` starts empty and tests can
    // count just what the panel adds.
    drawing.add_shape_as_built(core::drawing::testing::square(0, 0, 10), scratch);
    panel.picks.emplace();
  }
  ~Sidebar() { test_state::set_recording(false); }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      // The call stands left of `||` so the panel is still drawn once `changed` is true; swapped,
      // short-circuiting would skip it. The flag is sticky because a click spans several frames.
      changed = show_fillet_menu(r, panel, drawing, undo, unit, memory) || changed;
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // Spreads a click over frames: one to learn the control's place, then one each for hover, press
  // and release. The pointer leaves before the last frame, so the final picture is not a hovered
  // one. A missing control ends only this helper, as a fatal assertion returns from its own
  // function.
  void click(const std::string& control) {
    frame();
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(controls[control].center());
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
    frame();  // what the click changed shows
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  std::optional<widgets::Shape> text_shape(std::string_view text) {
    for (const widgets::Shape& s : ui.painter().of_kind(Kind::text)) {
      if (s.text == text) return s;
    }
    return std::nullopt;
  }
};

TEST(FilletMenu, ShowsItsRowsAndTheDefaultRadius) {
  Sidebar s;
  s.unit = core_types::units::Unit::Inch;
  s.frame();
  s.frame();
  for (const char* wanted :
       {"Fillet Corners", "Fillet Radius (in):", "in", "Fillet type", "Clear all", "Apply Fillet", "Cancel"}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  // 5 mm is 5 / 25.4 = 0.19685 in, shown with four decimals.
  EXPECT_EQ(s.panel.radius_text, "0.1969");
  EXPECT_FALSE(s.painted("T-Bone Mode:"));
  EXPECT_EQ(s.memory.get<std::string>(slots::fillet_radius_value), "0.1969");
  EXPECT_EQ(s.memory.get<bool>(slots::fillet_mode_active), true);

  // Without the mode's set: nothing drawn and the mode's records go.
  s.panel.picks.reset();
  s.frame();
  EXPECT_TRUE(s.ui.painter().shapes().empty());
  EXPECT_FALSE(s.memory.contains(slots::fillet_mode_active));
  EXPECT_FALSE(s.memory.contains(slots::selected_corners));
}

TEST(FilletMenu, TypeButtonsSelectAndTheTboneHelpShows) {
  Sidebar s;
  s.click("fillet_type_tbone");
  EXPECT_EQ(s.panel.fillet_type, static_cast<std::uint8_t>(FilletType::TBoneEntry));
  EXPECT_EQ(s.memory.get<FilletType>(slots::current_fillet_type), FilletType::TBoneEntry);
  EXPECT_TRUE(s.painted("T-Bone Mode:"));
  EXPECT_EQ(s.text_shape("T-Bone Mode:")->color, (Color32{59, 130, 246, 255}));

  // The selected button is filled with the accent at 17 % and outlined 1.5 wide.
  const Rect button = s.controls["fillet_type_tbone"];
  // The expected colour is premultiplied: 59, 130, 246 at 17 % become 10, 22, 42, and the alpha is
  // 0.17 * 255 = 43.
  const auto fills = s.ui.painter().of_kind(Kind::rect_filled);
  const bool filled = std::any_of(fills.begin(), fills.end(), [&](const widgets::Shape& f) {
    return f.rect == button && f.color == Color32{10, 22, 42, 43};
  });
  EXPECT_TRUE(filled);
  const auto strokes = s.ui.painter().of_kind(Kind::rect_stroke);
  // Width of the outline lying exactly on `r`, or -1 if there is none, which fails both
  // comparisons below.
  auto outline_width = [&](const Rect& r) {
    for (const widgets::Shape& st : strokes) {
      if (st.rect == r) return st.width;
    }
    return -1.0f;
  };
  EXPECT_EQ(outline_width(button), 1.5f);
  EXPECT_EQ(outline_width(s.controls["fillet_type_regular"]), 1.0f);

  s.click("fillet_type_dogbone");
  EXPECT_EQ(s.panel.fillet_type, static_cast<std::uint8_t>(FilletType::DogBone));
  EXPECT_FALSE(s.painted("T-Bone Mode:"));
}

TEST(FilletMenu, TypedRadiusIsFiltered) {
  Sidebar s;
  s.click("fillet_radius");
  EXPECT_EQ(s.panel.radius_text, "5");
  // The characters land after the 5 already there. The minus is dropped, 1.234 is taken, 5 and 6
  // exceed three decimals, x and the second point are refused, and 7 would again be a fourth
  // decimal.
  for (char c : std::string("-1.23456x.7")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
  s.frame();
  EXPECT_EQ(s.panel.radius_text, "51.234");
}

TEST(FilletMenu, ApplyWithoutACornerShowsWhyAndChangesNothing) {
  Sidebar s;
  s.click("fillet_apply");
  EXPECT_FALSE(s.changed);
  EXPECT_TRUE(s.undo.undo_stack.empty());
  ASSERT_TRUE(s.text_shape("Please select at least one corner first").has_value());
  EXPECT_EQ(s.text_shape("Please select at least one corner first")->color, (Color32{255, 0, 0, 255}));
}

TEST(FilletMenu, ApplyRoundsThePickedCornerAndCancelEndsTheMode) {
  Sidebar s;
  s.frame();
  // Picks corner 2 of shape 0, the same indexes at which the rounded radius is read below.
  s.memory.set<SelectedCorners>(slots::selected_corners, SelectedCorners{{0, {2}}});
  s.frame();
  s.panel.radius_text = "2";
  s.click("fillet_apply");
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(std::get<core::drawing::Square>(s.drawing.shapes()[0].geometry).corner_radius[2], 2.0f);
  EXPECT_EQ(s.undo.undo_stack.size(), 1u);
  EXPECT_EQ(s.panel.radius_text, "5");

  s.click("fillet_cancel");
  EXPECT_FALSE(s.panel.picks.has_value());
  EXPECT_FALSE(s.memory.contains(slots::fillet_mode_active));
}

// --- glyphs -----------------------------------------------------------------------

std::vector<widgets::Shape> glyph(FilletType type, const Rect& rect) {
  RecordingPainter painter;
  draw_fillet_icon(painter, rect, type, Color32{1, 2, 3, 255});
  return painter.shapes();
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(FilletGlyphs, RegularJoinsItsTwoEdgesWithAQuarterCircle) {
  const Rect rect{{0, 0}, {37, 37}};
  const auto shapes = glyph(FilletType::Regular, rect);
  ASSERT_EQ(shapes.size(), 3u);
  // m = 5.18, o = 8.14: the top edge from x 13.32, the left edge up to y 13.32.
  EXPECT_NEAR(shapes[0].rect.min.x, 13.32f, 1e-3f);
  EXPECT_NEAR(shapes[0].rect.max.x, 31.82f, 1e-3f);
  EXPECT_NEAR(shapes[1].rect.max.y, 13.32f, 1e-3f);
  ASSERT_EQ(shapes[2].kind, Kind::polyline);
  ASSERT_EQ(shapes[2].path.size(), 15u);
  // The centre lies one radius inside both edges, 5.18 + 8.14 = 13.32, so the arc touches them at
  // x 5.18 and y 5.18.
  const Vec2 centre{13.32f, 13.32f};
  for (const Vec2 p : shapes[2].path) EXPECT_NEAR(distance(p, centre), 8.14f, 1e-3f);
  EXPECT_NEAR(shapes[2].path.front().x, 5.18f, 1e-3f);
  EXPECT_NEAR(shapes[2].path.back().y, 5.18f, 1e-3f);
  for (const widgets::Shape& s : shapes) EXPECT_EQ(s.width, 1.65f);
}

TEST(FilletGlyphs, DogBoneArcGoesTheLongWayRoundTheCorner) {
  const Rect rect{{10, 10}, {47, 47}};
  const auto shapes = glyph(FilletType::DogBone, rect);
  ASSERT_EQ(shapes.size(), 3u);
  const widgets::Shape& bone = shapes[2];
  ASSERT_EQ(bone.path.size(), 23u);
  // The arc ends where the two lines begin.
  const Vec2 h_start = shapes[0].rect.min;
  const Vec2 v_end = shapes[1].rect.max;
  EXPECT_NEAR(distance(bone.path.front(), h_start), 0.0f, 1e-3f);
  EXPECT_NEAR(distance(bone.path.back(), v_end), 0.0f, 1e-3f);
  // Its middle lies up and left of the corner, away from the lines.
  const Vec2 corner{v_end.x, h_start.y};
  // Index 11 is the middle of 23 points. An arc going the short way would have it down and right
  // of the corner.
  const Vec2 mid = bone.path[11];
  EXPECT_LT(mid.x, corner.x);
  EXPECT_LT(mid.y, corner.y);
}

TEST(FilletGlyphs, TboneBulgesUpFromTheCorner) {
  const Rect rect{{0, 0}, {37, 37}};
  const auto shapes = glyph(FilletType::TBoneExit, rect);
  EXPECT_EQ(glyph(FilletType::TBoneEntry, rect).size(), shapes.size());
  ASSERT_EQ(shapes.size(), 3u);
  const widgets::Shape& half = shapes[0];
  ASSERT_EQ(half.path.size(), 15u);
  const float y0 = half.path.front().y;
  // y grows downwards, so no point may lie below the start; the slack takes up float rounding.
  for (const Vec2 p : half.path) EXPECT_LE(p.y, y0 + 1e-3f);
  EXPECT_NEAR(half.path.back().y, y0, 1e-3f);
  // Point 7 of 15 is the top of the half circle.
  EXPECT_LT(half.path[7].y, y0 - 5.0f);
  // The vertical leg runs down from the half circle's start.
  EXPECT_NEAR(distance(shapes[2].rect.min, half.path.front()), 0.0f, 1e-3f);
  EXPECT_GT(shapes[2].rect.max.y, y0);
}

}  // namespace fillet_menu_tests
}  // namespace app::drawing_ops
