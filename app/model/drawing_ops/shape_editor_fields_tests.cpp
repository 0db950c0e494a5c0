/*
 * Checks the helpers behind the shape editor's fields: the selection entries kept in UiMemory, the
 * filtering and reading of typed numbers, corner radius limits, the reading of form texts into
 * drafts, and the building of a polyline point by point. Each test makes its own memory, form or
 * point list, so nothing carries over between tests. Within a test the steps often build on what
 * earlier steps left behind, so their order matters. Several tests start from distinctive values,
 * so that a value left alone can be told from one that was written.
 */
#include "app/model/drawing_ops/shape_editor_fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/fillet_limits.hpp"
#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::drawing_ops {
namespace shape_editor_fields_tests {

using ui_memory::Id;
using ui_memory::UiMemory;
using Indices = std::vector<std::size_t>;
namespace rec = selection_records;

// The fallback 999 is an index that no test here selects. A missing entry therefore shows up as
// {999} and cannot be mistaken for an empty selection.
Indices canvas_selection(const UiMemory& memory) {
  return memory.get_or<Indices>(slots::canvas_selected_indices, {999});
}

// ---- records --------------------------------------------------------------

TEST(SelectionRecords, DroppingKeepsTheOthersInOrderAndRemovesEveryCopy) {
  UiMemory memory;
  memory.set<Indices>(slots::canvas_selected_indices, {1, 3, 4, 5, 3});
  // The list names shape indices, not positions in the selection. Both copies of 3 and the single
  // 5 go, which leaves {1, 4}; removing by position would take out the wrong entries.
  rec::drop_from_selection(memory, {3, 5});
  EXPECT_EQ(canvas_selection(memory), (Indices{1, 4}));
}

TEST(SelectionRecords, DroppingFromAnAbsentOrForeignEntryStoresNothing) {
  UiMemory memory;
  rec::drop_from_selection(memory, {3});
  // Nothing to drop must mean nothing written. An empty list stored here would make contains()
  // true and turn "no selection entry" into "an entry that is empty".
  EXPECT_FALSE(memory.contains(slots::canvas_selected_indices));
  memory.set<int>(slots::canvas_selected_indices.id(), 7);  // another type under the same key
  // The int has to survive, because an entry that does not hold an index list counts as nothing to
  // drop from and must not be overwritten.
  rec::drop_from_selection(memory, {3});
  EXPECT_EQ(memory.get<int>(slots::canvas_selected_indices.id()), 7);
}

TEST(SelectionRecords, ClearingBothWhenAbsentLeavesTheMemoryEmptyAndOtherEntriesAlone) {
  UiMemory memory;
  // This entry has no part in either selection. It would be lost if clearing were done by emptying
  // the whole memory.
  memory.set<bool>(Id("unrelated"), true);
  rec::clear_both_selections(memory);
  EXPECT_FALSE(memory.contains(slots::canvas_selected_indices));
  EXPECT_FALSE(memory.contains(slots::selected_indices));
  EXPECT_EQ(memory.get<bool>(Id("unrelated")), true);

  // The second round starts with both entries filled, so it shows that clearing removes them and
  // does not just store empty lists in their place.
  rec::select_list_in_both(memory, {2, 4});
  rec::clear_both_selections(memory);
  EXPECT_FALSE(memory.contains(slots::canvas_selected_indices));
  EXPECT_FALSE(memory.contains(slots::selected_indices));
}

TEST(SelectionRecords, FocusRequestOfAnotherTypeReadsAsNone) {
  UiMemory memory;
  EXPECT_EQ(rec::focus_request(memory), std::nullopt);
  memory.set<int>(slots::layers_panel_focus_name_request.id(), 2);
  EXPECT_EQ(rec::focus_request(memory), std::nullopt);
  // The argument is the number of layers, while the stored request is an index: 3 layers give 3 -
  // 1 = 2. The call also has to replace the int left under the same key above, or the request
  // would still read as none.
  rec::request_focus_on_last_layer(memory, 3);
  EXPECT_EQ(rec::focus_request(memory), std::optional<std::size_t>(2));
  rec::remove_focus_request(memory);
  EXPECT_EQ(rec::focus_request(memory), std::nullopt);
}

TEST(SelectionRecords, SelectionWritersSetTheRightEntries) {
  UiMemory memory;
  rec::select_one(memory, 6);
  EXPECT_EQ(canvas_selection(memory), (Indices{6}));
  // Moves the selection to the index before the given one, 6 - 1 = 5. Like select_one, it writes
  // the canvas entry alone, which the check on selected_indices below confirms.
  rec::select_previous(memory, 6);
  EXPECT_EQ(canvas_selection(memory), (Indices{5}));
  EXPECT_FALSE(memory.contains(slots::selected_indices));

  const ui_memory::TypedId<bool> flag(Id("panel_open"));
  // The last argument decides whether selected_indices is written besides the canvas entry. With
  // false it stays absent; the second call passes true and stores {3} there. The flag under the
  // given key takes the value of the third argument.
  rec::apply_list_selection(memory, flag, true, {1, 2}, false);
  EXPECT_EQ(memory.get<bool>(flag), true);
  EXPECT_EQ(canvas_selection(memory), (Indices{1, 2}));
  EXPECT_FALSE(memory.contains(slots::selected_indices));
  rec::apply_list_selection(memory, flag, false, {3}, true);
  EXPECT_EQ(memory.get<Indices>(slots::selected_indices), (Indices{3}));

  // Closing leaves the flag stored as false but removes the canvas selection entry altogether, so
  // the two end in different ways.
  rec::close_with_cleared_selection(memory, flag);
  EXPECT_EQ(memory.get<bool>(flag), false);
  EXPECT_FALSE(memory.contains(slots::canvas_selected_indices));

  // The mark and the anchor belong to one placement and have to go together. An anchor left behind
  // would outlast the placement it was set for.
  memory.set<bool>(slots::draft_canvas_place_active, true);
  memory.set<float>(slots::draft_canvas_place_anchor.id(), 1.0f);
  rec::end_draft_placement(memory);
  EXPECT_FALSE(memory.contains(slots::draft_canvas_place_active));
  EXPECT_FALSE(memory.contains(slots::draft_canvas_place_anchor));
}

// ---- layout -----------------------------------------------------------------

TEST(PairedRowWidths, ColumnsAndFieldsFollowTheAvailableWidth) {
  struct Case {
    float available;
    float column;
    float field;
  };
  // The expected numbers follow (available - 8) / 2, rounded down and never below 1: 300 gives
  // 146, and 253 gives 122.5 and so 122. The field is as wide as the column but at most 118, so a
  // column of 96 keeps a field of 96. Zero and negative widths end at 1 for both.
  const Case cases[] = {
      {300.0f, 146.0f, 118.0f}, {10.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {-50.0f, 1.0f, 1.0f},
      {200.0f, 96.0f, 96.0f},   {253.0f, 122.0f, 118.0f},
  };
  for (const Case& c : cases) {
    const PairedRowWidths w = paired_row_widths(c.available);
    EXPECT_EQ(w.column, c.column) << c.available;
    EXPECT_EQ(w.field, c.field) << c.available;
  }
}

// ---- typed numbers -----------------------------------------------------------

TEST(DecimalFilters, TableOfTypedTexts) {
  struct Case {
    const char* typed;
    const char* signed_text;
    const char* unsigned_text;
  };
  // A minus survives only as the very first typed character, so "x-5" loses it although the x is
  // dropped too. Decimals are cut after the third and not rounded: 1.23456 gives 1.234. In
  // "12a.3.45-6" the letter and the second point go, the decimals fill up with 345, and the rest
  // falls away. A comma is dropped and does not become a point, so "12,5 mm" reads 125.
  const Case cases[] = {
      {"-", "-", ""},
      {"-12", "-12", "12"},
      {"1-", "1", "1"},
      {"--3", "-3", "3"},
      {"1.23456", "1.234", "1.234"},
      {"1.2500", "1.250", "1.250"},
      {"1.2.3", "1.23", "1.23"},
      {"4a5", "45", "45"},
      {"-4.5x", "-4.5", "4.5"},
      {"1-2.3.45678", "12.345", "12.345"},
      {"x-5", "5", "5"},
      {"12,5 mm", "125", "125"},
      {"12a.3.45-6", "12.345", "12.345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filter_signed_decimal(c.typed), c.signed_text) << c.typed;
    EXPECT_EQ(filter_unsigned_decimal(c.typed), c.unsigned_text) << c.typed;
  }
}

TEST(ReadCount, WholeNumbersWithAnOptionalPlusOnly) {
  EXPECT_EQ(read_count("5"), std::optional<std::uint32_t>(5));
  EXPECT_EQ(read_count(" +7 "), std::optional<std::uint32_t>(7));
  EXPECT_EQ(read_count("5.5"), std::nullopt);
  EXPECT_EQ(read_count("-3"), std::nullopt);
  EXPECT_EQ(read_count(""), std::nullopt);
  EXPECT_EQ(read_count("+"), std::nullopt);
  // The value is larger than 4294967295, the highest a 32-bit unsigned number holds. It must read
  // as none and not wrap round to some smaller count.
  EXPECT_EQ(read_count("99999999999"), std::nullopt);
}

// ---- corner radii ------------------------------------------------------------

state::ShapeEditForm rectangle_form(const char* width, const char* height) {
  // An unturned rectangle at the origin with square corners, so a test sets only the values it is
  // about.
  state::ShapeEditForm form;
  form.x_text = "0";
  form.y_text = "0";
  form.width_text = width;
  form.height_text = height;
  form.rotation_text = "0";
  form.corner_radius_texts = {"0", "0", "0", "0"};
  return form;
}

TEST(CornerRadii, SingleRadiusGoesToAllFourCornersClampedAndTheSingleTextFollows) {
  state::ShapeEditForm form = rectangle_form("20", "10");
  // The four corners start out different, so equal texts afterwards prove that each one was
  // written.
  form.corner_radius_texts = {"1.000", "2.000", "3.000", "4.000"};
  // A radius that fits: all four corners take it, with the decimals.
  const std::string fits = apply_single_corner_radius("-2.5", form.corner_radius_texts, 3, rectangle_numbers(form));
  // The minus is filtered out and the radius is not refused, and the text is written with the
  // three decimals asked for.
  EXPECT_EQ(fits, "2.500");
  for (const std::string& corner : form.corner_radius_texts) EXPECT_EQ(corner, "2.500");

  // Too large for a 10 high rectangle: every corner is limited and the
  // single text shows the first corner's limited value, not the typed one.
  const std::string single = apply_single_corner_radius("8", form.corner_radius_texts, 3, rectangle_numbers(form));
  EXPECT_EQ(single, form.corner_radius_texts[0]);
  for (const std::string& corner : form.corner_radius_texts) {
    // Half the height, 5, is only a loose upper bound here. The exact limit is worked out in the
    // next test.
    const float value = std::stof(corner);
    EXPECT_LE(value, 5.0f) << corner;
    EXPECT_GT(value, 0.0f) << corner;
  }
}

TEST(CornerRadii, OneTypedRadiusStaysOneRadiusAtTheLargestThatAllFourShare) {
  struct Case {
    const char* name;
    RectangleNumbers rectangle;
    const char* typed;
    float expected;  // the radius every corner shows
  };
  // The largest shared radius of a rectangle whose shorter side is d:
  // d · k / (1 + k) with k = sin 45° / (sin 45° + 1).
  const float share = 0.29289322f;
  // With k = 0.41421 the share comes to 0.29289, so a short side of 10 allows about 2.929: 2.5
  // passes as typed and 9 is cut down. The tall rectangle allows 6 · 0.29289 = 1.757, which is why
  // even 2 is too much. A rectangle without height leaves no room and gives 0.
  const Case cases[] = {
      {"fits as typed", {0, 0, 20, 10, 0}, "2.5", 2.5f},
      {"too large for the short side", {0, 0, 20, 10, 0}, "9", 10.0f * share},
      {"far too large on a square", {0, 0, 10, 10, 0}, "50", 10.0f * share},
      {"turned and off the origin", {7, -3, 8, 30, 35}, "100", 8.0f * share},
      {"tall rectangle", {0, 0, 6, 40, 0}, "2", 6.0f * share},
      {"zero typed", {0, 0, 20, 10, 0}, "0", 0.0f},
      {"no height", {0, 0, 20, 0, 0}, "3", 0.0f},
  };
  for (const Case& c : cases) {
    std::array<std::string, 4> corners{"1", "2", "3", "4"};
    const std::string single = apply_single_corner_radius(c.typed, corners, 3, c.rectangle);
    EXPECT_EQ(single, corners[0]) << c.name;
    for (const std::string& corner : corners) {
      EXPECT_EQ(corner, corners[0]) << c.name;
      // The corner texts carry three decimals, so the number read back can differ from the exact
      // limit by a rounding step.
      EXPECT_NEAR(std::stof(corner), c.expected, 1e-3f) << c.name;
    }
    // Saving limits the radii again: the shared radius must come through
    // unchanged, and a hair more must not.
    const RectangleNumbers& r = c.rectangle;
    // Works on the number itself and not on the corner text, so the comparison below is not
    // disturbed by the rounding to three decimals.
    const float shared = clamp_equal_square_corner_radius(std::stof(c.typed), r.x, r.y, r.width, r.height, r.rotation);
    const std::array<float, 4> saved =
        clamp_square_corner_radii_for_ui({shared, shared, shared, shared}, r.x, r.y, r.width, r.height, r.rotation);
    // Exact equality is intended: a radius that was limited once must not shrink again each time
    // it is saved.
    for (const float radius : saved) EXPECT_EQ(radius, shared) << c.name;
    // Only a radius that was really cut sits at the limit. Where the typed value fitted there is
    // still room, and adding 0.01 would prove nothing.
    if (shared > 0.0f && shared < std::stof(c.typed)) {
      const float more = shared + 0.01f;
      const std::array<float, 4> over =
          clamp_square_corner_radii_for_ui({more, more, more, more}, r.x, r.y, r.width, r.height, r.rotation);
      // One reduced corner is enough to show that the larger radius does not fit, so the smallest
      // of the four is compared.
      EXPECT_LT(*std::min_element(over.begin(), over.end()), more) << c.name;
    }
  }
}

TEST(CornerRadii, AnUnreadableTextLeavesAllFourAsTyped) {
  std::array<std::string, 4> corners = {"9", "", "9", "9"};
  // A radius of 9 is far too large for a 4 by 4 square, yet the readable corners stay at 9. One
  // unreadable text stops the limiting for all four.
  clamp_square_corner_radius_strings(corners, 3, {0, 0, 4, 4, 0});
  EXPECT_EQ(corners, (std::array<std::string, 4>{"9", "", "9", "9"}));
  // An empty text comes back empty and does not turn into a zero, so a field that is being retyped
  // is left alone.
  const std::string single = apply_single_corner_radius("", corners, 3, {0, 0, 4, 4, 0});
  EXPECT_EQ(single, "");
}

TEST(CornerRadii, InternalCornersSwitchInNewSquareKeepsARadiusWhoseTextIsEmpty) {
  state::ShapeEditForm form = rectangle_form("20", "10");
  form.corner_radius_texts = {"", "2", "-1", "x"};
  form.internal_corners = {true, false, true, true};
  state::SquareDraft draft;
  // Marks the radii the draft already had. Only "2" reads as a usable radius and replaces its 7;
  // the empty, the negative and the unreadable text each keep it.
  draft.corner_radii = {7.0f, 7.0f, 7.0f, 7.0f};
  copy_corner_switch_to_square_draft(form, draft);
  // The switches are copied for all four corners, whether or not the radius text beside them can
  // be used.
  EXPECT_EQ(draft.internal_corners, form.internal_corners);
  EXPECT_EQ(draft.corner_radii, (std::array<float, 4>{7.0f, 2.0f, 7.0f, 7.0f}));
}

// ---- drafts ------------------------------------------------------------------

TEST(CircleDraft, UseDiameterHalvesTheSameNumberFromTheNextReadingOn) {
  state::ShapeEditForm form;
  form.x_text = "1";
  form.y_text = "2";
  form.radius_text = "10";
  state::CircleDraft draft;
  form.use_diameter = true;
  // The radius is worked out with the switch the draft held before this reading, and only then is
  // the form's switch taken over. So 10 stays 10 here and becomes 5 at the next reading. Turning
  // the switch off again lags by one reading in the same way.
  read_circle_draft(form, draft);
  EXPECT_EQ(draft.radius, 10.0f);
  EXPECT_TRUE(draft.use_diameter);
  read_circle_draft(form, draft);
  EXPECT_EQ(draft.radius, 5.0f);
  form.use_diameter = false;
  read_circle_draft(form, draft);
  EXPECT_EQ(draft.radius, 5.0f);
  read_circle_draft(form, draft);
  EXPECT_EQ(draft.radius, 10.0f);
  EXPECT_EQ(draft.center_x, 1.0f);
  EXPECT_EQ(draft.center_y, 2.0f);
}

TEST(PolygonAndStarDrafts, CountsAreRaisedToTheirMinimumAndUnreadableCountsKeepThePrevious) {
  state::ShapeEditForm form;
  state::PolygonDraft polygon;
  polygon.sides = 6;
  form.count_text = "5.5";
  // "5.5" is no whole number, so the earlier 6 stays. A count that reads but is too low is raised
  // instead: 2 sides become 3 here, and 1 star point becomes 2 further down.
  read_polygon_draft(form, polygon);
  EXPECT_EQ(polygon.sides, 6u);
  form.count_text = "2";
  read_polygon_draft(form, polygon);
  EXPECT_EQ(polygon.sides, 3u);
  form.count_text = "+8";
  read_polygon_draft(form, polygon);
  EXPECT_EQ(polygon.sides, 8u);

  state::StarDraft star;
  star.points = 5;
  form.count_text = "1";
  read_star_draft(form, star);
  EXPECT_EQ(star.points, 2u);
}

TEST(PolygonAndStarDrafts, InnerPercentIsAShareClampedToOneAndOuterRadiusMustBePositive) {
  state::ShapeEditForm form;
  form.radius_text = "20";
  form.inner_percent_text = "150";
  state::StarDraft star;
  // inner_radius holds a share of the outer radius and not a length: 150 percent would be 1.5 and
  // is limited to 1, while 25 percent later gives 0.25.
  read_star_draft(form, star);
  EXPECT_EQ(star.outer_radius, 20.0f);
  EXPECT_EQ(star.inner_radius, 1.0f);
  form.radius_text = "0";
  form.inner_percent_text = "25";
  // An outer radius of 0 is ignored and 20 stays, yet the percentage from the same form is still
  // taken. One unusable field does not hold up the others.
  read_star_draft(form, star);
  EXPECT_EQ(star.outer_radius, 20.0f);
  EXPECT_EQ(star.inner_radius, 0.25f);
}

TEST(Drafts, RotationsAreWrappedAndNegativeSizesIgnored) {
  state::ShapeEditForm form;
  form.width_text = "-4";
  form.height_text = "6";
  form.rotation_text = "370";
  state::EllipseDraft ellipse;
  // Seeds a value that the negative width must not replace. The height of 6 does read, and it ends
  // as radius_y 3 because the draft keeps half the size.
  ellipse.radius_x = 9.0f;
  read_ellipse_draft(form, ellipse);
  EXPECT_EQ(ellipse.radius_x, 9.0f);
  EXPECT_EQ(ellipse.radius_y, 3.0f);
  EXPECT_NEAR(ellipse.rotation, 10.0f, 1e-4f);

  state::SquareDraft square;
  form.width_text = "12";
  // This lies about 0.00005 short of a full turn back. The result must be exactly 0, not the tiny
  // angle left over after wrapping.
  form.rotation_text = "-359.99995";
  form.corner_radius_texts = {"1", "", "-2", "3"};
  form.internal_corners = {false, true, false, false};
  read_square_draft(form, square);
  EXPECT_EQ(square.width, 12.0f);
  EXPECT_EQ(square.rotation, 0.0f);
  EXPECT_EQ(square.corner_radii, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 3.0f}));
  EXPECT_EQ(square.internal_corners, form.internal_corners);
}

// ---- polyline ---------------------------------------------------------------

TEST(StarPreview, TheDraftFirstThenTheOpenEditorsStarUntilItsMarkGoes) {
  UiMemory memory;
  EXPECT_FALSE(star_preview(std::nullopt, memory));

  const state::StarDraft edited{6, 1, 2, 8, 0.25f, 0};
  show_star_edit_preview(memory, edited);
  ASSERT_TRUE(star_preview(std::nullopt, memory));
  EXPECT_EQ(star_preview(std::nullopt, memory)->points, 6u);

  // A star being drafted is shown instead.
  const state::StarDraft drafted{5, 0, 0, 3, 0.5f, 0};
  // The two stars differ in their point counts, 5 and 6, so the count alone tells which one is
  // shown.
  EXPECT_EQ(star_preview(drafted, memory)->points, 5u);

  // Leaving the editor removes the mark, and the edited star goes with it.
  memory.remove(slots::star_edit_overlay);
  // Only the mark was removed by hand. Anything else kept for the preview must not bring the star
  // back without it.
  EXPECT_FALSE(star_preview(std::nullopt, memory));
}

TEST(PolylineEntry, InputModeDefaultsToAngleLength) {
  UiMemory memory;
  EXPECT_FALSE(polyline_input_mode(memory));
  memory.set<bool>(slots::polyline_input_mode, true);
  EXPECT_TRUE(polyline_input_mode(memory));
  // An int of 1 is not taken as true. An entry of another type reads like a missing one and gives
  // the default.
  memory.set<int>(slots::polyline_input_mode.id(), 1);
  EXPECT_FALSE(polyline_input_mode(memory));
}

TEST(PolylineEntry, StartPointNeedsBothTextsAndKeepsThem) {
  std::vector<PointF32> points;
  EXPECT_FALSE(set_start_point("3", "", points));
  EXPECT_TRUE(points.empty());
  // The texts are passed as literals, so they cannot be emptied by the call, unlike the strings
  // handed to the two add functions.
  EXPECT_TRUE(set_start_point("3", "-4", points));
  EXPECT_EQ(points, (std::vector<PointF32>{{3.0f, -4.0f}}));
}

TEST(PolylineEntry, AddByAngleAndByEndAppendAndEmptyTheTexts) {
  std::vector<PointF32> points{{1.0f, 1.0f}};
  std::string angle = "90";
  std::string length = "";
  // A refused point leaves both texts as they were, so the angle need not be typed again once the
  // length is there.
  EXPECT_FALSE(add_point_by_angle(angle, length, points));
  EXPECT_EQ(angle, "90");
  length = "2";
  EXPECT_TRUE(add_point_by_angle(angle, length, points));
  ASSERT_EQ(points.size(), 2u);
  // The step starts from the last point: x is 1 + 2 · cos 90° = 1 and y is 1 + 2 · sin 90° = 3.
  // The cosine of 90° is not exactly 0 in floating point, hence the tolerance.
  EXPECT_NEAR(points[1].x, 1.0f, 1e-5f);
  EXPECT_NEAR(points[1].y, 3.0f, 1e-5f);
  EXPECT_TRUE(angle.empty());
  EXPECT_TRUE(length.empty());

  std::string x = "5";
  std::string y = "6";
  EXPECT_TRUE(add_point_by_end(x, y, points));
  // The end point is taken as absolute coordinates and is not added to the last point, so it can
  // be compared exactly.
  EXPECT_EQ(points.back(), (PointF32{5.0f, 6.0f}));
  EXPECT_TRUE(x.empty());

  undo_last_point(points);
  EXPECT_EQ(points.size(), 2u);
}

TEST(PolylineEntry, AngleNeedsAStartingPoint) {
  std::vector<PointF32> points;
  std::string angle = "0";
  std::string length = "1";
  EXPECT_FALSE(add_point_by_angle(angle, length, points));
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(length, "1");
}

TEST(PolylineEntry, ReturnToStartOnlyFromTwoPoints) {
  std::vector<PointF32> points{{1.0f, 2.0f}};
  EXPECT_FALSE(can_return_to_start(points));
  // The call itself must do nothing with a single point, even when a caller has not asked
  // can_return_to_start first.
  return_to_start(points);
  EXPECT_EQ(points.size(), 1u);
  points.push_back({3.0f, 4.0f});
  points.push_back({5.0f, 0.0f});
  ASSERT_TRUE(can_return_to_start(points));
  return_to_start(points);
  ASSERT_EQ(points.size(), 4u);
  // The closing point is an exact copy of the first, and the three typed points before it stay in
  // place.
  EXPECT_EQ(points[3], points[0]);
}

TEST(PolylineEntry, LengthAndAngleFieldFilters) {
  EXPECT_EQ(filter_unsigned_decimal("-"), "");
  EXPECT_EQ(filter_signed_decimal("-"), "-");
  EXPECT_EQ(filter_signed_decimal("4-"), "4");
}

TEST(PolylineEntry, PointsListIsNoTallerThan300) {
  // 50 rows of 26 would need 1300 and are held at 300, whereas 3 rows need just 78 and get that.
  EXPECT_EQ(points_list_height(50, 26.0f), 300.0f);
  EXPECT_EQ(points_list_height(3, 26.0f), 78.0f);
}

TEST(PolylineEntry, AngleAndLengthFromTheOrigin) {
  struct Case {
    const char* angle;
    const char* length;
    PointF32 expected;
  };
  // Angles run from the positive x axis towards positive y. A negative length is accepted and goes
  // the opposite way, so 0° with -10 ends at x = -10.
  const Case cases[] = {
      {"90", "10", {0.0f, 10.0f}},
      {"0", "10", {10.0f, 0.0f}},
      {"0", "-10", {-10.0f, 0.0f}},
      {"-90", "5", {0.0f, -5.0f}},
  };
  for (const Case& c : cases) {
    std::vector<PointF32> points{{0.0f, 0.0f}};
    std::string angle = c.angle;
    std::string length = c.length;
    ASSERT_TRUE(add_point_by_angle(angle, length, points)) << c.angle << " " << c.length;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].x, c.expected.x, 1e-5f) << c.angle << " " << c.length;
    EXPECT_NEAR(points[1].y, c.expected.y, 1e-5f) << c.angle << " " << c.length;
  }
}

TEST(PolylineEntry, ReturningToStartTwiceAppendsTheFirstPointTwice) {
  std::vector<PointF32> points{{1.0f, 2.0f}, {3.0f, 4.0f}};
  return_to_start(points);
  // A path that is already closed is not recognised as such, and the first point is added again.
  // One undo then takes away only the newer copy.
  return_to_start(points);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[2], points[0]);
  EXPECT_EQ(points[3], points[0]);
  undo_last_point(points);
  EXPECT_EQ(points.size(), 3u);
}

}  // namespace shape_editor_fields_tests
}  // namespace app::drawing_ops
