/*
 * Runs the card and the badge in a headless UI and checks the shapes, texts, cursor and tooltips
 * they leave behind. A test runs a frame, looks up shapes by their size or text, then moves the
 * pointer to a place found that way and runs another frame. The expected numbers are tied to the
 * layout and theme colours, so a change there shows up here.
 */
#include "app/ui/welcome/project_card.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "app/ui/welcome/project_badge.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/project/project.hpp"

namespace app::welcome_screen {
namespace project_card_tests {

using theme::Color32;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Shape;

// The card's own fill: the rounded rectangle 240 high.
std::optional<Shape> card_fill(const widgets::RecordingPainter& painter) {
  // Compares for exactly 240 and returns the first match. A different card height gives nullopt,
  // which stops the calling test at its ASSERT_TRUE.
  for (const Shape& s : painter.of_kind(Shape::Kind::rect_filled)) {
    if (s.rect.height() == 240.0f) return s;
  }
  return std::nullopt;
}

// Goes through rest, hover and click in both themes, with a new UI for each theme so that no
// pointer state carries over.
TEST(ProjectCardUi, HoverAndAClickThatLeavesInTheSameFrame) {
  for (const bool light : {false, true}) {
    HeadlessUi ui(light, {1000.0f, 600.0f});
    // Starts at 0, a value the card does not return, so the 3 expected below also shows that the
    // body ran.
    std::uint8_t result = 0;
    const auto body = [&](Region& r) { result = project_type_cards(r); };
    ui.pointer_away();
    ui.frame(body);
    EXPECT_EQ(result, 3);
    const std::optional<Shape> rest = card_fill(ui.painter());
    ASSERT_TRUE(rest);
    EXPECT_FLOAT_EQ(rest->rect.width(), 360.0f);
    EXPECT_FLOAT_EQ(rest->rect.min.x, 320.0f) << "centred";
    EXPECT_EQ(rest->color, light ? (Color32{255, 255, 255, 242}) : (Color32{40, 41, 49, 242}));

    // Without this the first match in card_fill could still be the resting card of the previous
    // frame.
    ui.painter().clear();
    ui.pointer_at(rest->rect.center());
    ui.frame(body);
    const std::optional<Shape> hot = card_fill(ui.painter());
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->color, light ? (Color32{242, 242, 242, 242}) : (Color32{51, 52, 59, 242}));
    bool accent_outline = false;
    for (const Shape& s : ui.painter().of_kind(Shape::Kind::rect_stroke)) {
      // The height picks out the card's own outline among the strokes of the drawing inside it.
      if (s.rect.height() == 240.0f) {
        accent_outline = s.width == 2.0f && s.color == (light ? Color32{0, 149, 255, 255} : Color32{59, 130, 246, 255});
      }
    }
    EXPECT_TRUE(accent_outline);
    EXPECT_EQ(ui.context().cursor_request(), widgets::CursorShape::pointing_hand);
    // The drawing's stock block at scale 0.976: 120 x 28 of its units.
    bool stock_at_scale = false;
    for (const Shape& s : ui.painter().of_kind(Shape::Kind::rect_filled)) {
      // 120 * 0.976 = 117.12 and 28 * 0.976 = 27.328. The tolerance allows for float rounding in
      // the corner positions.
      if (std::abs(s.rect.width() - 117.12f) < 0.01f && std::abs(s.rect.height() - 27.328f) < 0.01f) stock_at_scale = true;
    }
    EXPECT_TRUE(stock_at_scale);

    ui.click(rest->rect.center(), body);
    EXPECT_EQ(result, 1) << "the click's own frame answers 1";
  }
}

// A region of 300 is narrower than the usual 360, so the card shrinks to it and starts at 0 with
// no padding.
TEST(ProjectCardUi, NarrowMainAreaTakesTheWholeWidth) {
  HeadlessUi ui(false, {300.0f, 600.0f});
  ui.frame([&](Region& r) { (void)project_type_cards(r); });
  const std::optional<Shape> fill = card_fill(ui.painter());
  ASSERT_TRUE(fill);
  EXPECT_FLOAT_EQ(fill->rect.min.x, 0.0f);
  EXPECT_FLOAT_EQ(fill->rect.width(), 300.0f);
}

TEST(ProjectKindBadge, WordAndMaterialLineCutShortWhenNarrowWithTheWholeLineAsTooltip) {
  core::project_store::Project project;
  HeadlessUi wide(false, {900.0f, 100.0f});
  // The badge allocates its parts side by side, so it needs a horizontal row around it.
  wide.frame([&](Region& r) { r.horizontal([&](Region& row) { show_project_kind_badge(row, project); }); });
  const std::vector<std::string> texts = wide.painter().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "CNC"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Material: w: 100.0mm, h: 100.0mm, d: 10.0mm"), texts.end());

  project.machine_type = core_types::machine::MachineType::LaserCutter;
  // At 220 the badge, word and separator leave too little for the whole material line, which
  // forces the shortening.
  HeadlessUi narrow(false, {220.0f, 100.0f});
  const auto body = [&](Region& r) { r.horizontal([&](Region& row) { show_project_kind_badge(row, project); }); };
  narrow.frame(body);
  const std::vector<std::string> shown = narrow.painter().texts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Laser"), shown.end());
  ASSERT_FALSE(shown.empty());
  // The material line is the last text the badge paints. The reference stays valid through the
  // next frame because shown is a copy of its own.
  const std::string& line = shown.back();
  EXPECT_EQ(line.rfind("Material:", 0), 0u) << line;
  // The ellipsis takes three bytes in UTF-8, hence the last three characters of the string.
  EXPECT_EQ(line.substr(line.size() - 3), "\u2026") << line;

  // Hovering the shortened line shows it whole.
  std::optional<Shape> label;
  for (const Shape& s : narrow.painter().of_kind(Shape::Kind::text)) {
    if (s.text == line) label = s;
  }
  ASSERT_TRUE(label);
  // Five points in from the corner lands inside the label, so the second frame sees it hovered.
  narrow.pointer_at({label->rect.min.x + 5.0f, label->rect.min.y + 5.0f});
  narrow.frame(body);
  const std::vector<std::string>& tips = narrow.context().tooltips();
  EXPECT_NE(std::find(tips.begin(), tips.end(), "Material: w: 100.0mm, h: 100.0mm, d: 10.0mm"), tips.end());
}

}  // namespace project_card_tests
}  // namespace app::welcome_screen
