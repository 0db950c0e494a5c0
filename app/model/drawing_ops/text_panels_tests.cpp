/*
 * Checks the logic behind the two text panels without drawing a widget. Panel state lives in a
 * UiMemory, addressed by field ids or by slots for one shape index, and each test makes its own so
 * that nothing carries over. New-text tests take a draft through editing, wrapping or creation
 * into a Project. Edit tests put a shape in a Project, fill its edit buffers with the same text,
 * change a buffer or call an apply function, then compare the stored shape, the buffers and the
 * undo stack. The buffers must be filled before a buffer is overwritten, because filling writes
 * them afresh.
 */
#include "app/model/drawing_ops/text_panels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace text_panels_tests {

using core::drawing::Shape;
using core::drawing::Text;
using core::drawing::TextAlignment;
using core::drawing::TextCurvePath;
using core::project_store::Project;
using ui_memory::Id;
using ui_memory::UiMemory;

// The tests use these numbers as expected values: size 10 is the fallback for an unreadable size
// field, and centre 50, 20 is where alignment moves start. The alignment keeps its default, which
// the alignment tests need to be Left: they expect a change to Left to do nothing and a change to
// Center to move the text right.
Text sample_text(std::string content = "Hello") {
  Text t;
  t.text = std::move(content);
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10.0f;
  t.line_height = 1.0f;
  t.center_x = 50.0f;
  t.center_y = 20.0f;
  return t;
}

// Makes a draft that can be created as it stands as long as the text is not blank. Tests that need
// an unplaced draft clear `anchored` afterwards; the anchor value then stays in the struct.
TextDraftState anchored_draft(std::string text) {
  TextDraftState d;
  d.text = std::move(text);
  d.font = core::fonts::OpenSansRegular{};
  d.size = 10.0f;
  d.line_height = 1.0f;
  d.anchored = true;
  d.anchor = {5.0f, 6.0f};
  return d;
}

// The slider reaches at least 0.001 either way, and a bulge snaps to 0
// only strictly inside 2 % of the reach.
TEST(CurveBulgeSlider, ReachFloorAndSnapBoundary) {
  // A limit of 0 and one of 0.0005 both rise to the floor, while −4 gives 4 because only the
  // magnitude counts.
  EXPECT_EQ(curve_bulge_reach(0.0f), 0.001f);
  EXPECT_EQ(curve_bulge_reach(-4.0f), 4.0f);
  EXPECT_EQ(curve_bulge_reach(0.0005f), 0.001f);
  struct Case {
    float bulge, reach, want;
  };
  // With a reach of 10 the snap zone ends at 0.2, so 0.19 goes to 0 on either side and 0.25 stays.
  // With the floor reach of 0.001 it ends at 0.00002, so 0.00001 snaps and 0.0005 does not. Exact
  // comparison works because a bulge outside the zone must come back unchanged.
  for (const Case& c : {Case{0.19f, 10.0f, 0.0f}, Case{-0.19f, 10.0f, 0.0f}, Case{0.25f, 10.0f, 0.25f},
                        Case{-0.5f, 10.0f, -0.5f}, Case{0.00001f, 0.001f, 0.0f}, Case{0.0005f, 0.001f, 0.0005f}}) {
    EXPECT_EQ(snap_curve_bulge(c.bulge, c.reach), c.want) << c.bulge << " of " << c.reach;
  }
}

TEST(TextStyleRow, SplitsIntoTwoRowsWhenTheLabelsDoNotFit) {
  struct Case {
    float bold, italic, available;
    bool one_row;
  };
  // The labels plus 92 and 4 points.
  const Case cases[] = {
      {30.0f, 35.0f, 161.0f, true},
      {30.0f, 35.0f, 160.5f, false},
      {30.0f, 35.0f, 300.0f, true},
      {30.0f, 35.0f, 0.0f, false},
      {30.0f, 35.0f, std::numeric_limits<float>::quiet_NaN(), false},
  };
  // Here 30 + 35 + 92 + 4 = 161, so a width of exactly 161 still gives one row and 160.5 gives
  // two. A NaN width has to count as not fitting; a test written as "not wider than" would let it
  // through, since comparisons with NaN are false.
  for (const Case& c : cases) {
    EXPECT_EQ(text_style_row_fits(c.bold, c.italic, c.available), c.one_row) << c.available;
  }
}

