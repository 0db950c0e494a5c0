/*
 * Checks the text a toolpath body has when it is saved, and the settings it is generated with. The
 * helpers build a sheet of three shapes, a job on it and toolpaths with chosen fields; a test then
 * alters a field or two and compares the body or the config. Bodies given as stored text exercise
 * the road that passes text through, while blank ones, and V-carves without a usable change
 * marker, force generation. A job only views its shapes and points to its post-processor, so the
 * tests keep the sheet in a named local and the post-processor in a static.
 */
#include "core/gcode/saving/export_bodies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/gcode/cnc_tabs/tab_display.hpp"
#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core/gcode/saving/pending_generators.hpp"
#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace export_bodies_tests {

namespace types = post_processor::types;
using core::drawing::Shape;
using project_store::CncParams;
using project_store::DrillParams;
using project_store::LaserParams;
using project_store::VCarveParams;
using tool_compensation::ProfileType;

// The definition is read on the first call and kept for the whole run, because every job made by
// `job_on` stores only its address. When no built-in definition has the name, `grbl_default()`
// stands in.
const types::PostProcessor& grbl() {
  static const types::PostProcessor post = [] {
    for (const auto& d : post_processor::builtin::definitions()) {
      if (d.name == "GRBL 1.1") return post_processor::reader::read_definition(d.text).value();
    }
    return types::PostProcessor::grbl_default();
  }();
  return post;
}

// Tests pick shapes by position, so the order is fixed: 0 is the square, covering X 30 to 70 and Y
// 35 to 65, 1 is the circle that gets drilled, and 2 is the ellipse that gets pocketed.
std::vector<Shape> sheet() {
  core::drawing::Square square;
  square.center_x = 50;
  square.center_y = 50;
  square.width = 40;
  square.height = 30;
  return {Shape("square", 0, square), Shape("hole", 0, core::drawing::Circle{20, 20, 3}),
          Shape("oval", 0, core::drawing::Ellipse{50, 50, 20, 12})};
}

// The job keeps a span over `shapes`, not a copy, so the vector must outlive it; passing a
// temporary sheet would leave the span dangling. Safe, home and plunge heights are 5, 10 and 1,
// all different, so a height found in a body tells which of them was used.
ExportJob job_on(const std::vector<Shape>& shapes, Unit unit = Unit::Millimeter) {
  ExportJob job;
  job.shapes = shapes;
  job.unit = unit;
  job.post = &grbl();
  job.safe_z = 5.0f;
  job.home_z = 10.0f;
  job.plunge_height = 1.0f;
  return job;
}

// Several expectations are derived from these numbers: the doubled feed of 2000, the S value 18000
// and the profile diameter 6. Changing one here means changing them too.
ToolInfo end_mill() {
  ToolInfo t;
  t.name = "6mm end mill";
  t.diameter = 6.0f;
  t.feed_rate = 1000.0f;
  t.plunge_rate = 300.0f;
  t.step_down = 2.0f;
  t.step_over = 2.4f;
  t.spindle_speed = 18000.0f;
  return t;
}

// A pocket goes on the ellipse and every other type on the square. The match is on the exact text,
// so "pocket" in lower case counts as a profile here and lands on the square.
Toolpath profile(std::string type, bool tabs) {
  Toolpath p;
  // The name is taken before `type` is moved into the parameters below; the choice of shape then
  // goes by the name, since `type` may no longer hold its text.
  p.name = type == "Pocket" ? "Pocket" : "profile";
  CncParams cnc;
  cnc.profile_type = std::move(type);
  cnc.finish_depth = -6.0f;
  cnc.tool = end_mill();
  cnc.milling_direction = "Climb";
  p.params = cnc;
  p.shape_indices = {p.name == "Pocket" ? 2u : 0u};
  p.cnc_tabs_enabled = tabs;
  // With the finish depth at -6, a tab 2 thick has its top at -6 + 2 = -4, the height the tab test
  // searches for.
  p.cnc_tab_thickness = 2.0f;
  return p;
}

