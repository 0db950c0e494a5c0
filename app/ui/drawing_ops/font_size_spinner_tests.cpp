/*
 * Holds the size spinner's up arrow in the headless New Text panel and records the clock at each
 * change of the draft's size. The clock is passed in through TextPanelFrame, so the timing does
 * not depend on how fast the test runs.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/drawing_ops/text_menus.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace app::drawing_ops {
namespace font_size_spinner_tests {

using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;

class FontSizeSpinner : public core::fonts::test::FontFixture {};

// The New Text panel's size spinner held down for one second of a clock the
// test drives at 100 frames a second.
TEST_F(FontSizeSpinner, HoldingAnArrowStepsAtThePressThenAfterAPauseAtARepeatRate) {
  test_state::set_recording(true);
  HeadlessUi ui{false, {800.0f, 2400.0f}};
  ui_memory::UiMemory memory;
  core::project_store::ProjectStore store;
  input::InputSnapshot input;
  std::optional<TextDraftState> draft = TextDraftState{};
  draft->font = core::fonts::OpenSansRegular{};
  draft->size = 20.0f;
  draft->line_height = 1.0f;
  double now = 0.0;
  std::map<std::string, Rect> controls;
  const auto frame = [&] {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      const TextPanelFrame f{input, now, 1};
      show_text_creation_menu(r, memory, draft, store.project, f);
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  };
  // The first frame finds the arrow and the second puts the pointer over it, before any press.
  frame();
  ASSERT_TRUE(controls.contains("text_size_spin_up"));
  ui.pointer_at(controls["text_size_spin_up"].center());
  frame();

  ui.pointer_down();
  std::vector<double> steps;  // the clock at each step
  float size = draft->size;
  for (int i = 0; i <= 100; ++i) {
    now = i * 0.01;
    frame();
    // The panel gets the optional by reference, so it is checked before each read.
    ASSERT_TRUE(draft);
    if (draft->size != size) {
      EXPECT_FLOAT_EQ(draft->size, size + 0.5f) << "one step a frame at " << now;
      steps.push_back(now);
      size = draft->size;
    }
  }
  ui.pointer_up();
  now += 0.01;
  frame();
  test_state::set_recording(false);

  ASSERT_GE(steps.size(), 3u);
  EXPECT_DOUBLE_EQ(steps[0], 0.0) << "the press steps at once";
  EXPECT_NEAR(steps[1], 0.40, 0.0101) << "then waits 0.4 s";
  for (std::size_t k = 2; k < steps.size(); ++k) {
    // The tolerance is one 0.01 s frame plus a little for rounding.
    EXPECT_NEAR(steps[k] - steps[k - 1], 0.06, 0.0101) << "repeat " << k;
  }
  // 0.4 s of pause and 0.6 s of repeats every 0.06 s, with frame rounding.
  EXPECT_GE(steps.size(), 10u);
  // At best the steps fall at 0, 0.40, 0.46 and so on to 1.00, which is 12. If each wait runs a
  // frame late, 0.41 plus repeats of 0.07 leaves 10.
  EXPECT_LE(steps.size(), 12u);
  // Released: no more steps.
  const float held = draft->size;
  // Half a second exceeds the 0.4 s pause, so an arrow still held would step here.
  now += 0.5;
  frame();
  EXPECT_EQ(draft->size, held);
}

}  // namespace font_size_spinner_tests
}  // namespace app::drawing_ops
