/*
 * Checks the dialog's texts and the depths behind them. Most depth tests build toolpaths with cut
 * or carve and put a CountingPlanner behind the lookup, so the planned depth is chosen by the test
 * and the number of planning runs can be counted. One test uses the real planner instead and
 * compares the chip with the lowest Z of the generated program. The footer and name tests pass
 * plain values and need no drawing.
 */
#include "app/model/save_toolpaths/save_dialog_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_panel/operation_sections.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace save_dialog_model_tests {

namespace st = app::save_toolpaths;
using app::toolpath_model::Toolpath;
using core_types::units::Unit;

// Stores the depths with the signs given, so that cases can mix positive and negative values. The
// lookup answers none for a toolpath without shapes, hence the one index.
Toolpath cut(std::string name, float start, float finish) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.shape_indices = {0};
  t.start_depth = start;
  t.finish_depth = finish;
  return t;
}

// A V-carve planner that answers `depth` and counts its calls.
struct CountingPlanner {
  std::optional<float> depth;
  int calls = 0;
  // The returned planner points back to this object, so the count stays visible here however often
  // the planner is copied. The object must therefore outlive each lookup built from it.
  app::toolpath_panel::DepthPlanner planner() {
    return [this](auto&&...) {
      ++calls;
      return depth;
    };
  }
};

// The planner answers nothing, so an unrestricted V-carve passed here would be judged by its cone.
// Memory is new on each call, which keeps remembered plans from passing between cases. Inches
// print with four decimals and millimetres with three.
std::optional<std::string> warning(const std::vector<Toolpath>& toolpaths, float thickness, bool inch = false) {
  app::ui_memory::UiMemory memory;
  core::drawing::Drawing drawing;
  CountingPlanner planned{std::nullopt};
  return st::material_breakthrough_warning_with(
      toolpaths, inch ? "in" : "mm", inch ? 4 : 3,
      st::vcarve_planned_depth_lookup(memory, drawing, inch ? Unit::Inch : Unit::Millimeter, planned.planner()),
      thickness);
}