TEST(TextFields, TypedTextsByRule) {
  struct Case {
    const char* typed;
    FieldRule rule;
    float expected;  // starting from 1
  };
  const Case cases[] = {
      {"0.02", FieldRule::at_least_0_1, 0.1f},  // line height
      {"-0.5", FieldRule::any, -0.5f},          // letter spacing
      {"2.5", FieldRule::at_least_0_1, 2.5f},
      {"-", FieldRule::any, 1.0f},              // does not read: value kept
      {"", FieldRule::at_least_0_1, 1.0f},
  };
  // The value starts at 1, so a result of 1 means the text did not read. "0.02" reads but is
  // raised to 0.1 by the rule.
  for (const Case& c : cases) {
    UiMemory memory;
    const Id field("text_line_height_input");
    float value = 1.0f;
    apply_tracked_field_text(memory, field, c.typed, c.rule, value);
    EXPECT_FLOAT_EQ(value, c.expected) << c.typed;
    // The text must be stored with the value after the rule, not with the number typed. For "0.02"
    // the stored value is 0.1, which matches `value` here, so the field shows "0.02" and not
    // "0.10".
    EXPECT_EQ(draft_field_text(memory, field, value, 2), c.typed) << "what was typed stays on screen";
  }
}

TEST(TextFields, TypedCharactersAreFiltered) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  // At most three decimals are kept, and the surplus is cut, not rounded: "1.23456" gives "1.234".
  // A minus survives only as the first character, and a letter is dropped without ending the
  // number, so "1x.5" gives "1.5".
  for (const Case& c : {Case{"1.23456", "1.234"}, Case{"--1", "-1"}, Case{"2-", "2"}, Case{"1x.5", "1.5"}}) {
    EXPECT_EQ(filter_decimal_text(c.typed), c.kept) << c.typed;
  }
}

TEST(TextFields, AValueChangedElsewhereReformatsAndDropsTyping) {
  UiMemory memory;
  const Id field("text_font_size_input");
  EXPECT_EQ(draft_field_text(memory, field, 3.0f, 3), "3.000");
  float value = 3.0f;
  apply_tracked_field_text(memory, field, "3.", FieldRule::at_least_0_1, value);
  EXPECT_EQ(draft_field_text(memory, field, value, 3), "3.") << "typing kept while the value is the same";
  // The stored text belongs to 3.0, so 4.5 does not match and is formatted anew. That replaces the
  // typed "3." for good, and the repeated call below reads the new text back.
  EXPECT_EQ(draft_field_text(memory, field, 4.5f, 3), "4.500") << "changed by a drag";
  EXPECT_EQ(draft_field_text(memory, field, 4.5f, 3), "4.500");
  float zero = 0.0f;
  apply_tracked_field_text(memory, field, "0.", FieldRule::any, zero);
  EXPECT_EQ(draft_field_text(memory, field, 0.0f, 1), "0.");
  // 0.0f and −0.0f compare equal with ==, so only a comparison of bits tells them apart. The new
  // text is written without a minus sign.
  EXPECT_EQ(draft_field_text(memory, field, -0.0f, 1), "0.0") << "another bit pattern is another value";
}