// Two cutters are in play, the end mill for clearance and then the V-bit, which is what makes a
// tool change inside the body necessary. An empty `stored_body` leaves the toolpath blank, so its
// body is generated.
Toolpath vcarve_with_clearance(std::string stored_body) {
  Toolpath p;
  p.name = "carve";
  VCarveParams v;
  v.tool.name = "60 deg V-bit";
  v.tool.diameter = 12.0f;
  v.tool.included_angle_deg = 60.0f;
  v.tool.spindle_speed = 16000.0f;
  v.clearance_enabled = true;
  v.clearance_tool = end_mill();
  p.params = v;
  p.shape_indices = {0};
  p.gcode = core_types::SharedText(std::move(stored_body));
  return p;
}

TEST(ExportBodies, StoredBodyIsUsedAsStoredWithoutTabsOrComments) {
  const auto shapes = sheet();
  Toolpath p = profile("Outside", true);
  // Tabs are switched on for this toolpath, yet the moves must come back as they stand: tabs are
  // added only to a regenerated body. The comment line goes, and with it the final line break.
  p.gcode = core_types::SharedText("(outside of square)\nG0 Z5.000\nG1 Z-6.000 F300\nG1 X10.000 Y0.000 F1000\n");
  EXPECT_EQ(export_toolpath_body_for_save(p, job_on(shapes), std::nullopt),
            "G0 Z5.000\nG1 Z-6.000 F300\nG1 X10.000 Y0.000 F1000");
}

TEST(ExportBodies, RegeneratedProfileGetsTabsButAPocketDoesNot) {
  const auto shapes = sheet();
  const ExportJob job = job_on(shapes);
  // Neither toolpath has a stored body, so both are generated and differ only in the tab switch;
  // any difference in the text therefore comes from the tabs.
  for (const char* type : {"Outside", "Pocket"}) {
    Toolpath without = profile(type, false);
    Toolpath with = profile(type, true);
    const std::string plain = export_toolpath_body_for_save(without, job, std::nullopt);
    const std::string tabbed = export_toolpath_body_for_save(with, job, std::nullopt);
    ASSERT_FALSE(plain.empty()) << type;
    EXPECT_EQ(plain.find('('), std::string::npos) << type << ": comments stay out of a saved body";
    if (std::string_view(type) == "Pocket") {
      EXPECT_EQ(tabbed, plain) << "pockets get no tabs";
    } else {
      EXPECT_NE(tabbed, plain) << "a profile with tabs on rises over them";
      EXPECT_NE(tabbed.find("Z-4.000"), std::string::npos) << tabbed;
    }
  }
}

// A 50 x 25 rectangle, a circle of radius 14 and a 16 x 10 rectangle in a
// row, 80 apart, cut outside through 10 in steps of 2.5 with four 8 x 2 tabs.
struct Row {
  // In the same order as `centres_x`, so one index names a shape, its centre and its count of
  // tabs.
  std::vector<Shape> shapes;
  std::vector<double> centres_x;
};

// The parts are spaced so that the nearest centre identifies them. Across X they cover -25 to 25,
// 66 to 94 and 152 to 168, while the nearest centre changes at 40 and 120; a 6 mm cutter and 5 mm
// leads stay well short of those limits.
Row row_of_parts() {
  core::drawing::Square big;
  big.width = 50;
  big.height = 25;
  core::drawing::Square small;
  small.center_x = 160;
  small.width = 16;
  small.height = 10;
  return {{Shape("big", 0, big), Shape("round", 0, core::drawing::Circle{80, 0, 14}), Shape("small", 0, small)},
          {0.0, 80.0, 160.0}};
}

