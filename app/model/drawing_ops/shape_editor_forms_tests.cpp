/*
 * Checks the form logic of the shape editors by round trips: a helper builds a shape,
 * load_shape_form or polyline_edit_texts turns it into texts, a test overwrites one or more of
 * them, and shape_from_form or polyline_from_form makes a shape that is compared with the
 * original. Draft panels have no shape to load, so their tests fill the texts by hand and pass a
 * list of existing shapes, from which the new name gets its number. Refusals are checked by their
 * exact message, or by an empty result for polylines. Stars have no geometry type of their own
 * here: they are polylines, and star_params_of_shape reads their parameters back from the points.
 */
#include "app/model/drawing_ops/shape_editor_forms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace shape_editor_forms_tests {

namespace d = core::drawing;

// The start point, layer 3 and group 7 are set to distinct values because the form has no text for
// them: a rebuild that dropped one of them would show up in the comparison.
d::Shape square_shape(float width, float height) {
  d::Square square;
  square.center_x = 10;
  square.center_y = 20;
  square.width = width;
  square.height = height;
  square.start_point_index = 2;
  d::Shape shape("Box", 3, square);
  shape.vector_group_id = 7;
  return shape;
}

// The initialisers used below give the point count first, then at the fourth place the outer
// radius, the fifth the inner ratio and the sixth the rotation in degrees. A star of n points gets
// 2n corners plus a closing point, so 5 points make 11 polyline points.
d::Shape star_shape(const StarParams& star) {
  d::Polyline line;
  line.points = star_polyline_points_from_params(star);
  return d::Shape("Star 1", 0, std::move(line));
}

// Takes the points as they come, so a caller that wants a closed path has to repeat the first
// point at the end.
d::Shape polyline_shape(d::Ring points) {
  d::Polyline line;
  line.points = std::move(points);
  return d::Shape("Path", 1, std::move(line));
}

// The star and the three-point path are both polylines, so the geometry type alone can't tell them
// apart; the points have to decide. The arc stands for the kinds that have no editor.
TEST(ShapeEditorKind, EachKindGetsItsEditorAndStarsAreRecognisedAmongPolylines) {
  d::Polygon hexagon;
  hexagon.sides = 6;
  hexagon.radius = 5;
  struct Case {
    d::Shape shape;
    ShapeEditorKind kind;
  };
  const Case cases[] = {
      {square_shape(10, 5), ShapeEditorKind::square},
      {d::Shape("c", 0, d::Circle{0, 0, 4}), ShapeEditorKind::circle},
      {d::Shape("e", 0, d::Ellipse{0, 0, 4, 2}), ShapeEditorKind::ellipse},
      {d::Shape("p", 0, hexagon), ShapeEditorKind::polygon},
      {star_shape({5, 0, 0, 10, 0.5f, 0}), ShapeEditorKind::star},
      {polyline_shape({{0, 0}, {10, 0}, {10, 10}}), ShapeEditorKind::polyline},
      {d::Shape("a", 0, d::Arc{}), ShapeEditorKind::none},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_editor_kind(c.shape), c.kind) << c.shape.name;
}

TEST(LoadShapeForm, TextsCarryTheUnitsDecimalsAndSizesFollowTheDiameterFlag) {
  state::ShapeEditForm form;
  load_shape_form(form, square_shape(1.25f, 2), 4, 4);
  EXPECT_EQ(form.width_text, "1.2500");
  EXPECT_EQ(form.name_text, "Box");
  EXPECT_EQ(form.edit_target, std::optional<std::size_t>(4));

  // A stored radius of 5 with the flag set is shown as 10.000: the geometry keeps the radius and
  // the form's text is doubled.
  d::Circle circle{1, 2, 5};
  circle.use_diameter = true;
  load_shape_form(form, d::Shape("c", 0, circle), 0, 3);
  EXPECT_EQ(form.radius_text, "10.000");
  EXPECT_TRUE(form.use_diameter);

  // The form is reused with the circle's diameter flag set in the step before. The star's outer
  // radius of 8 must still read 8.000 and not 16.000, and its ratio of 0.25 is shown as 25
  // percent.
  load_shape_form(form, star_shape({7, 1, 2, 8, 0.25f, 0}), 0, 3);
  EXPECT_EQ(form.count_text, "7");
  EXPECT_EQ(form.radius_text, "8.000");
  EXPECT_EQ(form.inner_percent_text, "25.000");
}

