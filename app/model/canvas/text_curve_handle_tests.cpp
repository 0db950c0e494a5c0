/*
 * Checks the bend handle by feeding whole frames of pointer input to update_text_curve_handle and
 * reading back the drawing, the undo stack and the UI memory. A Bench keeps those between frames,
 * so a gesture is a sequence of calls: one idle frame to learn where the handle's centre is, then
 * press, hold and release. The fixed view makes pixel distances easy to turn into bulge values.
 */
#include "app/model/canvas/text_curve_handle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::text_curve_handle {
namespace text_curve_handle_tests {

namespace drawing = core::drawing;
using core_types::units::Unit;
using ui_memory::Id;

// Ten pixels per unit; the world origin at window (1000, 1000), y up.
CoordinateTransformer view() {
  CoordinateTransformer t;
  // 2000 pixels across 200 material units give the scale that the expected bulges are worked out
  // from.
  t.canvas_rect = {0, 0, 2000, 2000};
  t.material_rect = {0, 0, 2000, 2000};
  t.material_width = 200;
  t.material_height = 200;
  return t;
}

// Rotation is left at its default; the tests count on a level baseline, which makes the arrow
// vertical.
drawing::Shape text_shape(bool curved, float bulge = 0.0f) {
  drawing::Text text;
  text.text = "Bend";
  text.font_size = 10.0f;
  text.curved = curved;
  text.curve_bulge = bulge;
  return drawing::Shape("T", 0, text);
}

// One drawing with everything the handle needs around it. The members persist between calls to
// frame, as they would between real frames, and index 0 is selected unless a test changes it.
struct Bench {
  ui_memory::UiMemory memory;
  drawing::Drawing d;
  core::undo_manager::UndoManager undo;
  std::optional<state::TextDraftState> draft;
  std::vector<std::size_t> selection{0};
  Unit unit = Unit::Millimeter;

