/*
 * Exercises the editor rules on small in-memory projects: the depth and height texts, the
 * displayed rotation and opacity, and the effect of each edit on shapes, undo history and
 * interface memory. The pure calculations are checked with tables of inputs and expected results.
 * The edit tests build a drawing first, apply a change, then read back the project and memory. The
 * two deletion tests use a whole frame fixture, because deletion goes through the frame's
 * services.
 */
#include "app/model/drawing_ops/model3d_editor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace model3d_editor_tests {

namespace d = core::drawing;
namespace m = core::mesh::model;
using ui_memory::Id;

// The 40 by 30 footprint is arbitrary, since the height rules read only the depth, zero mode and
// base.
m::Model3d model_of(float depth, m::ModelZero zero, float base) {
  m::Model3d model;
  model.size = {40.0f, 30.0f, depth};
  model.zero = zero;
  model.base_height = base;
  return model;
}

TEST(ModelEditor, DepthWarningFollowsTheRoomOfTheZeroMode) {
  struct Case {
    float depth;
    m::ModelZero zero;
    float base;
    bool warns;
  };
  // All rows use a material thickness of 18. Depth 18.0001 sits on the tolerance and doesn't warn.
  // Depth 13.001 on a base of 5 warns when standing on the stock bottom, where the room is 13, but
  // not with its top at the stock top, where the base is ignored. A base of 30 leaves no room, so
  // depth 0 passes and 0.01 warns.
  const Case cases[] = {
      {20.0f, m::ModelZero::StockTop, 0.0f, true},      {20.0f, m::ModelZero::StockBottom, 0.0f, true},
      {18.0f, m::ModelZero::StockTop, 0.0f, false},     {18.0001f, m::ModelZero::StockTop, 0.0f, false},
      {13.0f, m::ModelZero::StockBottom, 5.0f, false},  {13.001f, m::ModelZero::StockBottom, 5.0f, true},
      {13.001f, m::ModelZero::StockTop, 5.0f, false},   {0.0f, m::ModelZero::StockBottom, 30.0f, false},
      {0.01f, m::ModelZero::StockBottom, 30.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model_too_deep(model_of(c.depth, c.zero, c.base), 18.0f), c.warns)
        << c.depth << " deep, zero " << static_cast<int>(c.zero) << ", base " << c.base;
  }
}

TEST(ModelEditor, HeightLinesPlaceTheModelInTheMaterial) {
  const ModelHeightLines same = model_height_lines(model_of(18.0f, m::ModelZero::StockBottom, 0.0f), 18.0f, "mm", 3);
  EXPECT_EQ(same.range, "Model from Z -18.000 to Z 0.000 mm");
  // Nothing remaining still counts as a line: 18 - 18 is 0, which passes the check, and only a
  // real shortfall drops it.
  EXPECT_EQ(same.under, "0.000 mm of material left under it");
  EXPECT_EQ(same.same, "It is as deep as the material, so both options are the same.");

  // Bottom is 5 - 18 = -13 and top is -13 + 10 = -3; what is left underneath equals the base.
  const ModelHeightLines based = model_height_lines(model_of(10.0f, m::ModelZero::StockBottom, 5.0f), 18.0f, "mm", 3);
  EXPECT_EQ(based.range, "Model from Z -13.000 to Z -3.000 mm");
  EXPECT_EQ(based.under, "5.000 mm of material left under it");
  EXPECT_FALSE(based.same);

  // The unit is only appended to the text and the decimals are chosen by the caller, so inches
  // need no conversion: 0.75 - 0.5 leaves 0.25.
  const ModelHeightLines top = model_height_lines(model_of(0.5f, m::ModelZero::StockTop, 0.0f), 0.75f, "in", 4);
  EXPECT_EQ(top.range, "Model from Z -0.5000 to Z 0.0000 in");
  EXPECT_EQ(top.under, "0.2500 in of material left under it");

  const ModelHeightLines through = model_height_lines(model_of(20.0f, m::ModelZero::StockTop, 0.0f), 18.0f, "mm", 3);
  EXPECT_FALSE(through.under) << "deeper than the material leaves nothing under it";
  // Equal depth isn't enough for the note; a base of 0.5 makes the two modes place the model
  // differently.
  EXPECT_FALSE(model_height_lines(model_of(18.0f, m::ModelZero::StockBottom, 0.5f), 18.0f, "mm", 3).same);
}