// Width and rotation are typed, the height text stays as loaded. A rotation of 370 is saved as 370
// - 360 = 10, and the form's own text is rewritten to 10.000, which is why the form is passed as a
// mutable reference.
TEST(ShapeFromForm, ARectangleTakesTheTypedSizeAndKeepsWhatTheFormDoesNotShow) {
  const d::Shape edited = square_shape(20, 10);
  state::ShapeEditForm form;
  load_shape_form(form, edited, 0, 3);
  form.width_text = "40";
  form.rotation_text = "370";
  const auto saved = shape_from_form(form, edited, 3);
  ASSERT_TRUE(saved) << saved.message();
  const auto& square = std::get<d::Square>(saved->geometry);
  EXPECT_EQ(square.width, 40.0f);
  EXPECT_EQ(square.height, 10.0f);
  EXPECT_NEAR(square.rotation, 10.0f, 1e-4);
  EXPECT_EQ(form.rotation_text, "10.000");
  EXPECT_EQ(square.start_point_index, 2u);
  EXPECT_EQ(saved->layer_index, 3u);
  EXPECT_EQ(saved->vector_group_id, std::optional<std::uint32_t>(7));
}

// The rectangle is 20 by 10, so a radius can be at most half the shorter side: the typed 50 comes
// down to 5. The typed X of 1.23456 is rounded to three decimals, 1.235, before it reaches the
// geometry.
TEST(ShapeFromForm, RectangleRadiiAreCutToTheSidesAndValuesSnapToTheDecimals) {
  const d::Shape edited = square_shape(20, 10);
  state::ShapeEditForm form;
  load_shape_form(form, edited, 0, 3);
  form.corner_radius_texts = {"50", "1", "1", "1"};
  form.x_text = "1.23456";
  const auto saved = shape_from_form(form, edited, 3);
  ASSERT_TRUE(saved);
  const auto& square = std::get<d::Square>(saved->geometry);
  EXPECT_LE(square.corner_radius[0], 5.0f + 1e-4f);
  EXPECT_FLOAT_EQ(square.center_x, 1.235f);
}

// Each case starts from texts loaded from a valid shape and spoils a single one, so the message
// has one possible cause. Text that doesn't read as a number, or a count such as 5.5 that isn't
// whole, gives the general message; a number that reads but is out of range gives the specific
// one. Sides run from 3 to 10000 and star points from 2 to 5000.
TEST(ShapeFromForm, RefusalsNameTheirReasonInOrder) {
  d::Polygon hexagon;
  hexagon.sides = 6;
  hexagon.radius = 5;
  const d::Shape polygon("p", 0, hexagon);
  const d::Shape star = star_shape({5, 0, 0, 10, 0.5f, 0});
  struct Case {
    const char* name;
    // Points at one of the shapes declared in this test, which therefore have to outlive the
    // table.
    const d::Shape* shape;
    // A pointer to member, so that one loop can overwrite a different text of the form in each
    // case.
    std::string state::ShapeEditForm::*field;
    const char* text;
    const char* message;
  };
  const d::Shape square = square_shape(20, 10);
  const Case cases[] = {
      {"square width empty", &square, &state::ShapeEditForm::width_text, "", "Invalid input values"},
      {"square width 0", &square, &state::ShapeEditForm::width_text, "0", "Width and height must be positive"},
      {"polygon size 0", &polygon, &state::ShapeEditForm::radius_text, "0", "Radius must be positive"},
      {"polygon 2 sides", &polygon, &state::ShapeEditForm::count_text, "2", "Number of sides must be at least 3"},
      {"polygon 5.5 sides", &polygon, &state::ShapeEditForm::count_text, "5.5", "Invalid input values"},
      {"polygon a billion sides", &polygon, &state::ShapeEditForm::count_text, "1000000000",
       "Number of sides must be at most 10000"},
      {"star a billion points", &star, &state::ShapeEditForm::count_text, "1000000000",
       "Point count must be at most 5000"},
      {"star 1 point", &star, &state::ShapeEditForm::count_text, "1", "Point count must be at least 2"},
      {"star outer 0", &star, &state::ShapeEditForm::radius_text, "0", "Outer radius must be positive"},
      {"star inner 100", &star, &state::ShapeEditForm::inner_percent_text, "100",
       "Inner radius percent must be between 0 and 100"},
      {"star rotation x", &star, &state::ShapeEditForm::rotation_text, "x", "Invalid input values"},
  };
  for (const Case& c : cases) {
    state::ShapeEditForm form;
    load_shape_form(form, *c.shape, 0, 3);
    // Has to follow the load, which would otherwise write the valid text back over the spoiled
    // one.
    form.*c.field = c.text;
    const auto saved = shape_from_form(form, *c.shape, 3);
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.message(), c.message) << c.name;
  }
}

