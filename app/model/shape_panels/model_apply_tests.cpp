/*
 * Checks the model editor's edits against a small project that holds a circle and one placed
 * model. Most cases run an Edit through PlacedModel::apply and compare the model's size or centre
 * with worked numbers. Others count undo steps and look at the unsaved flag, the canvas selection
 * and the toolpath flag, to tell a real change from one that changes nothing. The last test covers
 * the readouts: height lines, the too-deep check and the Z texts.
 */
#include "app/model/shape_panels/model_apply.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <variant>

#include "app/model/drawing_ops/model3d_editor.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include <optional>
#include <vector>
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels::model {
namespace model_apply_tests {

namespace d = core::drawing;
using core_types::units::ReferencePoint;
using ui_memory::Id;

// A project with a 600 x 400 x 20 material and the model under test at index 1. Tests that need
// another sizing or start size pass them in.
struct PlacedModel {
  core::project_store::Project project;
  ui_memory::UiMemory memory;
  explicit PlacedModel(m::ModelSizing sizing = m::ModelSizing::KeepProportions, std::array<float, 3> size = {100, 60, 10}) {
    project.width() = 600.0f;
    project.height() = 400.0f;
    project.thickness() = 20.0f;
    m::Model3d placed;
    placed.size = size;
    placed.sizing = sizing;
    // The circle takes index 0, which gives the tests a shape that is no model and makes a mix-up
    // of indices show.
    project.drawing().add_shape(d::Shape("Circle", 0, d::Circle{0, 0, 5}), project.undo_manager());
    project.drawing().add_shape(d::Shape("Part", 0, d::Model3d{placed}), project.undo_manager());
    // Adding the shapes is set-up, so the flag is cleared to let a test see whether its own edit
    // sets it.
    project.has_unsaved_changes = false;
  }
  const m::Model3d& model() const { return std::get<d::Model3d>(project.drawing().shapes()[1].geometry).model; }
  // Only differences of this count mean anything, since adding the two shapes may already have
  // left steps.
  std::size_t steps() const { return project.undo_manager().undo_stack.size(); }
  bool apply(const Edit& edit) { return model::apply(memory, project, 1, edit); }
};

TEST(ModelApply, WidthAndLengthFollowTheSizing) {
  struct Case {
    const char* name;
    m::ModelSizing sizing;
    std::array<float, 3> size;
    Edit edit;
    std::array<float, 3> expected;
  };
  // Each case starts from its own size. For Length{120} the old length is 60, so the width doubles
  // from 100 to 200.
  const Case cases[] = {
      {"kept proportions halve the length", m::ModelSizing::KeepProportions, {100, 60, 10}, Width{50}, {50, 30, 10}},
      {"the length scales the width", m::ModelSizing::KeepProportions, {100, 60, 10}, Length{120}, {200, 120, 10}},
      {"fit to sheet keeps proportions too", m::ModelSizing::FitToSheet, {100, 60, 10}, Width{50}, {50, 30, 10}},
      {"free changes the width only", m::ModelSizing::Free, {100, 60, 10}, Width{50}, {50, 60, 10}},
      {"an old width of 0 changes the width only", m::ModelSizing::KeepProportions, {0, 60, 10}, Width{50},
       {50, 60, 10}},
      {"not a number changes nothing", m::ModelSizing::KeepProportions, {100, 60, 10}, Width{NAN}, {100, 60, 10}},
      {"an infinite width changes nothing", m::ModelSizing::KeepProportions, {100, 60, 10}, Width{INFINITY},
       {100, 60, 10}},
      {"a width of 0 changes nothing", m::ModelSizing::KeepProportions, {100, 60, 10}, Width{0}, {100, 60, 10}},
      {"a negative length changes nothing", m::ModelSizing::Free, {100, 60, 10}, Length{-1}, {100, 60, 10}},
      {"the depth alone", m::ModelSizing::KeepProportions, {100, 60, 10}, Depth{4}, {100, 60, 4}},
      {"a depth of 0", m::ModelSizing::KeepProportions, {100, 60, 10}, Depth{0}, {100, 60, 0}},
      {"an infinite depth changes nothing", m::ModelSizing::Free, {100, 60, 10}, Depth{INFINITY}, {100, 60, 10}},
      {"a negative depth changes nothing", m::ModelSizing::Free, {100, 60, 10}, Depth{-2}, {100, 60, 10}},
  };
  for (const Case& c : cases) {
    PlacedModel p(c.sizing, c.size);
    // The result is not checked, because some cases rightly change nothing; the size alone
    // decides.
    p.apply(c.edit);
    EXPECT_EQ(p.model().size, c.expected) << c.name;
  }
}

TEST(ModelApply, CentreOnSheetFollowsTheReferencePoint) {
  struct Case {
    ReferencePoint point;
    std::array<float, 2> centre;
  };
  const Case cases[] = {
      {ReferencePoint::BottomLeft, {300, 200}}, {ReferencePoint::TopLeft, {300, -200}},
      {ReferencePoint::TopRight, {-300, -200}}, {ReferencePoint::BottomRight, {-300, 200}},
      {ReferencePoint::Center, {0, 0}},
  };
  for (const Case& c : cases) {
    PlacedModel p;
    p.project.reference_point = c.point;
    // Moves the model off the middle first. Otherwise the Center case, whose middle is {0, 0},
    // could find the model already there and report no change.
    p.apply(Centre{1, 1});
    ASSERT_TRUE(p.apply(CentreOnSheet{}));
    EXPECT_EQ(p.model().center, c.centre) << static_cast<int>(c.point);
  }
}

TEST(ModelApply, EachChangeIsOneStepAndNoChangeNone) {
  PlacedModel p;
  const std::size_t before = p.steps();
  // The side it has is not committed at all; the other values it has
  // (a typed width equal to the current one too) change nothing.
  const std::optional<m::ModelUp> side = m::model_up_of(p.model().orientation);
  // The new model must match a named side, or the dereferences below would have no value.
  ASSERT_TRUE(side);
  EXPECT_FALSE(side_click_commits(p.model(), *side));
  EXPECT_TRUE(side_click_commits(p.model(), m::ModelUp::PlusX));
  m::Model3d tilted = p.model();
  // A tilt that lines up with none of the named sides; its squares sum to about 1, as a rotation
  // needs.
  tilted.orientation = m::Quat{0.2f, 0.1f, 0.0f, 0.97468f};
  EXPECT_TRUE(side_click_commits(tilted, *side)) << "a custom side";
  // Each edit repeats what the new model already holds. Width{100} scales the length by 100 / 100,
  // so that stays 60 too.
  for (const Edit& same : {Edit{Sizing{m::ModelSizing::KeepProportions}},
                           Edit{Zero{m::ModelZero::StockTop}}, Edit{Mirror{false, false}}, Edit{Width{100}},
                           Edit{Rotation{0}}}) {
    EXPECT_FALSE(p.apply(same)) << same.index();
  }
  EXPECT_EQ(p.steps(), before);
  EXPECT_FALSE(p.project.has_unsaved_changes);
  // Index 0 holds the circle and index 7 is past the end; both are refused.
  EXPECT_FALSE(model::apply(p.memory, p.project, 0, Width{5})) << "no model there";
  EXPECT_FALSE(model::apply(p.memory, p.project, 7, Width{5})) << "no shape there";

  // One real change must bring all the side effects together: one more step, the unsaved flag, the
  // model selected and the toolpaths marked.
  ASSERT_TRUE(p.apply(Mirror{true, false}));
  EXPECT_EQ(p.steps(), before + 1);
  EXPECT_TRUE(p.project.has_unsaved_changes);
  EXPECT_EQ(p.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices),
            std::vector<std::size_t>{1});
  EXPECT_EQ(p.memory.get<bool>(slots::toolpaths_updated), true);

  // Fit to sheet in the drop-down fits at once; choosing it again does nothing.
  ASSERT_TRUE(p.apply(Sizing{m::ModelSizing::FitToSheet}));
  // The 100 x 60 model can grow 6 times before its width fills 600, and about 6.67 times before
  // its length fills 400. The smaller factor wins, giving 600 x 360.
  EXPECT_EQ(p.model().size[0], 600.0f);
  EXPECT_EQ(p.model().size[1], 360.0f);
  EXPECT_FALSE(p.apply(Sizing{m::ModelSizing::FitToSheet}));
}

TEST(ModelApply, FitDepthFillsTheRoomOfTheZeroMode) {
  struct Case {
    m::ModelZero zero;
    float base;
    float depth;
  };
  // The thickness is 20: from the stock top the base of 5 is ignored, on the stock bottom it
  // leaves 15, and a base of 25 is held at 0.
  const Case cases[] = {{m::ModelZero::StockTop, 5, 20}, {m::ModelZero::StockBottom, 5, 15},
                        {m::ModelZero::StockBottom, 25, 0}};
  for (const Case& c : cases) {
    PlacedModel p;
    p.apply(Zero{c.zero});
    // The zero mode and the base must be set before FitDepth, which works out the depth once from
    // the values it finds.
    p.apply(Base{c.base});
    p.apply(FitDepth{});
    EXPECT_EQ(p.model().size[2], c.depth) << c.base;
  }
}

TEST(ModelEditorReadouts, HeightLinesWithTheEditorsPrecision) {
  PlacedModel p;
  p.apply(Zero{m::ModelZero::StockBottom});
  p.apply(Base{5});
  const drawing_ops::ModelHeightLines lines =
      drawing_ops::model_height_lines(p.model(), 20.0f, "mm", precision(core_types::units::Unit::Millimeter));
  // Standing 5 above the bottom of 20 mm, the model starts at Z -15, and its depth of 10 brings
  // the top to Z -5.
  EXPECT_EQ(lines.range, "Model from Z -15.0 to Z -5.0 mm");
  EXPECT_EQ(lines.under, "5.0 mm of material left under it");
  EXPECT_FALSE(drawing_ops::model_too_deep(p.model(), 20.0f));
  p.apply(Zero{m::ModelZero::StockTop});
  // A depth of 25 goes past the 20 mm of material, while the 10 checked above did not.
  p.apply(Depth{25});
  EXPECT_TRUE(drawing_ops::model_too_deep(p.model(), 20.0f));
  EXPECT_EQ(precision(core_types::units::Unit::Inch), 3);

  struct Case {
    float z;
    int decimals;
    const char* text;
  };
  // A value that rounds to zero must lose its minus sign: -0.01 with one decimal reads 0.0, while
  // -0.06 rounds to -0.1 and keeps it.
  for (const Case c : {Case{-0.01f, 1, "0.0"}, Case{-0.0f, 3, "0.000"}, Case{-0.06f, 1, "-0.1"},
                       Case{-15.0f, 1, "-15.0"}}) {
    EXPECT_EQ(drawing_ops::z_text(c.z, c.decimals), c.text) << c.z;
  }
}

}  // namespace model_apply_tests
}  // namespace app::shape_panels::model