TEST(TextFontSize, Steps) {
  struct Case {
    float size, step;
    int steps;
    float expected;
  };
  const Case cases[] = {
      {3.0f, 0.5f, 1, 3.5f}, {3.0f, 0.5f, -1, 2.5f}, {3.2f, 0.5f, 1, 3.5f},  {3.2f, 0.5f, -1, 3.0f},
      {0.5f, 0.5f, -1, 0.1f}, {0.1f, 0.5f, -1, 0.1f}, {0.75f, 0.02f, 1, 0.76f}, {0.75f, 0.02f, -1, 0.74f},
      {3.0f, 0.5f, 3, 4.5f},  {3.0f, 0.5f, 0, 3.0f},
      {3.5f, 0.5f, 1, 4.0f},  {0.3f, 0.5f, -1, 0.1f},
  };
  // 3.2 lies between the multiples 3.0 and 3.5 of 0.5, so one step goes to the neighbour on that
  // side and not to 3.7 or 2.7. 0.75 is 37.5 steps of 0.02, giving 38 steps (0.76) up or 37 (0.74)
  // down. A size already on a multiple moves a whole step, and 0.5 or 0.3 stepped down would reach
  // 0, so the floor of 0.1 applies.
  for (const Case& c : cases) {
    EXPECT_NEAR(step_font_size(c.size, c.step, c.steps), c.expected, 1e-6) << c.size << " by " << c.steps;
  }
  EXPECT_EQ(font_size_step(core_types::units::Unit::Millimeter), 0.5f);
  EXPECT_EQ(font_size_step(core_types::units::Unit::Inch), 0.02f);
}

TEST(TextFontSize, HeldSpinnerStepsAtOnceThenAfterAPauseThenFast) {
  UiMemory memory;
  const Id hold("spinner_hold");
  struct Frame {
    double now;
    bool up, down;
    int steps;
  };
  // The first press at 0.00 sets the next step for 0.40, the step at 0.40 sets it for 0.46, and
  // that one for 0.52; a frame exactly at the due time counts. The release at 0.53 forgets the
  // schedule, so the press at 1.00 steps at once and starts a new pause until 1.40.
  const Frame frames[] = {
      {0.00, true, false, 1},   // at once
      {0.20, true, false, 0},   {0.39, true, false, 0},
      {0.40, true, false, 1},   // after 0.4 s
      {0.45, true, false, 0},   {0.46, true, false, 1},  // then every 0.06 s
      {0.52, true, false, 1},   {0.53, false, false, 0},  // released
      {1.00, false, true, -1},  // pressed again: at once, downwards
      {1.30, false, true, 0},   {1.40, false, true, -1},
  };
  for (const Frame& f : frames) {
    const SpinnerFrame got = spinner_steps(memory, hold, f.up, f.down, f.now);
    EXPECT_EQ(got.steps, f.steps) << "at " << f.now;
    // A held button asks for a repaint even in frames that count no step, since the next step
    // depends on time passing and not on new input.
    EXPECT_EQ(got.repaint, f.up || f.down) << "at " << f.now;
  }
  // The last frame above still held Down, so the due time is in memory until this call with
  // neither button held removes it.
  spinner_steps(memory, hold, false, false, 2.0);
  EXPECT_FALSE(memory.contains(hold));
}

TEST(TextFontSize, ArrowKeysAreTakenFromTheInput) {
  input::InputSnapshot input;
  // The first three entries count: two Up presses and one Down make 1 + 1 − 1 = 1. The second Up
  // differs from the first in its third field and is counted all the same.
  input.keys = {{input::Key::up, true, false, {}},
                {input::Key::up, true, true, {}},
                {input::Key::down, true, false, {}},
                {input::Key::up, true, false, {.shift = true}},
                {input::Key::up, false, false, {}},
                {input::Key::a, true, false, {}}};
  EXPECT_EQ(take_size_arrow_steps(input), 1);
  ASSERT_EQ(input.keys.size(), 3u) << "modified presses, releases and other keys stay";
  // The Shift press was fourth and is now first, so the events left behind keep their order.
  EXPECT_TRUE(input.keys[0].modifiers.shift);
  // The counted presses were removed by the first call, so a second call in the same frame cannot
  // apply them again.
  EXPECT_EQ(take_size_arrow_steps(input), 0);
}

