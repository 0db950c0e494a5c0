/*
 * Checks the fields, headings, list rows and panel bodies without a window or renderer. Each test
 * runs its widgets in HeadlessUi frames, then compares the returned Response and the shapes held
 * by the recording painter with expected sizes, colours and texts. The recorder is cleared when a
 * frame begins, so the shapes belong to the last frame run. Tests of hover, focus or typing set
 * the input between frames and run the same body again.
 */
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace fields_tests {

using Kind = Shape::Kind;
using theme::Color32;

TEST(TextFields, DarkBoxAroundTheEditorLightLeavesImGuisOwn) {
  for (bool light : {false, true}) {
    HeadlessUi ui(light);
    std::string text = "12.5";
    Response r;
    // The dark case asks for less than the minimum of 24 to show that the box is raised; the light
    // case asks for more than one line to show that the height is kept.
    const float asked = light ? 30.0f : 10.0f;
    ui.frame([&](Region& region) { r = shape_menu_text_edit_sized_with_hint(region, {120.0f, asked}, text, "Depth"); });
    // The recorder holds what goes through the program's painter. ImGui draws its own frame and
    // the edited text into its draw lists, so neither appears here.
    const auto fills = ui.painter().of_kind(Kind::rect_filled);
    if (light) {
      EXPECT_TRUE(fills.empty());
      EXPECT_NEAR(r.rect.width(), 120.0f, 1e-3f);
      EXPECT_NEAR(r.rect.height(), 30.0f, 1e-3f);  // exactly the size asked for
      continue;
    }
    ASSERT_EQ(fills.size(), 1u);
    const Rect box = fills[0].rect;
    EXPECT_EQ(fills[0].color, Color32::hex(0x282931));
    EXPECT_EQ(fills[0].rounding.nw, 8);
    const auto strokes = ui.painter().of_kind(Kind::rect_stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].color, Color32::hex(0x383A44));
    EXPECT_FLOAT_EQ(strokes[0].width, 1.0f);
    EXPECT_NEAR(box.height(), 24.0f, 1e-3f);  // 10 asked
    EXPECT_NEAR(box.width(), 120.0f, 1e-3f);
    // The editor starts 5 + 1 in; ImGui keeps its own 4 before the text.
    EXPECT_NEAR(r.rect.min.x - box.min.x, 6.0f, 1e-3f);
    EXPECT_NEAR(box.max.x - r.rect.max.x, 6.0f, 1e-3f);
  }
}

TEST(TextFields, UnitIsPaintedNeverEdited) {
  struct Case {
    bool light;
    const char* unit;
  };
  // The empty unit must leave no text shape at all, not an empty one.
  for (const Case c : {Case{false, "mm"}, Case{true, "mm"}, Case{false, ""}}) {
    HeadlessUi ui(c.light);
    std::string text = "3";
    Response r;
    ui.frame([&](Region& region) { r = unit_text_field(region, text, c.unit, 100.0f); });
    EXPECT_EQ(text, "3");
    const auto texts = ui.painter().of_kind(Kind::text);
    if (std::string(c.unit).empty()) {
      EXPECT_TRUE(texts.empty());
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "mm");
    EXPECT_FLOAT_EQ(texts[0].points, 11.0f);
    EXPECT_EQ(texts[0].color, theme::weak_text_color(!c.light));
    // The same end is expected in both themes: the dark editor stops at 94, plus the inset of 6,
    // minus 8 gives 92, and the light one stops at 100, minus 8 gives 92.
    EXPECT_NEAR(texts[0].rect.max.x, 100.0f - 8.0f, 1e-3f) << c.light;
  }
}

