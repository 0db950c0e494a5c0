/*
 * Exercises the two text-driven ways to make and change an arc, with UiMemory as the state they
 * share. In the drafting tests, typed coordinates sit in two slots, a button moves them into the
 * optional ArcDraftState, arc_step tells which point is due, and request_arc_creation leaves a
 * request that complete_arc_from_sidebar picks up to add the shape. The editor tests read texts
 * for one arc, change a few and turn them back into a shape with arc_from_editor_texts, which
 * returns nothing when the arc has to stay as it is.
 */
#include "app/model/drawing_ops/arc_panel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <variant>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace arc_panel_tests {

using state::ArcDraftState;
using state::PointF32;
using ui_memory::Id;
using ui_memory::UiMemory;
using Mode = ArcDraftState::Mode;

// Replaces both texts together, so a test that cares about one coordinate still has to give the
// other.
void type(UiMemory& memory, std::string x, std::string y) {
  store_arc_input_texts(memory, {std::move(x), std::move(y)});
}

// Returns an engaged optional, because the functions under test take the optional itself: an empty
// one means no draft, and a finished arc empties it.
std::optional<ArcDraftState> draft_in(Mode mode) {
  ArcDraftState draft;
  draft.mode = mode;
  return draft;
}

// The decimals only change how the stored point is shown. The reset text is "0.00" for 3 and for 4
// decimals alike.
TEST(ArcPanel, SetStartPointTakesTheTypedPointAndResetsBothFields) {
  for (const int decimals : {3, 4}) {
    UiMemory memory;
    std::optional<ArcDraftState> draft = draft_in(Mode::StartEndBulge);
    EXPECT_EQ(arc_step(false, draft), ArcStep::start_point);
    EXPECT_EQ(arc_input_texts(memory).x, "0.00") << "created when absent";
    type(memory, "10", "5");
    ASSERT_TRUE(set_arc_point(memory, draft, ArcPointButton::start));
    EXPECT_EQ(arc_step(false, draft), ArcStep::end_point);
    ASSERT_TRUE(draft->start);
    EXPECT_EQ(arc_point_text(*draft->start, decimals), decimals == 3 ? "  (10.000, 5.000)" : "  (10.0000, 5.0000)");
    EXPECT_EQ(memory.get<std::string>(slots::arc_input_x), "0.00");
    EXPECT_EQ(memory.get<std::string>(slots::arc_input_y), "0.00");
  }
}

// The y text is readable throughout, so the x text alone has to block both the point button and
// the creation request. A refusal leaves the draft, the texts and the request slot untouched.
TEST(ArcPanel, ButtonsDoNothingUnlessBothTextsReadAsTyped) {
  // The whole text has to form a number: a lone sign or dot, a space on either side and an
  // exponent without digits are refused, not trimmed or read in part.
  const char* unreadable[] = {"", "-", ".", " 1", "1 ", "1e", "abc"};
  for (const char* x : unreadable) {
    UiMemory memory;
    std::optional<ArcDraftState> draft = draft_in(Mode::StartEndBulge);
    type(memory, x, "5");
    EXPECT_FALSE(set_arc_point(memory, draft, ArcPointButton::start)) << '"' << x << '"';
    EXPECT_FALSE(draft->start) << '"' << x << '"';
    EXPECT_EQ(arc_input_texts(memory).x, x) << "kept as typed";
    EXPECT_EQ(arc_input_texts(memory).y, "5");
    EXPECT_FALSE(request_arc_creation(memory)) << '"' << x << '"';
    EXPECT_FALSE(memory.contains(slots::arc_create_from_sidebar)) << '"' << x << '"';
  }
}

