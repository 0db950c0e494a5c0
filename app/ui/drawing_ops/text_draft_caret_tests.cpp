/*
 * Drives the draft's content field through real ImGui frames to check how its cursor and the
 * draft's caret follow each other. Panel holds the UI, memory and draft that have to live across
 * frames. Clicks and frames go through the field itself, while keys calls the arrow key handler
 * directly, outside a frame. The order matters: the field must have been edited once before it has
 * a stored cursor to compare.
 */
#include "app/ui/drawing_ops/text_draft_caret.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::drawing_ops {
namespace text_draft_caret_tests {

using widgets::HeadlessUi;
using widgets::Region;

struct Panel {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  state::TextDraftState draft;
  widgets::Response field;

  Panel() {
    draft.text = "abc";
    draft.anchored = true;
    draft.caret = 3;
  }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(260.0f);
      field = show_new_text_content_field(r, memory, draft, 3);
    });
  }
  // Moving, pressing and releasing get a frame each, so that ImGui sees them as separate steps of
  // one click.
  void click(widgets::Vec2 at) {
    ui.pointer_at(at);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  // Clicks into the field, then outside it: the field keeps its editing
  // state without the keyboard.
  void edit_then_leave() {
    frame();
    click(field.rect.center());
    click({700.0f, 500.0f});
  }
  bool keys(std::initializer_list<input::Key> pressed) {
    input::InputSnapshot in;
    for (input::Key k : pressed) in.keys.push_back({k, true, false, {}});
    return handle_draft_text_caret_arrow_keys(memory, draft, in);
  }
};

TEST(DraftTextFocus, PlacingTheTextOnTheCanvasGivesTheFieldTheKeyboard) {
  Panel p;
  p.frame();
  // Two frames without a request show that the field does not take the keyboard by itself.
  p.frame();
  EXPECT_NE(ImGui::GetActiveID(), p.field.id);
  p.memory.set<bool>(slots::new_text_focus_requested, true);
  p.frame();
  // ImGui acts on a focus request in the frame after it was made, hence the second frame.
  p.frame();
  EXPECT_EQ(ImGui::GetActiveID(), p.field.id);
  EXPECT_FALSE(p.memory.contains(slots::new_text_focus_requested));
}

TEST(DraftCaretKeys, LeftAtTheStartStillMovesTheFieldCursorAndRepaints) {
  Panel p;
  p.edit_then_leave();
  ASSERT_TRUE(p.keys({input::Key::right}));  // puts the field cursor at the caret, 3
  ASSERT_EQ(content_field_cursor(p.memory), 3u);
  // Set behind the field's back: the caret is at 0 while the stored cursor is still at 3.
  p.draft.caret = 0;
  // Clears the request left by the first key press, so the check below sees the second one alone.
  repaint_signal::take_request();
  EXPECT_TRUE(p.keys({input::Key::left}));
  // The caret cannot go below 0, yet the key counts as handled and the field's cursor is brought
  // back to 0.
  EXPECT_EQ(p.draft.caret, 0u);
  EXPECT_EQ(content_field_cursor(p.memory), 0u);
  EXPECT_TRUE(repaint_signal::take_request());
}

TEST(DraftCaretKeys, TwoLeftsMoveCaretAndCursorByTwoLetters) {
  Panel p;
  p.edit_then_leave();
  EXPECT_TRUE(p.keys({input::Key::left}));
  // The field is drawn between the presses without the keyboard, so its old cursor must not
  // overwrite the caret; it goes from 3 to 2 to 1.
  p.frame();
  EXPECT_TRUE(p.keys({input::Key::left}));
  EXPECT_EQ(p.draft.caret, 1u);
  EXPECT_EQ(content_field_cursor(p.memory), 1u);
}

TEST(DraftCaretKeys, IgnoredWhileTheFieldHasTheKeyboard) {
  Panel p;
  p.frame();
  p.click(p.field.rect.center());
  ASSERT_TRUE(p.field.focused);
  const std::size_t caret = p.draft.caret;
  repaint_signal::take_request();
  EXPECT_FALSE(p.keys({input::Key::left}));
  EXPECT_EQ(p.draft.caret, caret);
  EXPECT_FALSE(repaint_signal::take_request());
}

TEST(DraftCaretKeys, TheFieldCursorBecomesTheCaretWhileEditing) {
  Panel p;
  p.draft.text = "h\xC3\xA9llo";  // five characters, six bytes
  p.edit_then_leave();
  p.draft.caret = 2;
  ASSERT_TRUE(p.keys({input::Key::right}));  // caret 3, field cursor 3
  p.draft.caret = 0;                         // changed elsewhere
  p.click(p.field.rect.center());
  ASSERT_TRUE(p.field.focused);
  ASSERT_TRUE(content_field_cursor(p.memory).has_value());
  EXPECT_EQ(p.draft.caret, *content_field_cursor(p.memory));
  // The limit is five characters; counting bytes would allow 6.
  EXPECT_LE(p.draft.caret, 5u);
}

}  // namespace text_draft_caret_tests
}  // namespace app::drawing_ops
