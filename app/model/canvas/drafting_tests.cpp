/*
 * Drives the drafting handlers with made-up pointer frames and checks the resulting drafts, form
 * texts and shapes. A Rig keeps the project, the UI state and the UI memory from one call to the
 * next, while a new frame context is built for each call, so whatever a drag remembers between
 * frames must sit in the memory or the UI state. Gestures are therefore sent in order: press,
 * optional hold, release. Points are given in world units and turned into screen pixels by the
 * same transformer the handler receives. The arc geometry is also tested directly, with no frame
 * at all.
 */
#include "app/model/canvas/drafting.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/drawing_ops/arc_panel.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace drafting_tests {

using namespace app::canvas;
using namespace app::canvas::drafting;
using app::ui_memory::Id;
using core_types::units::ReferencePoint;

constexpr float kPi = std::numbers::pi_v<float>;

// A square canvas of `side` pixels over a material of `units`, world (0, 0)
// at its centre.
CoordinateTransformer centred_view(float side, float units) {
  // All three rectangles are the same, so there is no margin or zoom and one unit covers side /
  // units pixels: 400 / 400 gives 1, 450 / 100 gives 4.5.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, side, side};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = units;
  t.material_height = units;
  t.reference_point = ReferencePoint::Center;
  return t;
}

// The primary button during a single frame. The constants below fill it by position, so the order
// of the fields matters.
struct Pointer {
  bool pressed = false;
  bool down = false;
  bool released = false;
  bool clicked = false;
  bool shift = false;
};
constexpr Pointer kPress{true, true};
constexpr Pointer kHold{false, true};
// On the release frame the button is already up, so down is false while released and clicked are
// both set.
constexpr Pointer kRelease{false, false, true, true};
// Press and release fall in the same frame, as with a quick click, so down is never seen as true.
constexpr Pointer kClick{true, false, true, true};

// State that has to outlive a frame. Tests change side and units before the first call when they
// need another scale, because frame_at reads them each time.
struct Rig {
  core::project_store::ProjectStore store;
  app::state::UiState ui;
  app::ui_memory::UiMemory memory;
  float side = 400.0f;
  float units = 400.0f;

  core::project_store::Project& project() { return store.project; }

  // Shift is not part of the frame context; p.shift is ignored here and reaches the handlers
  // through the InputSnapshot that place and polyline_click fill.
  CanvasFrameContext frame_at(Point world, const Pointer& p) {
    CanvasFrameContext ctx;
    ctx.transformer = centred_view(side, units);
    ctx.layout.canvas = ctx.transformer.canvas_rect;
    ctx.pixels_per_unit = side / units;
    // The handlers get a screen position, so the world point is converted with the transformer
    // stored in this same context. A different scale would shift each expected coordinate.
    ctx.hover = ctx.transformer.to_screen(world);
    ctx.pointer_inside = true;
    ctx.primary_pressed = p.pressed;
    ctx.primary_down = p.down;
    ctx.primary_released = p.released;
    ctx.primary_clicked = p.clicked;
    return ctx;
  }
  DraftFrameResult place(Point world, const Pointer& p) {
    CanvasFrameContext ctx = frame_at(world, p);
    app::input::InputSnapshot input;
    input.held.shift = p.shift;
    return handle_parametric_and_text_draft(ctx, memory, input, project(), ui);
  }
  void polyline_click(Point world, bool shift) {
    CanvasFrameContext ctx = frame_at(world, kClick);
    app::input::InputSnapshot input;
    input.held.shift = shift;
    handle_early_polyline_click(ctx, memory, input, project(), ui);
  }
  void arc_click(Point world) {
    CanvasFrameContext ctx = frame_at(world, kClick);
    handle_arc_draft_clicks(ctx, memory, project(), ui);
  }
  // Gives nullopt both when the slot is absent and when it holds an empty optional, so a test
  // can't tell these two apart through it.
  std::optional<Point> anchor() const {
    return memory.get_or<std::optional<Point>>(app::slots::draft_canvas_place_anchor, std::nullopt);
  }
};

// ---- drag to size ------------------------------------------------------------