// The step is derived from the mode and from which points the draft already holds. The first
// argument of arc_step is true for centre mode, and a draft of the other mode or no draft at all
// gives ArcStep::none.
TEST(ArcPanel, StepsFollowTheDraftInEachMode) {
  UiMemory memory;
  std::optional<ArcDraftState> draft = draft_in(Mode::CenterStartEnd);
  EXPECT_EQ(arc_step(false, draft), ArcStep::none) << "a centre draft shows nothing in the other mode";
  EXPECT_EQ(arc_step(true, draft), ArcStep::center_point);
  type(memory, "1", "2");
  ASSERT_TRUE(set_arc_point(memory, draft, ArcPointButton::center));
  EXPECT_EQ(arc_step(true, draft), ArcStep::center_start);
  ASSERT_TRUE(set_arc_point(memory, draft, ArcPointButton::start));  // the reset "0.00" reads
  EXPECT_EQ(arc_step(true, draft), ArcStep::center_end);
  EXPECT_EQ(arc_step(true, std::nullopt), ArcStep::none);

  std::optional<ArcDraftState> three = draft_in(Mode::StartEndBulge);
  type(memory, "0", "0");
  ASSERT_TRUE(set_arc_point(memory, three, ArcPointButton::start));
  type(memory, "10", "0");
  ASSERT_TRUE(set_arc_point(memory, three, ArcPointButton::end));
  // The end button sets this flag itself, which moves the draft on to the bulge step.
  EXPECT_TRUE(three->awaiting_bulge);
  EXPECT_EQ(arc_step(false, three), ArcStep::bulge_point);
}

// The layer is the one value that outlives a change of mode; the points, the bulge flag and the
// typed texts belong to the old mode and go.
TEST(ArcPanel, SwitchingModeRestartsTheDraftAndTheCurrentModeKeepsIt) {
  UiMemory memory;
  Mode shown = Mode::CenterStartEnd;
  std::optional<ArcDraftState> draft = draft_in(Mode::CenterStartEnd);
  draft->layer = 2;
  type(memory, "4", "4");
  ASSERT_TRUE(set_arc_point(memory, draft, ArcPointButton::center));
  type(memory, "7", "8");

  // Choosing the mode already shown must not act as a restart, or the centre and the half-entered
  // 7 and 8 would be lost.
  choose_arc_mode(memory, shown, draft, Mode::CenterStartEnd);
  EXPECT_TRUE(draft->center) << "the current mode keeps the centre";
  EXPECT_EQ(arc_input_texts(memory).x, "7");

  choose_arc_mode(memory, shown, draft, Mode::StartEndBulge);
  EXPECT_EQ(shown, Mode::StartEndBulge);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->mode, Mode::StartEndBulge);
  EXPECT_FALSE(draft->center || draft->start || draft->end || draft->awaiting_bulge);
  EXPECT_EQ(draft->layer, 2u);
  // The slots are removed, not set to "0.00"; the next read through arc_input_texts creates them
  // again.
  EXPECT_FALSE(memory.contains(slots::arc_input_x) || memory.contains(slots::arc_input_y));
}

