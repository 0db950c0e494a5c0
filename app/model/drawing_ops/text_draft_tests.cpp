/*
 * Checks the arrow keys and the character and byte offsets, then the cap on a text's length, then
 * the caret line and the stored centre. The first two groups run through tables of cases with
 * plain strings. The geometry tests need the font fixture and mostly compare against bounds
 * measured separately from a text built by hand, so no glyph widths are written down here. Drafts
 * start from one anchored helper, and each test changes only the fields it is about.
 */
#include "app/model/drawing_ops/text_draft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/work_limits.hpp"

namespace app::drawing_ops {
namespace text_draft_tests {

using core::drawing::TextAlignment;
using input::Key;

// The anchor is at (50, 20). The draft's own centre is not set, so a test that expects the centre
// back has to give it a value first.
state::TextDraftState anchored_draft(std::string text, TextAlignment alignment = TextAlignment::Left) {
  state::TextDraftState d;
  d.text = std::move(text);
  d.font = core::fonts::OpenSansRegular{};
  d.size = 10.0f;
  d.line_height = 1.0f;
  d.anchored = true;
  d.anchor = {50.0f, 20.0f};
  d.alignment = alignment;
  return d;
}

// Builds one frame's events in the order given, all presses or all releases.
input::InputSnapshot presses(std::vector<Key> keys, bool pressed = true) {
  input::InputSnapshot in;
  for (Key k : keys) in.keys.push_back({k, pressed, false, {}});
  return in;
}

// --- arrow keys -----------------------------------------------------------------

TEST(DraftCaretArrowKeys, MovesByCharactersWithinTheText) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t caret;
    bool anchored;
    bool keyboard_taken;
    std::vector<Key> keys;
    bool pressed;
    std::size_t expected_caret;
    // Whether the call reports a move, which can be true although the caret stays.
    bool expected_moved;
  };
  // The caret at 9 steps to 8 and is clamped to 3. The text of é and € has 2 characters in 5
  // bytes, so a limit counted in bytes would wrongly let Right go on from 2 to 3.
  const Case cases[] = {
      {"left at the start stays but counts", "abc", 0, true, false, {Key::left}, true, 0, true},
      {"right at the end stays but counts", "abc", 3, true, false, {Key::right}, true, 3, true},
      {"left moves back one", "abc", 2, true, false, {Key::left}, true, 1, true},
      {"right moves on one", "abc", 1, true, false, {Key::right}, true, 2, true},
      {"left then right in one frame", "abc", 1, true, false, {Key::right, Key::left}, true, 1, true},
      {"a key counts once per frame", "abc", 3, true, false, {Key::left, Key::left}, true, 2, true},
      {"a text field has the keyboard", "abc", 1, true, true, {Key::left}, true, 1, false},
      {"not anchored yet", "abc", 1, false, false, {Key::right}, true, 1, false},
      {"releases are not presses", "abc", 1, true, false, {Key::left}, false, 1, false},
      {"other keys do nothing", "abc", 1, true, false, {Key::up, Key::a}, true, 1, false},
      {"a caret past the end is clamped", "abc", 9, true, false, {Key::left}, true, 3, true},
      {"characters, not bytes", "\xC3\xA9\xE2\x82\xAC" "a", 2, true, false, {Key::right}, true, 3, true},
      {"no step past multibyte end", "\xC3\xA9\xE2\x82\xAC", 2, true, false, {Key::right}, true, 2, true},
  };
  for (const Case& c : cases) {
    state::TextDraftState d = anchored_draft(c.text);
    // Set after the helper, which always anchors the draft.
    d.anchored = c.anchored;
    d.caret = c.caret;
    const bool moved = move_draft_caret_with_arrow_keys(d, presses(c.keys, c.pressed), c.keyboard_taken);
    EXPECT_EQ(moved, c.expected_moved) << c.name;
    EXPECT_EQ(d.caret, c.expected_caret) << c.name;
  }
}

TEST(DraftCaretArrowKeys, CharacterAndByteOffsets) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC" "b";  // a, e-acute, euro, b: bytes 0, 1, 3, 6
  EXPECT_EQ(character_count(text), 4u);
  // Index 4 is one past the last character and gives the byte length 7; index 9 is clamped to the
  // same place.
  const std::pair<std::size_t, std::size_t> by_index[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 7}, {9, 7}};
  for (const auto& [index, byte] : by_index) EXPECT_EQ(byte_offset_of_character(text, index), byte) << index;
  // Bytes 2 and 4 lie inside the e-acute and the euro, so they give the indices of those
  // characters, 1 and 2.
  const std::pair<std::size_t, std::size_t> by_byte[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {6, 3}, {7, 4},
                                                         {50, 4}};
  for (const auto& [byte, index] : by_byte) EXPECT_EQ(character_index_of_byte(text, byte), index) << byte;
}

