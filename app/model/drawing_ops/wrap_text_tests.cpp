/*
 * Tests wrapping a text around a shape, unwrapping it, measuring the path, finding a host under
 * the pointer and turning a draft into a geometry. Wrapping and unwrapping run on a real Drawing
 * and UndoManager, and the undo stack is measured after the setup, so that one edit must add one
 * step and a refused unwrap none. The wrapping tests use a font fixture, while path length,
 * picking and drafts need only hand-made values.
 */
#include "app/model/drawing_ops/wrap_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace wrap_text_tests {

using core::drawing::Shape;
using core::drawing::Text;
using core::drawing::TextCurvePath;
using core::undo_manager::UndoManager;
using ui_memory::Id;
using ui_memory::UiMemory;
namespace shapes = core::drawing::testing;

// The path start is 3 and curved is set even without a path, so the unwrap test can see the start
// return to 0 while curved stays.
Text text_on(std::optional<TextCurvePath> path) {
  Text t;
  t.text = "Ring";
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 5.0f;
  t.line_height = 1.0f;
  t.curved = true;
  t.curve_path = std::move(path);
  t.curve_path_start = 3.0f;
  return t;
}

TEST(WrapTravel, LengthOfThePath) {
  struct Case {
    const char* name;
    std::optional<TextCurvePath> path;
    std::optional<float> travel;
  };
  // The closed square counts its way back to the first point: 4 * 10 = 40. The open path does not:
  // 3 + 4 = 7. One point gives no length even when closed, because the way back to itself is 0.
  // All these lengths are exact in a float, so plain equality holds.
  const Case cases[] = {
      {"closed 10 x 10 square", TextCurvePath{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, false}, 40.0f},
      {"open three points", TextCurvePath{{{0, 0}, {3, 0}, {3, 4}}, false, false}, 7.0f},
      {"single point", TextCurvePath{{{2, 2}}, false, false}, std::nullopt},
      {"single closed point", TextCurvePath{{{2, 2}}, true, false}, std::nullopt},
      {"no points", TextCurvePath{{}, true, false}, std::nullopt},
      {"no path", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_travel(text_on(c.path)), c.travel) << c.name;
  EXPECT_EQ(wrap_travel(shapes::square(0, 0, 10).geometry), std::nullopt) << "not a text";
}

TEST(Unwrap, DropsThePathKeepingCurved) {
  core::drawing::Drawing drawing;
  UndoManager undo;
  drawing.add_shape(Shape("t", 0, text_on(TextCurvePath{{{0, 0}, {3, 0}, {3, 4}}, false, true})), undo);
  drawing.add_shape(Shape("plain", 0, text_on(std::nullopt)), undo);
  drawing.add_shape(shapes::square(0, 0, 10), undo);
  // Adding the shapes may itself record steps, so the count is taken here and later checks are
  // relative to it.
  const std::size_t steps = undo.undo_stack.size();

  EXPECT_TRUE(unwrap_text(drawing, 0, undo));
  const Text& t = std::get<Text>(drawing.shapes()[0].geometry);
  EXPECT_FALSE(t.curve_path.has_value());
  EXPECT_EQ(t.curve_path_start, 0.0f);
  EXPECT_TRUE(t.curved);
  EXPECT_EQ(undo.undo_stack.size(), steps + 1);

  // Four reasons to refuse: shape 0 has just lost its path, shape 1 had none, shape 2 is not a
  // text, and 9 is outside the drawing.
  for (std::size_t index : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{9}}) {
    EXPECT_FALSE(unwrap_text(drawing, index, undo)) << index;
  }
  EXPECT_EQ(undo.undo_stack.size(), steps + 1);
}

// wrap_text_around creates its own FontManager to lay the text out on the path, which is why these
// tests run on the font fixture.
class WrapAround : public core::fonts::test::FontFixture {};

TEST_F(WrapAround, TwoLinesBecomeOneCurvedLineOnTheHost) {
  core::drawing::Drawing drawing;
  UndoManager undo;
  Text two_lines = text_on(std::nullopt);
  two_lines.text = "AB\nCD";
  two_lines.curved = false;
  // The square spans -20 to 20, so the text's centre lies 10 beyond its edge and not on the
  // outline.
  two_lines.center_y = 30.0f;
  drawing.add_shape(Shape("text", 2, two_lines), undo);
  drawing.add_shape(shapes::square(0, 0, 40), undo);
  const std::size_t steps = undo.undo_stack.size();

  ASSERT_TRUE(wrap_text_around(drawing, 0, 1, undo));
  const Shape& wrapped = drawing.shapes()[0];
  const Text& t = std::get<Text>(wrapped.geometry);
  EXPECT_EQ(t.text, "ABCD");
  EXPECT_TRUE(t.curved);
  ASSERT_TRUE(t.curve_path.has_value());
  EXPECT_TRUE(t.curve_path->closed);
  EXPECT_FALSE(t.curve_path->flipped);
  // The outline needs at least the four corners; more points are accepted, so the test does not
  // depend on how finely the host is traced.
  EXPECT_GE(t.curve_path->points.size(), 4u);
  EXPECT_EQ(wrapped.name, "text");
  EXPECT_EQ(wrapped.layer_index, 2u);
  EXPECT_EQ(undo.undo_stack.size(), steps + 1);
}