// Five points make ten corners, and the fillet map is keyed by corner, 0 to 9. Turning the star
// leaves those keys meaningful, so the fillets stay; a sixth point makes twelve corners, and ten
// entries no longer match them.
TEST(ShapeFromForm, AStarIsRebuiltWithItsTurnInThePointsAndFilletsOnlyWhenTheCornersStay) {
  d::Shape edited = star_shape({5, 0, 0, 10, 0.5f, 0});
  std::get<d::Polyline>(edited.geometry).corner_fillets = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f},
                                                           {5, 1.0f}, {6, 1.0f}, {7, 1.0f}, {8, 1.0f}, {9, 1.0f}};
  state::ShapeEditForm form;
  load_shape_form(form, edited, 0, 3);
  form.rotation_text = "30";
  auto same_corners = shape_from_form(form, edited, 3);
  ASSERT_TRUE(same_corners);
  const auto& kept = std::get<d::Polyline>(same_corners->geometry);
  // The typed 30 degrees go into the points and the polyline's own rotation is 0, as the turn
  // would otherwise count twice. Reading the parameters back from the shape gives the 30 again.
  EXPECT_EQ(kept.rotation, 0.0f);
  EXPECT_EQ(kept.corner_fillets.size(), 10u);
  const std::optional<StarParams> read = star_params_of_shape(*same_corners);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->rotation, 30.0f, 1e-2);

  form.count_text = "6";
  auto more_corners = shape_from_form(form, edited, 3);
  ASSERT_TRUE(more_corners);
  EXPECT_TRUE(std::get<d::Polyline>(more_corners->geometry).corner_fillets.empty());
}

// The list holds one star, one plain polyline and one rectangle. The star becomes number 1 + 1 =
// 2, with the plain polyline left out of the count, and the rectangle is also number 2.
TEST(ShapeFromDraftForm, NewShapesAreNumberedByTheirOwnKind) {
  const std::vector<d::Shape> shapes = {star_shape({5, 0, 0, 10, 0.5f, 0}),
                                        polyline_shape({{0, 0}, {1, 0}}), square_shape(1, 1)};
  state::ShapeEditForm form;
  form.x_text = "0";
  form.y_text = "0";
  form.radius_text = "10";
  form.count_text = "5";
  form.inner_percent_text = "40";
  form.rotation_text = "0";
  const auto star = shape_from_draft_form(form, ShapeEditorKind::star, shapes, 2, 3);
  ASSERT_TRUE(star) << star.message();
  EXPECT_EQ(star->name, "Star 2");
  EXPECT_EQ(star->layer_index, 2u);
  const std::optional<StarParams> read = star_params_of_shape(*star);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->inner_ratio, 0.4f, 1e-3);

  // X, Y and rotation stay from the star above; a rectangle additionally needs its two sizes and
  // the four corner texts.
  form.width_text = "3";
  form.height_text = "4";
  form.corner_radius_texts = {"0", "0", "0", "0"};
  const auto square = shape_from_draft_form(form, ShapeEditorKind::square, shapes, 0, 3);
  ASSERT_TRUE(square);
  EXPECT_EQ(square->name, "Square 2");
}

