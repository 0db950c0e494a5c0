/*
 * Checks which changes to a toolpath or its project move the generation keys, and which must leave
 * them alone. The tests build a small project of squares and a toolpath cutting them, take the
 * keys, change one thing and compare. They also cover the table that gives each key field its
 * feeder, the hashing of hand-placed islands, and digests pinned as plain numbers. A key that
 * misses a change would let a cache answer with an outdated body, while one that moves needlessly
 * only costs another generation.
 */
#include "app/model/generation_service/generation_keys.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace generation_keys_tests {

namespace ps = core::project_store;
namespace gs = app::generation_service;
using app::toolpath_model::Toolpath;
using core_types::units::Unit;

// The squares are 10 wide with centres 20 apart, so two of them span -5..5 and 15..25 in x. None
// touches or contains another.
ps::Project project_with_squares(std::size_t count) {
  ps::Project project;
  for (std::size_t i = 0; i < count; ++i) {
    project.drawing().add_shape(core::drawing::testing::square(20.0f * static_cast<float>(i), 0.0f, 10.0f),
                                project.undo_manager());
  }
  return project;
}

// Indices are taken as given, even past the drawing's end, which the tests use to check how an
// index naming no shape is hashed.
Toolpath profile(std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  t.shape_indices = std::move(shapes);
  return t;
}

// The four keys of one toolpath taken together, so that a test can compare them before and after a
// change.
struct Keys {
  std::uint64_t raw, vcarve, before_tabs, preview;
  static Keys of(const Toolpath& t, const ps::Project& p) {
    return {gs::raw_generation_key(t, p), gs::hash_vcarve_generation_key(t, p),
            gs::hash_toolpath_before_cnc_tabs_key(t, p), gs::hash_toolpath_gfx_preview_key(t, p)};
  }
};

// Each row holds one edit and, for each of the four keys, whether it must differ afterwards.
// Comparing the observed difference with the expected flag checks both directions: a key that
// fails to move and a key that moves without need. The name row, for example, expects the V-carve
// key alone to stay.
TEST(GenerationKeys, WhichKeysAChangeReaches) {
  const ps::Project project = project_with_squares(2);
  const Toolpath base = profile({0, 1});
  const Keys before = Keys::of(base, project);
  const struct {
    const char* name;
    std::function<void(Toolpath&)> change;
    bool raw, vcarve, before_tabs, preview;
  } cases[] = {
      {"name", [](Toolpath& t) { t.name = "Profile 2"; }, true, false, true, true},
      {"tool step-down", [](Toolpath& t) { t.tool.step_down = 2.5f; }, true, true, true, false},
      {"raster overscan", [](Toolpath& t) { t.laser_raster_overscan_percent = 7.0f; }, true, true, true, false},
      {"holding tabs on", [](Toolpath& t) { t.cnc_tabs_enabled = true; }, true, true, false, true},
      {"crosshatch", [](Toolpath& t) { t.laser_raster_crosshatch = true; }, true, true, false, false},
      {"image gamma", [](Toolpath& t) { t.laser_image_gamma = 2.0f; }, false, false, false, true},
      {"image brightness", [](Toolpath& t) { t.laser_image_adjust.brightness = 0.5f; }, true, true, false, true},
      {"tool renamed", [](Toolpath& t) { t.tool.name = "6 mm V-bit"; }, true, true, true, true},
      {"shown included angle", [](Toolpath& t) { t.tool.display_included_angle_deg = 60.0f; }, true, true, true,
       true},
      {"negative zero depth", [](Toolpath& t) { t.start_depth = -0.0f; }, true, true, true, true},
      {"tool number", [](Toolpath& t) { t.tool.tool_number = 7; }, false, false, false, false},
      {"body text", [](Toolpath& t) { t.gcode = core_types::SharedText("G0 X1\n"); }, false, false, false, false},
  };
  // Every row edits a fresh copy of the base, so changes do not add up and a moved key can be put
  // down to that row's edit.
  for (const auto& c : cases) {
    Toolpath changed = base;
    c.change(changed);
    const Keys after = Keys::of(changed, project);
    EXPECT_EQ(after.raw != before.raw, c.raw) << c.name;
    EXPECT_EQ(after.vcarve != before.vcarve, c.vcarve) << c.name;
    EXPECT_EQ(after.before_tabs != before.before_tabs, c.before_tabs) << c.name;
    EXPECT_EQ(after.preview != before.preview, c.preview) << c.name;
  }
}

