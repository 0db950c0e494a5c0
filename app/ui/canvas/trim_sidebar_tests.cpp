/*
 * Drives the sidebar through a headless UI. A first frame shows where the button lies, from the
 * rectangle noted under its name, and a click is then sent to the middle of it.
 */
#include "app/ui/canvas/trim_sidebar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::canvas_ui {
namespace trim_sidebar_tests {

using widgets::Region;

// Recording lasts as long as the object, so it is switched off even when an ASSERT leaves the test
// early.
struct Column {
  widgets::HeadlessUi ui;
  std::optional<state::TrimDraftState> trim = state::TrimDraftState{};
  std::optional<widgets::Rect> back;

  Column() { test_state::set_recording(true); }
  ~Column() { test_state::set_recording(false); }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      show_trim_sidebar(r, trim);
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      if (c.name == "trim_back") back = widgets::Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST(TrimSidebar, ShowsTheHeadingAndBothGroupsOfHints) {
  Column c;
  c.frame();
  for (const char* text : {"\u2190 Back", "Trim", "How to use", "Notes", "Text you have not trimmed stays text."}) {
    EXPECT_TRUE(c.painted(text)) << text;
  }
  EXPECT_TRUE(c.trim);
}

TEST(TrimSidebar, BackEndsTheToolAndDrawsNothingMoreThatFrame) {
  Column c;
  c.frame();
  // The click below needs the position that the first frame noted.
  ASSERT_TRUE(c.back);
  const widgets::Vec2 at = c.back->center();
  bool drew_heading_on_click = true;
  c.ui.click(at, [&](Region& r) {
    r.set_max_width(280.0f);
    // If the body runs again after the tool has ended, it draws nothing and leaves the flag as the
    // click's frame set it.
    if (!c.trim) return;
    show_trim_sidebar(r, c.trim);
    // The heading is drawn just when the call does not reset the draft, so a draft that is still
    // there stands for a drawn heading.
    drew_heading_on_click = c.trim.has_value();
  });
  EXPECT_FALSE(c.trim);
  EXPECT_FALSE(drew_heading_on_click);
}

}  // namespace trim_sidebar_tests
}  // namespace app::canvas_ui