TEST(NewText, CurveTextMakesOneLine) {
  TextDraftState draft = anchored_draft("A\nB");
  // Three characters is the end of "A\nB". Joining the lines leaves two, so the caret has to be
  // pulled back with the text.
  draft.caret = 3;
  set_draft_curved(draft, true);
  EXPECT_EQ(draft.text, "AB");
  EXPECT_EQ(draft.caret, 2u);
  set_draft_curved(draft, false);
  EXPECT_FALSE(draft.curved);
  // The limit is still 2 after the switch is turned off, which shows that the removed line break
  // does not come back.
  set_draft_caret(draft, 9);
  EXPECT_EQ(draft.caret, 2u) << "never past the end";
}

TEST(NewText, CreateNeedsTextAndAPlace) {
  struct Case {
    const char* text;
    bool anchored;
    bool enabled;
    std::string_view hint;
  };
  // Text made only of spaces and line breaks counts as none. The text is checked before the place:
  // the first case lacks both and gets the hint about the text.
  const Case cases[] = {
      {"", false, false, "Enter text to create"},
      {" \n ", true, false, "Enter text to create"},
      {"Hi", false, false, "Click the canvas to set position"},
      {"Hi", true, true, ""},
  };
  for (const Case& c : cases) {
    TextDraftState draft = anchored_draft(c.text);
    draft.anchored = c.anchored;
    const CreateTextState state = create_text_state(draft);
    EXPECT_EQ(state.enabled, c.enabled) << c.text;
    EXPECT_EQ(state.hint, c.hint) << c.text;

    Project project;
    UiMemory memory;
    // A refused creation must leave the draft in its slot so that the user can go on editing it;
    // only a successful one empties the slot.
    std::optional<TextDraftState> slot = draft;
    EXPECT_EQ(create_text_from_draft(memory, project, slot), c.enabled) << c.text;
    EXPECT_EQ(project.drawing().shapes().size(), c.enabled ? 1u : 0u);
    EXPECT_EQ(slot.has_value(), !c.enabled);
  }
}

TEST(NewText, RotationsCloseToAWholeTurnBecomeZero) {
  struct Case {
    float typed, kept;
  };
  const Case cases[] = {{0.00005f, 0}, {-0.00005f, 0}, {359.99991f, 0}, {-359.9999f, 0}, {720.0f, 0},
                        {45.0f, 45},   {-30.0f, -30},  {370.0f, 10},    {std::numeric_limits<float>::infinity(), 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},   {359.9f, 359.9f}};
  // The remainder keeps its sign, so −30 stays −30 and does not become 330, while 370 becomes 10.
  // 359.99991 is about 0.00009 short of a turn and goes to 0; 359.9 is 0.1 short and stays.
  for (const Case& c : cases) EXPECT_NEAR(created_text_rotation(c.typed), c.kept, 1e-3) << c.typed;
}

// Tests whose results depend on laid-out letters, such as widths and centres, are built on the
// font fixture.
class TextPanels : public core::fonts::test::FontFixture {};

TEST_F(TextPanels, BulgeLimitOfATextTheLetterSpanCannotBendIsHalfItsWidth) {
  using core::drawing::TextAlignment;
  const core::fonts::FontType font = core::fonts::OpenSansRegular{};
  struct Case {
    const char* text;
    float width;
    float limit;
  };
  // One letter has no span between letters to bend over; the size (10)
  // plays no part.
  const Case cases[] = {
      {"W", 12.0f, 6.0f},
      {"W", 1.5f, 1.0f},
      {"W", 0.0f, 1.0f},
      {"", 0.0f, 1.0f},
      {"W", std::numeric_limits<float>::infinity(), 1.0f},
  };
  // With no usable span the limit is half the width: 12 gives 6, while 1.5 gives 0.75, which is
  // raised to 1. An infinite width must fall to the same minimum and not produce an infinite
  // slider range.
  for (const Case& c : cases) {
    for (const bool italic : {false, true}) {
      EXPECT_EQ(curve_bulge_limit_for_text(c.text, font, TextAlignment::Left, false, italic, 10.0f, 0.0f, c.width),
                c.limit)
          << c.text << " " << c.width << " italic " << italic;
    }
  }
  // Letters far enough apart keep the limit their span gives.
  const float two = curve_bulge_limit_for_text("WW", font, TextAlignment::Left, false, false, 10.0f, 0.0f, 1000.0f);
  // Half of the width passed in would be 500, so a result strictly between 1 and 500 can come from
  // neither the fallback nor its minimum. It has to come from the letters themselves.
  EXPECT_GT(two, 1.0f);
  EXPECT_LT(two, 500.0f);
}