// The depth of 10 and the tab thickness of 2 set by `profile` put the tab top at Z -8, the height
// `tab_rises` counts. In level steps of 2.5 the passes lie at -2.5, -5, -7.5 and -10, so only the
// last one reaches below the tabs.
Toolpath tabbed_outside(std::vector<std::uint64_t> shapes, const char* ramp, bool lead) {
  Toolpath p = profile("Outside", true);
  auto& cnc = std::get<CncParams>(p.params);
  cnc.finish_depth = -10.0f;
  cnc.tool.step_down = 2.5f;
  cnc.ramp_mode = ramp;
  cnc.ramp_distance = 30.0f;
  cnc.lead_in_enabled = lead;
  cnc.lead_out_enabled = lead;
  cnc.lead_length = 5.0f;
  p.shape_indices = std::move(shapes);
  p.cnc_tab_length = 8.0f;
  p.cnc_tab_count = 4;
  return p;
}

// Per shape, the Z-only moves up to the tab top (Z -8) the body makes,
// each counted for the shape whose centre is nearest to where the tool is.
std::vector<int> tab_rises(const std::string& body, const std::vector<double>& centres_x) {
  namespace rd = core::gcode::program_reader;
  std::vector<int> rises(centres_x.size(), 0);
  // Kept from line to line, because a move in Z alone carries no X and has to be placed by the
  // last X read before it.
  double x = 0.0;
  rd::for_each_line(body, [&](std::string_view line) {
    std::optional<double> z;
    bool xy = false;
    rd::for_each_word(line, [&](const rd::WordView& w) {
      if (w.letter == 'X') x = w.read().value_or(x);
      if (w.letter == 'X' || w.letter == 'Y') xy = true;
      if (w.letter == 'Z') z = w.read();
    });
    // A line counts only if it names neither X nor Y, has a Z that reads, ends within 1e-9 of -8
    // and has motion 1. A rapid to that height, or a ramp that moves sideways as well, is passed
    // over.
    if (xy || !z || std::fabs(*z + 8.0) > 1e-9 || rd::motion_of(line) != 1) return;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < centres_x.size(); ++i) {
      if (std::fabs(x - centres_x[i]) < std::fabs(x - centres_x[nearest])) nearest = i;
    }
    ++rises[nearest];
  });
  return rises;
}

// Each ramp and lead setting is cut once with all three shapes together and once per shape alone,
// and the rises over tabs must agree shape by shape. Counts are compared rather than text, since a
// joint body also holds the travel between parts.
TEST(ExportBodies, EveryShapeOfAProfileKeepsTheTabsItHasInAToolpathOfItsOwn) {
  const Row row = row_of_parts();
  const ExportJob job = job_on(row.shapes);
  struct Case {
    const char* ramp;
    bool lead;
  };
  const Case cases[] = {{"None", false}, {"Smooth", false}, {"Smooth", true},  {"Spiral", false},
                        {"Spiral", true}, {"ZigZag", false}, {"ZigZag", true}};
  for (const Case& tc : cases) {
    const std::string name = std::string(tc.ramp) + (tc.lead ? " with leads" : "");
    const std::string joint = export_toolpath_body_for_save(tabbed_outside({0, 1, 2}, tc.ramp, tc.lead), job, std::nullopt);
    const std::vector<int> together = tab_rises(joint, row.centres_x);
    // The preview of the same toolpath marks tabs on every shape too.
    Toolpath plain_tp = tabbed_outside({0, 1, 2}, tc.ramp, tc.lead);
    // The markers are worked out on the body without tabs, while the tab settings come from a
    // toolpath that has them on.
    plain_tp.cnc_tabs_enabled = false;
    const std::string plain = export_toolpath_body_for_save(plain_tp, job, std::nullopt);
    const auto tabs = cnc_tabs::cnc_tab_spec_from_toolpath(tabbed_outside({0, 1, 2}, tc.ramp, tc.lead), 3, {}, false);
    ASSERT_TRUE(tabs) << name;
    std::vector<int> marked(row.shapes.size(), 0);
    for (const auto& m : cnc_tabs::tab_marker_world_points(plain, *tabs)) {
      std::size_t nearest = 0;
      for (std::size_t i = 1; i < row.centres_x.size(); ++i) {
        if (std::fabs(m.x - row.centres_x[i]) < std::fabs(m.x - row.centres_x[nearest])) nearest = i;
      }
      ++marked[nearest];
    }
    for (std::uint64_t shape = 0; shape < row.shapes.size(); ++shape) {
      // The toolpath holds one index but still refers to the whole row, so the shape keeps its
      // place on the sheet and its count is found under the same index.
      const std::string alone = export_toolpath_body_for_save(tabbed_outside({shape}, tc.ramp, tc.lead), job, std::nullopt);
      const int own = tab_rises(alone, row.centres_x)[shape];
      // Without this, a generator that made no tabs at all would pass the comparison below with 0
      // equal to 0.
      EXPECT_GT(own, 0) << name << ", " << row.shapes[shape].name;
      EXPECT_EQ(together[shape], own) << name << ", " << row.shapes[shape].name << "\n" << joint;
      EXPECT_GT(marked[shape], 0) << name << ", " << row.shapes[shape].name << ": no tab in the preview";
    }
  }
}