TEST_F(WrapAround, RefusedWithoutChange) {
  core::drawing::Drawing drawing;
  UndoManager undo;
  drawing.add_shape(Shape("text", 0, text_on(std::nullopt)), undo);
  drawing.add_shape(shapes::square(0, 0, 40), undo);
  // This is a copy, since auto drops the reference. A reference would compare the drawing with
  // itself and could not fail.
  const auto before = drawing.shapes();
  EXPECT_FALSE(wrap_text_around(drawing, 0, 5, undo)) << "host outside";
  EXPECT_FALSE(wrap_text_around(drawing, 5, 1, undo)) << "text outside";
  // The square is both text and host here, so the only thing wrong is its kind.
  EXPECT_FALSE(wrap_text_around(drawing, 1, 1, undo)) << "not a text";
  EXPECT_EQ(drawing.shapes(), before);
}

TEST(HoveringHost, OnlyWhilePickingAndOverAHostKind) {
  std::vector<Shape> shapes;
  shapes.push_back(Shape("text", 0, text_on(std::nullopt)));       // 0
  // The local vector has the same name as the namespace alias. In front of :: only namespaces and
  // types are looked up, so shapes::square still means the maker.
  shapes.push_back(shapes::square(50, 50, 10));                     // 1: 45..55
  core::drawing::RasterImage image;
  image.min_x = 100;
  image.min_y = 100;
  image.width = 10;
  image.height = 10;
  shapes.push_back(Shape("image", 0, image));                       // 2: 100..110
  shapes.push_back(Shape("other text", 0, text_on(std::nullopt)));  // 3

  struct Case {
    const char* name;
    std::optional<std::uint64_t> asked_at;
    std::uint64_t frame;
    std::optional<std::size_t> hovered;
    std::optional<core::geometry::PointF32> pointer;
    bool expected;
  };
  // Shape 0 is passed as the text being wrapped. Cases with a hovered index and no pointer test
  // the hover check alone, and those without an index test the search through the boxes. (55, 45)
  // is a corner of the square, so it checks two included edges at once. In the last case the
  // hovered image is no host, yet the answer is true: a failed hover falls through to the box
  // search instead of ending it.
  const Case cases[] = {
      {"hovered host this frame", 10, 10, 1, std::nullopt, true},
      {"asked in the previous frame", 10, 11, 1, std::nullopt, true},
      {"asked two frames ago", 10, 12, 1, std::nullopt, false},
      {"not picking", std::nullopt, 10, 1, std::nullopt, false},
      {"hovering the text itself", 10, 10, 0, std::nullopt, false},
      {"hovering a raster image", 10, 10, 2, std::nullopt, false},
      {"hovering another text", 10, 10, 3, std::nullopt, false},
      {"hovered index outside", 10, 10, 9, std::nullopt, false},
      {"pointer in a host's box", 10, 10, std::nullopt, core::geometry::PointF32{52, 48}, true},
      {"pointer on the box edge", 10, 10, std::nullopt, core::geometry::PointF32{55, 45}, true},
      {"pointer over the image only", 10, 10, std::nullopt, core::geometry::PointF32{105, 105}, false},
      {"pointer nowhere", 10, 10, std::nullopt, core::geometry::PointF32{-500, -500}, false},
      {"raster hovered, pointer in a host", 10, 10, 2, core::geometry::PointF32{50, 50}, true},
  };
  for (const Case& c : cases) {
    // A new memory for every case keeps a stored frame number from reaching the case that is not
    // picking.
    UiMemory memory;
    if (c.asked_at) memory.set<std::uint64_t>(slots::text_wrap_picking, *c.asked_at);
    EXPECT_EQ(hovering_host(memory, c.frame, c.hovered, std::size_t{0}, shapes, c.pointer), c.expected) << c.name;
  }
}

TEST(DraftGeometry, TheDraftAsItWouldBeCreated) {
  state::TextDraftState d;
  d.text = "abc";
  d.font = core::fonts::OpenSansBold{};
  d.size = 7.0f;
  d.alignment = core::drawing::TextAlignment::Right;
  d.bold = true;
  d.italic = true;
  d.letter_spacing = 0.5f;
  d.line_height = 1.2f;
  d.rotation = 30.0f;
  d.curved = true;
  d.curve_bulge = 2.0f;
  d.curve_path_start = 4.0f;
  d.curve_path = TextCurvePath{{{0, 0}, {1, 1}}, true, true};
  d.center = {3.0f, 4.0f};
  // The anchor differs from the centre so that mixing up the two would show in the expected
  // position (3, 4).
  d.anchor = {9.0f, 9.0f};
  const Text t = draft_geometry(d);
  // Scale is left as a new Text has it, so the comparison also ties that default to the scale of 1
  // set by draft_geometry.
  Text expected;
  expected.text = "abc";
  expected.font_type = core::fonts::OpenSansBold{};
  expected.font_size = 7.0f;
  expected.alignment = core::drawing::TextAlignment::Right;
  expected.bold = true;
  expected.italic = true;
  expected.letter_spacing = 0.5f;
  expected.line_height = 1.2f;
  expected.rotation = 30.0f;
  expected.curved = true;
  expected.curve_bulge = 2.0f;
  expected.curve_path_start = 4.0f;
  expected.curve_path = d.curve_path;
  expected.center_x = 3.0f;
  expected.center_y = 4.0f;
  EXPECT_EQ(t, expected);
}

}  // namespace wrap_text_tests
}  // namespace app::drawing_ops