TEST(TextFields, PasswordFieldMasksWhatItShowsAndKeepsTheTextClear) {
  HeadlessUi ui;
  std::string secret;
  Response r;
  auto body = [&](Region& region) { r = shape_menu_text_edit_singleline_inner(region, secret, true); };
  // This frame lays the field out, so that its centre is known for the click that activates the
  // editor.
  ui.frame(body);
  ui.click(r.rect.center(), body);
  ImGui::GetIO().AddInputCharacter('p');
  ImGui::GetIO().AddInputCharacter('w');
  ui.frame(body);
  ui.frame(body);
  EXPECT_EQ(secret, "pw");
  // ImGui draws a password field with a special font that has only a fallback glyph, so each
  // character shows as that glyph while the string keeps what was typed.
  const ImFontGlyph* shown = ImGui::GetCurrentContext()->InputTextPasswordFont.FallbackGlyph;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Codepoint, '*');
}

TEST(TextFields, SinglelineFieldFillsTheRegionAndFollowsItsIdentity) {
  HeadlessUi ui;
  std::string text;
  Response a;
  Response b;
  ui.frame([&](Region& region) {
    region.set_max_width(200.0f);
    a = shape_menu_text_edit_singleline_inner(region, text, false, "name");
    region.add_space(30.0f);
    b = shape_menu_text_edit_singleline_inner(region, text, false, "name");
  });
  // The dark frame takes 5 of margin and 1 of stroke on each side, 12 together, and the Response
  // measures the editor inside it.
  EXPECT_NEAR(a.rect.width(), 200.0f - 12.0f, 1e-3f);
  EXPECT_EQ(a.id, b.id);  // the same name, whatever the place
}

TEST(TextFields, MultilineKeepsItsRowsAndGrows) {
  HeadlessUi ui;
  float line = 0.0f;
  // The line height is read inside a frame, where ImGui has the current font set, and serves as
  // the unit for the expected heights.
  ui.frame([&](Region&) { line = ImGui::GetTextLineHeight(); });
  ASSERT_GT(line, 0.0f);
  struct Case {
    std::string text;
    int rows;
    int expected_rows;
  };
  // The first text has fewer lines than the rows asked for and keeps 3; the second has five line
  // breaks, so its 6 lines win over 3.
  for (const Case& c : {Case{"short", 3, 3}, Case{"1\n2\n3\n4\n5\n6", 3, 6}}) {
    std::string text = c.text;
    Response r;
    ui.frame([&](Region& region) { r = shape_menu_text_multiline(region, text, c.rows); });
    // The extra 4 is the editor's vertical margin of 2, above and below.
    EXPECT_NEAR(r.rect.height(), float(c.expected_rows) * line + 4.0f, 1e-3f) << c.text;
  }
  // Light: a white box with a grey outline, radius 4.
  HeadlessUi light(true);
  std::string text;
  light.frame([&](Region& region) { shape_menu_text_multiline(region, text, 2); });
  const auto fills = light.painter().of_kind(Kind::rect_filled);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, Color32::hex(0xFFFFFF));
  EXPECT_EQ(fills[0].rounding.nw, 4);
}

