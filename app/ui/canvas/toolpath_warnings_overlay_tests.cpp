/*
 * Paints lists of warnings into a recorder and checks the texts, the box and the rectangles noted
 * for tests. One call of the helper stands for one frame: it empties the noted controls before
 * painting and takes them again afterwards, so a result holds nothing from an earlier call.
 * Different canvas sizes make the box fit, shorten its text or leave it out.
 */
#include "app/ui/canvas/toolpath_warnings_overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {
namespace toolpath_warnings_overlay_tests {

using widgets::Shape;

// The number in the text makes the warnings differ and depends only on the position, so the first
// five of nine equal the first five of seven.
std::vector<std::string> warnings(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back("Toolpath \"P\": Shape \"Circle " + std::to_string(i + 1) +
                  "\" skipped: tool too large for this circle.");
  }
  return out;
}

// What one frame paints and notes over a canvas.
struct Shown {
  std::vector<std::string> texts;
  std::vector<Shape> boxes;
  std::vector<test_state::NamedRect> controls;
};
Shown show(const std::vector<std::string>& list, canvas::Rect canvas = {100, 50, 1100, 750}) {
  test_state::set_recording(true);
  test_state::take_controls();
  widgets::RecordingPainter painter;
  show_toolpath_warnings(painter, list, canvas, true);
  Shown out{painter.texts(), painter.of_kind(Shape::Kind::rect_filled), test_state::take_controls()};
  test_state::set_recording(false);
  return out;
}

TEST(ToolpathWarningsOverlay, ListsTheWarningsInABoxAtTheBottomLeft) {
  EXPECT_TRUE(show({}).texts.empty());
  EXPECT_TRUE(show({}).controls.empty());

  const Shown two = show(warnings(2));
  EXPECT_EQ(two.texts, warnings(2));
  ASSERT_EQ(two.boxes.size(), 1u);
  const widgets::Rect box = two.boxes[0].rect;
  // The canvas spans x 100 to 1100 and y 50 to 750, so the margin of 8 puts the left edge at 108
  // and the bottom at 742.
  EXPECT_FLOAT_EQ(box.min.x, 108.0f);
  EXPECT_FLOAT_EQ(box.max.y, 742.0f);
  // One rectangle for the box and one for each of the two lines.
  ASSERT_EQ(two.controls.size(), 3u);
  EXPECT_EQ(two.controls[0].name, "project_toolpath_warnings");
  EXPECT_EQ(two.controls[1].name, "project_toolpath_warning_0");
  EXPECT_EQ(two.controls[2].name, "project_toolpath_warning_1");
  // The lines lie inside the box, one under the other.
  EXPECT_GT(two.controls[2].rect.y, two.controls[1].rect.y);
  EXPECT_LE(two.controls[2].rect.y + two.controls[2].rect.height, box.max.y);
}

TEST(ToolpathWarningsOverlay, ManyOrLongWarningsAreCountedOrCut) {
  struct Case {
    const char* what;
    std::size_t count;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> nine = warnings(9);
  const Case cases[] = {
      {"as many as fit", kMostToolpathWarningLines,
       std::vector<std::string>(nine.begin(), nine.begin() + kMostToolpathWarningLines)},
      {"one more than fit",
       kMostToolpathWarningLines + 1,
       [&] {
         std::vector<std::string> v(nine.begin(), nine.begin() + kMostToolpathWarningLines - 1);
         v.push_back("And 2 more warnings.");
         return v;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(warnings(c.count)).texts, c.expected) << c.what;
  }
  // Called directly because painting does not reach the singular: the shortest list that is cut
  // has 7 warnings and leaves 7 - 5 = 2.
  EXPECT_EQ(more_toolpath_warnings_line(1), "And 1 more warning.");

  // A narrow canvas cuts each line; one too low for the box shows nothing.
  const Shown narrow = show(warnings(1), {0, 0, 160, 400});
  ASSERT_EQ(narrow.texts.size(), 1u);
  // The three bytes are "…" in UTF-8.
  EXPECT_TRUE(narrow.texts[0].ends_with("\xE2\x80\xA6")) << narrow.texts[0];
  EXPECT_LT(narrow.texts[0].size(), warnings(1)[0].size());
  // From the bottom at 30, margin and padding take 8 + 12, which leaves 10 points for three lines
  // of text.
  EXPECT_TRUE(show(warnings(3), {0, 0, 800, 30}).texts.empty());
  // A width of 10 gives 10 - 28 = -18 points of room, so nothing is laid out at all.
  EXPECT_TRUE(show(warnings(3), {0, 0, 10, 400}).texts.empty());
}

}  // namespace toolpath_warnings_overlay_tests
}  // namespace app::canvas_ui
