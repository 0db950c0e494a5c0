/*
 * Checks how pending values of a text shape travel from the setters, through the one record they
 * share, to the readers that give the text, the bulge, the geometry and the texts the canvas
 * draws. The tests build their own UiMemory, so no record passes from one to the next; the repaint
 * request is taken without one and must be drained before it is checked. A font hovered in the
 * picker sits in a slot beside the record, so the two can name different shapes.
 */
#include "app/model/drawing_ops/edit_text_live.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/slots/canvas_slots.hpp"

namespace app::drawing_ops::edit_text_live {
namespace edit_text_live_tests {

using core::drawing::ShapeGeometry;
using core::drawing::Text;
using ui_memory::Id;

// Three lines, bulge 2, path start 1 and no curve path set: the expected values below, such as the
// joined lines, rest on these.
Text stored_text() {
  Text t;
  t.text = "one\ntwo\nthree";
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 12.0f;
  t.curve_bulge = 2.0f;
  t.curve_path_start = 1.0f;
  return t;
}

// std::get throws when the geometry holds another kind, so a wrong kind fails the test. The
// reference points into g: one taken from a temporary is good only until the end of that
// statement.
const Text& as_text(const ShapeGeometry& g) { return std::get<Text>(g); }

TEST(LiveTextEdit, ASetterForAnotherShapeStartsAFreshRecord) {
  UiMemory memory;
  set_text(memory, 5, "pending of five");
  set_curved(memory, 5, true);
  // Shape 3 takes over the record, so the text and the curved flag stored for 5 are gone, not set
  // aside: 5 reads its stored values again below.
  set_curve_bulge(memory, 3, 4.0f);
  const auto record = pending(memory);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->shape_index, 3u);
  EXPECT_FALSE(record->text.has_value());
  EXPECT_FALSE(record->curved.has_value());
  EXPECT_EQ(record->curve_bulge, 4.0f);
  EXPECT_EQ(live_text(memory, 5, "stored"), "stored");
  EXPECT_EQ(live_curve_bulge(memory, 3, 1.0f), 4.0f);
  EXPECT_EQ(live_curve_bulge(memory, 5, 1.0f), 1.0f);
}

TEST(LiveTextEdit, ValuesOfOneShapeAccumulate) {
  UiMemory memory;
  set_text(memory, 2, "abc");
  set_curve_path_start(memory, 2, 3.0f);
  set_curve_path_flipped(memory, 2, true);
  const auto record = pending(memory);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->text, "abc");
  EXPECT_EQ(record->curve_path_start, 3.0f);
  EXPECT_EQ(record->flipped, true);
}

TEST(LiveTextEdit, SmallChangesKeepTheStoredGeometry) {
  struct Case {
    const char* name;
    float bulge;
    float start;
    bool changed;
  };
  // Both near cases are truly different floats: 2 + 0.5e-6 and 1 + 0.5e-6 each round to about
  // 4.8e-7 above the stored value, so a plain comparison of floats would count them as changed.
  const Case cases[] = {
      {"bulge within 1e-6", 2.0f + 0.5e-6f, 1.0f, false},
      {"start within 1e-6", 2.0f, 1.0f + 0.5e-6f, false},
      {"bulge beyond", 2.01f, 1.0f, true},
      {"start beyond", 2.0f, 0.9f, true},
  };
  const ShapeGeometry stored = stored_text();
  for (const Case& c : cases) {
    UiMemory memory;
    set_curve_bulge(memory, 0, c.bulge);
    set_curve_path_start(memory, 0, c.start);
    const ShapeGeometry live = geometry_with_live_edits(memory, 0, stored);
    if (c.changed) {
      EXPECT_NE(live, stored) << c.name;
      EXPECT_EQ(as_text(live).curve_bulge, c.bulge) << c.name;
      EXPECT_EQ(as_text(live).curve_path_start, c.start) << c.name;
    } else {
      EXPECT_EQ(live, stored) << c.name;
    }
  }
}

TEST(LiveTextEdit, CurvedTextIsOneLine) {
  UiMemory memory;
  set_curved(memory, 7, true);
  const ShapeGeometry live = geometry_with_live_edits(memory, 7, stored_text());
  // Joining puts no space where a line break was.
  EXPECT_EQ(as_text(live).text, "onetwothree");
  EXPECT_TRUE(as_text(live).curved);
  EXPECT_EQ(as_text(live).font_size, 12.0f);
}

TEST(LiveTextEdit, PendingTextShowsOnlyOnItsShape) {
  UiMemory memory;
  set_text(memory, 1, "new");
  EXPECT_EQ(as_text(geometry_with_live_edits(memory, 1, stored_text())).text, "new");
  EXPECT_EQ(geometry_with_live_edits(memory, 2, stored_text()), ShapeGeometry(stored_text()));
}

TEST(LiveTextEdit, FlippingNeedsAPath) {
  UiMemory memory;
  set_curve_path_flipped(memory, 0, true);
  // With no path there is nothing to flip, so the pending value alone must not count as a
  // difference.
  EXPECT_EQ(geometry_with_live_edits(memory, 0, stored_text()), ShapeGeometry(stored_text()));

  Text on_path = stored_text();
  on_path.curve_path = core::drawing::TextCurvePath{{{0, 0}, {5, 0}, {5, 5}}, false, false};
  // The flip set above is still pending; only the geometry passed in is new, now with a path.
  const ShapeGeometry live = geometry_with_live_edits(memory, 0, on_path);
  ASSERT_TRUE(as_text(live).curve_path.has_value());
  EXPECT_TRUE(as_text(live).curve_path->flipped);
  EXPECT_EQ(as_text(live).curve_path->points, on_path.curve_path->points);
}

