/*
 * Draws the read-only sidebars without a window and checks the texts they paint. The Sidebar
 * fixture keeps one MeasureState across frames; a test changes that state directly, draws a frame
 * and counts exact strings. Buttons are found through the control rectangles recorded while
 * drawing, so recording has to be on before the first frame. The joined path and node edit panels
 * need no state of their own and are drawn together in a single frame.
 */
#include "app/ui/drawing_ops/read_only_menus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace read_only_menus_tests {

using state::PointF32;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;

struct Sidebar {
  HeadlessUi ui{false, {800.0f, 2000.0f}};
  state::MeasureState measure;
  std::string unit = "mm";
  int decimals = 3;
  std::map<std::string, Rect> controls;

  Sidebar() {
    test_state::set_recording(true);
    // With mode 0 the panel treats point 1 as missing; the tests set 1 together with `first` to
    // have it shown.
    measure.mode = 0;
  }
  // Recording is kept in test_state, outside this object, so it is switched off again for the
  // tests that follow.
  ~Sidebar() { test_state::set_recording(false); }
  void body(Region& r) {
    r.set_max_width(300.0f);
    show_measure_sidebar(r, measure, unit, decimals);
  }
  void frame() {
    // Starting from an empty map and painter makes count() and `controls` speak of this frame
    // alone.
    controls.clear();
    ui.painter().clear();
    ui.frame([&](Region& r) { body(r); });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  std::size_t count(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    // Compares whole painted texts, so a label that wrapping splits over lines counts as none.
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }
};

TEST(MeasureSidebar, RowsFollowThePointsSet) {
  Sidebar s;
  s.frame();
  EXPECT_EQ(s.count("Measure Tool"), 1u);
  EXPECT_EQ(s.count("Point 1:"), 1u);
  EXPECT_EQ(s.count("Click to set"), 1u);
  EXPECT_EQ(s.count("Point 2:"), 0u);
  EXPECT_EQ(s.count("Move cursor over canvas"), 1u);
  EXPECT_EQ(s.count("How to use"), 1u);
  EXPECT_EQ(s.count("\u2022 Measurements will be displayed"), 1u);

  s.measure.mode = 1;
  s.measure.first = {0, 0};
  // The live point fills the Cursor row only. Point 2 still asks for a click, which is why "Click
  // to set" is again found once.
  s.measure.live = PointF32{1, 2};
  s.frame();
  EXPECT_EQ(s.count("(0.000, 0.000) mm"), 1u);
  EXPECT_EQ(s.count("(1.000, 2.000) mm"), 1u);
  EXPECT_EQ(s.count("Point 2:"), 1u);
  EXPECT_EQ(s.count("Click to set"), 1u);
  EXPECT_EQ(s.count("How to use"), 1u);
  EXPECT_FALSE(s.controls.contains("measure_clear"));

  // A 3-4-5 triangle: the distance is 5 and the angle atan(4/3), about 53.13, shown as 53.1.
  s.measure.second = PointF32{3, 4};
  s.frame();
  for (const char* wanted : {"Measurements", "Distance:", "5.000 mm", "Angle:", "53.1\u00b0", "Delta:",
                             "X 3.000, Y 4.000 mm"}) {
    EXPECT_EQ(s.count(wanted), 1u) << wanted;
  }
  EXPECT_EQ(s.count("How to use"), 0u);
  ASSERT_TRUE(s.controls.contains("measure_clear"));
  // The rectangle comes from the frame before; the click draws the body itself, so the button sees
  // the pointer.
  s.ui.click(s.controls["measure_clear"].center(), [&](Region& r) { s.body(r); });
  EXPECT_FALSE(s.measure.second);
  EXPECT_FALSE(s.measure.live);
}

TEST(MeasureSidebar, InchProjectsReadFourDecimalsAndTheAngleOne) {
  Sidebar s;
  s.unit = "in";
  // Four decimals apply to points, distance and offsets; the angle keeps its single decimal.
  s.decimals = 4;
  s.measure.mode = 1;
  s.measure.first = {0, 0};
  s.measure.second = PointF32{3, 4};
  s.frame();
  for (const char* wanted : {"Options", "Snap to points", "(0.0000, 0.0000) in", "(3.0000, 4.0000) in", "5.0000 in",
                             "53.1\u00b0", "X 3.0000, Y 4.0000 in"}) {
    EXPECT_EQ(s.count(wanted), 1u) << wanted;
  }
}

TEST(ReadOnlySidebars, JoinedPathAndNodeEditShowTheirLines) {
  HeadlessUi ui;
  core::drawing::JoinedPath path;
  path.segments.push_back(core::drawing::LineSegment{{0, 0}, {10, 0}});
  path.segments.push_back(core::drawing::ArcSegment{5, 0, 5, 0, 3.14f, false, 0});
  ui.frame([&](Region& r) {
    r.set_max_width(600.0f);
    show_edit_joined_path(r, core::drawing::Shape("Path", 0, path));
    show_node_edit_sidebar(r);
  });
  const std::vector<std::string> texts = ui.painter().texts();
  for (const char* wanted : {"Joined Path", "Segments: 2", "Closed: No", "Use Join tools to modify.", "Node Edit",
                             "Shift constrains moves to horizontal or vertical."}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
  }
}

}  // namespace read_only_menus_tests
}  // namespace app::drawing_ops
