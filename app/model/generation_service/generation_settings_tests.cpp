/*
 * Builds toolpaths and projects by hand, turns them into a GCodeConfig and checks the values that
 * come out. The early tests each look at one rule, such as units, default lengths, spindle speed
 * or V-bit angles. The pair tests also put a partner into the project, because the pair functions
 * look for it among the stored toolpaths; a toolpath in hand and its stored record are separate,
 * so an edit to a partner counts once it is stored again. The last test feeds one stored record to
 * this builder and to the export builder and compares the two results field by field.
 */
#include "app/model/generation_service/generation_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/gcode/saving/export_bodies.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core_types/units.hpp"

namespace app::generation_settings {
namespace generation_settings_tests {

namespace ps = core::project_store;
using core::gcode::gcode::GCodeConfig;
using core_types::units::Unit;
using toolpath_model::ProfileType;
using toolpath_model::ToolType;

// The three home coordinates differ from each other, so that a builder mixing up two axes would
// fail the comparison with the export builder. The safe height follows the unit, as a value in
// project units must.
ps::Project project_in(Unit unit) {
  ps::Project project;
  project.unit = unit;
  project.safe_z = unit == Unit::Inch ? 0.2f : 5.0f;
  project.home_x = 1.0f;
  project.home_y = 2.0f;
  project.home_z = 3.0f;
  return project;
}

// The name matters as much as the diameter: two pockets make a pair through a shared stem with
// "(roughing)" and "(finishing)" after it, so a test that needs a partner must spell both names
// alike.
Toolpath pocket_named(std::string name, float diameter) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.profile_type = ProfileType::Pocket;
  t.tool.diameter = diameter;
  return t;
}

// Storing under a name already present replaces that record, which is how a test edits a partner:
// change the Toolpath in hand, then store it again. Without the second call the project keeps the
// old values.
void store(ps::Project& project, const Toolpath& t) {
  project.toolpaths().insert_or_assign(t.name, toolpath_model::project_toolpath_from_ui(t));
}

// One millimetre toolpath is given to both projects, so the differing results show that unit and
// decimals follow the project and not the unit the toolpath was made for.
TEST(GenerationSettings, UnitTextAndDecimals) {
  const Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
  const GCodeConfig mm = gcode_config_for_toolpath(t, project_in(Unit::Millimeter));
  EXPECT_EQ(mm.unit, Unit::Millimeter);
  EXPECT_EQ(mm.decimals, 3u);
  EXPECT_EQ(mm.safe_z, 5.0f);
  const GCodeConfig in = gcode_config_for_toolpath(t, project_in(Unit::Inch));
  EXPECT_EQ(in.unit, Unit::Inch);
  EXPECT_EQ(in.decimals, 4u);
}

TEST(GenerationSettings, RampAndLeadLengthDefaults) {
  // Each row holds the unit, the stored length and the length used. Zero and negative lengths
  // count as unset and give 10 mm or 0.4 in. In inches a stored 10 is also taken as the millimetre
  // default left behind, within a small tolerance: 10.0005 becomes 0.4, while 9.99 is kept as a
  // length of its own.
  const struct {
    Unit unit;
    float value;
    float used;
  } cases[] = {{Unit::Inch, 10.0f, 0.4f},       {Unit::Inch, 10.0005f, 0.4f},  {Unit::Inch, 0.0f, 0.4f},
               {Unit::Inch, 9.99f, 9.99f},       {Unit::Inch, 0.5f, 0.5f},      {Unit::Millimeter, 0.0f, 10.0f},
               {Unit::Millimeter, 10.0f, 10.0f}, {Unit::Millimeter, 3.0f, 3.0f}, {Unit::Millimeter, -1.0f, 10.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.unit == Unit::Inch ? "in " : "mm ") << c.value);
    Toolpath t = Toolpath::new_for_unit("P", c.unit);
    t.ramp_distance = c.value;
    t.lead_length = c.value;
    const GCodeConfig config = gcode_config_for_toolpath(t, project_in(c.unit));
    EXPECT_EQ(config.ramp_distance, c.used);
    EXPECT_EQ(config.lead_length, c.used);
  }
}

