/*
 * Drives the follow-ups on small in-memory projects and checks what reaches the editor's fields,
 * the drafts, the laser toolpaths and the undo history. Tests with the recording services compare
 * the logged calls, while those with a QR-code rig run the program's own services against real
 * stores. The ghost tests feed in one pointer frame at a time: a press comes first, then a frame
 * with the button down, and the state that links them lives in the rig's memory and UI state.
 * Helper geometry uses round numbers, so each expected value can be worked out by hand.
 */
#include "app/model/canvas/edit_follow_ups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/drafting.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core_types/units.hpp"

namespace edit_follow_ups_tests {

using namespace app::canvas;
using namespace app::canvas::follow_ups;
using app::ui_memory::Id;
using core::drawing::Shape;
using core_types::units::Unit;

// Records what the follow-ups asked of the other parts of the program.
struct RecordingServices : EditFollowUpServices {
  // One text per call in order of arrival, with the arguments that matter written in, so a single
  // vector comparison checks which calls came, their order and their arguments.
  std::vector<std::string> calls;

  void sync_qr_edit_draft_from_installed(core::project_store::Project&, app::state::QrCodeDraftState&,
                                         std::size_t decimals) override {
    calls.push_back("qr draft from installed " + std::to_string(decimals));
  }
  void sync_qr_edit_draft_after_shape_drag(core::project_store::Project&, app::state::QrCodeDraftState&,
                                           std::span<const std::size_t> moved, std::size_t decimals) override {
    calls.push_back("qr draft after drag " + std::to_string(moved.size()) + " " + std::to_string(decimals));
  }
  void sync_raster_image_toolpaths_after_drag(core::project_store::Project&) override { calls.push_back("raster"); }
  // The number of undo steps is left out of the log; the undo test further down covers it through
  // its effect on a real history.
  void sync_qr_code_groups_after_shape_drag(core::project_store::Project&, std::span<const std::size_t> moved,
                                            std::size_t) override {
    calls.push_back("qr groups " + std::to_string(moved.size()));
  }
};

// A project whose services only log. Tests that need several independent runs build a new one for
// each case, because the log, the memory and the project's flags carry over between calls.
struct Rig {
  core::project_store::ProjectStore store;
  app::state::UiState ui;
  app::ui_memory::UiMemory memory;
  RecordingServices services;
  // Set-up shapes are added with this history instead of the project's own, which keeps test
  // preparation apart from the project's undo steps.
  core::undo_manager::UndoManager scratch;