TEST(DragToSize, APressAndReleaseOnAFreshCircleGivesTheSmallestCircleAtThePress) {
  Rig r;
  r.ui.circle_draft = app::state::CircleDraft{};
  // A frame with no button only reports that the draft waits for a placement; it must not set a
  // centre or a size.
  const DraftFrameResult waiting = r.place({20, 30}, {});
  EXPECT_TRUE(waiting.placement_pending);
  r.place({20, 30}, kPress);
  // The drag has length zero, so the radius comes from the lower limit of 0.05 and not from the
  // distance. The centre stays at the press point.
  r.place({20, 30}, kRelease);
  ASSERT_TRUE(r.ui.circle_draft);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->radius, 0.05f);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->center_x, 20.0f);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->center_y, 30.0f);
  EXPECT_EQ(r.ui.shape_form.radius_text, "0.050");
  // Both drag slots must be clear after the release, or the next press would start from leftovers
  // of this drag.
  EXPECT_FALSE(r.memory.contains(app::slots::draft_canvas_place_active));
  EXPECT_FALSE(r.anchor());
}

// Runs one press, hold and release from (0, 0) for each case and compares both the draft and the
// form texts. Rectangles and ellipses span the drag from corner to corner, while polygons and
// stars grow from the press point.
TEST(DragToSize, EachDraftTakesItsSizeFromTheDrag) {
  using app::state::UiState;
  struct Case {
    const char* name;
    void (*make)(UiState&);
    Point to;
    bool shift;
    std::vector<float> expected;  // centre x, centre y, then the draft's sizes
    std::vector<std::string> texts;  // x, y, width or radius, height
  };
  // Returns the sizes of the first draft present. The last line reads the star without a check, so
  // each case has to create one of the five drafts.
  const auto size_of = [](const UiState& ui) -> std::vector<float> {
    if (ui.square_draft) return {ui.square_draft->center_x, ui.square_draft->center_y, ui.square_draft->width, ui.square_draft->height};
    if (ui.ellipse_draft) return {ui.ellipse_draft->center_x, ui.ellipse_draft->center_y, ui.ellipse_draft->radius_x, ui.ellipse_draft->radius_y};
    if (ui.circle_draft) return {ui.circle_draft->center_x, ui.circle_draft->center_y, ui.circle_draft->radius};
    if (ui.polygon_draft) return {ui.polygon_draft->center_x, ui.polygon_draft->center_y, ui.polygon_draft->radius};
    return {ui.star_draft->center_x, ui.star_draft->center_y, ui.star_draft->outer_radius};
  };
  // With Shift, the drag to (10, 4) keeps its midpoint (5, 2) as the centre, but both sides take
  // the longer extent, 10. The flat ellipse stores radii 3 and 0.025 while its texts show the full
  // extents 6.000 and 0.050. The polygon's radius is the drag length, √(3² + 4²) = 5.
  const std::vector<Case> cases = {
      {"rectangle", [](UiState& ui) { ui.square_draft = app::state::SquareDraft{}; }, {10, 4}, false,
       {5, 2, 10, 4}, {"5.000", "2.000", "10.000", "4.000"}},
      {"Shift square, centred on the diagonal", [](UiState& ui) { ui.square_draft = app::state::SquareDraft{}; },
       {10, 4}, true, {5, 2, 10, 10}, {"5.000", "2.000", "10.000", "10.000"}},
      {"flat rectangle keeps its smallest height", [](UiState& ui) { ui.square_draft = app::state::SquareDraft{}; },
       {-6, 0}, false, {-3, 0, 6, 0.05f}, {"-3.000", "0.000", "6.000", "0.050"}},
      {"flat ellipse", [](UiState& ui) { ui.ellipse_draft = app::state::EllipseDraft{}; }, {6, 0}, false,
       {3, 0, 3, 0.025f}, {"3.000", "0.000", "6.000", "0.050"}},
      {"polygon from its centre", [](UiState& ui) { ui.polygon_draft = app::state::PolygonDraft{}; }, {3, 4}, false,
       {0, 0, 5}, {"0.000", "0.000", "5.000", ""}},
      {"star from its centre", [](UiState& ui) { ui.star_draft = app::state::StarDraft{}; }, {0, -7}, false,
       {0, 0, 7}, {"0.000", "0.000", "7.000", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.make(r.ui);
    r.place({0, 0}, {.pressed = true, .down = true, .shift = c.shift});
    r.place(c.to, {.down = true, .shift = c.shift});
    // Shift is still held on the release frame, because that frame sizes the draft too.
    r.place(c.to, {.released = true, .shift = c.shift});
    const std::vector<float> got = size_of(r.ui);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << i;
    const auto& f = r.ui.shape_form;
    // Three expected numbers mean a draft with one radius, four mean width and height. For a
    // radius draft the height text is left out of the comparison.
    const std::string size_text = c.expected.size() == 3 ? f.radius_text : f.width_text;
    EXPECT_EQ((std::vector<std::string>{f.x_text, f.y_text, size_text, c.expected.size() == 3 ? "" : f.height_text}),
              c.texts);
  }
}

TEST(DragToSize, WithTheGridOnThePressAnchorsOnAGridPoint) {
  Rig r;
  r.side = 450.0f;  // 4.5 pixels a unit: a grid step of 1
  r.units = 100.0f;
  r.project().snap_to_grid = true;
  r.ui.square_draft = app::state::SquareDraft{};
  // Only the press is sent, because the release would clear the anchor that is checked here. With
  // a step of 1, both coordinates lie halfway between grid points and round away from zero: 2.5 to
  // 3 and -2.5 to -3.
  r.place({2.5f, -2.5f}, kPress);
  ASSERT_TRUE(r.anchor());
  EXPECT_FLOAT_EQ(r.anchor()->x, 3.0f);
  EXPECT_FLOAT_EQ(r.anchor()->y, -3.0f);
}

// A circle that already has a size must ignore a full press, hold and release. Its centre is (1,
// 2) and its radius 5, so (3, 2) is 2 units away and over the ghost, while (7, 2) is 6 units away
// and off it.
TEST(DragToSize, APlacedDraftIsNotPlacedAgain) {
  Rig r;
  r.ui.circle_draft = app::state::CircleDraft{1, 2, 5, false};
  const DraftFrameResult inside = r.place({3, 2}, kPress);
  r.place({50, 50}, kHold);
  r.place({50, 50}, kRelease);
  EXPECT_FALSE(inside.placement_pending);
  EXPECT_TRUE(inside.over_draft_ghost);
  EXPECT_FALSE(r.place({7, 2}, {}).over_draft_ghost);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->radius, 5.0f);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->center_x, 1.0f);
  EXPECT_FALSE(r.anchor());
}

