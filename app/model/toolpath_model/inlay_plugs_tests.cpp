/*
 * Runs plug planning, its application and the plug checks on small drawings of squares. The
 * planning tests plan, apply the edit, and only then measure the plug, because the planned indices
 * point at shapes that exist only after the edit. The check tests mostly build their checks by
 * hand, so each input can be varied alone; one test derives them from a toolpath store instead.
 * The squares are centred on the given point, which is where the expected bounds come from.
 */
#include "app/model/toolpath_model/inlay_plugs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/gcode/vcarve/inlay.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace inlay_plugs_tests {

namespace st = app::save_toolpaths;
namespace ps = core::project_store;
using core::drawing::testing::square;
using core_types::units::Unit;

// Two squares of side 10 at x = 0 and x = 20 on a wide material.
ps::Project two_square_pocket() {
  ps::Project project;
  // The squares get indices 0 and 1, and together they cover x from -5 to 25.
  project.drawing().add_shape(square(0.0f, 0.0f, 10.0f), project.undo_manager());
  project.drawing().add_shape(square(20.0f, 0.0f, 10.0f), project.undo_manager());
  return project;
}

// The values are material left, material right, standoff and gap. Both sides of the pocket have
// ample room for a plug 30 wide.
const st::PlugPlacement kWide{-200.0, 200.0, 3.0, 4.0};

TEST(InlayPlugPlanning, NewInlayAppendsShapesInOneNewGroupAndSavingAgainChangesNothing) {
  ps::Project project = two_square_pocket();
  const std::vector<std::uint64_t> pocket = {0, 1};
  // Passing the pocket's indices as the plug's too is how a new inlay is announced to the planner.
  const st::PlannedPlug planned =
      st::plan_inlay_plug_shapes(project.drawing().shapes(), Unit::Millimeter, pocket, pocket, "Plug", kWide);
  ASSERT_TRUE(planned.edit.has_value());
  EXPECT_TRUE(planned.edit->replaced_shapes.empty());
  ASSERT_EQ(planned.edit->new_shapes.size(), 2u);
  // The drawing holds two shapes, so the appended ones are expected at 2 and 3.
  EXPECT_EQ(planned.plug_shape_indices, (std::vector<std::uint64_t>{2, 3}));

  // Counted after the squares were added, so the difference below belongs to the plug alone: two
  // shapes, one undo step.
  const std::size_t steps_before = project.undo_manager().undo_stack.size();
  st::apply_inlay_plug_edit(project, *planned.edit);
  ASSERT_EQ(project.drawing().shapes().size(), 4u);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), steps_before + 1);
  const auto group = project.drawing().shapes()[2].vector_group_id;
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(project.drawing().shapes()[3].vector_group_id, group);
  // Only the plug is grouped; the pocket's shapes are left as they were.
  EXPECT_FALSE(project.drawing().shapes()[0].vector_group_id.has_value());

  // Placed to the right of the pocket.
  const auto plug_bounds =
      core::gcode::vcarve::inlay_fill_bounds(project.drawing().shapes(), planned.plug_shape_indices, false);
  ASSERT_TRUE(plug_bounds.has_value());
  // The pocket's right edge is at 20 + 5 = 25.
  EXPECT_GT(plug_bounds->min_x, 25.0);

  // This time the plug's own indices are passed. They already mirror the pocket, so the plan keeps
  // them and holds no edit.
  const st::PlannedPlug again = st::plan_inlay_plug_shapes(project.drawing().shapes(), Unit::Millimeter, pocket,
                                                           planned.plug_shape_indices, "Plug", kWide);
  EXPECT_FALSE(again.edit.has_value());
  EXPECT_EQ(again.plug_shape_indices, planned.plug_shape_indices);
}

TEST(InlayPlugPlanning, GoesLeftWhenOnlyTheLeftHasRoom) {
  ps::Project project = two_square_pocket();
  const std::vector<std::uint64_t> pocket = {0, 1};
  // With the material ending at 30, only 5 is left to the right of the pocket, too little for a
  // plug 30 wide.
  const st::PlugPlacement tight_right{-200.0, 30.0, 3.0, 4.0};
  const st::PlannedPlug planned =
      st::plan_inlay_plug_shapes(project.drawing().shapes(), Unit::Millimeter, pocket, pocket, "Plug", tight_right);
  ASSERT_TRUE(planned.edit.has_value());
  st::apply_inlay_plug_edit(project, *planned.edit);
  const auto plug_bounds =
      core::gcode::vcarve::inlay_fill_bounds(project.drawing().shapes(), planned.plug_shape_indices, false);
  ASSERT_TRUE(plug_bounds.has_value());
  // The pocket's left edge is at 0 - 5 = -5, so the whole plug lies to its left.
  EXPECT_LT(plug_bounds->max_x, -5.0);
}