// A drawing with a circle at index 0 and a model at index 1, so tests can aim at a right shape, a
// wrong kind of shape or an index past the end.
struct ProjectWithModel {
  core::project_store::Project project;
  ui_memory::UiMemory memory;
  ProjectWithModel() {
    project.drawing().add_shape(d::Shape("Circle", 0, d::Circle{0, 0, 5}), project.undo_manager());
    project.drawing().add_shape(d::Shape("Part", 0, d::Model3d{model_of(10.0f, m::ModelZero::StockTop, 0.0f)}),
                                project.undo_manager());
    // Adding the shapes is setup; clearing the flag lets a test see whether its own edit sets it.
    project.has_unsaved_changes = false;
  }
  std::size_t steps() {
    std::size_t n = 0;
    // Counting means undoing until nothing is left, so it runs on a copy and the project keeps its
    // history.
    core::undo_manager::UndoManager copy = project.undo_manager();
    while (copy.undo_last_action()) ++n;
    return n;
  }
  const m::Model3d& model() const { return std::get<d::Model3d>(project.drawing().shapes()[1].geometry).model; }
};

TEST(ModelEditor, AChangeIsOneStepAndNoChangeIsNone) {
  ProjectWithModel p;
  const std::size_t before = p.steps();
  EXPECT_FALSE(apply_model_change(p.project, p.memory, 1, [](m::Model3d& model) {
    model.sizing = m::ModelSizing::KeepProportions;  // the sizing it has
  }));
  EXPECT_EQ(p.steps(), before);
  EXPECT_FALSE(p.project.has_unsaved_changes);
  EXPECT_FALSE(p.memory.contains(slots::toolpaths_updated));

  // Two fields changed in one callback still make one step, because the shape is compared and
  // stored once, after the callback returns.
  ASSERT_TRUE(apply_model_change(p.project, p.memory, 1, [](m::Model3d& model) {
    model.mirror_x = true;
    model.mirror_y = true;
  }));
  EXPECT_EQ(p.steps(), before + 1);
  EXPECT_TRUE(p.model().mirror_x && p.model().mirror_y);
  EXPECT_TRUE(p.project.has_unsaved_changes);
  EXPECT_EQ(p.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_EQ(p.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), std::vector<std::size_t>{1});

  EXPECT_FALSE(apply_model_change(p.project, p.memory, 0, [](m::Model3d& model) { model.mirror_x = false; }))
      << "a circle is no model";
  EXPECT_FALSE(apply_model_change(p.project, p.memory, 7, [](m::Model3d& model) { model.mirror_x = false; }));
}

TEST(ModelEditor, DeleteGoesThroughTheFramesServices) {
  project_screen::testing::Frame f;
  f.project().drawing().add_shape(d::Shape("Part", 0, d::Model3d{model_of(5.0f, m::ModelZero::StockTop, 0.0f)}),
                                  f.project().undo_manager());
  f.ui.selected_shape = 0;
  const ui_memory::TypedId<bool> flag(Id("edit_mode_flag"));
  f.memory.set(flag, true);
  // The expectations below read `f` rather than `frame`, so they also show that the edit reached
  // the state the fixture owns.
  project_screen::FrameState frame = f.state();
  delete_edited_shape(frame, 0, flag);
  EXPECT_EQ(f.services.calls, std::vector<std::string>{"delete 0"});
  EXPECT_TRUE(f.project().drawing().shapes().empty());
  EXPECT_TRUE(f.project().has_unsaved_changes);
  EXPECT_FALSE(f.ui.selected_shape);
  EXPECT_EQ(f.memory.get<bool>(flag), false);
  EXPECT_EQ(f.memory.get<bool>(slots::toolpaths_updated), true);
}

// ---- Raster image editor --------------------------------------------------------

d::Shape image(float rotation, std::uint8_t quarter_turns, float opacity = 1.0f) {
  // A 20 by 10 image with its lower corner at the origin; tests vary only the rotation parts and
  // opacity.
  d::RasterImage raster;
  raster.min_x = 0;
  raster.min_y = 0;
  raster.width = 20;
  raster.height = 10;
  raster.rotation = rotation;
  raster.quarter_turns = quarter_turns;
  raster.opacity = opacity;
  return d::Shape("Photo", 0, raster);
}