// The stored text of blanks and a line break counts as no body, so the hole is generated. The
// height of 7.5 differs from the 5 that `job_on` sets, so finding it proves that the job's own
// value was used.
TEST(ExportBodies, BlankDrillBodyIsGeneratedAtTheJobsSafeHeight) {
  const auto shapes = sheet();
  Toolpath p;
  p.name = "holes";
  DrillParams d;
  d.finish_depth = -4.0f;
  d.tool = end_mill();
  p.params = d;
  p.shape_indices = {1};
  p.gcode = core_types::SharedText("  \n");
  ExportJob job = job_on(shapes);
  job.safe_z = 7.5f;
  const std::string body = export_toolpath_body_for_save(p, job, std::nullopt);
  EXPECT_NE(body.find("X20.000 Y20.000 Z7.500"), std::string::npos) << body;
  EXPECT_NE(body.find("Z-4.000"), std::string::npos) << body;
}

TEST(ExportBodies, VbitChangeReplacesTheMarker) {
  const auto shapes = sheet();
  // The three escaped bytes are the UTF-8 form of the dash in the marker. The space after them
  // ends the last hex escape, which would otherwise take in any hex digit that followed.
  const Toolpath p = vcarve_with_clearance(
      "G0 Z5.000\nG1 X1.000 Y1.000 Z-1.000 F800\n(Tool change \xE2\x80\x94 V-bit: 60 deg V-bit)\n"
      "G0 X3.000 Y4.000\nG1 Z-2.000 F200\n");
  // The change supplies the tool number and the speed, which appear as T2 and S16000. The marker
  // line alone is replaced: retract, spindle stop, pause, tool, retract, spindle start and dwell,
  // with the moves on both sides left as they were.
  const std::string body = export_toolpath_body_for_save(p, job_on(shapes), VbitChange{"60 deg V-bit", 2, 16000});
  EXPECT_EQ(body,
            "G0 Z5.000\nG1 X1.000 Y1.000 Z-1.000 F800\nG0 Z5.000\nM5\nM0\nT2\nG0 Z5.000\nM3 S16000\nG4 P3.0\n"
            "G0 X3.000 Y4.000\nG1 Z-2.000 F200");
}

TEST(ExportBodies, VcarveWithoutTheMarkerIsMadeAgainForTheVbitChange) {
  const auto shapes = sheet();
  // Without the marker the body must be made again for the V-bit change.
  const Toolpath p = vcarve_with_clearance("G0 Z5.000\nG1 X1.000 Y1.000 Z-1.000 F800\n");
  const std::string body = export_toolpath_body_for_save(p, job_on(shapes), VbitChange{"60 deg V-bit", 2, 16000});
  // The stored cutting move serves as a fingerprint: if it is gone, the body was generated instead
  // of taken from the store.
  EXPECT_EQ(body.find("G1 X1.000 Y1.000 Z-1.000 F800"), std::string::npos) << body;
  EXPECT_NE(body.find("M0\nT2\n"), std::string::npos) << body;
  EXPECT_EQ(body.find('('), std::string::npos) << body;
}