TEST(GenerationSettings, SpindleSpeedAsAWholeNumber) {
  const struct {
    float speed;
    // The speed is cut, not rounded, so 12000.9 gives 12000. Negative and NaN speeds give 0, and
    // 1e12 stops at 4294967295, the largest 32-bit value. The limits have to be applied before the
    // conversion, since casting a float outside the range of an unsigned integer is undefined in
    // C++.
    std::uint32_t whole;
  } cases[] = {{-5.0f, 0u}, {12000.9f, 12000u}, {std::numeric_limits<float>::quiet_NaN(), 0u}, {1e12f, 4294967295u}};
  for (const auto& c : cases) {
    Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
    t.tool.spindle_speed = c.speed;
    EXPECT_EQ(gcode_config_for_toolpath(t, project_in(Unit::Millimeter)).spindle_speed, c.whole) << c.speed;
  }
}

TEST(GenerationSettings, FinishingPocketCleansUpAfterItsRoughingTool) {
  ps::Project project = project_in(Unit::Millimeter);
  store(project, pocket_named("A (roughing)", 12.0f));
  Toolpath finishing = pocket_named("A (finishing)", 6.0f);
  // The partner is asked only when the finishing pocket does not clear its area. Its 12 mm tool is
  // larger than the 6 mm tool here, so 12 becomes the rest diameter.
  finishing.pocket_area_clear = false;
  EXPECT_EQ(gcode_config_for_toolpath(finishing, project).pocket_rest_from_tool_diameter, 12.0f);
  // An own value larger than the own tool wins before the partner is looked at: 14 is above 6, so
  // the partner's 12 plays no part.
  finishing.pocket_rest_from_tool_diameter = 14.0f;
  EXPECT_EQ(gcode_config_for_toolpath(finishing, project).pocket_rest_from_tool_diameter, 14.0f);
  // With 3 the own value is below the 6 mm tool and would give way to the partner, but area
  // clearing is now on, so the partner is not used and 3 comes back unchanged.
  finishing.pocket_rest_from_tool_diameter = 3.0f;
  finishing.pocket_area_clear = true;
  EXPECT_EQ(finishing_rest_from_tool_diameter(finishing, project), 3.0f);

  // A laser toolpath under the roughing name is no partner.
  ps::Project laser_partner = project_in(Unit::Millimeter);
  store(laser_partner, Toolpath::new_laser("A (roughing)", "Line"));
  // Area clearing goes off again, otherwise the partner would be skipped for that reason and the
  // two checks below would prove nothing about the kind or size of the partner.
  finishing.pocket_area_clear = false;
  EXPECT_EQ(finishing_rest_from_tool_diameter(finishing, laser_partner), 3.0f);
  // A smaller partner leaves the own value.
  ps::Project small = project_in(Unit::Millimeter);
  // The 4 mm partner is larger than the stored 3 but not than the 6 mm tool, and the tool is what
  // it is measured against, so the result stays 3.
  store(small, pocket_named("A (roughing)", 4.0f));
  EXPECT_EQ(finishing_rest_from_tool_diameter(finishing, small), 3.0f);
}

TEST(GenerationSettings, VbitPocketStepOvers) {
  Toolpath t = pocket_named("V", 6.0f);
  t.tool.name = "V-bit";
  t.tool.tool_type = ToolType::v_bit;
  t.tool.included_angle_deg = 60.0f;
  // A step-over of 5 is set to show that the V-bit pocket ignores it: with no clearance step-over
  // it takes 20% of the 6 mm diameter, 1.2. The same tool on an outside profile, further down,
  // uses the 5 as it stands.
  t.tool.step_over = 5.0f;
  const GCodeConfig pocket = gcode_config_for_toolpath(t, project_in(Unit::Millimeter));
  EXPECT_TRUE(pocket.vbit_pocket_valleys);
  EXPECT_TRUE(pocket.shaped_cutter);
  EXPECT_EQ(pocket.step_over, 1.2f) << "20% of the diameter when no clearance step-over is set";
  // The finishing passes may be as wide as the clearing passes but not wider, and must be above
  // zero, or the passes would not advance.
  EXPECT_LE(pocket.finish_step_over, pocket.step_over);
  EXPECT_GT(pocket.finish_step_over, 0.0f);
  EXPECT_EQ(pocket.vbit_angle, 60.0f);

  t.profile_type = ProfileType::Outside;
  const GCodeConfig profile = gcode_config_for_toolpath(t, project_in(Unit::Millimeter));
  EXPECT_FALSE(profile.vbit_pocket_valleys);
  EXPECT_EQ(profile.finish_step_over, 0.0f);
  EXPECT_EQ(profile.step_over, 5.0f);
}