TEST(LiveTextEdit, HoveredFontOfThePickerShows) {
  UiMemory memory;
  const core::fonts::FontType hovered = core::fonts::OpenSansBold{};
  // The hover is written straight to the picker's slot and no setter is called, so the font shows
  // even without a record of pending edits.
  memory.set<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview, {4, hovered});
  EXPECT_EQ(as_text(geometry_with_live_edits(memory, 4, stored_text())).font_type, hovered);
  EXPECT_EQ(geometry_with_live_edits(memory, 3, stored_text()), ShapeGeometry(stored_text()));
  // Hovering the font the text already has changes nothing.
  memory.set<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview, {4, core::fonts::OpenSansRegular{}});
  EXPECT_EQ(geometry_with_live_edits(memory, 4, stored_text()), ShapeGeometry(stored_text()));
}

TEST(LiveTextEdit, AFontChosenInTheTextPanelShowsBeforeItIsApplied) {
  UiMemory memory;
  const core::fonts::FontType chosen = core::fonts::OpenSansBold{};
  font_chosen(memory, FontPickerTarget::edit_shape(2), chosen);
  EXPECT_EQ(as_text(geometry_with_live_edits(memory, 2, stored_text())).font_type, chosen);
  EXPECT_EQ(geometry_with_live_edits(memory, 1, stored_text()), ShapeGeometry(stored_text()));
}

TEST(LiveTextEdit, TheCanvasDrawsTheHoveredAndThePendingTextFromThePanel) {
  std::vector<core::drawing::Shape> shapes;
  shapes.emplace_back("a", 0, stored_text());
  shapes.emplace_back("b", 0, stored_text());
  shapes.emplace_back("c", 0, core::drawing::Circle{0.0f, 0.0f, 1.0f});
  UiMemory memory;
  EXPECT_TRUE(scene_live_texts(memory, shapes).empty());

  const core::fonts::FontType bold = core::fonts::OpenSansBold{};
  memory.set<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview, {1, bold});
  set_text(memory, 0, "typed");
  const std::vector<canvas_draw::LiveText> both = scene_live_texts(memory, shapes);
  ASSERT_EQ(both.size(), 2u);
  // The hovered text comes first and the edited one second, not in index order: here 1 before 0.
  EXPECT_EQ(both[0].shape_index, 1u);
  EXPECT_EQ(both[0].hover_font, bold);
  EXPECT_EQ(as_text(both[0].geometry).font_type, bold);
  EXPECT_EQ(both[1].shape_index, 0u);
  EXPECT_FALSE(both[1].hover_font.has_value());
  EXPECT_EQ(as_text(both[1].geometry).text, "typed");

  // One entry for a text both hovered and edited, with both in it.
  set_text(memory, 1, "typed too");
  // Setting text for shape 1 replaced the record of shape 0, while the hover on shape 1 is still
  // in place, so only shape 1 is left to draw.
  const std::vector<canvas_draw::LiveText> one = scene_live_texts(memory, shapes);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(as_text(one[0].geometry).text, "typed too");
  EXPECT_EQ(as_text(one[0].geometry).font_type, bold);

  // Indices past the shapes and shapes that are no text are left out.
  memory.set<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview, {2, bold});
  set_text(memory, 7, "gone");
  EXPECT_TRUE(scene_live_texts(memory, shapes).empty());
}

TEST(LiveTextEdit, OtherKindsComeBackUnchanged) {
  UiMemory memory;
  set_text(memory, 0, "x");
  core::drawing::Circle circle;
  circle.radius = 3.0f;
  EXPECT_EQ(geometry_with_live_edits(memory, 0, circle), ShapeGeometry(circle));
}

TEST(LiveTextEdit, SettersAndClearRedrawTheShape) {
  UiMemory memory;
  auto canvas = canvas_draw::canvas_instance(memory);
  // Empty entries will do, as only their presence is counted: 3 is the edited shape, 4 shows that
  // other shapes keep their drawing.
  canvas->shape_mesh_cache[3] = {};
  canvas->shape_mesh_cache[4] = {};
  canvas->scene_signature = 42;
  // Drains a request left by earlier code; otherwise the check after the setter could pass without
  // the setter asking.
  repaint_signal::take_request();

  set_curve_bulge(memory, 3, 1.0f);
  EXPECT_EQ(canvas->shape_mesh_cache.count(3), 0u);
  EXPECT_EQ(canvas->shape_mesh_cache.count(4), 1u);
  EXPECT_EQ(canvas->scene_signature, canvas_draw::kNoSignature);
  EXPECT_TRUE(repaint_signal::take_request());

  // The setter removed entry 3 and reset the signature, so both are put back to let clear show its
  // own effect.
  canvas->shape_mesh_cache[3] = {};
  canvas->scene_signature = 42;
  clear(memory);
  EXPECT_FALSE(pending(memory).has_value());
  EXPECT_EQ(canvas->shape_mesh_cache.count(3), 0u);
  EXPECT_TRUE(repaint_signal::take_request());

  canvas->scene_signature = 42;
  clear(memory);
  EXPECT_FALSE(repaint_signal::take_request()) << "nothing to clear asks for no repaint";
  EXPECT_EQ(canvas->scene_signature, 42u);
}

TEST(LiveTextEdit, WithoutACanvasSettersStillStore) {
  UiMemory memory;
  set_text(memory, 0, "abc");
  // The setter must not create the canvas slot just to forget a drawing in it.
  EXPECT_FALSE(memory.contains(slots::gfx_canvas_instance));
  EXPECT_EQ(live_text(memory, 0, "stored"), "abc");
}

}  // namespace edit_text_live_tests
}  // namespace app::drawing_ops::edit_text_live
