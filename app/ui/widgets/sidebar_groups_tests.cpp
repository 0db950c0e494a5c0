/*
 * Checks how sidebar cards, nested sections, section labels and dialog panels turn a region's
 * width, margin and theme into painted shapes. Each test draws through a callback, which may note
 * the space it was offered, and then reads the recorded shapes back. The regions built by hand are
 * not given a painter, so a frame context has to be in scope before anything is drawn into them.
 * Expected sizes are worked out from the widget's inset and, for sidebar groups, a column 2
 * narrower than the region.
 */
#include "app/ui/widgets/sidebar_groups.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace sidebar_groups_tests {

using Kind = Shape::Kind;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

theme::Style style_of(bool dark) { return theme::style_for_theme(dark ? theme::Theme::Dark : theme::Theme::Light); }

// Records what one card paints in a region of the given geometry.
struct CardProbe {
  RecordingPainter painter;
  FrameContext context{painter};
  ScopedFrameContext scoped{context};
  Rect content_start;  // the content area's available rectangle when the contents ran
  float content_width = 0.0f;

  // The first filled rectangle is the card's own only while nothing else fills one before it, so
  // the callbacks in these tests just allocate space.
  Shape fill() const { return painter.of_kind(Kind::rect_filled).at(0); }
  Shape stroke() const { return painter.of_kind(Kind::rect_stroke).at(0); }
};

TEST(SidebarGroup, ColoursRadiusAndInsetInBothThemes) {
  for (bool dark : {true, false}) {
    CardProbe probe;
    Region ui({{0, 0}, {280, 600}}, Direction::top_down, style_of(dark));
    // The clip is 10 wider than the region so the two sources of width can be told apart: 280 - 2
    // gives the expected 278, whereas the clip edge would give 288.
    ui.set_clip_rect({{0, 0}, {290, 600}});
    sidebar_group(ui, [&](Region& content) {
      probe.content_start = content.available_rect();
      probe.content_width = content.available_width();
      // Far narrower than the 258 on offer, so a 278 wide fill shows that the card takes its
      // column's width and not its contents'. The height does follow the contents: 30 + 2 * 10 =
      // 50.
      content.allocate_space({50, 30});
    });
    const Shape fill = probe.fill();
    EXPECT_EQ(fill.color, dark ? Color32::hex(0x282931) : Color32::hex(0xFFFFFF)) << dark;
    EXPECT_EQ(fill.rounding, Rounding::same(8)) << dark;
    EXPECT_EQ(probe.stroke().color, dark ? Color32::hex(0x383A44) : Color32::hex(0xDCDFE6)) << dark;
    EXPECT_EQ(probe.stroke().width, 1.0f);
    // Column and frame 278, contents 258, 10 in from every edge.
    EXPECT_EQ(fill.rect, (Rect{{0, 0}, {278, 50}})) << dark;
    EXPECT_EQ(probe.content_start.min, (Vec2{10, 10}));
    EXPECT_EQ(probe.content_width, 258.0f);
    EXPECT_EQ(ui.min_rect().max.x, 278.0f);
  }
}

TEST(SidebarGroup, AThemeSwitchRecoloursTheNextFrame) {
  HeadlessUi ui(/*light=*/false);
  auto draw = [](Region& r) { sidebar_group(r, [](Region& card) { card.allocate_space({20, 20}); }); };
  ui.frame(draw);
  // Index 0 is read after both frames, so the second check holds only if the painter's record
  // starts empty on each frame.
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).at(0).color, Color32::hex(0x282931));
  ui.set_theme(/*light=*/true);
  ui.frame(draw);
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).at(0).color, Color32::hex(0xFFFFFF));
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_stroke).at(0).color, Color32::hex(0xDCDFE6));
}

TEST(SidebarGroup, WidthFromTheClipEdgeWhenTheAvailableWidthIsUnusable) {
  // Each row expects the clip's right edge less 2, 120 - 2 = 118. NaN has its own row because it
  // fails every ordered comparison, so a check such as available <= 0 would let it through.
  const struct {
    const char* name;
    float available;
    float clip_right;
    float frame_width;  // expected, from a column 2 narrower than the group
  } cases[] = {
      {"zero available", 0, 120, 118},
      {"negative available", -1, 120, 118},
      {"not-a-number available", kNaN, 120, 118},
  };
  for (const auto& c : cases) {
    CardProbe probe;
    Region ui({{0, 0}, {c.available, 600}}, Direction::top_down, style_of(true));
    ui.set_clip_rect({{0, 0}, {c.clip_right, 600}});
    // Contents of 10 would make a frame of 30 if the width were taken from them, so 118 can only
    // come from the clip.
    sidebar_group(ui, [&](Region& content) { content.allocate_space({10, 10}); });
    EXPECT_EQ(probe.fill().rect.width(), c.frame_width) << c.name;
  }
}