TEST(ExportBodies, MarkerInsideALineIsNoMarkerAndTheBodyIsMadeAgain) {
  const auto shapes = sheet();
  // Only a line that opens with the marker is replaced by the change; a body
  // whose marker sits after other text would otherwise keep the end mill
  // for the V-bit's passes.
  const Toolpath p = vcarve_with_clearance(
      "G0 Z5.000\nG1 X1.000 Y1.000 Z-1.000 F800\n(note)(Tool change \xE2\x80\x94 V-bit: 60 deg V-bit)\n"
      "G0 X3.000 Y4.000\nG1 Z-2.000 F200\n");
  const std::string body = export_toolpath_body_for_save(p, job_on(shapes), VbitChange{"60 deg V-bit", 2, 16000});
  EXPECT_EQ(body.find("G1 X1.000 Y1.000 Z-1.000 F800"), std::string::npos) << body;
  EXPECT_NE(body.find("M0\nT2\n"), std::string::npos) << body;
}

TEST(ExportBodies, MadeVcarveBodyKeepsItsMarkerAndIsSavedFromWithoutBeingMadeAgain) {
  const auto shapes = sheet();
  const ExportJob job = job_on(shapes);
  const VbitChange change{"60 deg V-bit", 2, 16000};
  const Toolpath fresh = vcarve_with_clearance("");
  const std::string made = made_toolpath_body(fresh, job);
  // The line break in the search matters, because the change replaces a marker only where it opens
  // a line.
  EXPECT_NE(made.find("\n(Tool change \xE2\x80\x94 V-bit: "), std::string::npos) << made;

  // The square moved after the body was made: a body made again would
  // follow it, the kept one does not.
  auto moved = sheet();
  std::get<core::drawing::Square>(moved[0].geometry).center_x += 30.0f;
  const std::string remade = export_toolpath_body_for_save(fresh, job_on(moved), change);
  const std::string saved = export_toolpath_body_for_save(fresh, job, change);
  // If moving the square left the body the same, the last comparison could not tell a kept body
  // from one made again, so the test stops here.
  ASSERT_NE(remade, saved);
  Toolpath kept = fresh;
  kept.gcode = core_types::SharedText(made);
  // The job has the moved sheet, yet the result must equal the body saved from the unmoved one,
  // which is possible only if the stored text was used.
  EXPECT_EQ(export_toolpath_body_for_save(kept, job_on(moved), change), saved);
}

TEST(ExportBodies, VcarveThatCannotBeRegeneratedSavesItsFailureComment) {
  const auto shapes = sheet();
  // The body has no marker while a V-bit change is asked for, so it has to be generated, and that
  // is where the inlay settings make it fail. The failure comment must outlast the removal of
  // comments.
  Toolpath p = vcarve_with_clearance("G0 Z5.000\nG1 X1.000 Y1.000 Z-1.000 F800\n");
  // Inlay settings without a pocket depth cannot be cut.
  p.inlay = core::project_store::InlayToolpath{};
  const std::string body = export_toolpath_body_for_save(p, job_on(shapes), VbitChange{"60 deg V-bit", 2, 16000});
  EXPECT_TRUE(body.starts_with(pending::kCannotCutPrefix)) << body;
}