TEST_F(TextPanels, CreatedTextIsNamedAfterTheTextsOfTheSheet) {
  Project project;
  // One text and one square are on the sheet. Only the text counts towards the name, so the next
  // one is 1 + 1 = "Text 2" although it is the third shape.
  project.drawing().add_shape(Shape("a", 0, sample_text()), project.undo_manager());
  project.drawing().add_shape(core::drawing::testing::square(0, 0, 5), project.undo_manager());
  UiMemory memory;
  memory.set<std::uint64_t>(slots::text_wrap_picking, 4);
  std::optional<TextDraftState> draft = anchored_draft("Hi");
  // This is within 1e-4 of a whole turn, so the shape must store exactly 0 and not the typed
  // angle.
  draft->rotation = 359.99995f;
  ASSERT_TRUE(create_text_from_draft(memory, project, draft));
  const Shape& made = project.drawing().shapes().back();
  EXPECT_EQ(made.name, "Text 2");
  const Text& text = std::get<Text>(made.geometry);
  EXPECT_EQ(text.rotation, 0.0f);
  EXPECT_EQ(text.text, "Hi");
  EXPECT_TRUE(project.has_unsaved_changes);
  EXPECT_FALSE(memory.contains(slots::text_wrap_picking));
  EXPECT_FALSE(draft.has_value());
}

TEST_F(TextPanels, DraftCentreFieldsKeepTypingUntilTheTextMoves) {
  UiMemory memory;
  const Id x_field("x_field");
  TextDraftState draft = anchored_draft("Hi");
  const std::string shown = draft_center_field_text(memory, x_field, draft, 0, 3);
  EXPECT_EQ(shown, format_coord(world_center_for_text_draft(draft).x, 3));

  // A lone minus sign reads as nothing: the draft stays and so does the text.
  apply_draft_center_text(memory, x_field, draft, 0, "-");
  EXPECT_EQ(draft.anchor.x, 5.0f);
  EXPECT_EQ(draft_center_field_text(memory, x_field, draft, 0, 3), "-");
  // A number moves the draft's centre there and the typing stays.
  apply_draft_center_text(memory, x_field, draft, 0, "-12");
  EXPECT_NEAR(world_center_for_text_draft(draft).x, -12.0f, 1e-4f);
  // The text is kept with the centre the draft has after the move, as computed from the layout.
  // That centre may differ from −12 in its last bits, so tracking the typed number instead could
  // reformat the field while the user is still typing.
  EXPECT_EQ(draft_center_field_text(memory, x_field, draft, 0, 3), "-12");
  // Dragged on the canvas: the field shows where it went.
  draft.anchor.x += 3.0f;
  EXPECT_EQ(draft_center_field_text(memory, x_field, draft, 0, 3),
            format_coord(world_center_for_text_draft(draft).x, 3));
}

TEST_F(TextPanels, ACurvedDraftAfterThreeTextsIsTextFourOnOneLine) {
  Project project;
  for (int i = 0; i < 3; ++i) project.drawing().add_shape(Shape("t", 0, sample_text()), project.undo_manager());
  project.drawing().add_shape(core::drawing::testing::square(0, 0, 5), project.undo_manager());
  UiMemory memory;
  std::optional<TextDraftState> draft = anchored_draft("Up\nand over");
  // The flag is set directly, bypassing set_draft_curved, so the line break is still in the text
  // and creation itself has to join the lines.
  draft->curved = true;
  ASSERT_TRUE(create_text_from_draft(memory, project, draft));
  const Shape& made = project.drawing().shapes().back();
  EXPECT_EQ(made.name, "Text 4");
  EXPECT_EQ(std::get<Text>(made.geometry).text, "Upand over");
}