// Creation takes two calls: the request stores the typed point in memory, and the completion uses
// it as the bulge of the chord from (0, 0) to (10, 0). A failed completion uses up the request but
// keeps the draft, so a new request is needed after correcting the texts.
TEST(ArcPanel, CreateArcPostsTheTypedPointAndTheToolAddsTheArc) {
  UiMemory memory;
  core::project_store::Project project;
  std::optional<ArcDraftState> draft = draft_in(Mode::StartEndBulge);
  draft->start = PointF32{0, 0};
  draft->end = PointF32{10, 0};
  draft->awaiting_bulge = true;

  // A bulge 0.05 above the middle of a chord 10 long would need a radius of (25 + 0.0025) / 0.1,
  // about 250, and is refused as too flat.
  type(memory, "5", "0.05");
  ASSERT_TRUE(request_arc_creation(memory));
  EXPECT_EQ(arc_input_texts(memory).y, "0.05") << "texts stay";
  EXPECT_FALSE(complete_arc_from_sidebar(memory, draft, project)) << "too flat";
  EXPECT_FALSE(memory.contains(slots::arc_create_from_sidebar)) << "the request is dropped";
  EXPECT_TRUE(draft) << "the draft waits for another bulge";
  EXPECT_TRUE(project.drawing().shapes().empty());

  // The point (5, 5) is as far from (5, 0) as both ends are, so the centre's x is 5 and the radius
  // 5.
  type(memory, "5", "5");
  ASSERT_TRUE(request_arc_creation(memory));
  ASSERT_TRUE(complete_arc_from_sidebar(memory, draft, project));
  EXPECT_FALSE(draft);
  EXPECT_FALSE(memory.contains(slots::arc_input_x));
  EXPECT_TRUE(project.has_unsaved_changes);
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_EQ(project.drawing().shapes()[0].name, "Arc 1");
  const auto& arc = std::get<core::drawing::Arc>(project.drawing().shapes()[0].geometry);
  EXPECT_NEAR(arc.center_x, 5.0f, 1e-5f);
  EXPECT_NEAR(arc.radius, 5.0f, 1e-5f);
  EXPECT_FALSE(arc.clockwise);
  EXPECT_TRUE(project.undo_manager().can_undo());
}

// In centre mode the start alone fixes the radius, and the last point only gives an angle. With
// centre (1, 1) and start (4, 1) the radius is 3; the typed (1, 9) lies 8 away straight along y,
// so the arc ends at angle pi/2, not at the typed point.
TEST(ArcPanel, CentreModeArcEndsInTheDirectionOfTheLastPoint) {
  UiMemory memory;
  core::project_store::Project project;
  std::optional<ArcDraftState> draft = draft_in(Mode::CenterStartEnd);
  draft->center = PointF32{1, 1};
  type(memory, "0", "0");
  // The request only checks that the texts read as numbers, so it succeeds without a start point.
  // The completion is what notices the gap, and it leaves the draft in place.
  EXPECT_TRUE(request_arc_creation(memory));
  EXPECT_FALSE(complete_arc_from_sidebar(memory, draft, project)) << "no start yet";
  EXPECT_TRUE(draft);
  draft->start = PointF32{4, 1};
  type(memory, "1", "9");
  ASSERT_TRUE(request_arc_creation(memory));
  ASSERT_TRUE(complete_arc_from_sidebar(memory, draft, project));
  const auto& arc = std::get<core::drawing::Arc>(project.drawing().shapes().at(0).geometry);
  EXPECT_NEAR(arc.radius, 3.0f, 1e-6f);
  EXPECT_NEAR(arc.start_angle, 0.0f, 1e-6f);
  EXPECT_NEAR(arc.end_angle, std::numbers::pi_v<float> / 2, 1e-3f);
  EXPECT_FALSE(arc.clockwise);
}

// ---- Arc editor ----------------------------------------------------------------

core::drawing::Shape arc_shape(float cx, float cy, float radius, float start, float end) {
  // The angles are in radians. The fields not set here, such as rotation and clockwise, keep the
  // defaults of Arc.
  core::drawing::Arc arc;
  arc.center_x = cx;
  arc.center_y = cy;
  arc.radius = radius;
  arc.start_angle = start;
  arc.end_angle = end;
  return core::drawing::Shape("Arc 1", 0, arc);
}

// The arc runs from (0, 0) to (10, 0). No circle through two points can have a radius below half
// their distance, so the minimum follows the endpoint texts as they are typed, not the stored
// radius.
TEST(ArcEditor, MinimumRadiusIsHalfTheTypedEndpointDistance) {
  const core::drawing::Shape shape = arc_shape(5, 0, 5, std::numbers::pi_v<float>, 0);
  const auto& arc = std::get<core::drawing::Arc>(shape.geometry);
  UiMemory memory;
  ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
  EXPECT_EQ(texts.start_x, "0.000");
  EXPECT_EQ(texts.end_x, "10.000");
  EXPECT_EQ(arc_minimum_radius_text(arc_minimum_radius(texts, arc), 3), "Minimum: 5.000 (based on endpoint distance)");

  // From x 4 to x 10 the distance is 6, which gives 3.
  texts.start_x = "4";
  EXPECT_NEAR(arc_minimum_radius(texts, arc), 3.0f, 1e-6f);
  texts.end_x = "x";  // the arc's own end X, 10
  EXPECT_NEAR(arc_minimum_radius(texts, arc), 3.0f, 1e-6f);
  // Both x texts are now unreadable, so the arc's own 0 and 10 are used and the minimum is 5
  // again.
  texts.end_x = "";
  texts.start_x = "-";
  EXPECT_NEAR(arc_minimum_radius(texts, arc), 5.0f, 1e-6f);
}