TEST(ExportBodies, FailureCommentsSurviveOtherCommentsGo) {
  const auto shapes = sheet();
  // A body whose first text, after any blanks, is the failure comment comes back untouched, with
  // its indent, its detail line and its last line break.
  const Toolpath failed = vcarve_with_clearance("  (Cannot cut: the shapes are open)\n(detail)\n");
  EXPECT_EQ(export_toolpath_body_for_save(failed, job_on(shapes), std::nullopt),
            "  (Cannot cut: the shapes are open)\n(detail)\n");
  // Here another comment comes first, so the failure wording is an ordinary comment and both lines
  // are removed.
  const Toolpath other = vcarve_with_clearance("(note)\n(Cannot cut: later)\nG0 Z5.000\n");
  EXPECT_EQ(export_toolpath_body_for_save(other, job_on(shapes), std::nullopt), "G0 Z5.000");
}

TEST(ExportBodies, PlungeHeightRewritesStoredBodiesOnlyWhenAskedFor) {
  const auto shapes = sheet();
  Toolpath p = profile("Outside", false);
  p.gcode = core_types::SharedText("G0 X0.000 Y0.000\nG0 Z5.000\nG1 Z-2.000 F300\n");
  ExportJob job = job_on(shapes);
  EXPECT_EQ(export_toolpath_body_for_save(p, job, std::nullopt), "G0 X0.000 Y0.000\nG0 Z5.000\nG1 Z-2.000 F300");
  // The same stored text is exported twice, so the extra rapid down to the plunge height of 1,
  // ahead of the feed move, can come only from this switch.
  job.use_plunge_height = true;
  EXPECT_NE(export_toolpath_body_for_save(p, job, std::nullopt).find("G0 Z1.000\nG1 Z-2.000"), std::string::npos);
}

TEST(ExportBodies, LaserToolpathStopsWithTheToolRequestError) {
  const auto shapes = sheet();
  Toolpath laser;
  laser.params = LaserParams{};
  laser.shape_indices = {0};
  laser.gcode = core_types::SharedText("G0 X0 Y0\n");
  // Caught by hand because the message is compared as well as the type. The laser has a stored
  // body, which shows that the error does not depend on a body having to be generated.
  try {
    (void)export_toolpath_body_for_save(laser, job_on(shapes), std::nullopt);
    FAIL() << "a laser body is not made on the milling road";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "tool() called on Laser toolpath");
  }
}

TEST(GenerationSettings, LengthDefaultsByUnit) {
  const auto shapes = sheet();
  struct Case {
    Unit unit;
    float stored;
    float expected;
  };
  // In inches a stored 10, or a value within a small tolerance of it such as 10.0005, is taken for
  // the millimetre default and becomes 0.4, whereas 9.5 is kept as the user's own. A stored 0
  // gives the default of the unit, 0.4 or 10.
  const std::vector<Case> cases = {{Unit::Inch, 10.0f, 0.4f},        {Unit::Inch, 9.5f, 9.5f},
                                   {Unit::Inch, 0.0f, 0.4f},         {Unit::Millimeter, 0.0f, 10.0f},
                                   {Unit::Millimeter, 10.0f, 10.0f}, {Unit::Inch, 10.0005f, 0.4f}};
  for (const Case& c : cases) {
    Toolpath p = profile("Outside", false);
    std::get<CncParams>(p.params).ramp_distance = c.stored;
    std::get<CncParams>(p.params).lead_length = c.stored;
    const auto config = create_full_gcode_config_from_toolpath(p, job_on(shapes, c.unit));
    EXPECT_EQ(config.ramp_distance, c.expected) << c.stored;
    EXPECT_EQ(config.lead_length, c.expected) << c.stored;
    EXPECT_EQ(config.unit, c.unit);
    EXPECT_EQ(config.decimals, c.unit == Unit::Inch ? 4u : 3u);
  }
}