TEST(InlayPlugPlanning, ASingleNewShapeGetsNoGroup) {
  ps::Project project;
  project.drawing().add_shape(square(0.0f, 0.0f, 10.0f), project.undo_manager());
  const std::vector<std::uint64_t> pocket = {0};
  const st::PlannedPlug planned =
      st::plan_inlay_plug_shapes(project.drawing().shapes(), Unit::Millimeter, pocket, pocket, "Plug", kWide);
  ASSERT_TRUE(planned.edit.has_value());
  st::apply_inlay_plug_edit(project, *planned.edit);
  ASSERT_EQ(project.drawing().shapes().size(), 2u);
  // One shape is below the two needed for a new group, so the optional stays empty.
  EXPECT_FALSE(project.drawing().shapes()[1].vector_group_id.has_value());
}

// A plug square of side 10 at x = 50 whose boundary (standoff 2) runs from
// 43 to 57 and -7 to 7.
TEST(InlayPlugChecks, MaterialEdgeTolerance) {
  ps::Project project;
  project.drawing().add_shape(square(50.0f, 0.0f, 10.0f), project.undo_manager());
  // Without a pocket and with the end-mill flag off, only the material test can report anything.
  const std::vector<st::InlayPlugCheck> checks = {{"Plug", {0}, std::nullopt, false, 0.0f, 2.0}};
  struct Case {
    double right;
    bool reported;
  };
  // The right edge of the boundary, 57, is compared with the material's edge plus 0.001: 57.001
  // and 57.0005 let it pass, 56.991 does not.
  for (const Case& c : std::vector<Case>{{57.0, false}, {56.9995, false}, {56.99, true}}) {
    const st::MaterialRect material{0.0, c.right, -100.0, 100.0};
    const auto problems = st::inlay_plug_problems(project.drawing().shapes(), Unit::Millimeter, checks, material);
    EXPECT_EQ(!problems.off_material.empty(), c.reported) << c.right;
  }
  // With no material given there is no edge to cross, so the same plug is not reported.
  EXPECT_TRUE(
      st::inlay_plug_problems(project.drawing().shapes(), Unit::Millimeter, checks, std::nullopt).off_material.empty());
}

TEST(InlayPlugChecks, EqualProblemsShareOneWarning) {
  ps::Project project;
  project.drawing().add_shape(square(0.0f, 0.0f, 10.0f), project.undo_manager());   // pocket
  // This square covers x from -2 to 18 and the pocket -5 to 5, so they overlap, and side 20
  // against 10 rules out a mirror image.
  project.drawing().add_shape(square(8.0f, 0.0f, 20.0f), project.undo_manager());   // not a mirror, overlapping
  const std::vector<st::InlayPlugCheck> checks = {
      {"P1", {1}, std::vector<std::uint64_t>{0}, false, 0.0f, 1.0},
      {"P2", {1}, std::vector<std::uint64_t>{0}, false, 0.0f, 1.0},
  };
  const auto problems = st::inlay_plug_problems(project.drawing().shapes(), Unit::Millimeter, checks, std::nullopt);
  // Both checks fail in the same way, and the names keep the order of the checks.
  EXPECT_EQ(problems.not_mirrored, (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(problems.overlaps_pocket, (std::vector<std::string>{"P1", "P2"}));
  const auto warnings = problems.warnings();
  // Four findings give two texts, one for each kind of problem.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0],
            "P1, P2 no longer mirrors its pocket, so it will not seat. Open the inlay and save it to redraw the plug "
            "where it stands. A plug turned on purpose can be ignored.");
  EXPECT_TRUE(warnings[1].starts_with("The boundary of P1, P2 overlaps its pocket's shapes.")) << warnings[1];
}

TEST(InlayPlugChecks, BuiltForTickedPlugsWithTheirPocket) {
  app::toolpath_model::ToolpathMap store;
  // Diameter, margin and clearance are the same for each inlay added, so the checks differ only by
  // name, role, shapes and kind of toolpath.
  auto add = [&](std::string name, std::optional<ps::InlayRole> role, bool vcarve, std::vector<std::uint64_t> shapes) {
    app::toolpath_model::Toolpath t = vcarve ? app::toolpath_model::Toolpath::new_vcarve_for_unit(name, Unit::Millimeter)
                                             : app::toolpath_model::Toolpath::new_for_unit(name, Unit::Millimeter);
    t.shape_indices = std::move(shapes);
    t.tool.diameter = 2.0f;
    if (role) {
      ps::InlayToolpath inlay;
      inlay.role = *role;
      inlay.settings.boundary_margin = 1.0f;
      inlay.settings.wall_clearance = 0.5f;
      t.inlay = inlay;
    }
    store.insert_or_assign(name, t);
  };
  add("Star (pocket)", ps::InlayRole::Pocket, false, {0});
  add("Star (plug)", ps::InlayRole::Plug, false, {1});
  add("Moon (plug)", ps::InlayRole::Plug, true, {2});
  add("Lone (plug)", ps::InlayRole::Plug, false, {3});
  add("Profile", std::nullopt, false, {4});
  // Of the four selected names, "Profile" has no inlay and "Star (pocket)" has the wrong role.
  // "Lone (plug)" is a plug but is not selected, which leaves two checks.
  const auto checks = st::inlay_plug_checks(store, {"Star (plug)", "Moon (plug)", "Profile", "Star (pocket)"});
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].plug_name, "Star (plug)");
  EXPECT_EQ(checks[0].pocket_shape_indices, (std::optional<std::vector<std::uint64_t>>{{0}}));
  EXPECT_TRUE(checks[0].end_mill);
  // 1.05 * 2 + 0.5 = 2.6 is larger than the margin of 1, so the margin does not count here.
  EXPECT_DOUBLE_EQ(checks[0].boundary_standoff, 1.05 * 2.0 + 0.5);
  EXPECT_EQ(checks[1].plug_name, "Moon (plug)");
  // The store has no "Moon (pocket)", yet the plug still gets its check.
  EXPECT_FALSE(checks[1].pocket_shape_indices.has_value());
  EXPECT_FALSE(checks[1].end_mill);
}

