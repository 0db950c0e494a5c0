/*
 * Checks the shape form's decisions without drawing anything: a test puts drafts, an edit target
 * and typed texts into a frame fixture, calls one form function, and reads back the drawing, the
 * undo stack, the form and the UI memory. The usual path is to add a shape, open it so that its
 * texts are loaded, overwrite some texts as a user would type them, then run the footer or a save.
 * Opening comes before typing, because loading rewrites the texts. What has to last between calls
 * lives in the fixture, since the helpers build a new FrameState for each call. Rules with many
 * inputs are tables whose rows name or print themselves on failure.
 */
#include "app/model/shape_panels/shape_form.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/fillet_limits.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace app::shape_panels {
namespace shape_form_tests {

namespace d = core::drawing;
using project_screen::testing::Frame;
using ui_memory::Id;

// Sets only the two sides; corner radii, rotation and internal corners keep the defaults of
// Square, so a test can blame any other value it finds on the form.
d::Shape box(float width, float height, std::string name = "Box") {
  d::Square square;
  square.width = width;
  square.height = height;
  return d::Shape(std::move(name), 0, square);
}

// Stands for a user working in the form over several frames. The helpers that run a form function
// build their own FrameState first, so a result seen by a later call has gone through `f`, not
// through a leftover frame object.
struct Form {
  Frame f;
  project_screen::FrameState state() { return f.state(); }
  // Returned by reference: assigning to a field here is the test's way of typing into the panel.
  state::ShapeEditForm& texts() { return f.ui.shape_form; }
  // The undo manager is handed over here too, so tests read undo_steps() after their setup and
  // compare against that baseline instead of a fixed number.
  void add(d::Shape shape) { f.project().drawing().add_shape(std::move(shape), f.project().undo_manager()); }
  const d::Shape& shape(std::size_t i) { return f.project().drawing().shapes()[i]; }
  std::size_t undo_steps() { return f.project().undo_manager().undo_stack.size(); }
  // A missing key reads as true, so a false result proves that closing the form stored false and
  // did not just leave the key unset.
  bool edit_mode() { return f.memory.get_or<bool>(right_column::edit_mode_key(), true); }
  // Opens shape `index` in the form as the editor's reload does.
  void open(std::size_t index) {
    // footer() passes this field on as its edit target; without it the footer would see the drafts
    // alone.
    f.ui.selected_shape = index;
    // The number of decimals comes from the project's unit at this moment, so a test that needs
    // inches sets the unit before it opens the shape.
    drawing_ops::load_shape_form(texts(), shape(index), index, form_decimals(f.project()));
  }
  // The default flags are a focused window, no edit and no toggle, which is a frame in which the
  // footer runs.
  bool footer(FooterFlags flags = {}) {
    project_screen::FrameState s = state();
    return apply_form_footer(flags, s, f.ui.selected_shape);
  }
  // Takes the index by itself and leaves selected_shape alone, so whether the form is still open
  // afterwards is the doing of save_edited_shape.
  core_types::Status save(std::size_t index) {
    project_screen::FrameState s = state();
    return save_edited_shape(s, index, form_decimals(f.project()));
  }
  core_types::Status create(ShapeEditorKind kind) {
    project_screen::FrameState s = state();
    return create_drafted_shape(s, kind, form_decimals(f.project()));
  }
};

// ---- which panel --------------------------------------------------------------

TEST(FormPanel, DraftsComeFirstInTheirOrderThenTheEditTarget) {
  struct Case {
    const char* name;
    bool square, circle, ellipse, polygon, star;
    std::optional<std::size_t> target;
    FormPanel expected;
  };
  // Two rows give a target together with a draft (0 with the rectangle, 1 with the star) to show
  // that a draft wins over a valid target. The shape count below is fixed at 2, so target 1 is the
  // last that opens an editor and target 2 the first that closes the form.
  const Case cases[] = {
      {"rectangle and ellipse", true, false, true, false, false, 0, FormPanel::new_square},
      {"circle before ellipse", false, true, true, false, false, std::nullopt, FormPanel::new_circle},
      {"ellipse before polygon", false, false, true, true, true, std::nullopt, FormPanel::new_ellipse},
      {"polygon before star", false, false, false, true, true, std::nullopt, FormPanel::new_polygon},
      {"star alone", false, false, false, false, true, 1, FormPanel::new_star},
      {"nothing open", false, false, false, false, false, std::nullopt, FormPanel::footer_only},
      {"target inside", false, false, false, false, false, 1, FormPanel::editor},
      {"target gone", false, false, false, false, false, 2, FormPanel::close},
  };
  for (const Case& c : cases) {
    state::UiState ui;
    if (c.square) ui.square_draft.emplace();
    if (c.circle) ui.circle_draft.emplace();
    if (c.ellipse) ui.ellipse_draft.emplace();
    if (c.polygon) ui.polygon_draft.emplace();
    if (c.star) ui.star_draft.emplace();
    EXPECT_EQ(form_panel(ui, c.target, 2), c.expected) << c.name;
  }
}

TEST(PlacementHint, TheFirstDraftStillTooSmallToSeeSaysHowToDragItOut) {
  const std::string corners = "Click and drag on the canvas: one corner to the opposite (Shift = square).";
  const std::string ellipse = "Click and drag on the canvas to define opposite corners of the ellipse.";
  const std::string centre = "Click the center on the canvas and drag outward to set the radius.";
  struct Case {
    const char* name;
    // A plain function pointer is enough because the setups capture nothing; a lambda with
    // captures would not convert to it.
    void (*setup)(state::UiState&);
    std::string expected;  // empty: no hint
  };
  // The limit is 0.05 and one side that reaches it is enough: a width of 0.05 with no height gives
  // no hint, while a radius of 0.04 still does. A draft that is large enough is passed over and
  // the next one is asked, so a sized rectangle beside a new circle gives the circle's line.
  const Case cases[] = {
      {"nothing", [](state::UiState&) {}, ""},
      {"new rectangle", [](state::UiState& ui) { ui.square_draft.emplace(); }, corners},
      {"rectangle with a width", [](state::UiState& ui) { ui.square_draft.emplace().width = 0.05f; }, ""},
      {"rectangle with a height", [](state::UiState& ui) { ui.square_draft.emplace().height = 1.0f; }, ""},
      {"sized rectangle, new circle",
       [](state::UiState& ui) {
         ui.square_draft.emplace().width = 2.0f;
         ui.circle_draft.emplace();
       },
       centre},
      {"new ellipse", [](state::UiState& ui) { ui.ellipse_draft.emplace().radius_x = 0.04f; }, ellipse},
      {"ellipse with one radius", [](state::UiState& ui) { ui.ellipse_draft.emplace().radius_y = 3.0f; }, ""},
      {"new polygon", [](state::UiState& ui) { ui.polygon_draft.emplace(); }, centre},
      {"new star", [](state::UiState& ui) { ui.star_draft.emplace(); }, centre},
      {"sized star", [](state::UiState& ui) { ui.star_draft.emplace().outer_radius = 1.0f; }, ""},
  };
  for (const Case& c : cases) {
    state::UiState ui;
    c.setup(ui);
    const std::optional<std::string_view> hint = placement_hint(ui);
    // No hint is turned into an empty string here, so that one text column in the table can
    // describe both outcomes.
    EXPECT_EQ(hint ? std::string(*hint) : std::string(), c.expected) << c.name;
  }
}

TEST(OpenPickedShape, ANewCanvasPickOpensItsEditorWhenNoOtherPanelTakesPicks) {
  Form form;
  form.add(box(2, 1));
  form.add(box(3, 1));
  // Each run is one frame with a new FrameState; the primary shape seen by the run before is known
  // only through the UI memory.
  const auto run = [&] {
    project_screen::FrameState s = form.state();
    open_picked_shape(s);
  };
  // A frame before anything has been picked must leave the form closed.
  run();
  EXPECT_FALSE(form.f.ui.selected_shape);

  form.f.ui.primary_shape = 1;
  run();
  EXPECT_EQ(form.f.ui.selected_shape, std::optional<std::size_t>(1));

  // Closing the form leaves it closed while the pick stays the same.
  form.f.ui.selected_shape.reset();
  // The primary shape is still 1, as in the last run, so this is no new pick. Without that memory
  // the form would open again in the frame after the user closed it.
  run();
  EXPECT_FALSE(form.f.ui.selected_shape);

  // The toolpath panel takes the picks for itself.
  form.f.toolpath_panel_open = true;
  // The pick moves from 1 to 0, which would open shape 0 by itself, so the open toolpath panel is
  // the only thing that can hold it back. The join case below moves the pick for the same reason.
  form.f.ui.primary_shape = 0;
  run();
  EXPECT_FALSE(form.f.ui.selected_shape);
  form.f.toolpath_panel_open = false;

  // So does an open join panel.
  form.f.ui.join.picks.emplace();
  form.f.ui.primary_shape = 1;
  run();
  EXPECT_FALSE(form.f.ui.selected_shape);
  form.f.ui.join.picks.reset();

  // A pick past the drawing opens nothing.
  form.f.ui.primary_shape = 5;
  // The drawing has two shapes, so index 5 names none of them.
  run();
  EXPECT_FALSE(form.f.ui.selected_shape);
  // A pick that opened nothing must not block the next valid one.
  form.f.ui.primary_shape = 0;
  run();
  EXPECT_EQ(form.f.ui.selected_shape, std::optional<std::size_t>(0));
}

TEST(PolylineFingerprint, AnyMovedPointOrTurnGivesAnotherFingerprint) {
  using core::geometry::PointF32;
  const std::vector<PointF32> loaded = {{0, 0}, {10, 0}, {10, 5}};
  const std::uint64_t first = polyline_edit_geometry_fingerprint(loaded, 0.0f);
  struct Case {
    const char* name;
    std::vector<PointF32> points;
    float rotation;
  };
  // The swapped and reordered rows hold the same numbers as the loaded points, so a plain sum of
  // the values would miss them. The last row compares equal to 0.0f as a float but has another bit
  // pattern, and the fingerprint goes by the pattern.
  const Case cases[] = {
      {"a point moved", {{0, 0}, {10, 0}, {10, 5.001f}}, 0.0f},
      {"x and y swapped", {{0, 0}, {0, 10}, {10, 5}}, 0.0f},
      {"points in another order", {{10, 0}, {0, 0}, {10, 5}}, 0.0f},
      {"a point added", {{0, 0}, {10, 0}, {10, 5}, {0, 0}}, 0.0f},
      {"turned", loaded, 90.0f},
      {"a negative zero turn", loaded, -0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NE(polyline_edit_geometry_fingerprint(c.points, c.rotation), first) << c.name;
  }
  // A second vector with equal values: the fingerprint has to depend on the contents and not on
  // where they are stored, or an unchanged shape would seem edited.
  const std::vector<PointF32> copy = loaded;
  EXPECT_EQ(polyline_edit_geometry_fingerprint(copy, 0.0f), first) << "an equal copy";
}

// ---- the footer -------------------------------------------------------------------

// The form opens a polyline as a star when its points draw one; the
// polyline's own turn is part of the star's rotation.
TEST(StarParamsFromShape, APolylinesOwnTurnIsAddedIntoTheStarsRotation) {
  d::Polyline star;
  // The points are already drawn with a turn of 10 degrees, which is why the unturned row below
  // expects 10 and not 0.
  star.points = drawing_ops::star_polyline_points_from_params({5, 2, 3, 10, 0.5f, 10});
  struct Case {
    const char* what;
    float own_rotation;
    float shown;
  };
  // The two turns are added and wrapped: 30 + 10 gives 40, and 350 + 10 makes a full circle and
  // has to come out as 0, not 360.
  for (const Case c : {Case{"unturned", 0, 10}, Case{"turned 30", 30, 40}, Case{"turned 350", 350, 0}}) {
    star.rotation = c.own_rotation;
    const std::optional<drawing_ops::StarParams> params = star_params_from_shape(d::Shape("Star 1", 0, star));
    ASSERT_TRUE(params) << c.what;
    // The angle is worked out again from rounded float points, so it is compared with a tolerance;
    // the number of points must match exactly.
    EXPECT_NEAR(params->rotation, c.shown, 1e-3f) << c.what;
    EXPECT_EQ(params->points, 5u) << c.what;
  }
  d::Polyline path;
  path.points = {{0, 0}, {10, 0}, {10, 10}};
  EXPECT_FALSE(star_params_from_shape(d::Shape("Path", 0, path)));
  // A rectangle has no polyline to read a star from and must give none as well.
  EXPECT_FALSE(star_params_from_shape(box(10, 10)));
}

TEST(FormFooter, RunsOnlyWithFocusOrAnEditAndNeverInAToggleFrame) {
  struct Case {
    FooterFlags flags;
    bool runs;
  };
  // The flags stand in the order focus, edit, toggle. Focus or an edit is enough to run, but a
  // toggle stops the footer even when both are set, as the last row shows.
  const Case cases[] = {
      {{true, false, false}, true},
      {{false, true, false}, true},
      {{false, false, false}, false},
      {{true, true, true}, false},
  };
  for (const Case& c : cases) {
    Form form;
    form.f.ui.square_draft.emplace();
    form.texts().width_text = "12";
    form.footer(c.flags);
    // A new rectangle draft has width 0, so 12 means the typed text was taken over and 0 means the
    // footer did nothing.
    EXPECT_EQ(form.f.ui.square_draft->width, c.runs ? 12.0f : 0.0f)
        << c.flags.window_focused << c.flags.changed << c.flags.checkbox_interaction;
  }
}

TEST(FormFooter, TypedTextsReachTheDraftsFieldByField) {
  struct Case {
    const char* rotation;
    float expected;
  };
  // The rectangle draft starts turned by 45 degrees.
  const Case rotations[] = {{"360", 0.0f},     {"-720", 0.0f}, {"359.99995", 0.0f}, {"-30", -30.0f},
                            {"1e3", 280.0f},   {"", 45.0f},    {"x", 45.0f}};
  for (const Case& c : rotations) {
    Form form;
    form.f.ui.square_draft.emplace().rotation = 45.0f;
    form.texts().rotation_text = c.rotation;
    form.footer();
    EXPECT_EQ(form.f.ui.square_draft->rotation, c.expected) << c.rotation;
  }

  struct Count {
    const char* text;
    std::uint32_t sides;
    std::uint32_t points;
  };
  // Both drafts read the same text, but their lower limits differ: 3 sides for a polygon, 2 points
  // for a star. Only whole numbers without a minus sign are taken, so "-7" and "7.0" keep the 6
  // set below. The last text is the largest 32-bit count; it reads and is then cut to 10000 sides
  // or 5000 star points, as each star point makes two corners.
  const Count counts[] = {{"+7", 7, 7}, {"-7", 6, 6}, {"7.0", 6, 6}, {"", 6, 6}, {"2", 3, 2}, {"1", 3, 2},
                           // A draft is drawn as typed: never more corners than a shape may have.
                           {"4294967295", 10000, 5000}};
  for (const Count& c : counts) {
    Form form;
    form.f.ui.polygon_draft.emplace().sides = 6;
    form.f.ui.star_draft.emplace().points = 6;
    form.texts().count_text = c.text;
    form.footer();
    EXPECT_EQ(form.f.ui.polygon_draft->sides, c.sides) << c.text;
    EXPECT_EQ(form.f.ui.star_draft->points, c.points) << c.text;
  }

  Form form;
  form.f.ui.square_draft.emplace().width = 8.0f;
  form.f.ui.star_draft.emplace();
  // One bad text does not stop the others: the negative width is refused and 8 stays, while the
  // height beside it is taken.
  form.texts().width_text = "-5";
  form.texts().height_text = "4";
  // Unlike a bad width, a percentage out of range is cut to the nearest end: 150 gives an inner
  // radius of 1.0, and -10 below gives 0.0.
  form.texts().inner_percent_text = "150";
  form.footer();
  EXPECT_EQ(form.f.ui.square_draft->width, 8.0f);
  EXPECT_EQ(form.f.ui.square_draft->height, 4.0f);
  EXPECT_EQ(form.f.ui.star_draft->inner_radius, 1.0f);
  form.texts().inner_percent_text = "-10";
  form.footer();
  EXPECT_EQ(form.f.ui.star_draft->inner_radius, 0.0f);
}

TEST(FormFooter, ADiameterToggleTakesEffectOneFooterFrameLate) {
  Form form;
  form.f.ui.circle_draft.emplace().radius = 3.0f;
  form.texts().radius_text = "10";
  const Id panel("shape_edit_form");

  // The toggle frame: the switch sets the flag, the footer does nothing.
  bool frame_flag = checkbox_interaction_at_start(form.f.memory, panel, true);
  EXPECT_FALSE(frame_flag);
  form.texts().use_diameter = true;
  // Sets the local copy too, since frame_flag was read before the toggle and would otherwise let
  // this very frame's footer run.
  note_diameter_toggle(form.f.memory, panel, frame_flag);
  form.footer({true, false, frame_flag});
  EXPECT_EQ(form.f.ui.circle_draft->radius, 3.0f);

  // Any later frame with the pointer held: still nothing.
  form.footer({true, true, checkbox_interaction_at_start(form.f.memory, panel, true)});
  EXPECT_EQ(form.f.ui.circle_draft->radius, 3.0f);

  // Pointer up: the number is read with the old flag, then the flag moves.
  form.footer({true, false, checkbox_interaction_at_start(form.f.memory, panel, false)});
  EXPECT_EQ(form.f.ui.circle_draft->radius, 10.0f);
  EXPECT_TRUE(form.f.ui.circle_draft->use_diameter);
  // The same text is now read as a diameter, so the radius becomes 10 / 2 = 5.
  form.footer({true, false, checkbox_interaction_at_start(form.f.memory, panel, false)});
  EXPECT_EQ(form.f.ui.circle_draft->radius, 5.0f);
}

// The corners change the rectangle's cut: the simulator loads it again.
TEST(FormFooter, InternalCornersOfTheOpenRectangleAreOneUndoStepEach) {
  Form form;
  form.add(box(20, 10));
  form.open(0);
  const std::size_t steps = form.undo_steps();
  // Texts and corners just loaded from the shape match it, so a footer run right after opening
  // must not record an undo step.
  EXPECT_FALSE(form.footer());
  EXPECT_EQ(form.undo_steps(), steps);

  form.texts().internal_corners = {true, true, true, true};
  form.texts().width_text = "90";  // only the corners are written here
  EXPECT_TRUE(form.footer());
  EXPECT_EQ(form.undo_steps(), steps + 1);
  const auto& square = std::get<d::Square>(form.shape(0).geometry);
  EXPECT_EQ(square.internal_corners, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(square.width, 20.0f);
  EXPECT_TRUE(form.f.project().has_unsaved_changes);
  EXPECT_TRUE(form.f.memory.get_or(slots::toolpaths_updated, false));
  // The rectangle already has this choice. The footer runs frame after frame, so without the
  // comparison each frame would add another undo step.
  EXPECT_FALSE(form.footer());

  // An empty initialiser sets all four corners back to false, which is a change again and gets a
  // step of its own.
  form.texts().internal_corners = {};
  EXPECT_TRUE(form.footer());
  EXPECT_EQ(form.undo_steps(), steps + 2);
}

// ---- Save Changes of the editors ----------------------------------------------

TEST(EditRectangle, RotationsAreSavedWrappedAndReopenWithTheUnitsDecimals) {
  struct Case {
    core_types::units::Unit unit;
    const char* typed;
    float stored;
    const char* reopened;
  };
  // Each row is typed, saved and opened again. -390 loses one turn and becomes -30. In inches
  // 359.9999 is close enough to a full turn to be stored as 0, while 359.999 is kept and shown
  // with four decimals.
  const Case cases[] = {
      // Stored rotations keep their sign (see wrap_stored_rotation).
      {core_types::units::Unit::Millimeter, "-30", -30.0f, "-30.000"},
      {core_types::units::Unit::Millimeter, "-390", -30.0f, "-30.000"},
      {core_types::units::Unit::Millimeter, "360", 0.0f, "0.000"},
      {core_types::units::Unit::Inch, "359.9999", 0.0f, "0.0000"},
      {core_types::units::Unit::Inch, "359.999", 359.999f, "359.9990"},
  };
  for (const Case& c : cases) {
    Form form;
    // Has to come before open() and save(), which both take their number of decimals from the
    // unit.
    form.f.project().unit = c.unit;
    form.add(box(2, 1));
    form.open(0);
    form.texts().rotation_text = c.typed;
    ASSERT_TRUE(form.save(0)) << c.typed;
    EXPECT_FLOAT_EQ(std::get<d::Square>(form.shape(0).geometry).rotation, c.stored) << c.typed;
    // Loads the texts from the stored shape, so the check below is about what was saved and not
    // about what was left in the field.
    form.open(0);
    EXPECT_EQ(form.texts().rotation_text, c.reopened) << c.typed;
  }
}

TEST(EditRectangle, SaveSelectsTheShapeAndClosesTheForm) {
  Form form;
  form.add(box(20, 10));
  form.add(box(5, 5));
  // The second of two shapes is edited, so that a save which always wrote or selected index 0
  // would fail here.
  form.open(1);
  const std::size_t steps = form.undo_steps();
  form.texts().width_text = "50";
  ASSERT_TRUE(form.save(1));
  EXPECT_EQ(std::get<d::Square>(form.shape(1).geometry).width, 50.0f);
  EXPECT_EQ(form.undo_steps(), steps + 1);
  EXPECT_EQ(form.f.canvas_selection(), std::vector<std::size_t>{1});
  EXPECT_FALSE(form.f.ui.selected_shape);
  EXPECT_FALSE(form.texts().edit_target);
  EXPECT_FALSE(form.edit_mode());
  EXPECT_TRUE(form.f.memory.get_or<bool>(slots::toolpaths_updated, false));
  EXPECT_TRUE(form.f.project().has_unsaved_changes);
}

TEST(EditRectangle, AZeroWidthSavesNothingButTheRotationTextIsRewritten) {
  Form form;
  form.add(box(20, 10));
  form.open(0);
  const std::size_t steps = form.undo_steps();
  form.texts().width_text = "0";
  form.texts().rotation_text = "-30";
  EXPECT_FALSE(form.save(0));
  // The rotation text is normalised even though the save is refused; the stored width, the undo
  // stack and the open form stay as they were.
  EXPECT_EQ(form.texts().rotation_text, "-30.000");
  EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).width, 20.0f);
  EXPECT_EQ(form.undo_steps(), steps);
  EXPECT_EQ(form.f.ui.selected_shape, std::optional<std::size_t>(0));
}

TEST(EditRectangle, ARadiusBeyondTheSidesIsStoredCut) {
  Form form;
  form.add(box(20, 10));
  form.open(0);
  form.texts().corner_radius_texts = {"30", "0", "0", "0"};
  ASSERT_TRUE(form.save(0));
  const auto& radii = std::get<d::Square>(form.shape(0).geometry).corner_radius;
  // The expected radii come from the clamp function itself, for the same 20 by 10 rectangle. The
  // two bounds below make sure that the comparison is not met by a radius left at 30 or cut to
  // nothing.
  EXPECT_EQ(radii, drawing_ops::clamp_square_corner_radii_for_ui({30.0f, 0.0f, 0.0f, 0.0f}, 0, 0, 20, 10, 0));
  EXPECT_GT(radii[0], 0.0f);
  EXPECT_LT(radii[0], 30.0f);
}

// The polyline editor saves through the same call as the other kinds: its
// point texts must read, and a save that changes nothing records nothing.
TEST(EditPolyline, SavesItsPointTextsThroughTheEditorsOneSave) {
  Form form;
  d::Polyline line;
  line.points = {{0, 0}, {10, 0}, {10, 5}};
  form.add(d::Shape("Line", 0, line));
  // Adding the line may itself have marked the project as changed, so the mark is cleared to let
  // the first save prove that it leaves it alone.
  form.f.project().has_unsaved_changes = false;
  const int decimals = form_decimals(form.f.project());
  // Opens the form anew each time, because a successful save closes it. The texts are built from
  // the unedited `line` with only the second point's X replaced, which keeps the other points
  // valid.
  const auto typed = [&](std::string x1) {
    form.open(0);
    drawing_ops::PolylineEditTexts texts = drawing_ops::polyline_edit_texts(line, decimals);
    texts.x[1] = std::move(x1);
    // Point texts are kept in UI memory under the shape's index, not in the form's own texts, so
    // typing into them means writing this slot.
    form.f.memory.set(slots::polyline_edit_texts.at(0), texts);
  };
  const std::size_t steps = form.undo_steps();

  typed("10");
  EXPECT_TRUE(form.save(0));
  EXPECT_EQ(form.undo_steps(), steps);
  EXPECT_FALSE(form.f.project().has_unsaved_changes);
  // Checked before the save that does change the line, since that one stores the key.
  EXPECT_FALSE(form.f.memory.contains(slots::toolpaths_updated));
  EXPECT_FALSE(form.edit_mode()) << "the form closes all the same";

  typed("x");
  const core_types::Status refused = form.save(0);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.message(), "Every point needs a number for X and Y.");
  EXPECT_EQ(form.undo_steps(), steps);