TEST(GenerationSettings, VbitAnglesAndCutterWidth) {
  struct Case {
    const char* what;
    const char* name;
    ToolType type;
    float angle;
    bool vcarve;
    float vbit_angle;
    // Whether the cutter width is expected to come from the cone at the cut depth rather than from
    // the full tool diameter.
    bool cone_width;
  };
  // The name and the tool type both count. A V-bit without an angle is taken as 90 degrees, and a
  // set angle of 60 beats the 30 in the name. A tool named an end mill reports angle 0 even with
  // the V-bit type, yet on a V-carve its width still follows the cone.
  const Case cases[] = {
      {"no angle anywhere", "V-bit", ToolType::v_bit, 0.0f, false, 90.0f, true},
      {"own angle whatever the name", "30\xC2\xB0 V-bit", ToolType::v_bit, 60.0f, false, 60.0f, true},
      {"named an end mill", "End mill", ToolType::v_bit, 60.0f, false, 0.0f, false},
      {"named an end mill on a V-carve", "End mill", ToolType::v_bit, 60.0f, true, 0.0f, true},
      {"flat tool", "Flat", ToolType::end_mill, 0.0f, false, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
    if (c.vcarve) t.machining = toolpath_model::Machining::vcarve;
    t.tool.name = c.name;
    t.tool.tool_type = c.type;
    t.tool.included_angle_deg = c.angle;
    // A pointed 90 degree cone is 2 mm wide 1 mm above its tip, so with a 20 mm tool and a cut 1
    // mm deep the cone width is far below the full diameter and the two cases cannot be confused.
    t.tool.diameter = 20.0f;
    t.start_depth = 0.0f;
    t.finish_depth = 1.0f;
    const GCodeConfig config = gcode_config_for_toolpath(t, project_in(Unit::Millimeter));
    EXPECT_EQ(config.vbit_angle, c.vbit_angle);
    // The tool diameter stays the full 20 in every case; only the cutter diameter narrows with the
    // cone.
    EXPECT_EQ(config.tool_diameter, 20.0f);
    if (c.cone_width) {
      EXPECT_LT(config.cutter_diameter, 20.0f);
    } else {
      EXPECT_EQ(config.cutter_diameter, 20.0f);
    }
  }
}

TEST(GenerationSettings, FullDepthOvercut) {
  // Only a tapered ball tool keeps full depth with an overcut: a pointed
  // V-bit's pocket is cut as drawn, as the saved program cuts it.
  struct Case {
    const char* what;
    Unit unit;
    const char* tool;
    ToolType type;
    bool keep;
    ProfileType side;
    float value;
    float used;
  };
  constexpr ToolType kTaper = ToolType::tapered_ball_nose;
  // An overcut of 0 means the default, 0.2 mm or 0.008 in. The number 0.2 in an inch toolpath is
  // taken as the millimetre default and becomes 0.008, while 0.02 is kept. The result is 0 when
  // the name says end mill, the keep flag is off, the side is not a pocket or the tool is a V-bit.
  const Case cases[] = {
      {"mm default", Unit::Millimeter, "Taper", kTaper, true, ProfileType::Pocket, 0.0f, 0.2f},
      {"mm own", Unit::Millimeter, "Taper", kTaper, true, ProfileType::Pocket, 0.5f, 0.5f},
      {"inch default", Unit::Inch, "Taper", kTaper, true, ProfileType::Pocket, 0.0f, 0.008f},
      {"mm default left in inches", Unit::Inch, "Taper", kTaper, true, ProfileType::Pocket, 0.2f, 0.008f},
      {"inch own", Unit::Inch, "Taper", kTaper, true, ProfileType::Pocket, 0.02f, 0.02f},
      {"named an end mill", Unit::Millimeter, "End mill", kTaper, true, ProfileType::Pocket, 0.5f, 0.0f},
      {"not kept", Unit::Millimeter, "Taper", kTaper, false, ProfileType::Pocket, 0.5f, 0.0f},
      {"a profile", Unit::Millimeter, "Taper", kTaper, true, ProfileType::Inside, 0.5f, 0.0f},
      {"a pointed V-bit", Unit::Millimeter, "V-bit", ToolType::v_bit, true, ProfileType::Pocket, 0.0f, 0.0f},
      {"a pointed V-bit with its own", Unit::Millimeter, "V-bit", ToolType::v_bit, true, ProfileType::Pocket, 0.5f,
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Toolpath t = Toolpath::new_for_unit("P", c.unit);
    t.profile_type = c.side;
    t.tool.name = c.tool;
    t.tool.tool_type = c.type;
    // Angle and tip are the same for every row, so the rows differ only by the columns of the
    // table.
    t.tool.included_angle_deg = 15.0f;
    t.tool.tip_diameter = 0.5f;
    t.pocket_keep_full_depth = c.keep;
    t.pocket_full_depth_overcut = c.value;
    EXPECT_EQ(gcode_config_for_toolpath(t, project_in(c.unit)).pocket_full_depth_overcut, c.used);
  }
}

// An end-mill roughing half and a V-bit finishing half of one pocket.
struct VbitPair {
  ps::Project project = project_in(Unit::Millimeter);
  Toolpath roughing = pocket_named("B (roughing)", 6.0f);
  Toolpath finishing = pocket_named("B (finishing)", 10.0f);

  // The halves are stored last, after all their settings are made, because the project keeps
  // converted records that later changes to the members do not reach.
  VbitPair() {
    roughing.pocket_emit_finishing_contour = false;
    roughing.tool.step_down = 1.5f;
    // Step-over 0.3 is set below the allowance of 0.5, so that the base offset of the bevel shows
    // which of the two was chosen.
    roughing.tool.step_over = 0.3f;
    roughing.pocket_finishing_allowance = 0.5f;
    // The depth is given as a negative number and the bevel is expected to report it as 4, its
    // magnitude.
    roughing.finish_depth = -4.0f;
    finishing.pocket_area_clear = false;
    finishing.tool.name = "V-bit";
    finishing.tool.tool_type = ToolType::v_bit;
    finishing.tool.included_angle_deg = 90.0f;
    store(project, roughing);
    store(project, finishing);
  }
};

TEST(GenerationSettings, BevelsOfAVbitPair) {
  VbitPair pair;
  EXPECT_TRUE(is_vbit_pair_roughing(pair.roughing, pair.project));
  EXPECT_FALSE(is_vbit_pair_roughing(pair.finishing, pair.project));
  // Half of the 90 degree angle is 45 degrees, whose tangent is 1. The finishing half gets 0,
  // since this value belongs to the roughing half alone.
  EXPECT_FLOAT_EQ(pocket_rough_bevel_tan(pair.roughing, pair.project), 1.0f);
  EXPECT_EQ(pocket_rough_bevel_tan(pair.finishing, pair.project), 0.0f);

  // The slope comes from the finishing half's own V-bit; the level step, offset and depth come
  // from the stored roughing half.
  const auto bevel = pocket_rest_bevel(pair.finishing, pair.project);
  ASSERT_TRUE(bevel);
  EXPECT_FLOAT_EQ(bevel->flank_tan, 1.0f);
  EXPECT_EQ(bevel->level_step, 1.5f);
  EXPECT_EQ(bevel->base_offset, 0.3f) << "the smaller of allowance and step-over";
  EXPECT_EQ(bevel->depth_limit, 4.0f);
  EXPECT_EQ(gcode_config_for_toolpath(pair.finishing, pair.project).rest_bevel, bevel);
  EXPECT_FALSE(pocket_rest_bevel(pair.roughing, pair.project));

  // Editing the partner changes the hashed bytes of the other half.
  const auto key = [&](const ps::Project& project) {
    core::geometry::StableHasher64 hasher;
    // The toolpath hashed is the same finishing half on both calls, so a different result can come
    // only from the project passed in.
    hash_pocket_pair_bevel(pair.finishing, project, hasher);
    return hasher.finish();
  };
  const std::uint64_t before = key(pair.project);
  // The new step-down of 2 replaces 1.5 in the stored partner, and so the level step of the bevel
  // that goes into the hash.
  pair.roughing.tool.step_down = 2.0f;
  store(pair.project, pair.roughing);
  EXPECT_NE(key(pair.project), before);

  // A finishing half named like an end mill makes no V-bit pair.
  pair.finishing.tool.name = "End mill";
  store(pair.project, pair.finishing);
  // The finishing tool still has the V-bit type and its 90 degrees; the name alone ends the pair.
  EXPECT_FALSE(is_vbit_pair_roughing(pair.roughing, pair.project));
  EXPECT_EQ(pocket_rough_bevel_tan(pair.roughing, pair.project), 0.0f);
}

}  // namespace generation_settings_tests
}  // namespace app::generation_settings