  explicit Bench(std::vector<drawing::Shape> shapes) {
    // Adding the shapes goes into a separate history, so undo starts empty and its size counts
    // only what the handle recorded.
    core::undo_manager::UndoManager setup;
    for (drawing::Shape& s : shapes) d.add_shape(std::move(s), setup);
  }
  TextCurveFrame frame(TextCurveInput in) {
    return update_text_curve_handle(memory, in, view(), selection, d, undo, draft, unit);
  }
  float bulge() const { return std::get<drawing::Text>(d.shapes()[0].geometry).curve_bulge; }
  // Drags from the handle's centre by (dx, dy) pixels and releases.
  void drag(float dx, float dy) {
    const Point c = frame({}).drawing.value().centre;
    frame({.pointer = c, .pressed = true, .held = true});
    frame({.pointer = Point{c.x + dx, c.y + dy}, .held = true});
    // The button is no longer held here, so this frame applies no further bend; it only turns the
    // result of the previous one into an undo step.
    frame({.pointer = Point{c.x + dx, c.y + dy}, .released = true});
  }
};

TEST(TextCurveHandle, DraggingAlongTheArrowBendsTheTextInOneUndoStep) {
  Bench b({text_shape(true, 1.0f)});
  b.drag(0.0f, -30.0f);  // 3 mm up the screen, along the arrow
  // 30 pixels at ten per unit are 3 units, added to the starting bulge of 1.
  EXPECT_FLOAT_EQ(b.bulge(), 4.0f);
  ASSERT_EQ(b.undo.undo_stack.size(), 1u);
  EXPECT_FALSE(b.memory.get<TextCurveHandleState>(slots::text_curve_handle_state)->dragging);
  // Undoing must return to the bulge from before the press, not to a live value written during the
  // drag.
  ASSERT_TRUE(b.d.undo_last_action(b.undo));
  EXPECT_FLOAT_EQ(b.bulge(), 1.0f);
}

TEST(TextCurveHandle, DraggingSidewaysChangesNothing) {
  Bench b({text_shape(true, 1.0f)});
  // The movement is at right angles to the arrow, so its share along the normal is zero; the
  // release must then leave the history empty.
  b.drag(30.0f, 0.0f);
  EXPECT_FLOAT_EQ(b.bulge(), 1.0f);
  EXPECT_TRUE(b.undo.undo_stack.empty());
}

TEST(TextCurveHandle, TheDragIsLiveAndTellsTheTextEditor) {
  Bench b({text_shape(true)});
  const Point c = b.frame({}).drawing.value().centre;
  b.frame({.pointer = c, .pressed = true, .held = true});
  // 12.3449 pixels are 1.23449 units, which rounds down to 1.234; the odd distance shows that the
  // live value is rounded too.
  const TextCurveFrame moving = b.frame({.pointer = Point{c.x, c.y - 12.3449f}, .held = true});
  EXPECT_TRUE(moving.dragging);
  EXPECT_TRUE(moving.changed);
  EXPECT_FLOAT_EQ(b.bulge(), 1.234f);
  EXPECT_TRUE(b.undo.undo_stack.empty()) << "nothing recorded before the release";
  // The fallback passed is 0, so 1.234 can only have come from the value the drag left in memory
  // for the editor.
  EXPECT_FLOAT_EQ(drawing_ops::edit_text_live::live_curve_bulge(b.memory, 0, 0.0f), 1.234f);
}

TEST(TextCurveHandle, BulgesAreRoundedToThousandthsHalvesAwayFromZero) {
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {{1.23449f, 1.234f}, {1.2345f, 1.235f}, {-1.2345f, -1.235f}, {0.0004f, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(round_bulge(c.in), c.out) << c.in;
}

TEST(TextCurveHandle, TheArrowIsFourteenMillimetresEachWay) {
  EXPECT_FLOAT_EQ(handle_half_length(Unit::Inch), 0.5511811f);
  for (const Unit unit : {Unit::Millimeter, Unit::Inch}) {
    Bench b({text_shape(true)});
    b.unit = unit;
    const HandleDrawing h = b.frame({}).drawing.value();
    EXPECT_TRUE(h.shaft);
    EXPECT_FLOAT_EQ(h.end1.x, h.end2.x);
    // The upper end has the smaller window y, since world y points up. In millimetres the ends are
    // 2 * 14 * 10 = 280 pixels apart, in inches about 11, because the view's scale does not change
    // with the unit.
    EXPECT_NEAR(h.end2.y - h.end1.y, 2.0f * handle_half_length(unit) * 10.0f, 1e-3);
  }
}

TEST(TextCurveHandle, OnlyOneCurvedTextWithoutAPathHasAHandle) {
  struct Case {
    const char* name;
    std::vector<drawing::Shape> shapes;
    std::vector<std::size_t> selection;
    bool handle;
  };
  drawing::Shape on_path = text_shape(true);
  std::get<drawing::Text>(on_path.geometry).curve_path = drawing::TextCurvePath{{{0, 0}, {10, 0}}, false, false};
  const Case cases[] = {
      {"one curved text", {text_shape(true)}, {0}, true},
      {"two texts", {text_shape(true), text_shape(true)}, {0, 1}, false},
      {"straight text", {text_shape(false)}, {0}, false},
      {"curved text on a path", {on_path}, {0}, false},
      {"nothing selected", {text_shape(true)}, {}, false},
  };
  for (const Case& c : cases) {
    Bench b(c.shapes);
    b.selection = c.selection;
    // A state is stored beforehand, so that its absence afterwards shows the frame removed it.
    b.memory.set(slots::text_curve_handle_state, TextCurveHandleState{});
    EXPECT_EQ(b.frame({}).drawing.has_value(), c.handle) << c.name;
    EXPECT_EQ(b.memory.contains(slots::text_curve_handle_state), c.handle) << c.name;
  }
  Bench edited({text_shape(false)});
  // The shape itself stays straight; only the pending edit says curved, and that alone must bring
  // up the handle.
  drawing_ops::edit_text_live::set_curved(edited.memory, 0, true);
  EXPECT_TRUE(edited.frame({}).drawing) << "the open text editor switched it to curved";
}

TEST(TextCurveHandle, AMenuOpenAtFrameStartStopsThePressAndAnyReleaseEndsTheDrag) {
  Bench b({text_shape(true)});
  const Point c = b.frame({}).drawing.value().centre;
  b.memory.set(slots::context_menu_open_at_frame_start, true);
  EXPECT_FALSE(b.frame({.pointer = c, .pressed = true, .held = true}).dragging);
  b.memory.set(slots::context_menu_open_at_frame_start, false);
  EXPECT_TRUE(b.frame({.pointer = c, .pressed = true, .held = true}).dragging);
  EXPECT_TRUE(b.frame({.pointer = c, .pressed = false, .held = true}).drawing->lit);
  // The release happens far from the arrow and still ends the drag, since letting go needs no hit
  // on the handle.
  EXPECT_FALSE(b.frame({.pointer = Point{5, 5}, .released = true}).dragging);
}

}  // namespace text_curve_handle_tests
}  // namespace app::canvas::text_curve_handle