// Two tables naming one field number would put two values in one place of
// every subset key made of field ranges; a number no table names is a gap
// a new field may land in unseen.
TEST(GenerationKeys, EachFieldHasExactlyOneFeeder) {
  // The loop runs past both ends of the field range on purpose: -1, 0, 1 and 100 must have no
  // feeder, and 2 to 99 exactly one.
  for (int n = -1; n <= 100; ++n) {
    EXPECT_EQ(gs::generation_key_field_feeders(n), n >= 2 && n <= 99 ? 1u : 0u) << "field " << n;
  }
}

// The fields no setting row feeds: the kind, the hand-placed tabs and
// islands, the project's own values.
TEST(GenerationKeys, EachFieldOutsideTheSettingTablesChangesTheRawKey) {
  // Only the raw key is checked here, since it is the one that holds every field, the name
  // included.
  const ps::Project project = project_with_squares(2);
  const Toolpath base = profile({0, 1});
  const std::uint64_t before = gs::raw_generation_key(base, project);
  const struct {
    const char* name;
    std::function<void(Toolpath&, ps::Project&)> change;
  } cases[] = {
      {"manual island", [](Toolpath& t, ps::Project&) { t.pocket_manual_toggles.resize(1); }},
      {"drill", [](Toolpath& t, ps::Project&) { t.machining = app::toolpath_model::Machining::drill; }},
      {"laser", [](Toolpath& t, ps::Project&) { t.machining = app::toolpath_model::Machining::laser; }},
      {"V-carve", [](Toolpath& t, ps::Project&) { t.machining = app::toolpath_model::Machining::vcarve; }},
      {"laser bridge", [](Toolpath& t, ps::Project&) { t.laser_tabs_manual.emplace_back(1.0f, 2.0f); }},
      {"holding tab", [](Toolpath& t, ps::Project&) { t.cnc_tabs_manual.emplace_back(1.0f, 2.0f); }},
      {"unit", [](Toolpath&, ps::Project& p) { p.unit = Unit::Inch; }},
      {"safe height", [](Toolpath&, ps::Project& p) { p.safe_z += 1.0f; }},
      {"home x", [](Toolpath&, ps::Project& p) { p.home_x += 1.0f; }},
      {"home y", [](Toolpath&, ps::Project& p) { p.home_y += 1.0f; }},
      {"home z", [](Toolpath&, ps::Project& p) { p.home_z += 1.0f; }},
      {"shapes", [](Toolpath& t, ps::Project&) { t.shape_indices.pop_back(); }},
  };
  for (const auto& c : cases) {
    // The project is rebuilt for each row because some rows edit it rather than the toolpath.
    ps::Project changed_project = project_with_squares(2);
    Toolpath changed = base;
    c.change(changed, changed_project);
    EXPECT_NE(gs::raw_generation_key(changed, changed_project), before) << c.name;
  }
}

TEST(GenerationKeys, ShapesEnterByIndexAndRevision) {
  // The drawing has shapes 0 and 1 only, so 5 and 6 name nothing.
  ps::Project project = project_with_squares(2);
  // An index past the drawing still tells selections apart.
  EXPECT_NE(gs::raw_generation_key(profile({0, 5}), project), gs::raw_generation_key(profile({0, 6}), project));
  // The absent index must still be fed to the plan key: {0, 5} and {0} select the same existing
  // shape but are different selections.
  EXPECT_NE(gs::composite_plan_key(std::vector<std::uint64_t>{0, 5}, project),
            gs::composite_plan_key(std::vector<std::uint64_t>{0}, project));

  // The toolpath is not touched from here on. Its indices stay {0, 1}, so the keys can differ only
  // through the revision of shape 1, which moves from x 20 to x 25.
  const Toolpath t = profile({0, 1});
  const Keys before = Keys::of(t, project);
  const std::uint64_t plan_before = gs::composite_plan_key(t.shape_indices, project);
  // An assertion rather than an expectation: had the edit been refused, the comparisons below
  // would say nothing about revisions.
  ASSERT_TRUE(project.drawing().modify_shape(1, core::drawing::testing::square(25.0f, 0.0f, 10.0f),
                                             project.undo_manager()));
  const Keys after = Keys::of(t, project);
  EXPECT_NE(after.raw, before.raw);
  EXPECT_NE(after.vcarve, before.vcarve);
  EXPECT_NE(after.before_tabs, before.before_tabs);
  EXPECT_NE(after.preview, before.preview);
  EXPECT_NE(gs::composite_plan_key(t.shape_indices, project), plan_before);
}