namespace app::generation_settings {
namespace generation_settings_tests {

namespace fts = core::gcode::format_toolpaths_for_saving;

// One config member to compare, with its name for the failure message, so that a mismatch says
// which setting differs.
struct Field {
  const char* name;
  std::function<bool(const GCodeConfig&, const GCodeConfig&)> same;
};

// Takes the member once and makes both the name and the comparison from it, so the two cannot
// drift apart. The comparison is plain ==, without tolerance: floats must match exactly, and a NaN
// on both sides would count as a difference.
#define QUARN_FIELD(f) Field{#f, [](const GCodeConfig& a, const GCodeConfig& b) { return a.f == b.f; }}

// The fields that both builders take from the tool, the project and the
// toolpath's own keys, for every kind.
const std::vector<Field>& fields_of_every_kind() {
  // Built on the first call and then shared, so the returned reference stays valid for the whole
  // run.
  static const std::vector<Field> fields = {
      QUARN_FIELD(pocket_manual_toggles), QUARN_FIELD(unit), QUARN_FIELD(decimals), QUARN_FIELD(rest_bevel),
      QUARN_FIELD(feed_rate), QUARN_FIELD(feed_rate_x2), QUARN_FIELD(finish_depth), QUARN_FIELD(safe_z),
      QUARN_FIELD(spindle_speed), QUARN_FIELD(cutter_diameter), QUARN_FIELD(tool_diameter), QUARN_FIELD(vbit_angle),
      QUARN_FIELD(tip_diameter), QUARN_FIELD(plunge_rate), QUARN_FIELD(step_over), QUARN_FIELD(finish_step_over),
      QUARN_FIELD(step_down), QUARN_FIELD(home_x), QUARN_FIELD(home_y), QUARN_FIELD(home_z),
      QUARN_FIELD(pocket_rest_from_tool_diameter), QUARN_FIELD(rough_bevel_tan), QUARN_FIELD(pocket_zigzag_angle),
      QUARN_FIELD(ramp_distance), QUARN_FIELD(lead_length), QUARN_FIELD(tapered_ball_nose), QUARN_FIELD(is_pocket),
      QUARN_FIELD(ball_nose), QUARN_FIELD(shaped_cutter), QUARN_FIELD(vbit_pocket_valleys),
      QUARN_FIELD(pocket_area_clear), QUARN_FIELD(pocket_emit_finishing_contour),
      QUARN_FIELD(pocket_emit_roughing_perimeter), QUARN_FIELD(pocket_zigzag_vertical),
      QUARN_FIELD(ramp_mode), QUARN_FIELD(pocket_inner_clearing)};
  return fields;
}

// The fields the export takes from milling params only and fixes for the
// other kinds (a V-carve, drill or fluting body does not read them).
const std::vector<Field>& fields_of_milling() {
  static const std::vector<Field> fields = {
      QUARN_FIELD(start_point_index), QUARN_FIELD(pocket_finishing_allowance), QUARN_FIELD(lead_angle_deg),
      QUARN_FIELD(lead_out_angle_deg), QUARN_FIELD(sharp_corners), QUARN_FIELD(climb),
      QUARN_FIELD(start_point_mid_edge), QUARN_FIELD(zigzag), QUARN_FIELD(pocket_subtract_nested_shapes),
      QUARN_FIELD(pocket_finishing_pass), QUARN_FIELD(lead_in_enabled), QUARN_FIELD(lead_out_enabled),
      QUARN_FIELD(profile_type), QUARN_FIELD(pocket_full_depth_overcut)};
  return fields;
}

#undef QUARN_FIELD

// A toolpath is prepared for each kind and unit, stored as a project record, and built into a
// config twice: once from the record read back as an interface toolpath, once by the export from
// the record itself. A setting handled in one builder and not in the other shows up here, so a new
// config field belongs in one of the two lists above.
TEST(GenerationSettings, AgreesWithTheExportBuilder) {
  struct Row {
    const char* what;
    Unit unit;
    Toolpath toolpath;
  };
  std::vector<Row> rows;
  for (const Unit unit : {Unit::Millimeter, Unit::Inch}) {
    Toolpath profile = Toolpath::new_for_unit("Profile", unit);
    profile.profile_type = ProfileType::Inside;
    profile.milling_climb = toolpath_model::MillingDirection::Climb;
    profile.lead_in_enabled = true;
    profile.start_point_index = 3;
    // The half revolution makes both builders drop a fraction, which has to come out the same.
    profile.tool.spindle_speed = 18000.5f;
    rows.push_back({"profile", unit, profile});

    Toolpath vbit_pocket = Toolpath::new_for_unit("Vbit pocket", unit);
    vbit_pocket.profile_type = ProfileType::Pocket;
    vbit_pocket.tool.name = "60\xC2\xB0 V-bit";
    vbit_pocket.tool.tool_type = ToolType::v_bit;
    vbit_pocket.finish_depth = -2.0f;
    vbit_pocket.pocket_zigzag_angle = 30.0f;
    rows.push_back({"V-bit pocket", unit, vbit_pocket});
    // The row above holds its own copy, so changing the same variable here adds a second case and
    // leaves the first as it was.
    vbit_pocket.pocket_keep_full_depth = true;
    vbit_pocket.pocket_full_depth_overcut = 0.2f;
    rows.push_back({"V-bit pocket keeping full depth", unit, vbit_pocket});

    Toolpath tapered = Toolpath::new_for_unit("Tapered", unit);
    tapered.profile_type = ProfileType::Pocket;
    tapered.tool.name = "Taper";
    tapered.tool.tool_type = ToolType::tapered_ball_nose;
    tapered.tool.included_angle_deg = 15.0f;
    tapered.tool.tip_diameter = 0.5f;
    tapered.pocket_keep_full_depth = true;
    // In the inch round this 0.2 is the number read as a left-over millimetre default, so both
    // builders must turn it into 0.008.
    tapered.pocket_full_depth_overcut = 0.2f;
    rows.push_back({"tapered pocket", unit, tapered});

    Toolpath ball = Toolpath::new_for_unit("Ball", unit);
    ball.tool.tool_type = ToolType::ball_nose;
    ball.profile_type = ProfileType::OnLine;
    rows.push_back({"ball nose", unit, ball});

    Toolpath vcarve = Toolpath::new_vcarve_for_unit("Carve", unit);
    vcarve.milling_climb = toolpath_model::MillingDirection::Climb;
    vcarve.pocket_strategy_zigzag = toolpath_model::PocketStrategy::Offset;
    // The ramp mode is compared for a V-carve too, whereas the climb setting above is compared for
    // milling records only.
    vcarve.ramp_mode = toolpath_model::RampMode::Helix;
    rows.push_back({"V-carve", unit, vcarve});

    rows.push_back({"drill", unit, Toolpath::new_drill_for_unit("Drill", unit)});
    rows.push_back({"fluting", unit, Toolpath::new_fluting_for_unit("Flute", unit)});
  }

  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.what << (row.unit == Unit::Inch ? " in" : " mm"));
    // A new project for each row keeps the other rows out of it, so none of them can act as a pair
    // partner.
    ps::Project project = project_in(row.unit);
    const ps::Toolpath stored = toolpath_model::project_toolpath_from_ui(row.toolpath);
    project.toolpaths().insert({stored.name, stored});
    // Reading the record back, instead of using the row's toolpath directly, gives both builders
    // the same starting point: anything the conversion changes is changed for both.
    const Toolpath read = toolpath_model::sidebar_toolpath_from_project(stored.name, stored, project);

    core::gcode::post_processor::types::PostProcessor post = fts::testing::builtin_named("GRBL 1.1");
    // The export takes its decimals from the post, so they are set to the 3 and 4 that the
    // settings builder uses.
    post.format.decimal_places_mm = 3;
    post.format.decimal_places_inch = 4;
    fts::ExportJob job;
    job.unit = row.unit;
    // The job keeps a pointer, so the post must outlive it; both live until the end of this round.
    job.post = &post;
    job.safe_z = project.safe_z;
    job.home_x = project.home_x;
    job.home_y = project.home_y;
    job.home_z = project.home_z;

    const GCodeConfig ours = gcode_config_for_toolpath(read, project);
    const GCodeConfig export_config = fts::create_full_gcode_config_from_toolpath(stored, job);
    // EXPECT rather than ASSERT lets the loop go on, so one run names every field that differs.
    for (const Field& field : fields_of_every_kind()) EXPECT_TRUE(field.same(ours, export_config)) << field.name;
    if (std::holds_alternative<ps::CncParams>(stored.params)) {
      for (const Field& field : fields_of_milling()) EXPECT_TRUE(field.same(ours, export_config)) << field.name;
    }
  }
}

}  // namespace generation_settings_tests
}  // namespace app::generation_settings