// The two kinds of unreadable text are treated differently: an empty rotation falls back to the
// shape's 15 degrees and the save goes on, while a lone minus sign in one coordinate refuses the
// whole polyline instead of keeping that point's old value.
TEST(PolylineForm, OneUnreadablePointBlocksTheSaveAndAnUnreadableRotationKeepsTheOld) {
  d::Shape edited = polyline_shape({{0, 0}, {10, 0}, {10, 10}});
  std::get<d::Polyline>(edited.geometry).rotation = 15.0f;
  state::ShapeEditForm form;
  load_shape_form(form, edited, 0, 3);
  PolylineEditTexts texts = polyline_edit_texts(std::get<d::Polyline>(edited.geometry), 3);
  ASSERT_EQ(texts.x.size(), 3u);
  EXPECT_EQ(texts.y[2], "10.000");

  form.rotation_text = "";
  texts.x[1] = "12";
  const auto saved = polyline_from_form(form, texts, edited, 3);
  ASSERT_TRUE(saved);
  const auto& line = std::get<d::Polyline>(saved->geometry);
  EXPECT_EQ(line.points[1].x, 12.0f);
  EXPECT_EQ(line.rotation, 15.0f);

  texts.y[0] = "-";
  EXPECT_FALSE(polyline_from_form(form, texts, edited, 3));
}

// Both choices are tried on both paths. The points run counter-clockwise, so the closed path must
// come out as not clockwise even when clockwise was chosen, while the open one follows the choice.
TEST(PolylineForm, AnOpenPathTakesTheChosenWindingAClosedOneItsOwn) {
  // Counter-clockwise as drawn (y up).
  const d::Ring open = {{0, 0}, {10, 0}, {10, 10}};
  const d::Ring closed = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  for (const bool chosen : {false, true}) {
    for (const d::Ring* ring : {&open, &closed}) {
      const d::Shape edited = polyline_shape(*ring);
      state::ShapeEditForm form;
      load_shape_form(form, edited, 0, 3);
      PolylineEditTexts texts = polyline_edit_texts(std::get<d::Polyline>(edited.geometry), 3);
      EXPECT_FALSE(texts.clockwise);
      texts.clockwise = chosen;
      const auto saved = polyline_from_form(form, texts, edited, 3);
      ASSERT_TRUE(saved);
      // Comparing addresses tells which of the two rings is being tested.
      const bool expected = ring == &open ? chosen : false;
      EXPECT_EQ(std::get<d::Polyline>(saved->geometry).clockwise, expected) << chosen << (ring == &open);
    }
  }
}

// An end that is 0.0000004 away from the start is below the limit of 0.000001, so that path is
// closed; two points are too few for a closed path and count as open. Membership of a group takes
// the choice away even from an open path.
TEST(PolylineForm, OnlyAnOpenPathOutsideAnyGroupOffersAndKeepsAChosenWinding) {
  struct Case {
    const char* what;
    d::Ring points;
    std::optional<std::uint32_t> group;
    // Serves as two expectations. The points run counter-clockwise and the test chooses clockwise,
    // so the saved winding is clockwise exactly where the choice is offered.
    bool offered;
  };
  const Case cases[] = {
      {"open", {{0, 0}, {10, 0}, {10, 10}}, std::nullopt, true},
      {"two points", {{0, 0}, {10, 0}}, std::nullopt, true},
      {"closed", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, std::nullopt, false},
      {"closed within a millionth", {{0, 0}, {10, 0}, {10, 10}, {0.0000004f, 0}}, std::nullopt, false},
      {"open, grouped", {{0, 0}, {10, 0}, {10, 10}}, 4u, false},
  };
  for (const Case& c : cases) {
    d::Shape edited = polyline_shape(c.points);
    edited.vector_group_id = c.group;
    EXPECT_EQ(offers_winding_choice(edited), c.offered) << c.what;
    // Counter-clockwise as drawn; a choice of clockwise holds only where
    // the editor offers it.
    state::ShapeEditForm form;
    load_shape_form(form, edited, 0, 3);
    PolylineEditTexts texts = polyline_edit_texts(std::get<d::Polyline>(edited.geometry), 3);
    texts.clockwise = true;
    const auto saved = polyline_from_form(form, texts, edited, 3);
    ASSERT_TRUE(saved) << c.what;
    EXPECT_EQ(std::get<d::Polyline>(saved->geometry).clockwise, c.offered) << c.what;
    EXPECT_EQ(saved->vector_group_id, c.group) << c.what;
  }
}

