/*
 * Drives the font picker through a headless interface, with a made-up font list placed in memory,
 * and checks the open state, the laid-out rows, the hover preview and the choice. Picker keeps the
 * state that lives between frames and the result of the latest one. Tests take their click targets
 * from that result, so at least one frame must run before anything can be clicked.
 */
#include "app/ui/drawing_ops/font_picker_combo.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::drawing_ops {
namespace font_picker_combo_tests {

using core::fonts::SystemFont;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;

FontType family(std::string name) { return SystemFont{std::move(name), std::nullopt, core::fonts::FontFaceStyle::Regular}; }

struct Picker {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  FontType current = family("Current");
  FontPickerTarget target = FontPickerTarget::new_text();
  bool loading = false;
  input::InputSnapshot input;
  FontPickerFrame last;
  bool any_popup = false;
  // Frames that reported a choice, kept because `last` is overwritten by the frames that follow.
  std::vector<FontPickerFrame> chosen_frames;

  // Names run from "Font 100" upwards, so "Current" is not in the list and any change of `current`
  // shows that a row was chosen.
  void with_fonts(int count) {
    std::vector<FontType> fonts;
    for (int i = 0; i < count; ++i) fonts.push_back(family("Font " + std::to_string(100 + i)));
    memory.set<FontList>(slots::cached_system_font_list, std::make_shared<const std::vector<FontType>>(fonts));
  }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(260.0f);
      last = show_pill_font_combobox(r, memory, 200.0f, "font_selector", current, target, loading, input);
      // Asked inside the frame, where ImGui has a current window; it sees any popup, not just the
      // picker's.
      any_popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    });
    if (last.chosen) chosen_frames.push_back(last);
    // Input lasts one frame, so a pushed Escape counts once.
    input = {};
  }
  void click(widgets::Vec2 at) {
    ui.pointer_at(at);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  // The first frame gives the pill its rectangle. Moving the pointer away afterwards leaves no row
  // hovered, so hover tests start from rest.
  void open() {
    frame();
    click(last.pill.center());
    ui.pointer_away();
    frame();
  }
  std::optional<FontType> new_preview() const { return memory.get<FontType>(slots::new_text_font_hover_preview); }
};

TEST(PillFontCombobox, LoadingFontsOpensNothing) {
  Picker p;
  p.loading = true;
  p.frame();
  p.click(p.last.pill.center());
  p.frame();
  EXPECT_FALSE(p.last.open);
  EXPECT_FALSE(p.any_popup);
  EXPECT_TRUE(p.last.rows.empty());
  EXPECT_EQ(p.last.shown, "Loading fonts\u2026");
}

TEST(PillFontCombobox, ShowsTheCurrentFontWhenNotLoading) {
  Picker p;
  p.with_fonts(3);
  p.frame();
  EXPECT_EQ(p.last.shown, "Current");
  EXPECT_FALSE(p.last.open);
}

TEST(PillFontCombobox, OpenListLaysOutOnlyVisibleRows) {
  Picker p;
  p.with_fonts(60);
  p.open();
  ASSERT_TRUE(p.last.open);
  EXPECT_TRUE(p.any_popup);
  ASSERT_FALSE(p.last.rows.empty());
  EXPECT_LT(p.last.rows.size(), 60u);
  const widgets::Rect first = p.last.rows.front().first;
  EXPECT_GT(first.width(), 180.0f);
  // The list is at most 240 high; the extra 40 allows for rows cut off at its edges.
  EXPECT_LE(p.last.rows.back().first.max.y - first.min.y, kFontListMaxHeight + 40.0f);
}

TEST(PillFontCombobox, RestingOnARowPublishesItsPreview) {
  Picker p;
  p.with_fonts(5);
  p.open();
  ASSERT_GE(p.last.rows.size(), 3u);
  // A copy is needed, because the next frame replaces `last` and its rows.
  const auto [row, font] = p.last.rows[2];
  p.ui.pointer_at(row.center());
  p.frame();
  EXPECT_EQ(p.last.hovered, font);
  EXPECT_FALSE(p.new_preview().has_value()) << "not before the rest";
  // Twelve frames add 12 / 60 = 0.2 s of rest to the frame that first hovered the row.
  for (int i = 0; i < 12; ++i) p.frame();  // 12 frames of 1/60 s
  EXPECT_EQ(p.new_preview(), font);
  EXPECT_EQ(p.current, family("Current")) << "hovering chooses nothing";
}

TEST(PillFontCombobox, ClickingARowChoosesIt) {
  Picker p;
  p.with_fonts(5);
  p.open();
  const auto [row, font] = p.last.rows[1];
  p.click(row.center());
  // Three frames make up the click, yet just one may report the choice.
  ASSERT_EQ(p.chosen_frames.size(), 1u);
  EXPECT_EQ(p.current, font);
  p.ui.pointer_away();
  p.frame();
  EXPECT_FALSE(p.last.open);
  EXPECT_FALSE(p.new_preview().has_value());
}

TEST(PillFontCombobox, EscapeClosesWithoutAChoiceAndDropsThePreview) {
  Picker p;
  p.with_fonts(5);
  p.open();
  const auto [row, font] = p.last.rows[0];
  p.ui.pointer_at(row.center());
  for (int i = 0; i < 14; ++i) p.frame();
  ASSERT_EQ(p.new_preview(), font);
  p.input.keys.push_back({input::Key::escape, true, false, {}});
  p.frame();
  // The first frame handles Escape, the second shows the picker already closed.
  p.frame();
  EXPECT_FALSE(p.last.open);
  EXPECT_EQ(p.current, family("Current"));
  EXPECT_FALSE(p.new_preview().has_value());
  EXPECT_TRUE(p.chosen_frames.empty());
}

TEST(PillFontCombobox, TextPanelShowsItsCurrentFontAfterClosing) {
  Picker p;
  p.target = FontPickerTarget::edit_shape(2);
  p.with_fonts(5);
  p.open();
  const auto [row, font] = p.last.rows[3];
  p.ui.pointer_at(row.center());
  for (int i = 0; i < 14; ++i) p.frame();
  auto preview = p.memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->font, font);
  p.input.keys.push_back({input::Key::escape, true, false, {}});
  p.frame();
  p.frame();
  // Unlike the new-text preview, this record survives the close: it goes back to the current font
  // and still names shape 2.
  preview = p.memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->font, family("Current"));
  EXPECT_EQ(preview->shape_index, 2u);
}

}  // namespace font_picker_combo_tests
}  // namespace app::drawing_ops