TEST(DragToSize, InchFormsShowFourDecimals) {
  Rig r;
  r.project().unit = core_types::units::Unit::Inch;
  r.ui.circle_draft = app::state::CircleDraft{};
  // Here the caller passes the number of decimals itself; in the drag below, place takes no such
  // argument and the handler has to find it from the project's unit.
  apply_center_radius(r.ui, 4, {0, 0}, {1.25f, 0});
  EXPECT_EQ(r.ui.shape_form.radius_text, "1.2500");
  // A new draft is needed because the first one now has a radius and would count as placed.
  r.ui.circle_draft = app::state::CircleDraft{};
  r.place({0, 0}, kPress);
  // No hold frame comes between, so the release frame alone must apply the final size.
  r.place({1.25f, 0}, kRelease);
  EXPECT_EQ(r.ui.shape_form.radius_text, "1.2500");
}

TEST(TextDraft, AClickPlacesAnUnplacedTextOnceAndAsksForTheKeyboard) {
  Rig r;
  r.ui.text_draft = app::state::TextDraftState{};
  // A caret other than zero, so that the reset done by the placement can be seen.
  r.ui.text_draft->caret = 3;
  r.place({12, 8}, {});
  EXPECT_FALSE(r.ui.text_draft->anchored) << "hovering places nothing";
  r.place({12, 8}, kClick);
  ASSERT_TRUE(r.ui.text_draft->anchored);
  EXPECT_FLOAT_EQ(r.ui.text_draft->anchor.x, 12.0f);
  EXPECT_FLOAT_EQ(r.ui.text_draft->anchor.y, 8.0f);
  EXPECT_EQ(r.ui.text_draft->caret, 0u);
  EXPECT_TRUE(r.memory.get_or<bool>(app::slots::new_text_focus_requested, false));
  // Once anchored, the text ignores further clicks elsewhere; the anchor stays at (12, 8).
  r.place({40, 40}, kClick);
  EXPECT_FLOAT_EQ(r.ui.text_draft->anchor.x, 12.0f);
  EXPECT_FLOAT_EQ(r.ui.text_draft->anchor.y, 8.0f);
}