// Memory tracks the centre for which the texts were written. When the arc is moved elsewhere, the
// endpoint texts have to follow, while a radius being typed must survive, since moving an arc does
// not change its radius.
TEST(ArcEditor, AMovedCentreRefreshesOnlyThePoints) {
  UiMemory memory;
  const core::drawing::Shape shape = arc_shape(5, 0, 5, std::numbers::pi_v<float>, 0);
  // With the last argument false and no tracked centre, nothing is written; passing true fills the
  // texts and starts the tracking.
  EXPECT_FALSE(keep_arc_texts_current(memory, 3, shape, 3, false)) << "nothing tracked yet";
  ASSERT_TRUE(keep_arc_texts_current(memory, 3, shape, 3, true));
  EXPECT_EQ(memory.get<bool>(slots::arc_editor_clockwise.at(3)), false);
  memory.set(slots::arc_editor_radius.at(3), std::string("7."));  // half typed
  memory.set(slots::arc_editor_start_x.at(3), std::string("1.5"));

  // A shift of 0.0005 on each axis counts as no move. Without that tolerance, tiny differences
  // would overwrite the start text the user is typing.
  EXPECT_FALSE(keep_arc_texts_current(memory, 3, arc_shape(5.0005f, -0.0005f, 5, std::numbers::pi_v<float>, 0), 3,
                                      false));
  EXPECT_EQ(memory.get<std::string>(slots::arc_editor_start_x.at(3)), "1.5");

  // The centre goes from (5, 0) to (7, 1), so the ends become (2, 1) and (12, 1). This real move
  // does replace the typed 1.5.
  const core::drawing::Shape dragged = arc_shape(7, 1, 5, std::numbers::pi_v<float>, 0);
  ASSERT_TRUE(keep_arc_texts_current(memory, 3, dragged, 3, false));
  const ArcEditorTexts texts = arc_editor_texts(memory, 3, dragged, 3);
  EXPECT_EQ(texts.start_x, "2.000");
  EXPECT_EQ(texts.start_y, "1.000");
  EXPECT_EQ(texts.end_x, "12.000");
  EXPECT_EQ(texts.radius, "7.") << "the typed radius stays";
  EXPECT_FALSE(keep_arc_texts_current(memory, 3, dragged, 3, false)) << "tracking follows the refresh";
}