TEST(Breakthrough, DepthAgainstThickness) {
  struct Case {
    float start;
    float finish;
    float thickness;
    bool warns;
  };
  // The first two rows sit on either side of the limit: 12.5 on 12.5 is not deeper, while 12.5 on
  // 12.4 exceeds it by far more than the margin. The last two would warn at once if a thickness of
  // 0 or less were compared like the others.
  const std::vector<Case> cases = {
      {0.0f, -12.5f, 12.5f, false},
      {0.0f, -12.5f, 12.4f, true},
      {-13.0f, 0.0f, 12.5f, true},  // the start depth counts too
      {0.0f, -12.5f, 12.4999f, false},  // within 0.0001
      {0.0f, -20.0f, 0.0f, false},      // no thickness, no warning
      {0.0f, -20.0f, -1.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(warning({cut("A", c.start, c.finish)}, c.thickness).has_value(), c.warns)
        << c.start << " " << c.finish << " on " << c.thickness;
  }
}

TEST(Breakthrough, Texts) {
  // C cuts 3 into 12 and must be missing from the list. A and B share one sentence that gives the
  // stock but neither cut's depth.
  EXPECT_EQ(warning({cut("A", 0.0f, -13.0f), cut("B", 0.0f, -14.0f), cut("C", 0.0f, -3.0f)}, 12.0f),
            "The tool will break through the bottom of the material: A, B cut deeper than the 12.000 mm stock.");
  // A single toolpath gets its own depth in the text, here with the four decimals used for inches.
  EXPECT_EQ(warning({cut("A", 0.0f, -0.8f)}, 0.75f, true),
            "The tool will break through the bottom of the material: A cuts to 0.8000 in, stock is 0.7500 in.");
}

TEST(Breakthrough, LasersNeverWarn) {
  Toolpath laser = Toolpath::new_laser("L", "Line");
  // Both depths lie far below the 3 mm stock, so the absence of a warning can come from the laser
  // check alone.
  laser.finish_depth = -100.0f;
  laser.start_depth = -100.0f;
  EXPECT_FALSE(warning({laser}, 3.0f).has_value());
}

TEST(Breakthrough, RestrictedVcarveIsJudgedByItsDepths) {
  Toolpath v = Toolpath::new_vcarve_for_unit("V", Unit::Millimeter);
  v.shape_indices = {0};
  v.start_depth = 0.0f;
  v.finish_depth = -5.0f;
  // With the depth restricted, the stored 5 decides: it fits in 6 and breaks through 4, without
  // the cone or a plan being consulted.
  v.restrict_depth_enabled = true;
  EXPECT_FALSE(warning({v}, 6.0f).has_value());
  EXPECT_TRUE(warning({v}, 4.0f).has_value());
}

// An unrestricted V-carve cuts as deep as its plan says; the plan is made
// once for the dialog's list and the simulator's store alike.
TEST(Breakthrough, AnUnrestrictedVcarveIsJudgedAtItsPlannedDepthPlannedOnce) {
  Toolpath v = Toolpath::new_vcarve_for_unit("V", Unit::Millimeter);
  v.shape_indices = {0};
  v.start_depth = 0.0f;
  v.finish_depth = -5.0f;
  // The angle is required, as the lookup plans nothing for a tool without one.
  v.tool.included_angle_deg = 60.0f;
  v.tool.diameter = 6.0f;
  app::ui_memory::UiMemory memory;
  core::drawing::Drawing drawing;
  // The plan of 14 exceeds the 12 mm stock while the stored 5 does not, so the warning proves that
  // the plan was used.
  CountingPlanner planned{14.0f};
  const st::PlannedDepthLookup lookup =
      st::vcarve_planned_depth_lookup(memory, drawing, Unit::Millimeter, planned.planner());
  const std::vector<Toolpath> list{v};
  EXPECT_EQ(st::material_breakthrough_warning_with(list, "mm", 3, lookup, 12.0f),
            "The tool will break through the bottom of the material: V cuts to 14.000 mm, stock is 12.000 mm.");
  app::toolpath_model::ToolpathMap store;
  store.insert({"V", v});
  // Both overloads share one lookup, and with it one memory, so their texts must match.
  EXPECT_EQ(st::material_breakthrough_warning_with(store, "mm", 3, lookup, 12.0f),
            st::material_breakthrough_warning_with(list, "mm", 3, lookup, 12.0f));
  // Three warnings have asked for the depth by now, and the memo must have answered the last two.
  EXPECT_EQ(planned.calls, 1);

  // Restricted, or without an angle, nothing is planned.
  for (const bool restricted : {true, false}) {
    // The first pass restricts the depth and keeps the angle; the second leaves it unrestricted
    // and removes the angle. Each reason for having no plan is thus tested by itself.
    Toolpath other = v;
    other.restrict_depth_enabled = restricted;
    if (!restricted) other.tool.included_angle_deg = 0.0f;
    EXPECT_FALSE(lookup(other)) << restricted;
  }
  // Still one call: neither variant may reach the planner.
  EXPECT_EQ(planned.calls, 1);
}

TEST(ProgramName, StemOfTheSavedProjectOrUntitled) {
  EXPECT_EQ(st::default_gcode_program_name_for_export(std::nullopt), "Untitled");
  EXPECT_EQ(st::default_gcode_program_name_for_export(std::filesystem::path("/home/me/Sign.quarn-cnc")), "Sign");
  // 0xFF cannot start a UTF-8 sequence, so this stem is refused although it is not empty.
  EXPECT_EQ(st::default_gcode_program_name_for_export(std::filesystem::path("/home/me/\xff.quarn-cnc")), "Untitled");
}

TEST(SaveFooter, ThisSheet) {
  const st::Nouns cnc = st::nouns_for(false);
  struct Case {
    std::size_t selected;
    bool combine;
    std::string text;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {0, true, "Select at least one toolpath", false},
      {1, true, "1 toolpath → 1 file", true},
      {3, true, "3 toolpaths → 1 file", true},
      {3, false, "3 toolpaths → 3 files", true},
  };
  for (const Case& c : cases) {
    // The listed count stays at 5, so the button's state depends on the selection alone.
    const st::FooterSummary footer = st::this_sheet_footer(cnc, c.selected, 5, c.combine);
    EXPECT_EQ(footer.text, c.text);
    EXPECT_EQ(footer.save_enabled, c.enabled) << c.text;
  }
  EXPECT_EQ(st::this_sheet_footer(st::nouns_for(true), 0, 2, true).text, "Select at least one laser operation");
}

// A sharp 90 degree bit is as deep as its radius is wide, which makes the fallback depth easy to
// check: diameter 6 gives 3.
Toolpath carve(float start, float finish, bool restrict_depth) {
  Toolpath t = Toolpath::new_vcarve_for_unit("Carve", Unit::Millimeter);
  t.shape_indices = {0};
  t.start_depth = start;
  t.finish_depth = finish;
  t.restrict_depth_enabled = restrict_depth;
  t.tool.diameter = 6.0f;
  t.tool.tip_diameter = 0.0f;
  t.tool.included_angle_deg = 90.0f;
  return t;
}

TEST(DepthChip, ShowsTheDepthTheProgramReaches) {
  struct Case {
    const char* what;
    Toolpath toolpath;
    std::optional<float> planned;
    const char* text;
  };
  Toolpath profile = cut("Profile", 0.0f, 5.0f);
  // The plan replaces the stored finish whether it is deeper or shallower. 1.25 is exact in
  // binary, and the tie rounds to the even digit, giving 1.2. The lowered start adds its 1 to
  // 5.227 and keeps the negative side, giving -6.2. The last two rows carry a plan of 34.7 that
  // must not show up.
  const std::vector<Case> cases = {
      {"planned deeper than stored", carve(0.0f, 5.0f, false), 5.227f, "0.0 → 5.2 mm"},
      {"a wide carve", carve(0.0f, 5.0f, false), 34.7f, "0.0 → 34.7 mm"},
      {"planned shallower than stored", carve(0.0f, 5.0f, false), 1.25f, "0.0 → 1.2 mm"},
      {"stored below zero", carve(0.0f, -5.0f, false), 5.227f, "0.0 → -5.2 mm"},
      {"below a lowered start", carve(-1.0f, -5.0f, false), 5.227f, "-1.0 → -6.2 mm"},
      {"nothing planned: the cone at the tool's width", carve(0.0f, 5.0f, false), std::nullopt, "0.0 → 3.0 mm"},
      {"restricted", carve(0.0f, 5.0f, true), 34.7f, "0.0 → 5.0 mm"},
      {"a profile", profile, 34.7f, "0.0 → 5.0 mm"},
  };
  for (const Case& c : cases) {
    // Several cases differ only in the planned answer, so shared memory could return the plan of
    // an earlier case.
    app::ui_memory::UiMemory memory;
    core::drawing::Drawing drawing;
    CountingPlanner planned{c.planned};
    EXPECT_EQ(st::depth_chip_text(c.toolpath, "mm",
                                  st::vcarve_planned_depth_lookup(memory, drawing, Unit::Millimeter, planned.planner())),
              c.text)
        << c.what;
  }
}

// The lowest Z word of a body, read through the program reader.
float deepest_z(const std::string& body) {
  // Infinity remains if the body has no Z word; the caller's negated value then fails its
  // assertion instead of passing as a depth.
  float lowest = std::numeric_limits<float>::infinity();
  for (const core::gcode::program_reader::Block& block : core::gcode::program_reader::read_program(body)) {
    if (const core::gcode::program_reader::Word* z = block.find('Z')) {
      lowest = std::min(lowest, static_cast<float>(z->value));
    }
  }
  return lowest;
}

TEST(DepthChip, AgreesWithTheCarveOfAWideShape) {
  // A square much wider than the V-bit: its valleys meet far below the
  // cone's own height, and the carve follows them down.
  core::project_store::Project project;
  project.drawing().add_shape(core::drawing::testing::square(0.0f, 0.0f, 16.0f), project.undo_manager());
  // The stored finish of 2 differs from the cone's 3, and the assertion below demands more than 3,
  // so a chip built from either value cannot pass.
  const Toolpath t = carve(0.0f, 2.0f, false);
  app::ui_memory::UiMemory memory;
  // Without a planner argument, the lookup uses the real planned_max_depth.
  const std::string chip =
      st::depth_chip_text(t, "mm", st::vcarve_planned_depth_lookup(memory, project.drawing(), Unit::Millimeter));

  // The generator takes the project's own toolpath record, so the interface one is converted
  // first; both sides of the comparison thus start from the same settings.
  const core::project_store::Toolpath stored = app::toolpath_model::project_toolpath_from_ui(t);
  const std::string body =
      core::gcode::vcarve::generate_vcarve_gcode(stored, project.drawing().shapes(), false, project.safe_z);
  // Cutting moves have negative Z, while the chip shows a positive depth because the stored finish
  // is positive.
  const float reached = -deepest_z(body);
  ASSERT_GT(reached, 3.0f) << body;
  char expected[32];
  // Formats the same way as the chip, so both sides round alike and are compared as the user would
  // read them.
  const auto [end, ec] = std::to_chars(expected, expected + sizeof expected, static_cast<double>(reached),
                                       std::chars_format::fixed, 1);
  ASSERT_EQ(ec, std::errc());
  EXPECT_EQ(chip, "0.0 → " + std::string(expected, end) + " mm");
}

TEST(SaveFooter, AllSheets) {
  const st::Nouns cnc = st::nouns_for(false);
  using Counts = std::vector<std::pair<std::string, std::size_t>>;
  struct Case {
    Counts counts;
    std::string text;
  };
  // The rows cover the four wordings. In the third, two sheets are listed but one has a selection,
  // so the text names no sheets.
  const std::vector<Case> cases = {
      {{{"S1", 0}, {"S2", 0}}, "No sheet has a selected toolpath"},
      {{{"S1", 0}, {"S2", 1}}, "1 toolpath → 1 file"},
      {{{"S1", 3}, {"S2", 0}}, "3 toolpaths → 1 file"},
      {{{"S1", 2}, {"S2", 1}, {"S3", 2}}, "5 toolpaths on 3 sheets → 3 files"},
  };
  for (const Case& c : cases) EXPECT_EQ(st::all_sheets_footer(cnc, c.counts).text, c.text);
  EXPECT_FALSE(st::all_sheets_footer(cnc, cases[0].counts).save_enabled);
  EXPECT_TRUE(st::all_sheets_footer(cnc, cases[1].counts).save_enabled);
  EXPECT_EQ(st::sheet_count_text(cnc, 0), "nothing to save");
  EXPECT_EQ(st::sheet_count_text(cnc, 1), "1 toolpath");
  EXPECT_EQ(st::sheet_count_text(cnc, 4), "4 toolpaths");
}

}  // namespace save_dialog_model_tests