TEST(SidebarGroup, UnboundedClipDrawsInPlaceWithoutFixingTheContentWidth) {
  CardProbe probe;
  Region ui({{0, 0}, {kNaN, 600}}, Direction::top_down, style_of(true));  // clip: everything
  sidebar_group(ui, [&](Region& content) {
    probe.content_width = content.available_width();
    content.allocate_space({40, 10});
  });
  // NaN is not equal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(probe.content_width));
  EXPECT_EQ(probe.fill().rect, (Rect{{0, 0}, {60, 30}}));  // the contents' own width
}

TEST(SidebarGroup, ARegionUnderThreeWideStillGetsAColumnOfOne) {
  CardProbe probe;
  // Taking 2 off a width of 2 leaves 0, which is raised to a column of 1.
  Region ui({{0, 0}, {2, 600}}, Direction::top_down, style_of(true));
  ui.set_clip_rect({{0, 0}, {2, 600}});
  sidebar_group(ui, [&](Region& content) { probe.content_start = content.available_rect(); });
  // A column of 1 leaves the contents 1 - 20 wide.
  EXPECT_EQ(probe.content_start.width(), -19.0f);
}

TEST(SidebarGroup, CallerMarginIsTheExactInset) {
  const struct {
    int margin;
    // The last row shows the low end of the range: a margin of -128 comes out as an inset of -127.
    // A negative inset means that the contents start to the left of the fill.
    float inset;
  } cases[] = {{10, 10}, {12, 12}, {0, 0}, {-128, -127}};
  for (const auto& c : cases) {
    CardProbe probe;
    Region ui({{0, 0}, {280, 600}}, Direction::top_down, style_of(true));
    ui.set_clip_rect({{0, 0}, {280, 600}});
    sidebar_group_with_inner_margin(ui, Margin::same(c.margin), [&](Region& content) {
      probe.content_start = content.available_rect();
      content.allocate_space({10, 10});
    });
    // Measured against the painted fill, not the region, so the result is the margin alone
    // wherever the card sits.
    EXPECT_EQ(probe.content_start.min.x - probe.fill().rect.min.x, c.inset) << c.margin;
  }
}

TEST(NestedSection, InsetEightAndTheWidthItPasses) {
  CardProbe probe;
  Region ui({{0, 0}, {200, 600}}, Direction::top_down, style_of(false));
  float passed = 0.0f;
  sidebar_nested_section(ui, [&](Region& content, float width) {
    passed = width;
    probe.content_start = content.available_rect();
    content.allocate_space({10, 10});
  });
  EXPECT_EQ(probe.content_start.min, (Vec2{8, 8}));
  // 200 less 8 on both sides. The fill keeps the full 200, without the 2 that a sidebar group
  // gives up.
  EXPECT_EQ(passed, 184.0f);
  EXPECT_EQ(probe.fill().rect.width(), 200.0f);
  EXPECT_EQ(probe.fill().rounding, Rounding::same(6));

  // A second probe, so that this section's shapes go to their own painter and index 0 is not the
  // first section's fill. Its scope nests inside the first one's and ends before it, as locals are
  // destroyed in reverse order.
  CardProbe unbounded;
  Region wide({{0, 0}, {kInf, 600}}, Direction::top_down, style_of(false));
  sidebar_nested_section(wide, [&](Region& content, float width) {
    passed = width;
    content.allocate_space({10, 10});
  });
  // Infinity less the margins is still infinity, so a section's callback has to cope with an
  // unbounded width. The frame then wraps the contents: 10 + 2 * 8 = 26.
  EXPECT_EQ(passed, kInf);
  EXPECT_EQ(unbounded.fill().rect.width(), 26.0f);  // not fixed: the contents' width
}

TEST(SidebarSectionLabel, SecondaryColourPerTheme) {
  for (bool dark : {true, false}) {
    RecordingPainter painter;
    FrameContext context(painter);
    ScopedFrameContext scoped(context);
    Region ui({{0, 0}, {200, 600}}, Direction::top_down, style_of(dark));
    sidebar_section_label(ui, "Depth");
    const Shape text = painter.of_kind(Kind::text).at(0);
    EXPECT_EQ(text.color, dark ? theme::weak_text_color(true) : Color32::hex(0x5C6068));
    EXPECT_EQ(text.points, 13.0f);
  }
}

TEST(DialogPanel, ContentsTwelveIn) {
  RecordingPainter painter;
  FrameContext context(painter);
  ScopedFrameContext scoped(context);
  Region ui({{0, 0}, {300, 600}}, Direction::top_down, style_of(true));
  Vec2 start;
  const Rect frame = dialog_panel(ui, [&](Region& content) {
    start = content.cursor();
    content.allocate_space({100, 20});
  });
  EXPECT_EQ(start, (Vec2{12, 12}));
  // The panel hugs its contents and ignores the 300 on offer: 100 + 24 wide and 20 + 24 high.
  EXPECT_EQ(frame, (Rect{{0, 0}, {124, 44}}));
  EXPECT_EQ(painter.of_kind(Kind::rect_filled).at(0).color, Color32::hex(0x282931));
}

}  // namespace sidebar_groups_tests
}  // namespace app::widgets