// Two ends and a radius allow two centres, one on each side of the chord. The old centre decides
// which one is taken, so an edit does not flip the arc over.
TEST(ArcEditor, UpdateKeepsTheCentresSideAndRaisesTooSmallARadius) {
  UiMemory memory;
  core::drawing::Shape below = arc_shape(5, -3, 5, 2.5f, 0.6f);  // centre below the chord (0, 1)-(10, 1)
  ArcEditorTexts texts = arc_editor_texts(memory, 0, below, 3);
  texts.start_x = "0";
  texts.start_y = "1";
  texts.end_x = "10";
  texts.end_y = "1";
  // Half the chord is 5, so the centre lies sqrt(13 * 13 - 5 * 5) = 12 from it: at y = 1 - 12 =
  // -11, below the chord as before.
  texts.radius = "13";
  texts.rotation = "15";
  texts.name = "Bridge";
  const std::optional<core::drawing::Shape> updated = arc_from_editor_texts(texts, below);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->name, "Bridge");
  const auto& arc = std::get<core::drawing::Arc>(updated->geometry);
  EXPECT_NEAR(arc.center_x, 5.0f, 1e-4f);
  EXPECT_NEAR(arc.center_y, -11.0f, 1e-4f);
  EXPECT_NEAR(arc.radius, 13.0f, 1e-5f);
  EXPECT_EQ(arc.rotation, 15.0f);
  const PointF32 start = arc_start_point(arc);
  EXPECT_NEAR(start.x, 0.0f, 1e-4f);
  EXPECT_NEAR(start.y, 1.0f, 1e-4f);

  // A radius of 2 cannot span a chord of 10. It is raised to the minimum of 5, which puts the
  // centre on the chord's middle, (5, 1).
  texts.radius = "2";
  const std::optional<core::drawing::Shape> raised_shape = arc_from_editor_texts(texts, below);
  ASSERT_TRUE(raised_shape);
  const auto& raised = std::get<core::drawing::Arc>(raised_shape->geometry);
  EXPECT_NEAR(raised.radius, 5.0f, 1e-5f);
  EXPECT_NEAR(raised.center_y, 1.0f, 1e-4f);

  texts.end_x = "0";
  EXPECT_FALSE(arc_from_editor_texts(texts, below)) << "coinciding ends";
  // The fallback works per coordinate: the end takes its x from the old arc, 5 + 5 * cos(0.6),
  // about 9.13, and keeps the typed y of 1.
  texts.end_x = "ten";
  texts.radius = "5";
  const std::optional<core::drawing::Shape> fallback = arc_from_editor_texts(texts, below);
  ASSERT_TRUE(fallback) << "an unreadable text takes the arc's own end";
  const PointF32 kept_end = arc_end_point(std::get<core::drawing::Arc>(below.geometry));
  const PointF32 end = arc_end_point(std::get<core::drawing::Arc>(fallback->geometry));
  EXPECT_NEAR(end.x, kept_end.x, 1e-3f);
  EXPECT_NEAR(end.y, 1.0f, 1e-3f);
}

// A quarter arc about the origin, radius 10, from (10, 0) to (0, 10).
core::drawing::Shape quarter_arc() { return arc_shape(0, 0, 10, 0, std::numbers::pi_v<float> / 2); }

// The ends are sqrt(200), about 14.142, apart, and half of that is the minimum shown.
TEST(ArcEditor, TextsOfAQuarterArc) {
  UiMemory memory;
  const core::drawing::Shape shape = quarter_arc();
  const ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
  EXPECT_EQ(texts.start_x, "10.000");
  EXPECT_EQ(texts.start_y, "0.000");
  EXPECT_EQ(texts.end_y, "10.000");
  EXPECT_EQ(texts.radius, "10.000");
  EXPECT_EQ(arc_minimum_radius_text(arc_minimum_radius(texts, std::get<core::drawing::Arc>(shape.geometry)), 3),
            "Minimum: 7.071 (based on endpoint distance)");
}

// When the endpoint texts still match the arc, a new radius scales it about its centre, and the
// ends slide out to (20, 0) and (0, 20). Holding the ends fixed would move the centre instead.
TEST(ArcEditor, UnchangedEndsTakeTheTypedRadiusAboutTheSameCentre) {
  UiMemory memory;
  const core::drawing::Shape shape = quarter_arc();
  ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
  texts.radius = "20";
  const std::optional<core::drawing::Shape> updated = arc_from_editor_texts(texts, shape);
  ASSERT_TRUE(updated);
  const auto& arc = std::get<core::drawing::Arc>(updated->geometry);
  EXPECT_EQ(arc.center_x, 0.0f);
  EXPECT_EQ(arc.center_y, 0.0f);
  const PointF32 start = arc_start_point(arc);
  const PointF32 end = arc_end_point(arc);
  EXPECT_NEAR(start.x, 20.0f, 1e-4f);
  EXPECT_NEAR(start.y, 0.0f, 1e-4f);
  EXPECT_NEAR(end.x, 0.0f, 1e-4f);
  EXPECT_NEAR(end.y, 20.0f, 1e-4f);
}

