/*
 * Tests label fitting, single tabs and whole bars by drawing them in a headless UI and reading
 * back the shapes, texts, tooltips and cursor. Bars paint the well's fill first and then one fill
 * for each tab, transparent or not, so the tests find tabs by index. Click tests draw one frame to
 * learn where a tab lies and then click its centre with the same body. Painted tabs are 2 smaller
 * than their cells, which is where the trailing - 2 in expected widths comes from.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::widgets {
namespace tabs_tests {

using Kind = Shape::Kind;
using theme::Color32;

TEST(TabLabelFit, Table) {
  HeadlessUi ui;
  const std::string cut_label = "Abcdefg hij";  // its first eight characters end in a space
  struct Case {
    const char* name;
    std::string label;
    float width;
    std::string text;
    float points;
    bool shortened;
  };
  // The + 10 in the widths is what fit_tab_label takes off again: 2 for the button's smaller size
  // and 2 * 4 of padding, leaving room for just the measured text. A width of 11 leaves 1, and -4
  // is raised to 1 and also ends at the least room of 1.
  const Case cases[] = {
      {"fits at 13", "Draw", text_width("Draw", 13.0f) + 10.0f, "Draw", 13.0f, false},
      {"fits at 12, not 12.5", "Simulate", text_width("Simulate", 12.0f) + 10.0f, "Simulate", 12.0f, false},
      {"fits at 11 only", "Simulate", text_width("Simulate", 11.0f) + 10.0f, "Simulate", 11.0f, false},
      {"one character not fitting", "W", 11.0f, "\u2026", 11.0f, true},
      {"cut after a space", cut_label, text_width("Abcdefg\u2026", 11.0f) + 10.0f, "Abcdefg\u2026", 11.0f, true},
      {"no width at all", "Draw", -4.0f, "\u2026", 11.0f, true},
  };
  for (const Case& c : cases) {
    const FittedLabel f = fit_tab_label(c.label, c.width, 4.0f);
    EXPECT_EQ(f.text, c.text) << c.name;
    EXPECT_FLOAT_EQ(f.points, c.points) << c.name;
    EXPECT_EQ(f.shortened, c.shortened) << c.name;
  }
}

TEST(SectionTab, TooltipOnlyWhenShortened) {
  for (bool narrow : {false, true}) {
    HeadlessUi ui;
    Response r;
    auto body = [&](Region& region) { r = section_tab_sized(region, false, "Toolpaths", narrow ? 30.0f : 200.0f, 26.0f, 6.0f); };
    ui.frame(body);
    // The tab's rectangle is known only after a frame has been laid out, so the pointer is placed
    // between two frames and hovering is read from the second.
    ui.pointer_at(r.rect.center());
    ui.frame(body);
    EXPECT_TRUE(r.hovered);
    EXPECT_EQ(ui.context().tooltips().size(), narrow ? 1u : 0u);
    if (narrow) {
      EXPECT_EQ(ui.context().tooltips()[0], "Toolpaths");
    }
    EXPECT_EQ(ui.context().cursor_request(), CursorShape::pointing_hand);
  }
}

TEST(SectionTab, ColoursRadiusAndTinyCells) {
  struct Case {
    bool light;
    bool selected;
    float radius;
    int painted_radius;
  };
  // The radii show the clamp at both ends: 300 is painted as 255 and -1 as 0, while 6 passes
  // through.
  for (const Case c : {Case{false, true, 300.0f, 255}, Case{true, true, -1.0f, 0}, Case{false, false, 6.0f, 6}}) {
    HeadlessUi ui(c.light);
    ui.frame([&](Region& region) { section_tab_sized(region, c.selected, "Draw", 120.0f, 26.0f, c.radius); });
    const auto fills = ui.painter().of_kind(Kind::rect_filled);
    ASSERT_EQ(fills.size(), 1u);
    const Color32 selected_fill = c.light ? Color32::hex(0xFFFFFF) : Color32::hex(0x343A48);
    EXPECT_EQ(fills[0].color, c.selected ? selected_fill : theme::kTransparent);
    EXPECT_EQ(fills[0].rounding.nw, c.painted_radius);
    EXPECT_NEAR(fills[0].rect.width(), 118.0f, 1e-3f);  // the cell less 2
    EXPECT_NEAR(fills[0].rect.height(), 24.0f, 1e-3f);
    const auto texts = ui.painter().of_kind(Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, c.selected ? theme::text_color(!c.light) : theme::secondary_label_color(!c.light));
  }
  // Less 2, these widths come to 0 or below, so the button's floor of 1 is what gets painted.
  for (float w : {2.0f, 0.5f, 0.0f}) {
    HeadlessUi ui;
    ui.frame([&](Region& region) { section_tab_sized(region, true, "Draw", w, 26.0f, 6.0f); });
    const auto fills = ui.painter().of_kind(Kind::rect_filled);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_GE(fills[0].rect.width(), 1.0f) << w;
  }
}

TEST(TabBars, NoLabelsDrawNothingAndKeepTheIndex) {
  HeadlessUi ui;
  // Started with a click reported, so that the checks pass only if the bars really return false
  // and the index they were given.
  TabPick a{true, 0};
  TabPick b{true, 0};
  TabPick c{true, 0};
  ui.frame([&](Region& region) {
    a = primary_view_tab_bar_pick(region, 3, {});
    b = sidebar_section_tab_bar_pick(region, 2, {}, 4);
    c = compact_section_tab_bar_pick_with_hints(region, 1, {});
  });
  EXPECT_EQ(a, (TabPick{false, 3}));
  EXPECT_EQ(b, (TabPick{false, 2}));
  EXPECT_EQ(c, (TabPick{false, 1}));
  EXPECT_TRUE(ui.painter().shapes().empty());
}

TEST(TabBars, PrimaryViewTabWidthLimits) {
  HeadlessUi ui;
  const std::array<float, 2> widths{text_width("Draw", 13.0f), text_width("Simulate", 13.0f)};
  const float widest = std::max(widths[0], widths[1]);
  EXPECT_FLOAT_EQ(primary_view_tab_width(5000.0f, widths), std::max(96.0f, widest + 32.0f));
  // The share is (10 - 10) / 2 = 0 here, so the floor of 24 decides.
  EXPECT_FLOAT_EQ(primary_view_tab_width(10.0f, widths), 24.0f);
  // The share is 95, below the least wanted width of 96, so it decides whatever the labels
  // measure.
  EXPECT_FLOAT_EQ(primary_view_tab_width(200.0f, widths), (200.0f - 6.0f - 2.0f - 2.0f) / 2.0f);
}

TEST(TabBars, PrimaryViewBarClicksAndWell) {
  for (bool light : {false, true}) {
    HeadlessUi ui(light);
    const std::array<std::string, 2> labels{"Draw", "Simulate"};
    TabPick pick;
    auto body = [&](Region& region) { pick = primary_view_tab_bar_pick(region, 0, labels); };
    ui.frame(body);
    const auto fills = ui.painter().of_kind(Kind::rect_filled);
    ASSERT_EQ(fills.size(), 3u);  // the well, then the two tabs
    const Rect well = fills[0].rect;
    const Rect first = fills[1].rect;
    // The tabs sit 3 in: the dark well's 1-point stroke and margin 2, or the light one's margin 3.
    EXPECT_NEAR(first.min.x - well.min.x, 3.0f, 1e-3f) << light;
    EXPECT_NEAR(first.min.y - well.min.y, 3.0f + 1.0f, 1e-3f) << light;  // the 26-high button centred in 28
    EXPECT_NEAR(well.min.y, 4.0f, 1e-3f);  // 4 points of space before
    EXPECT_FALSE(pick.first);
    // The body overwrites pick each time it runs, so the value checked next comes from the last
    // frame that the click draws.
    ui.click(fills[2].rect.center(), body);
    EXPECT_EQ(pick, (TabPick{true, 1}));
  }
}

TEST(TabBars, TwoOptionBarReportsClicksOnTheSelectedTabAndFillsTheWidth) {
  HeadlessUi ui;
  std::optional<bool> picked;
  Rect first_tab;
  auto body = [&](Region& region) {
    region.set_max_width(300.0f);
    picked = sidebar_two_option_tab_bar(region, true, "CNC", "Laser");
  };
  ui.frame(body);
  EXPECT_FALSE(picked.has_value());
  const auto fills = ui.painter().of_kind(Kind::rect_filled);
  ASSERT_EQ(fills.size(), 3u);  // the unselected tab paints a transparent fill
  EXPECT_NEAR(fills[0].rect.width(), 300.0f, 1e-3f);
  first_tab = fills[1].rect;
  // The well's 300 less its inset of 6 is 294. Less the gap and halved, that is 146 for a cell and
  // 144 for the painted tab.
  EXPECT_NEAR(first_tab.width(), (294.0f - 2.0f) * 0.5f - 2.0f, 1e-3f);
  // The first tab is already the selected one, and clicking it must still yield a value.
  ui.click(first_tab.center(), body);
  ASSERT_TRUE(picked.has_value());
  EXPECT_TRUE(*picked);
}

TEST(TabBars, SidebarSectionBarShowsTheFirstTabsAndShares) {
  HeadlessUi ui;
  const std::array<std::string, 3> labels{"One", "Two", "Three"};
  ui.frame([&](Region& region) {
    region.set_max_width(206.0f);
    sidebar_section_tab_bar_pick(region, 0, labels, 2);
  });
  EXPECT_EQ(ui.painter().texts(), (std::vector<std::string>{"One", "Two"}));
  const auto fills = ui.painter().of_kind(Kind::rect_filled);
  ASSERT_EQ(fills.size(), 3u);
  // 206 less the inset leaves 200, which two tabs share as 99 each, painted 97 wide. The third
  // label counts neither in the texts nor in the sharing.
  EXPECT_NEAR(fills[1].rect.width(), (200.0f - 2.0f) / 2.0f - 2.0f, 1e-3f);
}

TEST(TabBars, HuggingBarIsAsWideAsItsTabs) {
  HeadlessUi ui;
  ui.frame([&](Region& region) { hugging_section_tab_bar_pick(region, 1, "mm", "inch"); });
  const auto fills = ui.painter().of_kind(Kind::rect_filled);
  ASSERT_EQ(fills.size(), 3u);
  // 800 only has to be wide enough that its cap, (800 - 10) / 2 = 395, does not limit these short
  // labels.
  const float tab = hugging_tab_width(800.0f, text_width("mm", 13.0f), text_width("inch", 13.0f));
  EXPECT_FLOAT_EQ(tab, std::max(std::max(text_width("mm", 13.0f) + 16.0f, 32.0f), text_width("inch", 13.0f) + 16.0f));
  // Two tabs, the gap of 2 and the inset of 3 on both sides, so the well is not stretched over the
  // region.
  EXPECT_NEAR(fills[0].rect.width(), 2.0f * tab + 2.0f + 6.0f, 1e-3f);
}

TEST(TabBars, CompactBarShowsEachTabsHint) {
  HeadlessUi ui(true);
  const std::array<TabHint, 2> tabs{TabHint{"XY", "Plane XY"}, TabHint{"Z", "Depth"}};
  TabPick pick;
  auto body = [&](Region& region) { pick = compact_section_tab_bar_pick_with_hints(region, 0, tabs); };
  ui.frame(body);
  const auto fills = ui.painter().of_kind(Kind::rect_filled);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].rounding.nw, 5);
  EXPECT_NEAR(fills[2].rect.width(), 28.0f - 2.0f, 1e-3f);  // "Z" + 12 is below 28
  ui.click(fills[2].rect.center(), body);
  EXPECT_EQ(pick, (TabPick{true, 1}));
  // After the click the pointer is over the second tab, so only its hint is shown. The label fits,
  // so no tooltip with the full label joins it.
  EXPECT_EQ(ui.context().tooltips(), std::vector<std::string>{"Depth"});
}

}  // namespace tabs_tests
}  // namespace app::widgets