  typed("20");
  EXPECT_TRUE(form.save(0));
  EXPECT_EQ(std::get<d::Polyline>(form.shape(0).geometry).points[1].x, 20.0f);
  EXPECT_EQ(form.undo_steps(), steps + 1);
  EXPECT_TRUE(form.f.project().has_unsaved_changes);
  EXPECT_TRUE(form.f.memory.get_or(slots::toolpaths_updated, false));
  EXPECT_EQ(form.f.canvas_selection(), std::vector<std::size_t>{0});
}

TEST(EditCircle, TheSizeIsARadiusOrADiameterByTheSwitch) {
  struct Case {
    bool diameter;
    const char* size;
    float radius;
    const char* reopened;
  };
  // The radius is rounded to the project's decimals after the halving. A diameter of 1.001 gives
  // 0.5005, is stored as 0.501 and so reopens as 1.002, not as the number typed. Without the
  // switch 0.5004 is rounded to 0.5.
  const Case cases[] = {
      {true, "20", 10.0f, "20.000"},
      {false, "20", 20.0f, "20.000"},
      {true, "1.001", 0.501f, "1.002"},
      {false, "0.501", 0.501f, "0.501"},
      {false, "0.5004", 0.5f, "0.500"},
  };
  for (const Case& c : cases) {
    Form form;
    form.add(d::Shape("Round", 0, d::Circle{0, 0, 3}));
    form.open(0);
    form.texts().use_diameter = c.diameter;
    form.texts().radius_text = c.size;
    ASSERT_TRUE(form.save(0)) << c.size;
    const auto& circle = std::get<d::Circle>(form.shape(0).geometry);
    EXPECT_EQ(circle.radius, c.radius) << c.size;
    EXPECT_EQ(circle.use_diameter, c.diameter) << c.size;
    form.open(0);
    EXPECT_EQ(form.texts().radius_text, c.reopened) << c.size;
    EXPECT_EQ(form.texts().use_diameter, c.diameter);
  }
}