// With the ends where they were, a radius this small would put the whole
// arc on its centre: the arc stays as it is.
TEST(ArcEditor, ATinyRadiusWithUnchangedEndsLeavesTheArc) {
  UiMemory memory;
  const core::drawing::Shape shape = quarter_arc();
  // The limit is inclusive at 0.01, and zero and negative radii fall under it too. The radius is
  // not raised to the chord's minimum here, because the ends are unchanged.
  for (const char* radius : {"0", "0.005", "0.01", "-3"}) {
    ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
    texts.radius = radius;
    EXPECT_FALSE(arc_from_editor_texts(texts, shape)) << radius;
  }
  ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
  texts.radius = "0.02";
  ASSERT_TRUE(arc_from_editor_texts(texts, shape));
  EXPECT_NEAR(std::get<core::drawing::Arc>(arc_from_editor_texts(texts, shape)->geometry).radius, 0.02f, 1e-6f);
}

// Moving the end to (0, 20) makes the chord sqrt(500), about 22.36, long. The typed 10 is below
// half of it, 11.18, so the radius is raised and the centre falls on the midpoint (5, 10).
TEST(ArcEditor, AMovedEndWithTooSmallARadiusCentresOnTheChord) {
  UiMemory memory;
  const core::drawing::Shape shape = quarter_arc();
  ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
  texts.end_x = "0";
  texts.end_y = "20";
  texts.radius = "10";
  const std::optional<core::drawing::Shape> updated = arc_from_editor_texts(texts, shape);
  ASSERT_TRUE(updated);
  const auto& arc = std::get<core::drawing::Arc>(updated->geometry);
  EXPECT_NEAR(arc.radius, std::sqrt(500.0f) / 2.0f, 1e-4f);
  EXPECT_NEAR(arc.center_x, 5.0f, 1e-4f);
  EXPECT_NEAR(arc.center_y, 10.0f, 1e-4f);
}