TEST(Headings, SpacingSizeAndColour) {
  struct Case {
    bool light;
    bool left_toolbar;
    Color32 color;
  };
  // In the dark theme the secondary label colour is expected to equal the weak text colour; in the
  // light theme the two kinds of heading differ.
  for (const Case c : {Case{false, false, theme::weak_text_color(true)}, Case{true, false, Color32::hex(0x5C6068)},
                       Case{true, true, theme::text_color(false)}}) {
    HeadlessUi ui(c.light);
    float after = 0.0f;
    ui.frame([&](Region& region) {
      if (c.left_toolbar) left_toolbar_section_heading(region, "Tools");
      else section_heading(region, "Tools");
      after = region.cursor().y;
    });
    const auto texts = ui.painter().of_kind(Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    // The window has no padding, so the top of the text shows just the space of 4 added before the
    // label.
    EXPECT_FLOAT_EQ(texts[0].rect.min.y, 4.0f);
    EXPECT_FLOAT_EQ(texts[0].points, 13.0f);
    EXPECT_EQ(texts[0].color, c.color);
    EXPECT_NEAR(after, texts[0].rect.max.y + 8.0f + 8.0f, 1e-3f);  // item spacing, then 8
  }
}

TEST(ListRowLabel, EllipsisTooltipAndBackgrounds) {
  HeadlessUi ui;
  Response r;
  const std::string long_name = "A rather long toolpath name";
  auto body = [&](Region& region) {
    r = sidebar_list_row_truncated_clickable_label(region, false, long_name, 60.0f);
  };
  ui.frame(body);
  EXPECT_TRUE(r.truncated);
  ASSERT_EQ(ui.painter().texts().size(), 1u);
  EXPECT_TRUE(ui.painter().texts()[0].ends_with("\u2026"));
  EXPECT_TRUE(ui.painter().of_kind(Kind::rect_filled).empty());  // at rest: no background
  ui.pointer_at(r.rect.center());
  ui.frame(body);
  // The tooltip carries the whole name, not the shortened text painted in the row.
  EXPECT_EQ(ui.context().tooltips(), std::vector<std::string>{long_name});

  // Keyboard focus alone draws the background.
  ui.pointer_away();
  ui.frame(body);
  EXPECT_TRUE(ui.painter().of_kind(Kind::rect_filled).empty());
  // The id comes from the row's last Response and takes effect when the next frame begins. With
  // the pointer away and the row not selected, only focus can bring the background.
  ui.focus(r.id);
  ui.frame(body);
  EXPECT_TRUE(r.focused);
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).size(), 1u);

  HeadlessUi fits;
  // The pointer of a new HeadlessUi starts far outside the window, so the background here comes
  // from the selection alone.
  fits.frame([&](Region& region) { r = sidebar_list_row_truncated_clickable_label(region, true, "Pocket", 200.0f); });
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(fits.painter().texts(), std::vector<std::string>{"Pocket"});
  EXPECT_EQ(fits.painter().of_kind(Kind::rect_filled).size(), 1u);  // selected
}

TEST(PanelBodies, LeftMarginsAndRightViewportBottom) {
  for (bool compact : {true, false}) {
    HeadlessUi ui;
    Rect inner;
    // Starts as the opposite of the expected value, so the check fails if the toolbar callback
    // never runs.
    bool flag_seen = !compact;
    ui.frame([&](Region& region) {
      left_panel_scroll_body(region, compact, [&](Region& r, bool flag) {
        inner = r.max_rect();
        flag_seen = flag;
      });
    });
    EXPECT_FLOAT_EQ(inner.min.x, compact ? 2.0f : 8.0f);
    EXPECT_FLOAT_EQ(inner.max.x, 800.0f - (compact ? 2.0f : 8.0f));
    EXPECT_EQ(flag_seen, compact);
  }
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  const auto& key = app::slots::right_panel_viewport_bottom;
  float left = 0.0f;
  float bottom = 0.0f;
  auto body = [&](Region&) {
    // The child window stands in for the panel's scroll area: the scroll offset read by the body
    // is that of the current window.
    ImGui::BeginChild("right_panel_main_scroll", ImVec2(200.0f, 300.0f));
    Region panel = Region::root();
    bottom = panel.max_rect().max.y;
    right_panel_scroll_body(panel, memory, [&](Region& r) {
      left = r.cursor().x;
      // Content taller than the 300-high child gives it something to scroll.
      r.allocate_space({10.0f, 2000.0f});
    });
    ImGui::EndChild();
  };
  ui.frame(body);
  EXPECT_FLOAT_EQ(memory.get_or(key, -1.0f), bottom);  // no stored scrolling: offset 0
  EXPECT_FLOAT_EQ(left, 4.0f);
  ui.frame([&](Region&) {
    ImGui::BeginChild("right_panel_main_scroll", ImVec2(200.0f, 300.0f));
    // ImGui applies a requested scroll when the window next begins, so this frame only asks for 50
    // and the following one sees it. The tall dummy keeps the scrolling range; with short content
    // the offset would be clamped to 0.
    ImGui::SetScrollY(50.0f);
    ImGui::Dummy(ImVec2(10.0f, 2000.0f));
    ImGui::EndChild();
  });
  ui.frame(body);
  EXPECT_FLOAT_EQ(memory.get_or(key, -1.0f), bottom + 50.0f);
}

}  // namespace fields_tests
}  // namespace app::widgets