TEST(PolylineForm, TypedCoordinatesAreSavedRoundedToTheDecimals) {
  const d::Shape edited = polyline_shape({{0, 0}, {10, 0}, {10, 10}});
  state::ShapeEditForm form;
  load_shape_form(form, edited, 0, 3);
  PolylineEditTexts texts = polyline_edit_texts(std::get<d::Polyline>(edited.geometry), 3);
  texts.x[1] = "1.23456";
  texts.y[1] = "-2.0004";
  const auto saved = polyline_from_form(form, texts, edited, 3);
  ASSERT_TRUE(saved);
  const auto& line = std::get<d::Polyline>(saved->geometry);
  EXPECT_NEAR(line.points[1].x, 1.235f, 1e-6f);
  EXPECT_NEAR(line.points[1].y, -2.0f, 1e-6f);
}

// A single point makes no polyline. With two, the number is one more than the one polyline in the
// list; the rectangle isn't counted.
TEST(PolylineDraft, NeedsTwoPointsAndIsNumberedAmongPolylines) {
  const std::vector<d::Shape> shapes = {polyline_shape({{0, 0}, {1, 0}}), square_shape(1, 1)};
  EXPECT_FALSE(polyline_from_draft({{0, 0}}, shapes, 0));
  const auto line = polyline_from_draft({{0, 0}, {5, 5}}, shapes, 4);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->name, "Polyline 2");
  EXPECT_EQ(line->layer_index, 4u);
}

// Both checks run before the refusal, so the user sees every reason at once. The radius comes
// first although the count is the first text changed here: the order belongs to the function, not
// to the typing.
TEST(ShapeFromForm, APolygonRefusedForRadiusAndSidesGivesBothReasonsInOrder) {
  d::Polygon hexagon;
  hexagon.sides = 6;
  hexagon.radius = 5;
  const d::Shape polygon("p", 0, hexagon);
  state::ShapeEditForm form;
  load_shape_form(form, polygon, 0, 3);
  form.count_text = "2";
  form.radius_text = "0";
  const auto saved = shape_from_form(form, polygon, 3);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.message(), "Radius must be positive\nNumber of sides must be at least 3");
}

// A typed diameter is halved and the radius kept to the form's decimals, the
// same for a polygon as for a circle, in the editor and in the draft panel.
TEST(ShapeFromForm, APolygonsHalvedDiameterIsRoundedLikeACirclesRadius) {
  struct Case {
    int decimals;
    const char* diameter;
    // Half the typed diameter, which has one decimal more than the form allows: 1.001 / 2 = 0.5005
    // with three decimals. A result equal to this value has skipped the rounding.
    float unrounded;
  };
  for (const Case& c : {Case{3, "1.001", 0.5005f}, Case{3, "2.003", 1.0015f}, Case{4, "1.0003", 0.50015f}}) {
    state::ShapeEditForm form;
    form.x_text = "0";
    form.y_text = "0";
    form.rotation_text = "0";
    form.count_text = "6";
    form.radius_text = c.diameter;
    form.use_diameter = true;
    const auto circle = shape_from_draft_form(form, ShapeEditorKind::circle, {}, 0, c.decimals);
    ASSERT_TRUE(circle) << circle.message();
    // The circle's radius is the reference for both polygons, so the test demands the same
    // rounding everywhere without fixing whether a half goes up or down.
    const float want = std::get<d::Circle>(circle->geometry).radius;
    ASSERT_NE(want, c.unrounded) << c.diameter;
    const float scale = std::pow(10.0f, static_cast<float>(c.decimals));
    // Scaled by ten to the number of decimals, a rounded radius is a whole number: 0.501 gives
    // 501, while the unrounded 0.5005 would give 500.5.
    EXPECT_NEAR(want * scale, std::round(want * scale), 1e-3f) << c.diameter;

    const auto drafted = shape_from_draft_form(form, ShapeEditorKind::polygon, {}, 0, c.decimals);
    ASSERT_TRUE(drafted) << drafted.message();
    EXPECT_EQ(std::get<d::Polygon>(drafted->geometry).radius, want) << "new polygon, " << c.diameter;

    // The old radius of 5 differs from the results wanted here, so a save that kept it would fail.
    d::Polygon hexagon;
    hexagon.sides = 6;
    hexagon.radius = 5;
    hexagon.use_diameter = true;
    const auto saved = shape_from_form(form, d::Shape("p", 0, hexagon), c.decimals);
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(std::get<d::Polygon>(saved->geometry).radius, want) << "edited polygon, " << c.diameter;
    EXPECT_TRUE(std::get<d::Polygon>(saved->geometry).use_diameter);
  }
}