TEST(TextCharacterCap, TypedOrPastedTextKeepsTheMostAShapeHolds) {
  const std::size_t cap = core_types::work_limits::kMaxTextCharacters;
  std::string euros;  // three bytes a character
  // One character more than the cap, so the text must lose exactly its last three bytes; a cap on
  // bytes would keep only about a third of it.
  for (std::size_t k = 0; k < cap + 1; ++k) euros += "\xE2\x82\xAC";
  struct Case {
    std::string text;
    std::string kept;
    // Whether the note shows once the text has been cut.
    bool noted;
  };
  // A text of exactly the cap is not cut but is noted already. The line break in the fourth case
  // counts as a character, so it goes together with the b.
  const Case cases[] = {
      {"short", "short", false},
      {std::string(cap - 1, 'a'), std::string(cap - 1, 'a'), false},
      {std::string(cap, 'a'), std::string(cap, 'a'), true},
      {std::string(cap, 'a') + "\nb", std::string(cap, 'a'), true},
      {euros, euros.substr(0, 3 * cap), true},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(cap_text_characters(text), c.kept != c.text) << c.text.size();
    EXPECT_EQ(text, c.kept) << c.text.size();
    // The note is asked for after the cut, when an overlong text holds exactly the cap, and so it
    // must still appear.
    EXPECT_EQ(text_cap_note(text).empty(), !c.noted) << c.text.size();
  }
}

// --- caret line and centre --------------------------------------------------------

class TextDraftGeometry : public core::fonts::test::FontFixture {};

TEST_F(TextDraftGeometry, CaretOfAnEmptyDraftStandsOnTheAnchor) {
  state::TextDraftState d = anchored_draft("");
  // Size and line height both differ from the helper's, so a height that left either out would
  // fail: 20 * 1.515 * 1.5 = 45.45, which puts the top at 65.45.
  d.size = 20.0f;
  d.line_height = 1.5f;
  const auto [top, bottom] = caret_world_line_endpoints(d);
  EXPECT_FLOAT_EQ(bottom.x, 50.0f);
  EXPECT_FLOAT_EQ(bottom.y, 20.0f);
  EXPECT_FLOAT_EQ(top.x, 50.0f);
  EXPECT_FLOAT_EQ(top.y, 20.0f + 20.0f * 1.515f * 1.5f);
}

TEST_F(TextDraftGeometry, CaretOfAnUnanchoredDraftIsItsCentre) {
  state::TextDraftState d = anchored_draft("abc");
  d.anchored = false;
  // The anchor is still (50, 20), so getting (7, -3) back shows that it is ignored.
  d.center = {7.0f, -3.0f};
  const auto [top, bottom] = caret_world_line_endpoints(d);
  EXPECT_EQ(top, d.center);
  EXPECT_EQ(bottom, d.center);
}

TEST_F(TextDraftGeometry, CaretIsAsTallAsTheTextAndMovesAlongIt) {
  state::TextDraftState d = anchored_draft("Hello");
  // Built from the same fields as the draft, so its box gives the height the caret must have
  // without calling the caret code.
  core::drawing::Text t;
  t.text = d.text;
  t.font_type = d.font;
  t.font_size = d.size;
  t.line_height = d.line_height;
  const TextLocalBox box = text_local_aligned_bounds_and_pivot(t);
  // Lower than any real position, so the first caret passes the comparison.
  float previous_x = -1e9f;
  // Five letters have six caret places, the last of them behind the final letter.
  for (std::size_t caret = 0; caret <= 5; ++caret) {
    d.caret = caret;
    const auto [top, bottom] = caret_world_line_endpoints(d);
    EXPECT_NEAR(top.x, bottom.x, 1e-4f) << caret;
    EXPECT_NEAR(top.y - bottom.y, box.max.y - box.min.y, 1e-3f) << caret;
    // Strictly greater: two places at the same x would mean that a letter was not passed.
    EXPECT_GT(top.x, previous_x) << caret;
    previous_x = top.x;
  }
}

TEST_F(TextDraftGeometry, CaretTurnsWithTheText) {
  state::TextDraftState d = anchored_draft("Hello");
  d.caret = 2;
  // The rotation is in degrees.
  d.rotation = 90.0f;
  const auto [top, bottom] = caret_world_line_endpoints(d);
  // Ascenders point to −x after a quarter turn counter-clockwise.
  EXPECT_NEAR(top.y, bottom.y, 1e-3f);
  // The margin of 1 shows a real turn, since a caret shrunk to a point would also pass the check
  // on y.
  EXPECT_LT(top.x, bottom.x - 1.0f);
}