TEST(EditEllipse, ATurnPastAFullCircleIsStoredWithinOne) {
  Form form;
  d::Ellipse ellipse;
  ellipse.radius_x = 4;
  ellipse.radius_y = 2;
  form.add(d::Shape("Oval", 0, ellipse));
  form.open(0);
  // -450 is one full turn and a further -90. The turn is dropped and the sign kept, so -90 is
  // stored and not 270.
  form.texts().rotation_text = "-450";
  ASSERT_TRUE(form.save(0));
  EXPECT_EQ(std::get<d::Ellipse>(form.shape(0).geometry).rotation, -90.0f);
  EXPECT_EQ(form.texts().rotation_text, "-90.000");
}

// ---- the draft panels -------------------------------------------------------------

TEST(NewShapes, NamesCountTheKindAndCreateLeavesTheSelection) {
  Form form;
  // Already has the name that the new rectangle will get. The number is the count of shapes of
  // that kind plus one, whatever they are called: three rectangles give "Square 4", and the
  // repeated name is accepted.
  form.add(box(1, 1, "Square 4"));
  form.add(box(1, 1));
  form.add(box(1, 1));
  form.add(d::Shape("Round", 0, d::Circle{0, 0, 1}));
  form.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {3});
  form.f.ui.square_draft.emplace();
  form.texts().x_text = "1";
  form.texts().y_text = "2";
  form.texts().width_text = "3";
  form.texts().height_text = "4";
  form.texts().corner_radius_texts = {"0", "0", "0", "0"};
  form.texts().rotation_text = "0";
  const std::size_t steps = form.undo_steps();
  ASSERT_TRUE(form.create(ShapeEditorKind::square));
  EXPECT_EQ(form.shape(4).name, "Square 4");
  EXPECT_EQ(form.undo_steps(), steps + 1);
  EXPECT_FALSE(form.f.ui.square_draft);
  EXPECT_FALSE(form.edit_mode());
  // Still the circle at index 3: creating a shape does not select it, unlike saving an edited one.
  EXPECT_EQ(form.f.canvas_selection(), std::vector<std::size_t>{3});

  form.f.ui.circle_draft.emplace();
  form.texts().radius_text = "10";
  form.texts().use_diameter = false;
  ASSERT_TRUE(form.create(ShapeEditorKind::circle));
  // One circle was there before, so the number is 2; the four rectangles do not count.
  EXPECT_EQ(form.shape(5).name, "Circle 2");
}