  core::project_store::Project& project() { return store.project; }
  void add_primary(core::drawing::ShapeGeometry geometry, std::string name = "s") {
    project().drawing().add_shape_as_built(Shape(std::move(name), 0, std::move(geometry)), scratch);
    // The newest shape becomes the primary one, so a second call would move the primary index on
    // to the later shape.
    ui.primary_shape = project().drawing().shapes().size() - 1;
  }
  // A slot that was never written reads as false, so this also works before the first follow-up
  // has run.
  bool toolpaths_updated() const { return memory.get_or<bool>(app::slots::toolpaths_updated, false); }
};

TEST(EditFollowUps, ATransformRewritesTheEditorFieldsOfThePrimaryShape) {
  using F = app::state::ShapeEditForm;
  struct Case {
    const char* name;
    Unit unit;
    core::drawing::ShapeGeometry geometry;
    // Member pointers let each case name just the fields it checks; entry i pairs with entry i of
    // the expected texts, so both lists need the same length.
    std::vector<std::string F::*> fields;
    std::vector<std::string> expected;
  };
  core::drawing::Square rect;
  // The centre shows the unit's decimals: 12.34567 becomes 12.346 in millimetres and 12.3457 in
  // inches.
  rect.center_x = 12.34567f;
  rect.center_y = -1.5f;
  rect.width = 20;
  // As a float this lies slightly above 10.005, so two decimals round it up to 10.01.
  rect.height = 10.005f;
  rect.rotation = 33.333f;
  core::drawing::Circle by_diameter;
  by_diameter.radius = 2.5f;
  // Only this flag differs between the two circles: the same radius of 2.5 is shown as 5.00 with
  // it and as 2.50 without.
  by_diameter.use_diameter = true;
  core::drawing::Circle by_radius = by_diameter;
  by_radius.use_diameter = false;
  const std::vector<Case> cases = {
      {"rectangle, millimetres", Unit::Millimeter, rect,
       {&F::x_text, &F::y_text, &F::width_text, &F::height_text, &F::rotation_text},
       {"12.346", "-1.500", "20.00", "10.01", "33.33"}},
      {"rectangle, inches", Unit::Inch, rect, {&F::x_text, &F::y_text, &F::rotation_text},
       {"12.3457", "-1.5000", "33.33"}},
      {"circle by diameter", Unit::Millimeter, by_diameter, {&F::radius_text}, {"5.00"}},
      {"circle by radius", Unit::Millimeter, by_radius, {&F::radius_text}, {"2.50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // The unit has to be set before the follow-up runs, because the number of decimals is taken
    // from it at that moment.
    r.project().unit = c.unit;
    r.add_primary(c.geometry);
    after_transform_change(r.project(), r.ui, r.memory, false, r.services);
    for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(r.ui.shape_form.*c.fields[i], c.expected[i]) << i;
  }
}

// A five-pointed star centred (1, 2), tips 10 out, inner corners at 40 %,
// its points turned by 30 degrees.
core::drawing::Polyline star_polyline(float own_rotation) {
  core::drawing::Polyline line;
  // The 30 degrees are worked into the points, while the argument stays on the shape as its own
  // rotation. A reader of the star has to add both, so an own rotation of 15 gives 45.
  line.points = app::drawing_ops::star_polyline_points_from_params({5, 1, 2, 10, 0.4f, 30});
  line.rotation = own_rotation;
  return line;
}

TEST(EditFollowUps, AStarPolylineFillsTheStarFieldsWithTheUnitsDecimals) {
  Rig r;
  r.add_primary(star_polyline(15));
  // The draft has to be open beforehand, since the refresh fills an existing star draft.
  r.ui.star_draft = app::state::StarDraft{};
  refresh_editor_fields(r.project(), r.ui);
  const auto& f = r.ui.shape_form;
  // The rotation is 30 from the points plus 15 from the shape. Unlike a rectangle's, it has three
  // decimals, and the count is a plain whole number.
  EXPECT_EQ((std::vector<std::string>{f.x_text, f.y_text, f.radius_text, f.inner_percent_text, f.rotation_text,
                                      f.count_text}),
            (std::vector<std::string>{"1.000", "2.000", "10.000", "40.000", "45.000", "5"}));
  // The open star draft takes the star, its inner corners as a share.
  ASSERT_TRUE(r.ui.star_draft);
  EXPECT_EQ(r.ui.star_draft->points, 5u);
  EXPECT_NEAR(r.ui.star_draft->inner_radius, 0.4f, 1e-4);
  EXPECT_NEAR(r.ui.star_draft->rotation, 45.0f, 1e-3);

  // A polyline that is no star shows only its rotation.
  Rig plain;
  core::drawing::Polyline line;
  // Three corners cannot be read as a star, so the radius field keeps its initial empty text,
  // while the rotation is still written with three decimals.
  line.points = {{0, 0}, {4, 0}, {4, 3}};
  line.rotation = 12.5f;
  plain.add_primary(line);
  refresh_editor_fields(plain.project(), plain.ui);
  EXPECT_EQ(plain.ui.shape_form.rotation_text, "12.500");
  EXPECT_EQ(plain.ui.shape_form.radius_text, "");
}

TEST(EditFollowUps, OnlyATransformThatEndedMarksTheProjectAndRefreshesTheToolpaths) {
  for (const bool dragging : {true, false}) {
    SCOPED_TRACE(dragging);
    Rig r;
    // The service takes the draft by reference, so a QR-code draft must be open for its call to
    // show up in the log.
    r.ui.qr_code_draft = app::state::QrCodeDraftState{};
    r.add_primary(core::drawing::Circle{});
    after_transform_change(r.project(), r.ui, r.memory, dragging, r.services);
    // A frame in mid-drag refreshes only the draft. Once the handle is let go, the raster images
    // and QR groups follow in this order, the one moved shape being the primary.
    const std::vector<std::string> expected =
        dragging ? std::vector<std::string>{"qr draft from installed 3"}
                 : std::vector<std::string>{"qr draft from installed 3", "raster", "qr groups 1"};
    EXPECT_EQ(r.services.calls, expected);
    EXPECT_EQ(r.toolpaths_updated(), !dragging);
    EXPECT_EQ(r.project().has_unsaved_changes, !dragging);
  }
}

TEST(EditFollowUps, AShapeDragWritesTheCentreWithThreeDecimalsEvenInInches) {
  Rig r;
  r.project().unit = Unit::Inch;
  r.ui.qr_code_draft = app::state::QrCodeDraftState{};
  // These indices name no shapes, as the project is empty; the recording services only count them.
  const std::size_t moved[] = {0, 1};
  // The missing y must leave its field as it was, here empty, while x is rounded to 1.235.
  after_shape_drag(r.project(), r.ui, r.memory, 1.23456f, std::nullopt, moved, false, r.services);
  EXPECT_EQ(r.ui.shape_form.x_text, "1.235");
  EXPECT_EQ(r.ui.shape_form.y_text, "");
  // The draft service is handed the inch's four decimals, although the centre field above is
  // written with three.
  EXPECT_EQ(r.services.calls, std::vector<std::string>{"qr draft after drag 2 4"});
  EXPECT_FALSE(r.toolpaths_updated());
  EXPECT_FALSE(r.project().has_unsaved_changes);
  after_shape_drag(r.project(), r.ui, r.memory, 2.0f, 3.0f, moved, true, r.services);
  // The log still holds the first frame's entry, so the release frame adds the last three: the
  // draft again, then the images and the groups.
  EXPECT_EQ(r.services.calls, (std::vector<std::string>{"qr draft after drag 2 4", "qr draft after drag 2 4",
                                                        "raster", "qr groups 2"}));
  EXPECT_TRUE(r.toolpaths_updated());
  EXPECT_TRUE(r.project().has_unsaved_changes);
}

TEST(EditFollowUps, StarDraftRotationIsReducedBelowAWholeTurn) {
  struct Case {
    float parsed, shape;
    float expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A sum past a turn wraps, 350 + 20 = 370 giving 10, and a negative one keeps its sign, -10 -
  // 365 = -375 giving -15. Sums of 359.99995 and 359.9999 collapse to 0, while 359.99 is far
  // enough from a whole turn to stay.
  for (const Case c : {Case{359.99995f, 0, 0}, Case{350, 20, 10}, Case{-10, -365, -15}, Case{30, 5e-7f, 30},
                       Case{0.00005f, 0, 0}, Case{359.9999f, 0, 0}, Case{359.99f, 0, 359.99f}, Case{nan, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.parsed << " + " << c.shape);
    // The tolerance is far smaller than a turn, so an angle left just under 360 does not pass for
    // the expected 0.
    EXPECT_NEAR(star_draft_rotation(c.parsed, c.shape), c.expected, 1e-3);
  }
  Rig r;
  r.add_primary(star_polyline(330));
  r.ui.star_draft = app::state::StarDraft{};
  // No moved shapes are passed: the star draft is refreshed from the primary shape, whatever the
  // list of moved ones holds.
  after_shape_drag(r.project(), r.ui, r.memory, 1.0f, 2.0f, {}, false, r.services);
  ASSERT_TRUE(r.ui.star_draft);
  EXPECT_EQ(r.ui.star_draft->points, 5u);
  EXPECT_NEAR(r.ui.star_draft->inner_radius, 0.4f, 1e-4);
  EXPECT_FLOAT_EQ(r.ui.star_draft->rotation, 0.0f);  // 30 + 330
}

// A laser project with the stores a follow-up reaches; `install` puts a
// 20 mm QR code of "abc" on it.
struct QrCodeRig {
  // The tests unpack the rig with a structured binding, which follows declaration order;
  // reordering these members would bind the names there to the wrong objects.
  core::project_store::ProjectStore store;
  app::toolpath_sync::ToolpathStore toolpaths;
  app::ui_memory::UiMemory memory;
  app::state::UiState ui;

  QrCodeRig() { store.project.machine_type = core_types::machine::MachineType::LaserCutter; }

  // The centre is left at the draft's default, so the installed record starts at 0. Callers check
  // the result before using its group id.
  core_types::Result<app::drawing_ops::InstalledQrCode> install() {
    app::state::QrCodeDraftState made;
    made.payload = "abc";
    made.total_size_mm = 20;
    return app::drawing_ops::install_qr_code_shapes(store, made, toolpaths);
  }
};

// The program's own services: a dragged QR code and raster image take
// their records, their edit draft and their laser toolpath along.
TEST(EditFollowUps, ADragReleaseBringsQrRecordsDraftsAndImageToolpathsInLine) {
  QrCodeRig rig;
  rig.store.project.width() = 300;
  rig.store.project.height() = 200;
  // Installed first, the code is shape 0 and the picture added below becomes shape 1; the
  // toolpath's shape index and the list of moved shapes rely on this order.
  const auto code = rig.install();
  ASSERT_TRUE(code.ok());
  auto& [store, toolpaths, memory, ui] = rig;
  core::drawing::Drawing& drawing = store.project.drawing();
  core::drawing::RasterImage picture;
  picture.width = 40;
  picture.height = 30;
  drawing.add_shape(Shape("p", 0, picture), store.project.undo_manager());
  auto image = app::toolpath_model::Toolpath::new_laser("Image 1", "Image");
  image.laser_raster_preview = core::project_store::PersistedLaserLuma(1, 1, {0});
  image.shape_indices = {1};
  // Left, bottom, right and top of the 40 by 30 picture before the move; the release has to shift
  // all four numbers.
  image.laser_raster_world_bounds = std::array{0.0f, 0.0f, 40.0f, 30.0f};
  toolpaths.toolpaths.edit().insert({"Image 1", image});
  ui.qr_code_draft = app::drawing_ops::qr_draft_for_group(store.project, code->group_id);
  ASSERT_TRUE(ui.qr_code_draft);

  // Both shapes as a drag leaves them, 10 right and 5 down.
  for (std::size_t i = 0; i < 2; ++i) drawing.modify_shape(i, drawing.shapes()[i].offset(10, -5), store.project.undo_manager());
  // The shapes were moved by hand above because the follow-ups do not move them; they only bring
  // the dependent data in line.
  ProjectFollowUpServices services(memory, toolpaths);
  const std::size_t moved[] = {0, 1};
  after_shape_drag(store.project, ui, memory, 10.0f, -5.0f, moved, false, services);
  EXPECT_NEAR(ui.qr_code_draft->center_x, 10.0f, 1e-3) << "the edit draft follows every frame";
  EXPECT_EQ(memory.get<std::string>(app::slots::qr_draft_center_x_form), "10.000");
  EXPECT_NEAR(drawing.qr_code_groups.at(code->group_id).center_x, 0.0f, 1e-3) << "the record waits for the release";
  EXPECT_EQ(toolpaths.toolpaths.at("Image 1").laser_raster_world_bounds, (std::array{0.0f, 0.0f, 40.0f, 30.0f}));

  // Nothing moves between the two calls, so whatever changes now is due to the release flag alone.
  after_shape_drag(store.project, ui, memory, 10.0f, -5.0f, moved, true, services);
  EXPECT_NEAR(drawing.qr_code_groups.at(code->group_id).center_x, 10.0f, 1e-3);
  EXPECT_NEAR(drawing.qr_code_groups.at(code->group_id).center_y, -5.0f, 1e-3);
  // The shift of (10, -5) applies to both corners: 0 and 40 become 10 and 50, 0 and 30 become -5
  // and 25.
  EXPECT_EQ(toolpaths.toolpaths.at("Image 1").laser_raster_world_bounds, (std::array{10.0f, -5.0f, 50.0f, 25.0f}));
  EXPECT_TRUE(memory.get_or<bool>(app::slots::toolpaths_updated, false));
}

// A QR code whose move was recorded as one step without its record, as a
// transform or a drag may leave it: the record that follows its shapes goes
// into that step, so one Undo brings both back and Redo takes both along.
TEST(EditFollowUps, AQrRecordThatFollowsAMoveJoinsTheMovesUndoStep) {
  for (const bool transform : {true, false}) {
    SCOPED_TRACE(transform ? "transform" : "drag release");
    QrCodeRig rig;
    const auto code = rig.install();
    ASSERT_TRUE(code.ok());
    auto& [store, toolpaths, memory, ui] = rig;
    core::drawing::Drawing& drawing = store.project.drawing();
    core::undo_manager::UndoManager& history = store.project.undo_manager();
    // Another shape's older step, which the record must not join.
    drawing.add_shape(Shape("c", 0, core::drawing::Circle{60, 0, 5}), history);
    const Shape shape_before = drawing.shapes()[0];
    const core::qr_code::StoredQrCode record_before = drawing.qr_code_groups.at(code->group_id);
    // Counted after the circle's step and before the move, so the later check for exactly one more
    // step fails if the record gets a step of its own.
    const std::size_t steps_before = history.undo_stack.size();

    drawing.modify_shape(0, drawing.shapes()[0].offset(10, -5), history);
    ProjectFollowUpServices services(memory, toolpaths);
    // The transform path takes the moved shape from the primary index, while the drag path gets it
    // from the list below.
    ui.primary_shape = 0;
    const std::size_t moved[] = {0};
    if (transform) {
      after_transform_change(store.project, ui, memory, false, services);
    } else {
      after_shape_drag(store.project, ui, memory, 10.0f, -5.0f, moved, true, services);
    }
    const core::qr_code::StoredQrCode record_moved = drawing.qr_code_groups.at(code->group_id);
    EXPECT_NEAR(record_moved.center_x, record_before.center_x + 10.0f, 1e-3);
    ASSERT_EQ(history.undo_stack.size(), steps_before + 1);

    // A single undo has to restore the shape and the record together; the redo is then compared
    // with the record as the follow-up left it.
    ASSERT_TRUE(drawing.undo_last_action(history));
    EXPECT_EQ(drawing.shapes()[0], shape_before);
    EXPECT_EQ(drawing.qr_code_groups.at(code->group_id), record_before);
    ASSERT_TRUE(drawing.redo_last_action(history));
    EXPECT_EQ(drawing.qr_code_groups.at(code->group_id), record_moved);
  }
}

// ---- ghost dragging ----------------------------------------------------------

// One pixel per unit over a 400 × 400 material, world (0, 0) in the middle.
CoordinateTransformer centred_view() {
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 400, 400};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::Center;
  return t;
}

struct GhostRig : Rig {
  // Runs the draft step before the ghost step, as the latter needs its finding of whether the
  // pointer is over a ghost. The context is built anew each time, so a drag continues only through
  // the memory and the UI state.
  void frame(Point world, bool pressed, bool down, bool released) {
    CanvasFrameContext ctx;
    ctx.transformer = centred_view();
    ctx.layout.canvas = ctx.transformer.canvas_rect;
    ctx.pixels_per_unit = 1.0f;
    // The pointer is handed over in screen pixels, so the world point is converted with the same
    // view.
    ctx.hover = ctx.transformer.to_screen(world);
    ctx.pointer_inside = true;
    ctx.primary_pressed = pressed;
    ctx.primary_down = down;
    ctx.primary_released = released;
    app::input::InputSnapshot input;
    const drafting::DraftFrameResult drafts =
        drafting::handle_parametric_and_text_draft(ctx, memory, input, project(), ui);
    handle_draft_ghost_drag(ctx, memory, project(), ui, drafts);
  }
  // The ghost step alone, told that the pointer is over a ghost.
  void ghost_frame(Point world, bool pressed, bool down) {
    CanvasFrameContext ctx;
    ctx.transformer = centred_view();
    ctx.pixels_per_unit = 1.0f;
    ctx.pointer_inside = true;
    ctx.primary_pressed = pressed;
    ctx.primary_down = down;
    drafting::DraftFrameResult over;
    // Set by hand, this bypasses the hit test, so a test can reach the ghost step's own conditions
    // without the draft step.
    over.over_draft_ghost = true;
    over.pointer_world = world;
    handle_draft_ghost_drag(ctx, memory, project(), ui, over);
  }
};

TEST(DraftGhostDrag, AnEmptyDraftKeepsEveryGhostInPlace) {
  GhostRig r;
  // A side of 0.04 still counts as empty, and this one draft is enough to block the drag of the
  // well-sized circle.
  r.ui.square_draft = app::state::SquareDraft{0, 0, 0.04f, 0.04f};
  r.ui.circle_draft = app::state::CircleDraft{50, 50, 10, false};
  r.ghost_frame({52, 50}, true, true);
  r.ghost_frame({80, 70}, false, true);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->center_x, 50.0f);
  EXPECT_FALSE(r.memory.get_or<bool>(app::slots::draft_drag_active, false));
  // Sized now: the same press drags, every draft taking the centre the
  // first one (the rectangle at the origin) is moved to.
  r.ui.square_draft->width = 0.05f;
  // The grab offset is measured from the rectangle at the origin, (52, 50). The pointer at (80,
  // 70) therefore gives the centre (28, 20), which the circle takes too.
  r.ghost_frame({52, 50}, true, true);
  r.ghost_frame({80, 70}, false, true);
  EXPECT_FLOAT_EQ(r.ui.circle_draft->center_x, 28.0f);
  EXPECT_FLOAT_EQ(r.ui.square_draft->center_y, 20.0f);
}

TEST(DraftGhostDrag, ANewQrCodeWaitingForItsPlaceKeepsTheGhostStill) {
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "installed code being edited" : "new code");
    GhostRig r;
    r.ui.circle_draft = app::state::CircleDraft{50, 50, 10, false};
    r.ui.qr_code_draft = app::state::QrCodeDraftState{};
    // Having a group set is what marks the draft as an edit; no code with this number is installed
    // in the project.
    if (editing) r.ui.qr_code_draft->editing_group = 3;
    r.ghost_frame({52, 50}, true, true);
    r.ghost_frame({80, 70}, false, true);
    // When the drag is allowed, the grab 2 units right of the centre is kept: 80 - 2 = 78.
    EXPECT_FLOAT_EQ(r.ui.circle_draft->center_x, editing ? 78.0f : 50.0f);
  }
}

TEST(DraftGhostDrag, TheGhostKeepsItsGrabOffsetAndSnapsFromGridPointToGridPoint) {
  struct Case {
    const char* name;
    bool grid;
    Point to;
    Point expected_centre;
    std::string x_text;
  };
  // At one pixel a unit the grid is 10 units; the press is 2 units right of
  // the centre.
  for (const Case& c : {Case{"free", false, {83.5f, 61}, {81.5f, 61}, "81.500"},
                       Case{"grid", true, {83.5f, 61}, {80, 60}, "80.000"},
                       Case{"grid, next point", true, {88, 61}, {90, 60}, "90.000"}}) {
    SCOPED_TRACE(c.name);
    GhostRig r;
    r.project().snap_to_grid = c.grid;
    r.ui.circle_draft = app::state::CircleDraft{50, 50, 10, false};
    // The polygon starts elsewhere but must land on the circle's centre; an offset of its own
    // would put it at 83.5 - 52 = 31.5.
    r.ui.polygon_draft = app::state::PolygonDraft{0, 0, 3, false, 6, 0};
    r.frame({52, 50}, true, true, false);
    r.frame(c.to, false, true, false);
    EXPECT_FLOAT_EQ(r.ui.circle_draft->center_x, c.expected_centre.x);
    EXPECT_FLOAT_EQ(r.ui.circle_draft->center_y, c.expected_centre.y);
    EXPECT_FLOAT_EQ(r.ui.polygon_draft->center_x, c.expected_centre.x);
    EXPECT_EQ(r.ui.shape_form.x_text, c.x_text);
    r.frame(c.to, false, false, true);
    // The fallback is true here, so the check passes only if the release stored false; the offset,
    // in contrast, must be gone from the memory.
    EXPECT_FALSE(r.memory.get_or<bool>(app::slots::draft_drag_active, true));
    EXPECT_FALSE(r.memory.contains(app::slots::draft_drag_offset));
  }
}

}  // namespace edit_follow_ups_tests