TEST(GenerationKeys, VcarveKeyFollowsTheClearancePartnersTool) {
  // The carve makes no clearance and has a rest diameter of 0, the conditions under which it takes
  // the diameter from its partner's tool. The two are paired by name, "Sign" with differing
  // suffixes, and only the partner needs to be in the project.
  ps::Project project = project_with_squares(1);
  Toolpath carve = Toolpath::new_vcarve_for_unit("Sign (v-carve)", Unit::Millimeter);
  carve.shape_indices = {0};
  carve.emit_carve = true;
  carve.emit_clearance = false;
  carve.rest_from_tool_diameter = 0.0f;
  Toolpath clearance = Toolpath::new_vcarve_for_unit("Sign (clearance)", Unit::Millimeter);
  clearance.clearance_enabled = true;
  clearance.emit_carve = false;
  clearance.emit_clearance = true;
  clearance.clearance_tool.diameter = 6.0f;
  project.toolpaths().insert_or_assign(clearance.name, app::toolpath_model::project_toolpath_from_ui(clearance));
  const std::uint64_t with_six = gs::hash_vcarve_generation_key(carve, project);
  // Storing under the same name replaces the partner, so the project still holds one. The carve
  // itself is unchanged, and 6 against 8 is all that can move its key.
  clearance.clearance_tool.diameter = 8.0f;
  project.toolpaths().insert_or_assign(clearance.name, app::toolpath_model::project_toolpath_from_ui(clearance));
  EXPECT_NE(gs::hash_vcarve_generation_key(carve, project), with_six);
}

TEST(GenerationKeys, IslandsReachTheShapesTheyTouch) {
  using core::geometry::fill_tune::FillManualIsland;
  const core::drawing::Shape square = core::drawing::testing::square(0.0f, 0.0f, 10.0f);  // -5..5
  const core::drawing::Shape region = core::drawing::testing::region_shape(core::drawing::testing::square_ring(0, 0, 5));
  // Hashes the islands alone. An island that is passed over must give the digest of an empty list,
  // so it may not add to the count fed at the end either.
  const auto key = [](const std::vector<FillManualIsland>& islands, const core::drawing::Shape& shape) {
    gs::KeyHasher h;
    gs::hash_toggles_overlapping_shape(islands, shape, h);
    return h.finish();
  };
  // The far island starts at 20, well outside the square's edge at 5. The touching one shares just
  // the corner (5, 5), which counts as an overlap. The two-point one lies inside the square but is
  // still not fed, and neither is the one with a NaN corner.
  const FillManualIsland far{{{20, 20}, {30, 20}, {30, 30}}, {}, true};
  const FillManualIsland touching{{{5, 5}, {9, 5}, {9, 9}}, {}, true};
  const FillManualIsland two_points{{{0, 0}, {1, 1}}, {}, true};
  const FillManualIsland nan_box{{{std::nanf(""), 0}, {1, 0}, {1, 1}}, {}, true};
  EXPECT_EQ(key({far}, square), key({}, square));
  EXPECT_EQ(key({two_points}, square), key({}, square));
  EXPECT_NE(key({touching}, square), key({}, square));
  // The same far island does reach a region, for which boxes are not compared.
  EXPECT_NE(key({far}, region), key({}, region));
  EXPECT_EQ(key({nan_box}, square), key({}, square));
}

TEST(GenerationKeys, KeysAreTheSameInEveryRun) {
  // Pinned digests: a key made from anything that differs between runs
  // (addresses, a seeded hash) would not match them.
  const ps::Project project = project_with_squares(2);
  // Index 4 is past the two shapes, so the pinned values cover the encoding of an absent shape as
  // well. A deliberate change to the fields, their order or their encoding moves these numbers,
  // and they then have to be taken anew.
  const Toolpath t = profile({0, 1, 4});
  EXPECT_EQ(gs::raw_generation_key(t, project), 13534813963150274562u);
  EXPECT_EQ(gs::hash_vcarve_generation_key(t, project), 8186349964323358597u);
  EXPECT_EQ(gs::hash_toolpath_before_cnc_tabs_key(t, project), 320402697287028863u);
  EXPECT_EQ(gs::hash_toolpath_gfx_preview_key(t, project), 4217248558120230252u);
  EXPECT_EQ(gs::composite_plan_key(t.shape_indices, project), 10471188207270481199u);
}

}  // namespace generation_keys_tests