TEST(NewShapes, ANewEllipseKeepsItsWidthAndHeightAsDiameters) {
  Form form;
  form.f.ui.ellipse_draft.emplace();
  form.texts().x_text = "0";
  form.texts().y_text = "0";
  form.texts().width_text = "40";
  form.texts().height_text = "20";
  form.texts().rotation_text = "0";
  // The switch is off on purpose: a new ellipse halves its typed sizes regardless, 40 by 20 giving
  // radii 20 and 10, and is stored with use_diameter on. The form's own switch must still be off
  // afterwards.
  form.texts().use_diameter = false;
  ASSERT_TRUE(form.create(ShapeEditorKind::ellipse));
  const auto& ellipse = std::get<d::Ellipse>(form.shape(0).geometry);
  EXPECT_EQ(ellipse.radius_x, 20.0f);
  EXPECT_EQ(ellipse.radius_y, 10.0f);
  EXPECT_TRUE(ellipse.use_diameter);
  EXPECT_EQ(form.shape(0).name, "Ellipse 1");
  EXPECT_FALSE(form.f.ui.ellipse_draft);
  EXPECT_FALSE(form.texts().use_diameter);
}

TEST(NewShapes, AFailedCreateKeepsTheDraftAndCancelEmptiesTheSelection) {
  Form form;
  form.f.ui.square_draft.emplace();
  form.texts().width_text = "0";
  EXPECT_FALSE(form.create(ShapeEditorKind::square));
  EXPECT_TRUE(form.f.ui.square_draft);
  EXPECT_TRUE(form.f.project().drawing().shapes().empty());

  // Both slots are filled by hand so that their absence after the cancel is the work of
  // cancel_draft and not of an empty start.
  form.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0});
  form.f.memory.set<bool>(slots::draft_canvas_place_active, true);
  project_screen::FrameState s = form.state();
  cancel_draft(s, ShapeEditorKind::square);
  EXPECT_FALSE(form.f.ui.square_draft);
  EXPECT_FALSE(form.f.memory.contains(slots::canvas_selected_indices));
  EXPECT_FALSE(form.f.memory.contains(slots::draft_canvas_place_active));
  EXPECT_FALSE(form.edit_mode());
}

// ---- numbers and the process locale --------------------------------------------

TEST(FormNumbers, ACommaLocaleNeitherMisreadsNorWritesACommaDecimal) {
  // Copied into a string at once, because a later setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // A failed setlocale changes nothing, so the test can be skipped here without restoring the
  // locale.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  Form form;
  form.add(box(2, 1));
  form.open(0);
  form.texts().width_text = "12.5";
  // The result is kept and checked only after the locale is back: a failing ASSERT leaves the
  // function at once and would hand the comma locale to the tests that follow.
  const bool saved = static_cast<bool>(form.save(0));
  // Opened again while the comma locale is still active, so that writing the number is tested as
  // well as reading it. A conversion that followed the locale would stop at the point and read 12,
  // or show "12,500".
  form.open(0);
  const std::string shown = form.texts().width_text;
  std::setlocale(LC_NUMERIC, previous.c_str());
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).width, 12.5f);
  EXPECT_EQ(shown, "12.500");
}

}  // namespace shape_form_tests
}  // namespace app::shape_panels