TEST_F(TextDraftGeometry, CaretOfACurvedDraftLeansWithTheCurve) {
  state::TextDraftState d = anchored_draft("Hello world");
  d.curved = true;
  d.curve_bulge = 5.0f;
  d.caret = 0;
  const auto [top, bottom] = caret_world_line_endpoints(d);
  // At the first letter of an upward bulge the baseline climbs, so the
  // caret's top leans back to the left.
  EXPECT_LT(top.x, bottom.x - 0.1f);
  // The caret leans but does not tip over.
  EXPECT_GT(top.y, bottom.y);
}

TEST_F(TextDraftGeometry, AlignmentPutsItsEdgeOnTheAnchor) {
  for (TextAlignment alignment : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
    state::TextDraftState d = anchored_draft("Wide text", alignment);
    const PointF32 c = world_center_for_text_draft(d);
    EXPECT_FLOAT_EQ(c.y, d.anchor.y);
    // The text is placed at the computed centre and measured as a shape, so the check follows the
    // whole way from anchor to centre and back to the edge.
    core::drawing::Text t;
    t.text = d.text;
    t.font_type = d.font;
    t.font_size = d.size;
    t.line_height = d.line_height;
    t.alignment = alignment;
    t.center_x = c.x;
    t.center_y = c.y;
    const ShapeBounds box = get_shape_bounds(core::drawing::Shape("t", 0, t));
    // For centred text the middle of the bounds stands in for the pivot, within the tolerance
    // below.
    const float expected = alignment == TextAlignment::Left    ? box.min_x
                           : alignment == TextAlignment::Right ? box.max_x
                                                               : (box.min_x + box.max_x) / 2.0f;
    EXPECT_NEAR(expected, d.anchor.x, 1e-3f) << static_cast<int>(alignment);
  }
}

TEST_F(TextDraftGeometry, CentreRules) {
  state::TextDraftState d = anchored_draft("abc");
  d.center = {1.0f, 2.0f};
  // The draft is anchored and has text here, so the path alone can be why the centre is returned.
  // The steps below take away the path, then the anchoring, and last the text.
  d.curve_path = core::drawing::TextCurvePath{{{0, 0}, {10, 0}}, false, false};
  EXPECT_EQ(world_center_for_text_draft(d), d.center) << "a draft on a path keeps its centre";
  d.curve_path.reset();
  d.anchored = false;
  EXPECT_EQ(world_center_for_text_draft(d), d.center) << "unanchored";
  d.anchored = true;
  d.text.clear();
  EXPECT_EQ(world_center_for_text_draft(d), d.anchor) << "empty text";
}

TEST_F(TextDraftGeometry, AlignmentChangeKeepsTheAlignmentPoint) {
  struct Case {
    TextAlignment from;
    TextAlignment to;
  };
  // Left and right are tried in both directions, so a wrong sign in the shift cannot pass.
  for (const Case c : {Case{TextAlignment::Left, TextAlignment::Right}, Case{TextAlignment::Right, TextAlignment::Left},
                       Case{TextAlignment::Left, TextAlignment::Center}}) {
    core::drawing::Text before;
    before.text = "Move me";
    before.font_type = core::fonts::OpenSansRegular{};
    before.font_size = 8.0f;
    before.line_height = 1.0f;
    before.alignment = c.from;
    before.center_x = 30.0f;
    before.center_y = 40.0f;
    // The spacing of 0 and the scales of 1 have to agree with what `before` holds by default, or
    // the two would describe different texts.
    const auto [x, y] = text_storage_center_for_alignment_change(
        before.text, before.font_type, false, false, c.from, c.to, before.font_size, 0.0f, 1.0f, 1.0f, 1.0f,
        before.center_x, before.center_y);
    core::drawing::Text after = before;
    after.alignment = c.to;
    after.center_x = x;
    after.center_y = y;
    const ShapeBounds old_box = get_shape_bounds(core::drawing::Shape("t", 0, before));
    const ShapeBounds new_box = get_shape_bounds(core::drawing::Shape("t", 0, after));
    auto point = [](const ShapeBounds& b, TextAlignment a) {
      return a == TextAlignment::Left ? b.min_x : a == TextAlignment::Right ? b.max_x : (b.min_x + b.max_x) / 2;
    };
    // Each box is read at the point of its own alignment: the old left edge is compared with the
    // new right edge, not with the new left one.
    EXPECT_NEAR(point(new_box, c.to), point(old_box, c.from), 1e-3f);
    EXPECT_FLOAT_EQ(y, 40.0f);
  }
}

}  // namespace text_draft_tests
}  // namespace app::drawing_ops