TEST(InlayPlugChecks, KeyFollowsEveryInput) {
  ps::Project project = two_square_pocket();
  const std::vector<st::InlayPlugCheck> checks = {{"Plug", {1}, std::vector<std::uint64_t>{0}, false, 2.0f, 1.0}};
  const st::MaterialRect material{-100, 100, -100, 100};
  // The shapes are read anew at each call, so a later change of the drawing reaches the key
  // without a new lambda.
  const auto key = [&](const std::vector<st::InlayPlugCheck>& c, std::optional<st::MaterialRect> m) {
    return st::inlay_plug_problems_key(project.drawing().shapes(), c, m);
  };
  const std::uint64_t base = key(checks, material);
  // Equal inputs must give an equal key, or the comparisons below would prove nothing.
  EXPECT_EQ(key(checks, material), base);
  EXPECT_NE(key(checks, std::nullopt), base);
  EXPECT_NE(key(checks, st::MaterialRect{-100, 99, -100, 100}), base);
  auto changed = checks;
  changed[0].boundary_standoff = 1.5;
  EXPECT_NE(key(changed, material), base);
  // Each variation starts again from the original checks, so only one input differs from the base.
  changed = checks;
  changed[0].pocket_shape_indices.reset();
  EXPECT_NE(key(changed, material), base);
  changed = checks;
  changed[0].plug_name = "Plug 2";
  EXPECT_NE(key(changed, material), base);
  // Moving the pocket's shape changes its geometry revision.
  project.drawing().modify_shape(0, square(1.0f, 0.0f, 10.0f), project.undo_manager());
  // The checks and the material are the same as for the base; only the shape's revision can change
  // the key.
  EXPECT_NE(key(checks, material), base);
}

TEST(InlayPlugChecks, MaterialRectangleFollowsTheReferencePoint) {
  using core_types::units::ReferencePoint;
  struct Case {
    ReferencePoint point;
    st::MaterialRect rect;
  };
  // One case for the centre, one for a bottom corner and one for a top corner, each with its
  // rectangle as left, right, bottom, top.
  for (const Case& c : std::vector<Case>{{ReferencePoint::Center, {-50, 50, -20, 20}},
                                         {ReferencePoint::BottomLeft, {0, 100, 0, 40}},
                                         {ReferencePoint::TopRight, {-100, 0, -40, 0}}}) {
    const st::MaterialRect r = st::material_rect_for(100.0f, 40.0f, c.point);
    // Exact comparison works because 100, 40 and their halves have exact floating-point values.
    EXPECT_EQ(std::vector<double>({r.left, r.right, r.bottom, r.top}),
              std::vector<double>({c.rect.left, c.rect.right, c.rect.bottom, c.rect.top}));
  }
}

}  // namespace inlay_plugs_tests