TEST_F(TextPanels, WrapAndUnwrapADraft) {
  std::vector<Shape> shapes = {core::drawing::testing::circle(40, 40, 20)};
  UiMemory memory;
  TextDraftState draft = anchored_draft("Round\nabout");
  draft.anchored = false;
  // The list holds one shape, so index 1 is just past its end.
  EXPECT_FALSE(wrap_draft_around_host(memory, draft, shapes, 1)) << "no such host";
  EXPECT_FALSE(draft.curve_path.has_value());
  ASSERT_TRUE(wrap_draft_around_host(memory, draft, shapes, 0));
  EXPECT_TRUE(draft.anchored) << "placed on the host";
  EXPECT_TRUE(draft.curved);
  EXPECT_EQ(draft.text, "Roundabout");
  EXPECT_TRUE(draft.curve_path.has_value());
  const Id panel = slots::new_text_panel;
  // Selects the Around-shape tab and, below, a start other than 0, so that the resets done by
  // unwrapping can be seen.
  memory.set(slots::new_text_curve_tab.below(panel), true);
  draft.curve_path_start = 3;
  unwrap_draft(memory, panel, draft);
  EXPECT_FALSE(draft.curve_path.has_value());
  EXPECT_EQ(draft.curve_path_start, 0.0f);
  EXPECT_EQ(memory.get(slots::new_text_curve_tab.below(panel)), false);
}

TEST_F(TextPanels, BulgeChangedElsewhereFollowsOnlyBeyondATolerance) {
  struct Case {
    float moved_by;
    bool follows;
  };
  for (const Case c : {Case{0.0005f, false}, Case{0.01f, true}}) {
    UiMemory memory;
    Text text = sample_text();
    text.curved = true;
    text.curve_bulge = 2.0f;
    // Sets both the field and the tracked value to 2.0. The shape's bulge then has to differ from
    // both by more than 0.001: 2.0005 is ignored and 2.01 is taken over, with a live edit pending.
    fill_text_edit_buffers(memory, 0, "T", text, 3);
    const float shape_bulge = 2.0f + c.moved_by;
    EXPECT_EQ(resync_edit_bulge(memory, 0, shape_bulge), c.follows) << c.moved_by;
    EXPECT_EQ(memory.get<float>(slots::text_curve_bulge.at(0)), c.follows ? shape_bulge : 2.0f);
    EXPECT_EQ(edit_text_live::pending(memory).has_value(), c.follows);
  }
}

TEST_F(TextPanels, AlignmentAppliesTheShapesSizeWhenTheFieldDoesNotRead) {
  struct Case {
    const char* size_text;
    float applied;
  };
  // An unreadable "abc" falls back to the shape's own size of 10, whereas "0.05" does read and is
  // raised to the minimum of 0.1.
  for (const Case c : {Case{"abc", 10.0f}, Case{"0.05", 0.1f}, Case{"12", 12.0f}}) {
    Project project;
    project.drawing().add_shape(Shape("t", 0, sample_text()), project.undo_manager());
    UiMemory memory;
    fill_text_edit_buffers(memory, 0, "t", sample_text(), 3);
    memory.set<std::string>(slots::text_font_size.at(0), c.size_text);
    ASSERT_TRUE(apply_edit_text_alignment(memory, project, 0, TextAlignment::Center));
    const Text& text = std::get<Text>(project.drawing().shapes()[0].geometry);
    EXPECT_FLOAT_EQ(text.font_size, c.applied) << c.size_text;
    EXPECT_EQ(text.alignment, TextAlignment::Center);
    EXPECT_GT(text.center_x, 50.0f) << "the left edge stays put";
    EXPECT_EQ(memory.get<TextAlignment>(slots::text_alignment.at(0)), TextAlignment::Center);
    // The X field must be rewritten with the moved centre; with the old 50 left in it, the next
    // apply would read that and shift the text.
    EXPECT_EQ(memory.get<std::string>(slots::text_center_x.at(0)), format_coord(text.center_x, 3));
  }
}