TEST(ShapeFromForm, StarLimitsOfTheInnerPercentAndThePointCount) {
  const d::Shape star = star_shape({5, 0, 0, 10, 0.5f, 0});
  struct Case {
    const char* percent;
    const char* points;
    bool saved;
    std::size_t corners;  // the closing point not counted
  };
  const Case cases[] = {
      {"0", "5", false, 0}, {"100", "5", false, 0}, {"0.1", "5", true, 10},
      {"99.9", "5", true, 10}, {"50", "1", false, 0}, {"50", "2", true, 4},
  };
  for (const Case& c : cases) {
    state::ShapeEditForm form;
    load_shape_form(form, star, 0, 3);
    form.inner_percent_text = c.percent;
    form.count_text = c.points;
    const auto saved = shape_from_form(form, star, 3);
    ASSERT_EQ(static_cast<bool>(saved), c.saved) << c.percent << " " << c.points;
    if (c.saved) {
      EXPECT_EQ(std::get<d::Polyline>(saved->geometry).points.size(), c.corners + 1) << c.percent << " " << c.points;
    }
  }
}

// A star can be turned twice, by 10 degrees in its points and by 30 in the polyline's rotation.
// The form shows the sum, 40.000, and saving puts all of it into the points and sets the rotation
// to 0, so loading the result again doesn't add the 30 a second time.
TEST(ShapeFromForm, AStarsOwnTurnIsShownAddedAndSavedIntoItsPoints) {
  d::Shape star = star_shape({5, 3, 4, 10, 0.4f, 10});
  std::get<d::Polyline>(star.geometry).rotation = 30;
  state::ShapeEditForm form;
  load_shape_form(form, star, 0, 3);
  EXPECT_EQ(form.rotation_text, "40.000");
  const auto saved = shape_from_form(form, star, 3);
  ASSERT_TRUE(saved) << saved.message();
  EXPECT_EQ(std::get<d::Polyline>(saved->geometry).rotation, 0.0f);
  const std::optional<StarParams> read = star_params_of_shape(*saved);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->rotation, 40.0f, 1e-2);
}

// What counts is the number of fillet entries against the corners of the new star, not whether the
// point count changed. Six points make twelve corners, so a map of ten is dropped and one of
// twelve is kept, although the star had five points before.
TEST(ShapeFromForm, FivePointsToSixKeepTheFilletsOnlyWhenTheMapHasTwelve) {
  for (const std::size_t entries : {10u, 12u}) {
    d::Shape star = star_shape({5, 0, 0, 10, 0.5f, 0});
    auto& fillets = std::get<d::Polyline>(star.geometry).corner_fillets;
    for (std::size_t i = 0; i < entries; ++i) fillets[i] = 0.5f;
    state::ShapeEditForm form;
    load_shape_form(form, star, 0, 3);
    form.count_text = "6";
    const auto saved = shape_from_form(form, star, 3);
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::get<d::Polyline>(saved->geometry).corner_fillets.size(), entries == 12u ? 12u : 0u) << entries;
  }
}

// Two of the three polylines in the list read as stars, so the new one is number 3; counting the
// plain path too would have made it 4.
TEST(ShapeFromDraftForm, StarsCountOnlyStarsAndPolylinesCountEveryPolyline) {
  const std::vector<d::Shape> shapes = {star_shape({5, 0, 0, 10, 0.5f, 0}), star_shape({4, 0, 0, 5, 0.3f, 20}),
                                        polyline_shape({{0, 0}, {1, 0}})};
  state::ShapeEditForm form;
  form.x_text = "0";
  form.y_text = "0";
  form.radius_text = "10";
  form.count_text = "5";
  form.inner_percent_text = "40";
  form.rotation_text = "0";
  const auto star = shape_from_draft_form(form, ShapeEditorKind::star, shapes, 0, 3);
  ASSERT_TRUE(star) << star.message();
  EXPECT_EQ(star->name, "Star 3");
  const std::vector<d::Shape> two_lines = {polyline_shape({{0, 0}, {1, 0}}), polyline_shape({{0, 0}, {0, 1}})};
  const auto line = polyline_from_draft({{0, 0}, {5, 5}}, two_lines, 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->name, "Polyline 3");
}

}  // namespace shape_editor_forms_tests
}  // namespace app::drawing_ops