// Which side of a chord `point` lies on: the sign of the cross product.
float side_of(PointF32 a, PointF32 b, PointF32 point) {
  // With a = (10, 0) and b = (0, 12), the origin gives 120 and (10, 10) gives -100. Zero means the
  // point is on the line.
  return (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
}

TEST(ArcEditor, ALargeRadiusKeepsTheCentreOnItsSideOfTheChord) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    const char* what;
    core::drawing::Shape shape;
  };
  // Both arcs run from (10, 0) to (0, 10); their centres lie on either side.
  const Case cases[] = {
      {"centre at the origin", arc_shape(0, 0, 10, 0, pi / 2)},
      {"centre at (10, 10)", arc_shape(10, 10, 10, -pi / 2, pi)},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    ArcEditorTexts texts = arc_editor_texts(memory, 0, c.shape, 3);
    // The chord to (0, 12) is about 15.62 long, so a radius of 15 exceeds the minimum of about
    // 7.81 and is used as typed. Both sides of the chord then offer a possible centre.
    texts.end_x = "0";
    texts.end_y = "12";
    texts.radius = "15";
    const std::optional<core::drawing::Shape> updated = arc_from_editor_texts(texts, c.shape);
    ASSERT_TRUE(updated) << c.what;
    const auto& old_arc = std::get<core::drawing::Arc>(c.shape.geometry);
    const auto& arc = std::get<core::drawing::Arc>(updated->geometry);
    const PointF32 s{10, 0};
    const PointF32 e{0, 12};
    // The product is positive only when the old and the new centre lie on the same side; a centre
    // on the chord gives 0 and fails.
    EXPECT_GT(side_of(s, e, {arc.center_x, arc.center_y}) * side_of(s, e, {old_arc.center_x, old_arc.center_y}),
              0.0f)
        << c.what;
    EXPECT_NEAR(arc.radius, 15.0f, 1e-4f) << c.what;
    const PointF32 start = arc_start_point(arc);
    const PointF32 end = arc_end_point(arc);
    EXPECT_NEAR(start.x, 10.0f, 1e-3f) << c.what;
    EXPECT_NEAR(start.y, 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(end.x, 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(end.y, 12.0f, 1e-3f) << c.what;
    // The stored angles have to stay within (-pi, pi], also for the second arc, whose end angle
    // starts out at pi itself.
    for (const float angle : {arc.start_angle, arc.end_angle}) {
      EXPECT_GT(angle, -pi) << c.what;
      EXPECT_LE(angle, pi) << c.what;
    }
  }
}

TEST(ArcEditor, UpdateTakesTheTypedClockwiseFlagAndNormalisesTheRotation) {
  UiMemory memory;
  const core::drawing::Shape shape = quarter_arc();
  store_all_arc_texts(memory, 0, shape, 3);
  // The flag is set in memory after the texts are stored, as a toggle in the editor would leave
  // it; arc_editor_texts must return this value, not the arc's own.
  memory.set(slots::arc_editor_clockwise.at(0), true);
  ArcEditorTexts texts = arc_editor_texts(memory, 0, shape, 3);
  EXPECT_TRUE(texts.clockwise);
  texts.rotation = "-370";
  const std::optional<core::drawing::Shape> updated = arc_from_editor_texts(texts, shape);
  ASSERT_TRUE(updated);
  const auto& arc = std::get<core::drawing::Arc>(updated->geometry);
  EXPECT_TRUE(arc.clockwise);
  EXPECT_NEAR(arc.rotation, -10.0f, 1e-4f);

  struct Turn {
    float degrees;
    float expected;
  };
  // Whole turns are dropped and the sign is kept: 725 - 2 * 360 = 5, and -90 stays -90. A value
  // just short of 360 has to come out as about 0, not as nearly a full turn, and NaN and infinity
  // become 0.
  for (const Turn& t : {Turn{725, 5}, Turn{-90, -90}, Turn{360, 0}, Turn{359.99995f, 0}, Turn{0.00005f, 0},
                        Turn{std::nanf(""), 0}, Turn{INFINITY, 0}}) {
    EXPECT_NEAR(normalised_arc_rotation(t.degrees), t.expected, 1e-4f) << t.degrees;
  }
}

// Two arcs with the same shape are stored under indices 1 and 2, so a removal that reached beyond
// its own index would show up in the second one.
TEST(ArcEditor, ForgetRemovesEveryEntryOfThatArcOnly) {
  UiMemory memory;
  const core::drawing::Shape shape = arc_shape(0, 0, 2, 0, 1);
  store_all_arc_texts(memory, 1, shape, 3);
  store_all_arc_texts(memory, 2, shape, 3);
  forget_arc_texts(memory, 1);
  // The slots hold different value types, so their ids are compared. An editor slot added later
  // has to be listed here too, or forgetting it goes unchecked.
  const auto entries = [](std::size_t arc) {
    return std::array<Id, 9>{
        slots::arc_editor_start_x.at(arc).id(),  slots::arc_editor_start_y.at(arc).id(),
        slots::arc_editor_end_x.at(arc).id(),    slots::arc_editor_end_y.at(arc).id(),
        slots::arc_editor_radius.at(arc).id(),   slots::arc_editor_rotation.at(arc).id(),
        slots::arc_editor_name.at(arc).id(),     slots::arc_editor_clockwise.at(arc).id(),
        slots::arc_editor_center_tracking.at(arc).id()};
  };
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_FALSE(memory.contains(entries(1)[i])) << i;
    EXPECT_TRUE(memory.contains(entries(2)[i])) << i;
  }
}

}  // namespace arc_panel_tests
}  // namespace app::drawing_ops