TEST_F(TextPanels, RemoveFromShapeLeavesACurvedManualText) {
  Project project;
  Text wrapped = sample_text();
  wrapped.curved = true;
  wrapped.curve_path = TextCurvePath{{{0, 0}, {30, 0}, {30, 30}}, false, true};
  wrapped.curve_path_start = 4;
  project.drawing().add_shape(Shape("t", 0, wrapped), project.undo_manager());
  UiMemory memory;
  fill_text_edit_buffers(memory, 0, "t", wrapped, 3);
  // Filling the buffers puts the tab on Manual, so it is switched to Around shape here to make the
  // reset below visible.
  memory.set<bool>(slots::text_curve_tab.at(0), true);

  ASSERT_TRUE(remove_edit_text_from_shape(memory, project, 0));
  const Text& text = std::get<Text>(project.drawing().shapes()[0].geometry);
  EXPECT_TRUE(text.curved);
  EXPECT_FALSE(text.curve_path.has_value());
  EXPECT_EQ(text.curve_path_start, 0.0f);
  EXPECT_TRUE(project.has_unsaved_changes);
  EXPECT_TRUE(memory.get_or(slots::toolpaths_updated, false)) << "the text's cut changed";
  EXPECT_EQ(memory.get<bool>(slots::text_curve_tab.at(0)), false);
  EXPECT_EQ(memory.get<bool>(slots::text_curved.at(0)), true);
  EXPECT_EQ(memory.get<float>(slots::text_curve_path_start.at(0)), 0.0f);
  EXPECT_EQ(memory.get<bool>(slots::text_curve_path_flipped.at(0)), false);
  EXPECT_EQ(memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), std::vector<std::size_t>{0});

  // Clearing the flag lets the second call show that a removal that finds no curve path does not
  // mark the project changed.
  project.has_unsaved_changes = false;
  EXPECT_FALSE(remove_edit_text_from_shape(memory, project, 0)) << "nothing to remove";
  EXPECT_FALSE(project.has_unsaved_changes);
}

TEST_F(TextPanels, FontSizeIsKeptToThousandthsAndOneRunIsOneUndoStep) {
  Project project;
  project.drawing().add_shape(Shape("t", 0, sample_text()), project.undo_manager());
  UiMemory memory;
  // Looks the shape up again on each call, because an apply may replace the stored geometry and a
  // reference kept from before could be stale.
  const auto size = [&] { return std::get<Text>(project.drawing().shapes()[0].geometry).font_size; };
  const auto steps = [&] { return project.undo_manager().undo_stack.size(); };
  const std::size_t before = steps();
  ASSERT_TRUE(apply_edit_text_font_size(memory, project, 0, false, 12.34567f));
  EXPECT_EQ(size(), 12.346f);
  EXPECT_TRUE(project.has_unsaved_changes);
  EXPECT_TRUE(memory.get_or(slots::toolpaths_updated, false)) << "the text's cut changed";
  // Three spinner steps of one run: the first records, the others fold in.
  ASSERT_TRUE(apply_edit_text_font_size(memory, project, 0, false, 12.5f));
  ASSERT_TRUE(apply_edit_text_font_size(memory, project, 0, true, 13.0f));
  ASSERT_TRUE(apply_edit_text_font_size(memory, project, 0, true, 0.05f));
  EXPECT_EQ(size(), 0.1f);
  // The change to 12.346 is one step. The run 12.5, 13, 0.05 adds one more, since the last two are
  // folded into the first of the run.
  EXPECT_EQ(steps(), before + 2);
  // A pause ended the run: the next change is a step of its own.
  ASSERT_TRUE(apply_edit_text_font_size(memory, project, 0, false, 9.0f));
  EXPECT_EQ(steps(), before + 3);
  // 9.0004 rounds to 9.000, the stored size, so the call reports no change even though it asks to
  // merge.
  EXPECT_FALSE(apply_edit_text_font_size(memory, project, 0, true, 9.0004f)) << "the same to thousandths";
  EXPECT_EQ(steps(), before + 3);
}