TEST(GenerationSettings, KindsAndTexts) {
  const auto shapes = sheet();
  const ExportJob job = job_on(shapes);
  struct Case {
    const char* profile_type;
    const char* strategy;
    ProfileType kind;
    bool pocket;
    bool zigzag;
  };
  // Profile types match by exact case, so "pocket" falls through to an on-line cut and is no
  // pocket. An empty strategy counts as zigzag, while "SPIRAL" and "offset" do not.
  const std::vector<Case> cases = {
      {"Inside", "Offset", ProfileType::Inside, false, false},
      {"Outside", "SPIRAL", ProfileType::Outside, false, false},
      {"Pocket", "Zigzag", ProfileType::Pocket, true, true},
      {"pocket", "", ProfileType::OnLine, false, true},
      {"On-line", "offset", ProfileType::OnLine, false, false},
  };
  for (const Case& c : cases) {
    Toolpath p = profile(c.profile_type, false);
    std::get<CncParams>(p.params).pocket_strategy = c.strategy;
    const auto config = create_full_gcode_config_from_toolpath(p, job);
    EXPECT_EQ(config.profile_type, c.kind) << c.profile_type;
    EXPECT_EQ(config.is_pocket, c.pocket) << c.profile_type;
    EXPECT_EQ(config.zigzag, c.zigzag) << c.strategy;
    EXPECT_TRUE(config.climb);
    EXPECT_EQ(config.feed_rate_x2, 2000.0f);
    EXPECT_EQ(config.spindle_speed, 18000u);
  }
}

TEST(GenerationSettings, VbitPocketAndFullDepthOvercut) {
  const auto shapes = sheet();
  Toolpath p = profile("Pocket", false);
  // A reference into the toolpath's own parameters, so edits made through it between calls show in
  // the next config.
  ToolInfo& tool = std::get<CncParams>(p.params).tool;
  tool.name = "Tapered ball";
  tool.included_angle_deg = 20.0f;
  tool.tip_diameter = 1.0f;
  tool.ball_nose = true;
  tool.step_over = 5.0f;
  p.pocket_keep_full_depth = true;
  p.pocket_full_depth_overcut = 0.2f;
  auto mm = create_full_gcode_config_from_toolpath(p, job_on(shapes));
  EXPECT_TRUE(mm.tapered_ball_nose);
  EXPECT_FALSE(mm.ball_nose);
  EXPECT_TRUE(mm.vbit_pocket_valleys);
  // The stored step-over of 5 is not used; 20% of the 6 mm diameter gives 1.2.
  EXPECT_FLOAT_EQ(mm.step_over, 1.2f);  // 20% of the diameter
  EXPECT_FLOAT_EQ(mm.finish_step_over, 1.2f);
  EXPECT_EQ(mm.pocket_full_depth_overcut, 0.2f);
  // The stored 0.2 is the millimetre default, so in inches it is read as 0.008 instead of a fifth
  // of an inch.
  EXPECT_EQ(create_full_gcode_config_from_toolpath(p, job_on(shapes, Unit::Inch)).pocket_full_depth_overcut, 0.008f);
  // Without the ball tip the tool is no tapered ball, and the overcut falls to 0 although the
  // toolpath still stores 0.2.
  tool.ball_nose = false;
  EXPECT_EQ(create_full_gcode_config_from_toolpath(p, job_on(shapes)).pocket_full_depth_overcut, 0.0f);
}

TEST(GenerationSettings, HeaderSettingsShowFixedFeedsWhateverTheTool) {
  const auto shapes = sheet();
  ExportJob job = job_on(shapes);
  job.home_x = 1.0f;
  const auto config = create_gcode_config_from_project(profile("Outside", false), job);
  // The tool feeds at 1000, so 200 shows the fixed value, while the spindle speed and the diameter
  // below do follow the tool.
  EXPECT_EQ(config.feed_rate, 200.0f);
  EXPECT_EQ(config.spindle_speed, 18000u);
  EXPECT_EQ(config.cutter_diameter, 6.0f);
  EXPECT_EQ(config.home_x, 1.0f);
  EXPECT_EQ(config.safe_z, 5.0f);
}

}  // namespace export_bodies_tests
}  // namespace core::gcode::format_toolpaths_for_saving
