/*
 * Tests the mirror panel through a headless UI and the picker's picture through a recording
 * painter. The Sidebar fixture draws frames, collects the rectangles noted for the panel's
 * controls and clicks at their centres by name. The tests then read the panel, the memory slots,
 * the drawing and the painted texts. Recording in test_state is switched on for the fixture's
 * lifetime, because the rectangles come from there.
 */
#include "app/ui/drawing_ops/mirror_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace mirror_menu_tests {

using ui_memory::Id;
using widgets::Color32;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::RecordingPainter;
using widgets::Region;
using widgets::Vec2;
using Kind = widgets::Shape::Kind;
using IndexList = std::vector<std::size_t>;

struct Sidebar {
  HeadlessUi ui;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  ui_memory::UiMemory memory;
  state::MirrorPanel panel;
  bool changed = false;
  std::map<std::string, Rect> controls;

  Sidebar() {
    test_state::set_recording(true);
    // The box goes in through a throwaway undo manager, so undo starts without an entry for it.
    core::undo_manager::UndoManager scratch;
    core::drawing::Shape box = core::drawing::testing::square(5, 5, 10);
    box.name = "Box";
    drawing.add_shape_as_built(box, scratch);
    panel.picks = state::ShapeIndexSet{0};
  }
  // Recording is state outside this object, so it is switched off again for the tests that follow.
  ~Sidebar() { test_state::set_recording(false); }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      // Nothing in this drawing is a raster image, so the adder for raster copies can be null.
      changed = show_mirror_menu(r, panel, drawing, undo, memory, nullptr) || changed;
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      // A control that is not drawn in a later frame keeps its last rectangle in the map.
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // Hovering, pressing and releasing get a frame apiece, since the UI sees the pointer's state
  // once per frame. No frame follows pointer_away, so painted() still reads what the release frame
  // drew.
  void click_at(Vec2 at) {
    ui.pointer_at(at);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  // A frame is drawn first to have current rectangles. When the control is missing, ASSERT_TRUE
  // leaves just this helper; the calling test goes on.
  void click(const std::string& control) {
    frame();
    ASSERT_TRUE(controls.contains(control)) << control;
    click_at(controls[control].center());
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST(MirrorMenu, ShowsItsGroupsAndTheHintFollowsTheSwitch) {
  Sidebar s;
  s.frame();
  for (const char* wanted : {"Mirror Vectors", "Selection", "Selected: 1 item(s)", "Direction", "Mirror Direction:",
                             "Options", "Create copy when mirroring", "Original selection will be mirrored",
                             "Apply Mirror", "Cancel"}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  s.click("mirror_copy_switch");
  EXPECT_TRUE(s.panel.copy);
  // click_at draws nothing after the release, so the new hint must already be painted by that
  // frame.
  EXPECT_TRUE(s.painted("Original selection will be preserved"));
}

TEST(MirrorMenu, EmptyListOffersOnlyCancel) {
  Sidebar s;
  // The empty list in memory wins over panel.picks, which still holds shape 0.
  s.memory.set<IndexList>(slots::mirror_selected_indices, IndexList{});
  s.frame();
  EXPECT_TRUE(s.painted("\u26a0 Please make at least one selection to mirror."));
  EXPECT_FALSE(s.painted("Apply Mirror"));
  EXPECT_FALSE(s.painted("Direction"));
  s.click("mirror_cancel");
  EXPECT_FALSE(s.panel.picks.has_value());
  EXPECT_FALSE(s.memory.contains(slots::mirror_selected_indices));
}

TEST(MirrorMenu, PickerClicksOutsideTheDiamondChooseTheDirection) {
  Sidebar s;
  s.frame();
  const Vec2 c = s.controls["mirror_direction_picker"].center();
  struct Case {
    Vec2 offset;
    std::uint8_t expected;
  };
  // The order matters: the cases share one panel, and a click that maps to no direction keeps the
  // old value. The clicks near the centre, (10, -12) and (-20, 4), expect what the case before
  // them left, 1 and 3.
  const Case cases[] = {
      {{63, 0}, 1}, {{10, -12}, 1}, {{0, -63}, 2}, {{-63, 5}, 0}, {{3, 63}, 3}, {{-20, 4}, 3},
  };
  for (const Case& k : cases) {
    s.click_at(c + k.offset);
    EXPECT_EQ(s.panel.direction, k.expected) << k.offset.x << "," << k.offset.y;
  }
}

TEST(MirrorMenu, ApplyMirrorsAsACopyAndCloses) {
  Sidebar s;
  s.panel.copy = true;
  // Direction 1 is right, the value the picker test expects for a click at (63, 0).
  s.panel.direction = 1;
  s.click("mirror_apply");
  EXPECT_TRUE(s.changed);
  ASSERT_EQ(s.drawing.shapes().size(), 2u);
  // The original stays at index 0 and the copy follows it, with its left edge expected at x = 10.
  EXPECT_EQ(s.drawing.shapes()[1].name, "Box_mirrored");
  EXPECT_FLOAT_EQ(get_shape_bounds(s.drawing.shapes()[1]).min_x, 10.0f);
  EXPECT_FALSE(s.panel.picks.has_value());
  EXPECT_FALSE(s.memory.contains(slots::mirror_selected_indices));
}

TEST(MirrorPickerPaint, TriangleAndTheCurrentArrowInRed) {
  RecordingPainter painter;
  const Vec2 c{100, 100};
  paint_mirror_picker(painter, c, MirrorDirection::up);
  const auto convex = painter.of_kind(Kind::convex);
  ASSERT_EQ(convex.size(), 1u);
  EXPECT_EQ(convex[0].color, (Color32{255, 255, 255, 255}));
  const float k = 50.0f / 3.0f;
  // With k about 16.67 the apex is at y = 83.33 and the base at y = 116.67; the points are
  // compared in the order in which the path is built.
  EXPECT_EQ(convex[0].path, (std::vector<Vec2>{{100, 100 - k}, {100 - k, 100 + k}, {100 + k, 100 + k}}));
  const auto outline = painter.of_kind(Kind::polyline);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].color, (Color32{0, 0, 255, 255}));
  EXPECT_EQ(outline[0].width, 2.0f);
  // Each arrow's shaft runs from 57.5 to 70 points out; only "up" is red.
  std::size_t red = 0;
  for (const widgets::Shape& line : painter.of_kind(Kind::line)) {
    EXPECT_EQ(line.width, 3.0f);
    if (line.color == Color32{255, 0, 0, 255}) {
      ++red;
      // The shaft starts at y = 42.5 and both head strokes start at the tip, y = 30, so the limit
      // of 42.5 holds for the start of the three red lines.
      EXPECT_LE(line.rect.min.y, 100.0f - 57.5f);
    } else {
      EXPECT_EQ(line.color, (Color32{160, 160, 160, 255}));
    }
  }
  // One shaft and two head strokes make three lines for the current arrow.
  EXPECT_EQ(red, 3u);
  const auto lines = painter.of_kind(Kind::line);
  const bool up_shaft = std::any_of(lines.begin(), lines.end(), [](const widgets::Shape& l) {
    // A recorded line keeps its start in min and its end in max, unsorted, so min.y is the larger
    // one for an arrow that points up.
    return l.rect.min == Vec2{100, 42.5f} && l.rect.max == Vec2{100, 30};
  });
  EXPECT_TRUE(up_shaft);
}

}  // namespace mirror_menu_tests
}  // namespace app::drawing_ops