TEST_F(TextPanels, TheTextsOwnFontChangesNothing) {
  Project project;
  project.drawing().add_shape(Shape("t", 0, sample_text()), project.undo_manager());
  UiMemory memory;
  auto canvas = std::make_shared<canvas_draw::GfxCanvas>();
  // The subscript creates an empty cache entry for shape 0. Together with the signature 7 it
  // serves as a marker that shows whether the canvas was told to redraw; the shared pointer lets
  // the test watch the same canvas the function finds in memory.
  canvas->shape_mesh_cache[0];
  canvas->scene_signature = 7;
  memory.set<std::shared_ptr<canvas_draw::GfxCanvas>>(slots::gfx_canvas_instance, canvas);
  const std::size_t before = project.undo_manager().undo_stack.size();

  EXPECT_FALSE(apply_edit_text_font(memory, project, 0, core::fonts::OpenSansRegular{}));
  EXPECT_EQ(project.undo_manager().undo_stack.size(), before);
  EXPECT_FALSE(project.has_unsaved_changes);
  EXPECT_TRUE(canvas->shape_mesh_cache.contains(0)) << "the canvas keeps its drawing of the text";
  EXPECT_EQ(canvas->scene_signature, 7u);

  ASSERT_TRUE(apply_edit_text_font(memory, project, 0, core::fonts::OpenSansBold{}));
  EXPECT_EQ(project.undo_manager().undo_stack.size(), before + 1);
  EXPECT_FALSE(canvas->shape_mesh_cache.contains(0));
  EXPECT_EQ(memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), std::vector<std::size_t>{0});
}

TEST_F(TextPanels, AlignmentKeepsTheTextInPlaceAndTakesTheTypedValues) {
  Project project;
  project.drawing().add_shape(Shape("t", 0, sample_text("Wide text")), project.undo_manager());
  UiMemory memory;
  fill_text_edit_buffers(memory, 0, "t", sample_text("Wide text"), 3);
  // Returns a copy of the text as stored at the moment of the call, so each check sees the latest
  // apply.
  const auto stored = [&] { return std::get<Text>(project.drawing().shapes()[0].geometry); };
  const std::size_t before = project.undo_manager().undo_stack.size();

  // The same alignment: nothing, not even the typed X.
  memory.set<std::string>(slots::text_center_x.at(0), "60");
  EXPECT_FALSE(apply_edit_text_alignment(memory, project, 0, TextAlignment::Left));
  EXPECT_EQ(stored().center_x, 50.0f);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), before);

  // Left to centre: the typed X goes in, moved right by half the width.
  ASSERT_TRUE(apply_edit_text_alignment(memory, project, 0, TextAlignment::Center));
  const float centred = stored().center_x;
  // Starting from the stored 50 or failing to move the centre would not be enough by design: the
  // typed 60 is the base, and the shift to the middle of the text comes on top of it.
  EXPECT_GT(centred, 60.1f);
  EXPECT_EQ(stored().center_y, 20.0f);
  EXPECT_EQ(stored().alignment, TextAlignment::Center);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), before + 1);
  EXPECT_EQ(memory.get<std::string>(slots::text_center_x.at(0)), format_coord(centred, 3));
  // And back: the left edge is where it was typed.
  ASSERT_TRUE(apply_edit_text_alignment(memory, project, 0, TextAlignment::Left));
  // The tolerance allows for rounding on the way there and back: the centre is kept to
  // thousandths, and the field passes it on with three decimals.
  EXPECT_NEAR(stored().center_x, 60.0f, 0.002f);
}

}  // namespace text_panels_tests
}  // namespace app::drawing_ops