TEST(RasterEditor, ShownRotationLiesInTheHalfOpenHalfTurn) {
  struct Case {
    float rotation;
    std::uint8_t quarter_turns;
    float shown;
  };
  // Worked rows: 0 with 2 quarter turns stays at 180, as only values above it wrap; -180 is lifted
  // to 180; 190 becomes -170; -450 + 90 is -360, a full turn, so 0. The comparison is by
  // tolerance, so the sign of zero doesn't matter.
  const Case cases[] = {{10, 3, -80}, {0, 2, 180}, {-180, 0, 180}, {190, 0, -170}, {-10, 0, -10}, {0, 4, 0},
                        {-450, 1, -0}, {359, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_NEAR(shown_raster_rotation(image(c.rotation, c.quarter_turns)), c.shown, 1e-4f)
        << c.rotation << " with " << int(c.quarter_turns);
  }
  EXPECT_EQ(shown_raster_opacity(image(0, 0, 1.5f)), 1.0f);
  EXPECT_EQ(shown_raster_opacity(image(0, 0, -0.5f)), 0.0f);
  EXPECT_EQ(shown_raster_opacity(image(0, 0, 0.25f)), 0.25f);
}

TEST(RasterEditor, TypedRotationTurnsByTheDifference) {
  core::project_store::Project project;
  ui_memory::UiMemory memory;
  project.drawing().add_shape(image(10, 3), project.undo_manager());
  // The image shows 10 + 270 - 360 = -80, so this asks for a turn of only 0.00005 and has to leave
  // the geometry untouched.
  EXPECT_FALSE(apply_raster_rotation(project, memory, 0, -80.00005f)) << "within 0.0001";
  EXPECT_EQ(project.drawing().shapes()[0].geometry, image(10, 3).geometry);
  ASSERT_TRUE(apply_raster_rotation(project, memory, 0, -70.0f));
  EXPECT_NEAR(shown_raster_rotation(project.drawing().shapes()[0]), -70.0f, 1e-4f);
  // Going from -80 to -70 must equal a direct rotation by 10, however rotate divides the angle
  // between its fields.
  EXPECT_EQ(project.drawing().shapes()[0].geometry, image(10, 3).rotate(10.0f).geometry);
}

// Dragging the slider changes the opacity every frame; the frames of one
// drag make one undo step, so the steps before the drag stay in the
// history of 50.
TEST(RasterEditor, OneOpacityDragIsOneUndoStep) {
  core::project_store::Project project;
  ui_memory::UiMemory memory;
  project.drawing().add_shape(d::Shape("Circle", 0, d::Circle{0, 0, 5}), project.undo_manager());
  project.drawing().add_shape(image(0, 0, 0.8f), project.undo_manager());
  for (int frame = 0; frame < 60; ++frame) {
    // Opacity runs from 0.79 down to 0.20, so every frame differs from the one before and from the
    // initial 0.8. The first frame passes merge as false to open a fresh step; the other 59 fold
    // into it.
    ASSERT_TRUE(apply_raster_opacity(project, memory, 1, 0.79f - 0.01f * static_cast<float>(frame), frame > 0));
  }
  core::undo_manager::UndoManager& undo = project.undo_manager();
  const core::undo_manager::UndoAction* drag = undo.undo_last_action();
  ASSERT_TRUE(drag);
  ASSERT_TRUE(drag->is<core::undo_manager::ShapeModified>());
  // The folded step must keep the state from before the whole drag, 0.8, and not the 0.21 that
  // preceded the last frame.
  EXPECT_EQ(std::get<d::RasterImage>(drag->as<core::undo_manager::ShapeModified>().before.geometry).opacity, 0.8f);
  std::size_t earlier = 0;
  while (undo.undo_last_action()) ++earlier;
  // Unfolded, 60 frames would overflow the history of 50 and push out the two additions.
  EXPECT_EQ(earlier, 2u) << "both additions stay undoable";
}

TEST(RasterEditor, DeleteTakesTheImagesLaserToolpathAlong) {
  project_screen::testing::Frame f;
  f.project().drawing().add_shape(image(0, 0), f.project().undo_manager());
  toolpath_model::Toolpath laser = toolpath_model::Toolpath::new_laser("Photo", "Image");
  // The toolpath refers to its shape by index, and 0 is the image about to be deleted.
  laser.shape_indices = {0};
  f.toolpaths.toolpaths.edit().insert({laser.name, laser});
  // Saving puts the toolpath into the project as well as the frame's own collection, so the
  // deletion has two places to clear; the assertion after it confirms the starting point.
  toolpath_sync::save_toolpaths_to_project(f.store, f.toolpaths);
  ASSERT_EQ(f.project().toolpaths().count("Photo"), 1u);
  project_screen::FrameState frame = f.state();
  delete_edited_shape(frame, 0, ui_memory::TypedId<bool>(Id("edit_mode_flag")));
  EXPECT_TRUE(f.project().drawing().shapes().empty());
  EXPECT_EQ(f.toolpaths.toolpaths.count("Photo"), 0u);
  EXPECT_EQ(f.project().toolpaths().count("Photo"), 0u);
}

}  // namespace model3d_editor_tests
}  // namespace app::drawing_ops