// ---- arcs and polylines ------------------------------------------------------------

TEST(ArcFromEndpoints, TheBulgePointChoosesSideAndSizeUpToAHalfCircle) {
  struct Case {
    const char* name;
    Point bulge;
    std::optional<std::array<float, 5>> expected;  // centre x, centre y, radius, start, end
    bool clockwise;
  };
  // The chord runs from (0, 0) to (10, 0), and only the bulge point's distance from it counts, not
  // its place along it. For (2, 2) the height is 2, so the radius is (5² + 2²) / (2 · 2) = 7.25
  // and the centre lies at y = 2 - 7.25 = -5.25. A height of 20 is held to the half circle of
  // radius 5, and heights of 0.05 and 0.0999 give no arc.
  const std::vector<Case> cases = {
      {"above", {5, 5}, std::array<float, 5>{5, 0, 5, kPi, 0}, false},
      {"below", {5, -5}, std::array<float, 5>{5, 0, 5, kPi, 0}, true},
      {"far above is a half circle", {5, 20}, std::array<float, 5>{5, 0, 5, kPi, 0}, false},
      {"shallow", {2, 2}, std::array<float, 5>{5, -5.25f, 7.25f, 2.3318f, 0.8098f}, false},
      {"on the chord", {5, 0.05f}, std::nullopt, false},
      {"just off the chord", {5, -0.0999f}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ArcGeometry> arc = calculate_arc_from_fixed_endpoints({0, 0}, {10, 0}, c.bulge);
    ASSERT_EQ(arc.has_value(), c.expected.has_value());
    if (!arc) continue;
    const std::array<float, 5> got{arc->center_x, arc->center_y, arc->radius, arc->start_angle, arc->end_angle};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(got[i], (*c.expected)[i], 1e-3) << i;
    // The arcs above and below share the angles π and 0, so this flag alone tells which side of
    // the chord they run on.
    EXPECT_EQ(arc->clockwise, c.clockwise);
  }
  // Equal endpoints leave no chord to build on, so the result is empty wherever the bulge point
  // lies.
  EXPECT_FALSE(calculate_arc_from_fixed_endpoints({1, 1}, {1, 1}, {5, 5}));
}

TEST(ArcClicks, CentreStartEndAddsArcOneAndEndsTheDrafts) {
  Rig r;
  r.ui.arc_draft = app::state::ArcDraftState{app::state::ArcDraftState::Mode::CenterStartEnd};
  // An unrelated draft is open as well, to show that finishing the arc closes it too.
  r.ui.square_draft = app::state::SquareDraft{};
  r.arc_click({0, 0});
  r.arc_click({3, 0});
  EXPECT_TRUE(r.project().drawing().shapes().empty());
  // The second click fixed the radius at 3. This third click lies 8 units out but gives only the
  // end angle, π / 2.
  r.arc_click({0, 8});
  ASSERT_EQ(r.project().drawing().shapes().size(), 1u);
  const core::drawing::Shape& shape = r.project().drawing().shapes()[0];
  EXPECT_EQ(shape.name, "Arc 1");
  const auto& arc = std::get<core::drawing::Arc>(shape.geometry);
  EXPECT_NEAR(arc.radius, 3.0f, 1e-3);
  EXPECT_NEAR(arc.start_angle, 0.0f, 1e-3);
  EXPECT_NEAR(arc.end_angle, kPi / 2, 1e-3);
  EXPECT_FALSE(arc.clockwise);
  EXPECT_FALSE(r.ui.arc_draft);
  EXPECT_FALSE(r.ui.square_draft);
  EXPECT_TRUE(r.project().has_unsaved_changes);
  EXPECT_TRUE(r.project().undo_manager().can_undo());
}

// The point comes from the New Arc panel's "Create Arc", as the panel stores it.
TEST(ArcClicks, AFlatBulgeWaitsAndTheFormsPointFinishesTheArc) {
  Rig r;
  r.ui.arc_draft = app::state::ArcDraftState{};
  r.arc_click({0, 0});
  r.arc_click({10, 0});
  // This point is too close to the chord for an arc, so the draft must stay open and keep waiting
  // for a bulge instead of ending or adding a shape.
  r.arc_click({5, 0.05f});
  EXPECT_TRUE(r.project().drawing().shapes().empty());
  ASSERT_TRUE(r.ui.arc_draft);
  EXPECT_TRUE(r.ui.arc_draft->awaiting_bulge);
  r.memory.set<std::string>(app::slots::arc_input_x, "5");
  r.memory.set<std::string>(app::slots::arc_input_y, "-5");
  ASSERT_TRUE(app::drawing_ops::request_arc_creation(r.memory));
  // This frame holds no click, so the arc can only come from the stored request. Its point (5, -5)
  // lies below the chord, which makes the arc clockwise.
  CanvasFrameContext idle = r.frame_at({0, 0}, {});
  handle_arc_draft_clicks(idle, r.memory, r.project(), r.ui);
  ASSERT_EQ(r.project().drawing().shapes().size(), 1u);
  EXPECT_TRUE(std::get<core::drawing::Arc>(r.project().drawing().shapes()[0].geometry).clockwise);
  // The request and its input must be used up, or the next frame could act on them again.
  EXPECT_FALSE(r.memory.contains(app::slots::arc_create_from_sidebar));
  EXPECT_FALSE(r.memory.contains(app::slots::arc_input_x));
}

TEST(PolylineClicks, ShiftKeepsEachNewSegmentHorizontalOrVertical) {
  struct Case {
    Point click;
    Point added;
  };
  // From (0, 0) the larger of the two offsets survives and the other becomes zero: (-4, -6) gives
  // (0, -6). A tie such as (3, 3) goes to the horizontal.
  for (const Case c : {Case{{5, 2}, {5, 0}}, Case{{2, 5}, {0, 5}}, Case{{3, 3}, {3, 0}}, Case{{-4, -6}, {0, -6}}}) {
    SCOPED_TRACE(::testing::Message() << c.click.x << ", " << c.click.y);
    Rig r;
    // Point snapping is off so that nothing but Shift can move the clicked point.
    r.project().snap_to_points = false;
    r.ui.polyline_points = std::vector<core::geometry::PointF32>{{0, 0}};
    r.polyline_click(c.click, true);
    ASSERT_EQ(r.ui.polyline_points->size(), 2u);
    EXPECT_FLOAT_EQ(r.ui.polyline_points->back().x, c.added.x);
    EXPECT_FLOAT_EQ(r.ui.polyline_points->back().y, c.added.y);
  }
}

TEST(PolylineClicks, TheFirstVertexIgnoresShiftAndAnOpenMenuTakesTheClick) {
  Rig r;
  r.project().snap_to_points = false;
  r.ui.polyline_points = std::vector<core::geometry::PointF32>{};
  // With no earlier vertex there is nothing to align to, so y stays 2 although Shift is held.
  r.polyline_click({5, 2}, true);
  ASSERT_EQ(r.ui.polyline_points->size(), 1u);
  EXPECT_FLOAT_EQ(r.ui.polyline_points->back().y, 2.0f);
  // The flag tells that a menu was open when the frame began, so this click belongs to the menu
  // and must not add a vertex.
  r.memory.set<bool>(app::slots::context_menu_open_at_frame_start, true);
  r.polyline_click({9, 9}, false);
  EXPECT_EQ(r.ui.polyline_points->size(), 1u);
}

}  // namespace drafting_tests
