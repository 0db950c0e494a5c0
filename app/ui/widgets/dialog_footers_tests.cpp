#include "app/ui/widgets/dialog_footers.hpp"

#include <gtest/gtest.h>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace dialog_footers_tests {

using Kind = Shape::Kind;
using A = DialogFooterAction;

input::InputSnapshot escape_input() {
  input::InputSnapshot input;
  input.keys.push_back({input::Key::escape, true, false, {}});
  return input;
}

// A dialog's footer drawn frame after frame with the frame's Escape state.
struct FooterBench {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  bool primary_enabled = true;
  bool consumed_before = false;  // something used this frame's Escape first
  A action = A::None;

  void frame(const input::InputSnapshot& input = {}) {
    ui.frame([&](Region& r) {
      keyboard_shortcuts::begin_escape_frame(memory);
      if (consumed_before) memory.set(slots::escape_consumed, true);
      action = dialog_footer(r, {memory, input}, "Cancel", "Save", primary_enabled);
    });
  }
  Vec2 centre_of(std::string_view text) {
    for (const Shape& s : ui.painter().of_kind(Kind::text)) {
      if (s.text == text) return s.rect.center();
    }
    ADD_FAILURE() << "no " << text;
    return {};
  }
  // A click on the button; `escape` is pressed in the click's last frame.
  A click(std::string_view button, bool escape = false) {
    frame();
    ui.pointer_at(centre_of(button));
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame(escape ? escape_input() : input::InputSnapshot{});
    return action;
  }
  bool consumed() const { return memory.get_or(slots::escape_consumed, false); }
};

TEST(DialogFooter, ClicksAndEscape) {
  const struct {
    const char* name;
    const char* button;  // nullptr: no click
    bool enabled, escape, consumed_before;
    A action;
    bool consumed_after;
  } cases[] = {
      {"cancel click", "Cancel", true, false, false, A::Cancel, false},
      {"primary click", "Save", true, false, false, A::Primary, false},
      {"disabled primary click", "Save", false, false, false, A::None, false},
      {"escape", nullptr, true, true, false, A::Cancel, true},
      {"escape with a disabled primary", nullptr, false, true, false, A::Cancel, true},
      {"cancel click with escape", "Cancel", true, true, false, A::Cancel, false},
      {"primary click with escape", "Save", true, true, false, A::Primary, false},
      {"escape already used", nullptr, true, true, true, A::None, true},
  };
  for (const auto& c : cases) {
    FooterBench bench;
    bench.primary_enabled = c.enabled;
    bench.consumed_before = c.consumed_before;
    A action;
    if (c.button) {
      action = bench.click(c.button, c.escape);
    } else {
      bench.frame(c.escape ? escape_input() : input::InputSnapshot{});
      action = bench.action;
    }
    EXPECT_EQ(action, c.action) << c.name;
    EXPECT_EQ(bench.consumed(), c.consumed_after) << c.name;
  }
}

TEST(DialogFooter, OneEscapeClosesOneOfTwoDialogs) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  const input::InputSnapshot escape = escape_input();
  for (bool routed : {false, true}) {
    A first = A::None;
    A second = A::None;
    bool closed = false;
    ui.frame([&](Region& r) {
      keyboard_shortcuts::begin_escape_frame(memory);
      if (routed) memory.set(slots::escape_dismiss_dialog, true);
      first = dialog_footer(r, {memory, escape}, "Cancel", "Download", true);
      second = dialog_footer_with_summary(r, {memory, escape}, "", "Cancel", "Save", true);
      closed = dialog_footer_close(r, {memory, escape});
    });
    EXPECT_EQ(first, A::Cancel) << routed;
    EXPECT_EQ(second, A::None) << routed;
    EXPECT_FALSE(closed) << routed;
  }
}

TEST(DialogFooterWithSummary, EmptyTextsLeaveTheirPiecesOut) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  const input::InputSnapshot none;
  Rect region;
  ui.frame([&](Region& r) {
    region = r.max_rect();
    dialog_footer_with_summary(r, {memory, none}, "", "Close", "", true);
  });
  EXPECT_EQ(ui.painter().texts(), std::vector<std::string>{"Close"});
  // The cancel button stands at the right edge.
  const auto fills = ui.painter().of_kind(Kind::rect_filled);
  ASSERT_FALSE(fills.empty());
  EXPECT_FLOAT_EQ(fills.back().rect.max.x, region.max.x);

  ui.frame([&](Region& r) { dialog_footer_with_summary(r, {memory, none}, "3 toolpaths", "Cancel", "Save…", true); });
  const auto texts = ui.painter().of_kind(Kind::text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "3 toolpaths");
  EXPECT_EQ(texts[0].points, 11.0f);
  // Right to left: the primary button at the edge, the cancel button left of it.
  EXPECT_EQ(texts[1].text, "Save…");
  EXPECT_EQ(texts[2].text, "Cancel");
  EXPECT_LT(texts[2].rect.max.x, texts[1].rect.min.x);
}

TEST(DialogFooterClose, ClickOrEscape) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  bool closed = false;
  auto draw = [&](const input::InputSnapshot& input) {
    return [&, input](Region& r) {
      keyboard_shortcuts::begin_escape_frame(memory);
      closed = dialog_footer_close(r, {memory, input});
    };
  };
  ui.frame(draw({}));
  EXPECT_FALSE(closed);
  const Vec2 at = ui.painter().of_kind(Kind::text).at(0).rect.center();
  ui.click(at, draw({}));
  EXPECT_TRUE(closed);
  ui.pointer_away();
  ui.frame(draw(escape_input()));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(memory.get_or(slots::escape_consumed, false));
}

}  // namespace dialog_footers_tests
}  // namespace app::widgets
