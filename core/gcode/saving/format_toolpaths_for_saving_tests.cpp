/*
 * Saves milling, drilling, V-carve and laser toolpaths over one small sheet of shapes and checks
 * the program text, the issues that forbid saving and the warnings shown with it. Fixture
 * toolpaths name their shapes by position in the sheet, and many tests pick fixture toolpaths by
 * position too, so the order of both lists matters. Many cases run through the single and the
 * combined export, which have to agree. Two groups read programs back instead of matching text:
 * the cutters written for each toolpath, and a small controller model that follows Z through the
 * programs of the router definitions.
 */
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/text/indexed_workers.hpp"

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace format_toolpaths_for_saving_tests {

namespace types = post_processor::types;
using drawing::Shape;
using project_store::CncParams;
using project_store::DrillParams;
using project_store::LaserParams;

// --- fixtures ------------------------------------------------------------------------------

using testing::builtin_named;

// A rectangle, a circle, an open polyline, a hexagon, two drill holes and an
// ellipse.
std::vector<Shape> fixture_sheet() {
  // Centred at X 40 and 60 wide, the rectangle covers X 10 to 70, the same span as the open line.
  // The large circle starts at X 95. Tests that look for stray cuts along the line rely on that
  // gap and accept just X values above 90.
  drawing::Square rectangle;
  rectangle.center_x = 40;
  rectangle.center_y = 30;
  rectangle.width = 60;
  rectangle.height = 40;
  drawing::Polyline line;
  line.points = {{10, 80}, {40, 95}, {70, 80}};
  drawing::Polygon hexagon;
  hexagon.center_x = 110;
  hexagon.center_y = 40;
  hexagon.radius = 20;
  hexagon.sides = 6;
  // Toolpaths refer to these by index: 0 rectangle, 1 circle, 2 line, 3 hexagon, 4 and 5 holes, 6
  // oval. Tests append their own shapes from index 7 on, so a new shape in this list would shift
  // the indices they write out.
  return {Shape("rectangle", 0, rectangle),
          Shape("circle", 0, drawing::Circle{110, 90, 15}),
          Shape("line", 0, line),
          Shape("hexagon", 0, hexagon),
          Shape("hole a", 0, drawing::Circle{20, 110, 2}),
          Shape("hole b", 0, drawing::Circle{50, 110, 2}),
          Shape("oval", 0, drawing::Ellipse{150, 120, 20, 10})};
}

// A number of 0 leaves the choice to the program, which the tests see as T1, T2 and so on in order
// of use. The step-over follows the diameter: 6 mm gives 2.4 mm.
ToolInfo cutter(std::string name, float diameter, std::uint32_t number = 0) {
  ToolInfo t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.feed_rate = 1200.0f;
  t.plunge_rate = 300.0f;
  t.step_down = 2.0f;
  t.step_over = diameter * 0.4f;
  t.spindle_speed = 18000.0f;
  t.tool_number = number;
  return t;
}

// With `stored` left empty the body is made during the export from the shapes and settings. With
// text in it, that text is the body that gets saved, which lets a test fix the exact moves.
Toolpath milling(std::string name, std::string type, ToolInfo tool, std::vector<std::uint64_t> shapes,
                 std::string stored = {}) {
  Toolpath p;
  p.name = std::move(name);
  CncParams cnc;
  cnc.profile_type = std::move(type);
  cnc.finish_depth = -4.0f;
  cnc.tool = std::move(tool);
  cnc.pocket_strategy = "Offset";
  p.params = cnc;
  p.shape_indices = std::move(shapes);
  p.gcode = core_types::SharedText(std::move(stored));
  return p;
}

// A V-carve 1 mm deep at most with a 90° V-bit.
Toolpath carving(std::string name, std::vector<std::uint64_t> shapes) {
  // No body is stored, so the export has to carve the shapes itself. With a 90 degree point the
  // groove is twice as wide as it is deep, so the 1 mm limit means at most 2 mm per stroke.
  Toolpath p;
  p.name = std::move(name);
  project_store::VCarveParams v;
  v.tool = cutter("90 V-bit", 6.35f);
  v.tool.included_angle_deg = 90.0f;
  v.finish_depth = -1.0f;
  v.restrict_depth_enabled = true;
  v.milling_direction = "Conventional";
  p.params = v;
  p.shape_indices = std::move(shapes);
  return p;
}

// Tests take entries by position: 0 is the profile with tabs, 1 the circle, 2 the open line and 5
// the holes. The cutters come in runs of 6 mm, 3 mm and drill, so a program of the whole list
// changes tools twice.
std::vector<Toolpath> fixture_toolpaths() {
  Toolpath outside = milling("Outside", "Outside", cutter("6mm end mill", 6.0f), {0});
  outside.cnc_tabs_enabled = true;
  // The cut goes to Z -4, so tabs 1.5 thick have their top at Z -2.5. The router test at the end
  // searches for that height.
  outside.cnc_tab_thickness = 1.5f;
  Toolpath holes;
  holes.name = "Holes";
  DrillParams drill;
  drill.finish_depth = -5.0f;
  drill.tool = cutter("5mm drill", 5.0f);
  holes.params = drill;
  holes.shape_indices = {4, 5};
  return {outside,
          milling("Inside", "Inside", cutter("6mm end mill", 6.0f), {1}),
          milling("Line", "On-line", cutter("3mm end mill", 3.0f), {2}),
          milling("Hexagon", "Inside", cutter("3mm end mill", 3.0f), {3}),
          milling("Pocket", "Pocket", cutter("3mm end mill", 3.0f), {6}),
          holes};
}

// The job points at `post`, so the definition must outlive it. For inches safe Z is 0.2 instead of
// 5; the plunge height of 1 is the same in both units.
ExportJob job_for(const std::vector<Shape>& shapes, const types::PostProcessor& post, Unit unit = Unit::Millimeter) {
  ExportJob job;
  job.shapes = shapes;
  job.unit = unit;
  job.post = &post;
  job.job_name = "Fixture";
  job.safe_z = unit == Unit::Inch ? 0.2f : 5.0f;
  job.home_z = 0.0f;
  job.plunge_height = 1.0f;
  return job;
}

using core::gcode::testing::lines_of;

// The length is capped before the resize, so a short program gives fewer lines and not a tail of
// empty strings.
std::vector<std::string> first_lines(const std::string& text, std::size_t n) {
  auto lines = lines_of(text);
  lines.resize(std::min(n, lines.size()));
  return lines;
}

// The cap keeps the start iterator inside the list when the program has fewer than `n` lines.
std::vector<std::string> last_lines(const std::string& text, std::size_t n) {
  auto lines = lines_of(text);
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

// --- single and combined programs ----------------------------------------------------------

TEST(SavedProgram, SingleMillimetreToolpathOnGrbl) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // Entry 1 is the inside cut of the circle. The temporary list lives until the end of this
  // statement, long enough for the call that refers to its element.
  const auto result = format_single_toolpath_with_post_processor_export(fixture_toolpaths()[1], job_for(shapes, grbl));
  EXPECT_TRUE(result.issues.empty()) << result.issues.front();
  // The cutter has no number of its own and becomes T1. Z rises to the safe height before the
  // first move in X and Y, and the spindle starts and gets its dwell before the body.
  EXPECT_EQ(first_lines(result.gcode, 8), (std::vector<std::string>{"G17", "G21", "G90", "T1", "G0 Z5.000",
                                                                    "G0 X0.000 Y0.000", "M3 S18000", "G4 P3.0"}));
  // The order at the end matters: up to safe Z, spindle off, home in X and Y at that height, and
  // down to Home Z last, once the tool is away from the work.
  EXPECT_EQ(last_lines(result.gcode, 5),
            (std::vector<std::string>{"G0 Z5.000", "M5", "G0 X0.000 Y0.000", "G0 Z0.000", "M2"}));
  EXPECT_TRUE(result.gcode.find("\nG2 ") != std::string::npos || result.gcode.find("\nG3 ") != std::string::npos)
      << "the circle is cut in arcs";
}

TEST(SavedProgram, SameEndMillGetsOnlyTheRetract) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const ToolInfo mill = cutter("6mm end mill", 6.0f);
  // The first body ends at Z -1, so the rapid that opens the second one would run through the
  // material unless a retract comes between them.
  const std::vector<Toolpath> ends_at_depth = {
      milling("A", "Outside", mill, {0}, "G0 X1.000 Y1.000\nG1 Z-1.000 F300\nG1 X2.000 Y1.000 F1200\n"),
      milling("B", "Outside", mill, {1}, "G0 X5.000 Y5.000\nG1 Z-1.000 F300\n")};
  const auto result = export_multiple_toolpaths(ends_at_depth, job_for(shapes, grbl));
  // The match spans the seam between the bodies: last cut of A, one rapid to safe Z, first rapid
  // of B. A feed of F1200 comes out as F1200.0 in this definition's format.
  EXPECT_NE(result.gcode.find("G1 X2.000 Y1.000 F1200.0\nG0 Z5.000\nG0 X5.000 Y5.000\n"), std::string::npos)
      << result.gcode;
  EXPECT_EQ(result.gcode.find("M0"), std::string::npos) << "no tool change";

  // A body that already ends at safe Z needs no second retract.
  std::vector<Toolpath> ends_up = ends_at_depth;
  ends_up[0].gcode = core_types::SharedText("G0 X1.000 Y1.000\nG1 Z-1.000 F300\nG0 Z5.000\n");
  // The searched text runs on into the next body's first rapid, so a second "G0 Z5.000" in between
  // would break the match.
  EXPECT_NE(export_multiple_toolpaths(ends_up, job_for(shapes, grbl)).gcode.find("G1 Z-1.000 F300.0\nG0 Z5.000\nG0 X5"),
            std::string::npos);
}

TEST(SavedProgram, AnotherToolIsChangedByHandOnGrbl) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // Same name, other diameter: another tool.
  const std::vector<Toolpath> job = {
      milling("A", "Outside", cutter("6mm (flat)", 6.35f), {0}, "G0 X1.000 Y1.000\nG1 Z-1.000 F300\n"),
      milling("B", "Outside", cutter("6mm (flat)", 6.0f), {1}, "G0 X5.000 Y5.000\nG1 Z-1.000 F300\n")};
  // Neither cutter has a number, so they get 1 and 2 in cut order.
  const auto result = export_multiple_toolpaths(job, job_for(shapes, grbl));
  // The change goes retract, spindle stop, message, pause, tool number, and then safe Z again
  // before the spindle restarts. The tool's name loses its parentheses in the message, because a
  // ")" inside it would end the comment early and leave the rest to be read as code.
  EXPECT_NE(result.gcode.find("G1 Z-1.000 F300.0\nG0 Z5.000\nM5\n(Tool 2: load 6mm flat, set Z zero, then resume)\n"
                              "M0\nT2\nG0 Z5.000\nM3 S18000\nG4 P3.0\nG0 X5.000 Y5.000\n"),
            std::string::npos)
      << result.gcode;
}

TEST(SavedProgram, ToolChangeLinesContinueTheLineNumbers) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& linuxcnc = builtin_named("LinuxCNC");
  // Without line numbers the loop below would skip the whole program and the number check would
  // prove nothing.
  ASSERT_TRUE(linuxcnc.format.line_numbers);
  const std::vector<Toolpath> job = {
      milling("A", "Outside", cutter("6mm", 6.0f), {0}, "G0 X1.000 Y1.000\nG1 Z-1.000 F300\n"),
      milling("B", "Outside", cutter("3mm", 3.0f), {1}, "G0 X5.000 Y5.000\nG1 Z-1.000 F300\n")};
  const auto result = export_multiple_toolpaths(job, job_for(shapes, linuxcnc));
  // With start s and increment i, the numbered line at position k has to read N(s + k * i). A
  // change block written without numbers, or numbered from the start again, throws off the lines
  // after it.
  std::uint32_t expected = linuxcnc.format.line_number_start;
  bool saw_change = false;
  for (const std::string& line : lines_of(result.gcode)) {
    // Lines without an N word are passed over and do not advance the expected number.
    if (!line.starts_with("N")) continue;
    EXPECT_TRUE(line.starts_with("N" + std::to_string(expected) + " ")) << line;
    // The tool change itself has to carry a number, since the text is matched at the end of a line
    // that begins with N.
    saw_change = saw_change || line.ends_with(" T2 M6");
    expected += linuxcnc.format.line_number_increment;
  }
  EXPECT_TRUE(saw_change) << result.gcode;
}

TEST(SavedProgram, InchJobIsWrittenInInches) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  std::vector<Shape> inch_shapes = shapes;
  // The helper's feeds and steps are meant for millimetres, so the lines below replace the ones
  // that shape this body.
  Toolpath p = milling("Inside", "Inside", cutter("1/4 end mill", 0.25f), {1});
  std::get<CncParams>(p.params).finish_depth = -0.25f;
  // The first plunge goes down by one step-down, to Z -0.1000, at the plunge rate of 10. The full
  // depth of 0.25 takes further passes.
  std::get<CncParams>(p.params).tool.step_down = 0.1f;
  std::get<CncParams>(p.params).tool.feed_rate = 40.0f;
  std::get<CncParams>(p.params).tool.plunge_rate = 10.0f;
  // In inches the circle's top is at Y 3 + 1 = 4. Cutting inside with a 0.25 tool moves the path
  // in by the radius of 0.125, which gives Y 3.8750.
  inch_shapes[1].geometry = drawing::Circle{4, 3, 1};
  const auto result = export_single_toolpath(p, job_for(inch_shapes, grbl, Unit::Inch));
  EXPECT_TRUE(result.issues.empty());
  const auto head = first_lines(result.gcode, 5);
  // An inch program selects G20 and writes four decimals, where a millimetre one has G21 and
  // three.
  EXPECT_EQ(head, (std::vector<std::string>{"G17", "G20", "G90", "T1", "G0 Z0.2000"}));
  EXPECT_EQ(result.gcode.find("G21"), std::string::npos);
  // The circle of radius 1 in at (4, 3) cut inside with a 1/4 in tool starts at its top, Y 3.875.
  EXPECT_NE(result.gcode.find("G0 X4.0000 Y3.8750 Z0.2000\nG1 Z-0.1000 F10.0\n"), std::string::npos)
      << result.gcode;
}

TEST(SavedProgram, ProblemsTable) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  types::PostProcessor broken = grbl;
  // Clearing the footer makes this copy of the definition invalid; the built-in one stays as it
  // was.
  broken.footer.sequence.clear();
  // The stored body has moves in it, yet without shapes the toolpath still gives no program.
  Toolpath empty = milling("Empty", "Outside", cutter("6mm", 6.0f), {}, "G0 X1 Y1\nG1 Z-1 F100\n");

  const auto broken_post = export_single_toolpath(fixture_toolpaths()[1], job_for(shapes, broken));
  // The count is asserted first because the next line reads entry 0.
  ASSERT_EQ(broken_post.issues.size(), 1u);
  EXPECT_TRUE(broken_post.issues[0].starts_with("Post-processor: "));

  const auto no_shapes = export_single_toolpath(empty, job_for(shapes, grbl));
  EXPECT_EQ(no_shapes.gcode, "");
  EXPECT_EQ(no_shapes.issues, (std::vector<std::string>{"Toolpath \"Empty\" has no shapes to cut."}));

  // Here the toolpath does name a shape, but the shape yields no drill point, so the body comes
  // out blank. That has to end in the same issue as having no shapes.
  Toolpath nothing_drilled = fixture_toolpaths()[5];
  nothing_drilled.shape_indices = {2};  // an open polyline has a drill point; a polyline without points has none
  std::vector<Shape> bare = shapes;
  bare[2].geometry = drawing::Polyline{};
  const auto blank_body = export_single_toolpath(nothing_drilled, job_for(bare, grbl));
  EXPECT_EQ(blank_body.issues, (std::vector<std::string>{"Toolpath \"Holes\" has no shapes to cut."}));

  // An empty list gives no program and exactly one issue with this invalid definition.
  const auto none = export_multiple_toolpaths({}, job_for(shapes, broken));
  EXPECT_EQ(none.gcode, "");
  EXPECT_EQ(none.issues.size(), 1u);
}

// A profile left at the finish depth of a new one would save a program
// whose every pass runs at Z0: the save is refused, whether the profile is
// saved alone or among others.
TEST(SavedProgram, AProfileAtFinishDepthZeroIsRefused) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  Toolpath flat = milling("Flat", "Inside", cutter("6mm end mill", 6.0f), {1});
  // Replaces the helper's depth of -4; the shape, the tool and the feeds stay valid, so the depth
  // is the one thing left to object to.
  std::get<CncParams>(flat.params).finish_depth = 0.0f;
  const std::string issue = "Profile \"Flat\" cuts nothing: its finish depth is 0.";
  for (const GcodeExportResult& result :
       {export_single_toolpath(flat, job_for(shapes, grbl)),
        export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[0], flat}, job_for(shapes, grbl))}) {
    // Comparing the whole list also shows that the valid toolpath saved beside it adds no issue of
    // its own.
    EXPECT_EQ(result.issues, std::vector<std::string>{issue});
  }
}

// A hand-edited project may hold a Safe Z at or below the material's top,
// where every rapid between cuts would drag the tool through the stock, or
// a Home Z below it, which the program's end drops to at rapid speed; and
// any of the home position's fields takes a number out of every machine's
// travel: the save is refused, for one toolpath and for several.
TEST(SavedProgram, TravelHeightsAtOrBelowTheMaterialAreRefused) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const std::string safe = "Safe Z must be above the material (more than 0): below it the rapid moves between cuts "
                           "would drag the tool through the stock. Set it in Edit Home Position.";
  const std::string home = "Home Z must not be below the material (0 or more): the program ends with a rapid move "
                           "down to it. Set it in Edit Home Position.";
  // Builds the sentence for a height or coordinate beyond 100 m, which is 100,000 in a millimetre
  // job; the field's name is the one part that varies.
  const auto far = [](const char* name) {
    return std::string(name) +
           " is more than 100 m from the origin, out of every machine's travel, and the program moves there at "
           "rapid speed. Set it in Edit Home Position.";
  };
  // The X and Y of the home position come last and default to 0, so rows that test heights can
  // leave them out.
  struct Case {
    float safe_z;
    float home_z;
    std::vector<std::string> issues;
    float home_x = 0.0f;
    float home_y = 0.0f;
  };
  // The rows sit on both sides of each limit. Safe Z 0 is refused while 0.01 passes, and Home Z
  // may be exactly 0. A distance of 99,999 still lies within 100 m, while 200,000 does not. One
  // value can break two rules: a Safe Z of -1e6 is reported both as below the material and as too
  // far away, in that order.
  const Case cases[] = {
      {-1.0f, 10.0f, {safe}},
      {0.0f, 10.0f, {safe}},
      {5.0f, -5.0f, {home}},
      {-6.0f, -5.0f, {safe, home}},
      {0.01f, 0.0f, {}},
      {99'999.0f, 99'999.0f, {}, -99'999.0f, 99'999.0f},
      {1e6f, 1e6f, {far("Safe Z"), far("Home Z")}},
      {5.0f, 10.0f, {far("Home X"), far("Home Y")}, -1e6f, 200'000.0f},
      {-1e6f, 10.0f, {safe, far("Safe Z")}},
  };
  for (const Case& c : cases) {
    ExportJob job = job_for(shapes, grbl);
    job.safe_z = c.safe_z;
    job.home_z = c.home_z;
    job.home_x = c.home_x;
    job.home_y = c.home_y;
    const std::string what = "safe " + std::to_string(c.safe_z) + " home " + std::to_string(c.home_x) + ", " +
                             std::to_string(c.home_y) + ", " + std::to_string(c.home_z);
    for (const GcodeExportResult& result :
         {export_single_toolpath(fixture_toolpaths()[1], job), export_multiple_toolpaths(fixture_toolpaths(), job)}) {
      EXPECT_EQ(result.issues, c.issues) << what;
      // A program is returned exactly when the row expects no issues; a refused job gives no text
      // at all.
      EXPECT_EQ(result.gcode.empty(), !c.issues.empty()) << what;
    }
  }
}

// What a program writes for each cutter, read back: a V-carve's clearance
// end mill and its V-bit apart, whether the change between them is by hand
// or by a tool changer; a drill, which only plunges, fed at its plunge rate.
TEST(SavedProgram, WrittenCuttersAreReadBackFromTheBodies) {
  const auto shapes = fixture_sheet();
  // The circle is 30 mm across, far wider than the 3 mm end mill, so the clearance pass has an
  // area to cut.
  Toolpath carve = carving("Carve", {1});
  auto& v = std::get<project_store::VCarveParams>(carve.params);
  // The V-bit asks for 9 and the end mill for 4, so both must keep their own numbers. The drill
  // asks for none and gets 1, which neither of them holds.
  v.tool.tool_number = 9;
  // Set apart from the end mill's 1200, so that a reading taken from the wrong part of the body
  // would show.
  v.tool.feed_rate = 800.0f;
  v.clearance_enabled = true;
  v.emit_clearance = true;
  v.clearance_tool = cutter("3mm end mill", 3.0f, 4);
  Toolpath holes = fixture_toolpaths()[5];
  // With no cutting feed set, the 300 expected for the drill's feed can come just from its plunge
  // rate.
  std::get<DrillParams>(holes.params).tool.feed_rate = 0.0f;
  const std::vector<Toolpath> job{carve, holes};
  // "GRBL 1.1" pauses for a change by hand and "Haas" uses a changer. The body is split between
  // the two cutters at different text in each, but the readings have to be the same.
  for (const char* post : {"GRBL 1.1", "Haas"}) {
    const auto written = written_cutters(job, job_for(shapes, builtin_named(post)));
    ASSERT_EQ(written.size(), 2u);
    ASSERT_EQ(written[0].cutters.size(), 2u) << post;
    // The end mill clears first, so it stands ahead of the V-bit in cut order.
    const WrittenCutter& end_mill = written[0].cutters[0];
    const WrittenCutter& vbit = written[0].cutters[1];
    EXPECT_EQ(end_mill.name, "3mm end mill");
    EXPECT_TRUE(end_mill.clears);
    EXPECT_FALSE(vbit.clears);
    EXPECT_EQ(end_mill.tool_number, 4u);
    EXPECT_EQ(end_mill.feed, std::optional<float>(1200.0f)) << post;
    EXPECT_EQ(vbit.tool_number, 9u);
    EXPECT_EQ(vbit.feed, std::optional<float>(800.0f)) << post;
    // Asserted before it is dereferenced on the next line, since a body without feed moves in Z
    // leaves the reading empty.
    ASSERT_TRUE(vbit.lowest_z) << post;
    // The depth limit of 1 mm caps the V-bit. The tolerance allows for the rounding of coordinates
    // in the program text.
    EXPECT_NEAR(*vbit.lowest_z, -1.0f, 1e-3f) << post;
    ASSERT_EQ(written[1].cutters.size(), 1u);
    const WrittenCutter& drill = written[1].cutters[0];
    EXPECT_EQ(drill.tool_number, 1u) << "the first number no other cutter holds";
    EXPECT_EQ(drill.lowest_z, std::optional<float>(-5.0f)) << post;
    EXPECT_EQ(drill.feed, std::optional<float>(300.0f)) << post;
    EXPECT_EQ(drill.plunge, std::optional<float>(300.0f)) << post;
  }
}

// A V-carve of strokes narrower than its clearance end mill: the mill's pass
// has no cutting move, so the program neither stops for it nor checks its
// feeds, and says once that it left it out. Carved in a wide square the mill
// cuts and is loaded as before. The bodies are those the toolpaths carry at
// a save; a drill after the carve keeps the number it had.
TEST(SavedProgram, AClearanceEndMillThatClearsNothingIsLeftOut) {
  // The first shape is 1.5 mm wide, too narrow for the 3 mm end mill to enter; the second is 20 mm
  // square and gives it room.
  const std::vector<Shape> shapes = {drawing::testing::rectangle(20, 20, 1.5f, 20),
                                     drawing::testing::rectangle(60, 20, 20, 20),
                                     Shape("hole", 0, drawing::Circle{90, 20, 2})};
  const auto carve_in = [&](std::uint64_t shape, const ExportJob& job) {
    Toolpath carve;
    carve.name = "Carve word";
    project_store::VCarveParams v;
    v.tool = cutter("60 V-bit", 12.0f);
    v.tool.included_angle_deg = 60.0f;
    v.finish_depth = -2.0f;
    v.restrict_depth_enabled = true;
    v.milling_direction = "Conventional";
    v.clearance_enabled = true;
    v.emit_clearance = true;
    v.clearance_tool = cutter("3mm end mill", 3.0f);
    // A feed of 0 acts as a marker: the issue about it appears when the end mill's settings are
    // checked, and has to be absent when the mill is left out.
    v.clearance_tool->feed_rate = 0.0f;
    carve.params = v;
    carve.shape_indices = {shape};
    // The body is made from the toolpath's own settings and shapes, so this has to come after both
    // are set, and with the same job that the save will use.
    carve.gcode = core_types::SharedText(made_toolpath_body(carve, job));
    return carve;
  };
  Toolpath holes;
  holes.name = "Holes";
  DrillParams drill;
  drill.finish_depth = -5.0f;
  drill.tool = cutter("5mm drill", 5.0f);
  holes.params = drill;
  holes.shape_indices = {2};
  const std::string left_out =
      "V-carve \"Carve word\": the end mill \"3mm end mill\" clears nothing here, so it was left out of the program.";
  const std::string no_feed = "V-carve \"Carve word\": tool \"3mm end mill\" has no feed rate.";
  struct Case {
    const char* name;
    std::uint64_t shape;
    std::vector<double> tools;     // the T words of the job's program, in order
    std::size_t stops_by_hand[2];  // pauses for a change by hand: of the carve alone, of the job
  };
  // In narrow strokes the end mill's T1 disappears, yet the V-bit stays T2 and the drill T3:
  // numbers are not closed up. The remaining stop is the change from V-bit to drill. In the wide
  // square there is one stop more, from end mill to V-bit, both for the carve alone and for the
  // job.
  const std::vector<Case> cases = {
      {"narrow strokes", 0, {2, 3}, {0, 1}},
      {"a wide square", 1, {1, 2, 3}, {1, 2}},
  };
  // Appends the T words to the caller's list and returns how many blocks hold M0, the pause for a
  // change by hand.
  const auto read = [](const std::string& program, std::vector<double>& tools) {
    std::size_t stops = 0;
    for (const program_reader::Block& block : program_reader::read_program(program)) {
      if (const program_reader::Word* t = block.find('T')) tools.push_back(t->value);
      if (const program_reader::Word* m = block.find('M'); m && m->value == 0.0) ++stops;
    }
    return stops;
  };
  for (const char* post : {"GRBL 1.1", "Haas"}) {
    const bool by_hand = std::string_view(post) == "GRBL 1.1";
    for (const Case& c : cases) {
      const ExportJob job = job_for(shapes, builtin_named(post));
      const Toolpath carve = carve_in(c.shape, job);
      // Two tools in the expected list mean V-bit and drill, so the end mill was idle in this
      // case.
      const bool idle = c.tools.size() == 2;
      const std::string what = std::string(post) + ", " + c.name;
      const GcodeExportResult one = export_single_toolpath(carve, job);
      const GcodeExportResult both = export_multiple_toolpaths(std::vector<Toolpath>{carve, holes}, job);
      for (const GcodeExportResult* result : {&one, &both}) {
        // Exactly one warning is expected, not just at least one, so saying it twice in the
        // combined program would fail.
        EXPECT_EQ(std::count(result->warnings.begin(), result->warnings.end(), left_out), idle ? 1 : 0) << what;
        // In the wide square the missing feed is an issue, and the program text is still returned
        // beside it; the reads below depend on that.
        EXPECT_EQ(std::count(result->issues.begin(), result->issues.end(), no_feed), idle ? 0 : 1) << what;
      }
      std::vector<double> tools;
      std::vector<double> carve_tools;
      // A changer needs no pause, so on "Haas" the expected number of stops is 0 in both cases.
      EXPECT_EQ(read(one.gcode, carve_tools), by_hand ? c.stops_by_hand[0] : 0u) << what << "\n" << one.gcode;
      EXPECT_EQ(read(both.gcode, tools), by_hand ? c.stops_by_hand[1] : 0u) << what << "\n" << both.gcode;
      EXPECT_EQ(tools, c.tools) << what << "\n" << both.gcode;
      const WrittenToolpath written = written_cutters(std::vector<Toolpath>{carve}, job).front();
      // The expected tools include the drill, which is not part of this carve, hence one less: 1
      // cutter in narrow strokes and 2 in the wide square.
      EXPECT_EQ(written.cutters.size(), c.tools.size() - 1) << what;
      EXPECT_EQ(written.left_out, idle ? std::optional<std::string>("3mm end mill") : std::nullopt) << what;
    }
  }
}

// A profile whose tool nobody chose would be written with a tool change to
// T1, which stands for some other cutter: the save is refused instead.
TEST(SavedProgram, AProfileWithoutAToolIsRefused) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // An empty name is what marks a tool as not chosen; the diameter and feeds are filled in and do
  // not make up for it.
  Toolpath unchosen = milling("Unchosen", "Inside", cutter("", 3.175f), {1});
  const std::string issue = "Profile \"Unchosen\" has no tool: choose one in its settings.";
  for (const GcodeExportResult& result :
       {export_single_toolpath(unchosen, job_for(shapes, grbl)),
        export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[0], unchosen}, job_for(shapes, grbl))}) {
    // The valid profile beside it must not add an issue, so the list is compared whole.
    EXPECT_EQ(result.issues, std::vector<std::string>{issue});
  }
}

// Laser operations among CNC toolpaths in one program are refused by name,
// whatever the definition and wherever they stand in the cut order; the
// problems of the job stay in front.
TEST(SavedProgram, LaserOperationsAmongCncToolpathsAreRefusedByName) {
  const auto shapes = fixture_sheet();
  // Gives a laser toolpath with a valid shape and a body that cuts, so that its place among CNC
  // toolpaths is the reason for the refusal.
  const auto laser = [](std::string name) {
    Toolpath t;
    t.name = std::move(name);
    LaserParams params;
    params.cut_speed = 100.0f;
    t.params = params;
    t.shape_indices = {0};
    t.gcode = core_types::SharedText(std::string("G1 X1 S5 F100\n"));
    return t;
  };
  const Toolpath inside = fixture_toolpaths()[1];
  types::PostProcessor broken = builtin_named("GRBL 1.1");
  broken.footer.sequence.clear();
  const std::string one =
      "Laser operation \"Engrave\" cannot be saved in one program with CNC toolpaths: the laser and the spindle "
      "need programs of their own. Save it in a separate file.";
  // The third row checks the wording for several names: they are joined with commas and a final
  // "and", in cut order, and the sentence changes to the plural. The second row shows that
  // choosing a laser definition does not make the mix acceptable.
  const struct {
    const char* what;
    std::vector<Toolpath> toolpaths;
    const types::PostProcessor* post;
    std::vector<std::string> issues;
  } cases[] = {
      {"after a profile", {inside, laser("Engrave")}, &builtin_named("GRBL 1.1"), {one}},
      {"first, on a laser definition", {laser("Engrave"), inside}, &builtin_named("GRBL 1.1 Laser"), {one}},
      {"three around two CNC toolpaths",
       {laser("Mark"), inside, laser("Cut"), fixture_toolpaths()[5], laser("Score")},
       &builtin_named("GRBL 1.1"),
       {"Laser operations \"Mark\", \"Cut\" and \"Score\" cannot be saved in one program with CNC toolpaths: "
        "the laser and the spindle need programs of their own. Save them in a separate file."}},
  };
  for (const auto& c : cases) {
    const GcodeExportResult result =
        format_multiple_toolpaths_with_post_processor_export(c.toolpaths, job_for(shapes, *c.post));
    // A mixed job is refused outright; the CNC part is not saved on its own.
    EXPECT_EQ(result.gcode, "") << c.what;
    EXPECT_EQ(result.issues, c.issues) << c.what;
  }
  const std::vector<Toolpath> mixed = {inside, laser("Engrave")};
  const GcodeExportResult checked =
      format_multiple_toolpaths_with_post_processor_export(mixed, job_for(shapes, broken));
  // Two entries are indexed below: the definition's problem first, then the refusal of the mix.
  ASSERT_EQ(checked.issues.size(), 2u);
  EXPECT_TRUE(checked.issues[0].starts_with("Post-processor: ")) << checked.issues[0];
  EXPECT_EQ(checked.issues[1], one);
}

// A header or footer whose placeholders multiply a long value past the bound
// of one block is refused by the post-processor's name, with no program,
// before that text is made: here a hundred job names of 100 kB each.
TEST(SavedProgram, AHeaderOrFooterWritingTooMuchIsRefusedByThePostsName) {
  const auto shapes = fixture_sheet();
  const Toolpath inside = fixture_toolpaths()[1];
  Toolpath engrave;
  engrave.name = "Engrave";
  LaserParams engrave_params;
  engrave_params.cut_speed = 100.0f;
  engrave.params = engrave_params;
  engrave.shape_indices = {0};
  engrave.gcode = core_types::SharedText(std::string("G1 X1 S5 F100\n"));
  std::string names;
  // One added template repeats the name 100 times. With a name of 100,000 characters that makes
  // about 10 MB, well over the 4 MB allowed for one block.
  for (int k = 0; k < 100; ++k) names += "({name})\n";
  const std::string long_name(100'000, 'n');
  // Works on a copy of the built-in definition, and adds the long template to its header or to its
  // footer.
  const auto with = [&](const char* post, bool in_header) {
    types::PostProcessor p = builtin_named(post);
    (in_header ? p.header.sequence : p.footer.sequence).push_back(names);
    return p;
  };
  // The cases below hold references to these entries, so the array has to stay alive for as long
  // as they are used.
  const types::PostProcessor posts[] = {with("GRBL 1.1", true), with("GRBL 1.1", false),
                                        with("GRBL 1.1 Laser", true), with("GRBL 1.1 Laser", false)};
  const struct {
    const char* what;
    const types::PostProcessor& post;
    std::vector<Toolpath> toolpaths;
  } cases[] = {
      {"milling header", posts[0], {inside}},
      {"milling footer", posts[1], {inside}},
      {"milling header, two toolpaths", posts[0], {inside, fixture_toolpaths()[5]}},
      {"milling footer, two toolpaths", posts[1], {inside, fixture_toolpaths()[5]}},
      {"laser header", posts[2], {engrave}},
      {"laser footer", posts[3], {engrave}},
  };
  // Milling and laser programs are written in different ways, for one toolpath or several; the
  // refusal has to read the same in each case, with no second issue beside it.
  for (const auto& c : cases) {
    ExportJob job = job_for(shapes, c.post);
    job.job_name = long_name;
    const std::string refusal = "The post-processor \"" + c.post.meta.name +
                                "\" writes more than 4 MB for one block of its program; check its header and "
                                "footer templates.";
    // A case with one toolpath goes through the single export and a longer one through the
    // combined export, so both are covered by the same table.
    const GcodeExportResult result =
        c.toolpaths.size() == 1 ? format_single_toolpath_with_post_processor_export(c.toolpaths[0], job)
                                : format_multiple_toolpaths_with_post_processor_export(c.toolpaths, job);
    EXPECT_EQ(result.gcode, "") << c.what;
    EXPECT_EQ(result.issues, std::vector<std::string>{refusal}) << c.what;
  }
}

// A toolpath whose settings hold a NaN or an infinity is refused before any
// body is made: no program, and the issue names the toolpath and the field,
// alone or among others.
TEST(SavedProgram, NonFiniteSettingsAreRefusedWithTheirName) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const std::string issue = "Toolpath \"Holes\" has an invalid depth.";
  // One comparison would not catch these three: NaN is false against whatever it is compared with,
  // while negative infinity passes a test for a depth below 0.
  for (const float depth : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
    std::vector<Toolpath> job = fixture_toolpaths();
    std::get<DrillParams>(job[5].params).finish_depth = depth;
    // The refusal has to come before the drilling style matters, so pecking is tried both ways.
    for (const bool peck : {false, true}) {
      std::get<DrillParams>(job[5].params).peck_enabled = peck;
      const auto single = format_single_toolpath_with_post_processor_export(job[5], job_for(shapes, grbl));
      EXPECT_EQ(single.gcode, "") << depth;
      EXPECT_EQ(single.issues, std::vector<std::string>{issue}) << depth;
      const auto all = format_multiple_toolpaths_with_post_processor_export(job, job_for(shapes, grbl));
      EXPECT_EQ(all.gcode, "") << depth;
      // The five valid toolpaths in the list are not saved without the sixth, and they add no
      // issues.
      EXPECT_EQ(all.issues, std::vector<std::string>{issue}) << depth;
    }
  }
}

// Work refused as too large to finish is an issue that says why, alone: the
// comment lines of regenerated bodies are taken out, the refusal is not.
TEST(SavedProgram, WorkTooLargeToFinishIsAnIssueWithItsReason) {
  std::vector<Shape> shapes = fixture_sheet();
  // The centre lies at X 1,000,000, which is 1 km in this millimetre job and ten times the limit
  // of 100 m. The shape gets index 7.
  shapes.push_back(Shape("far", 0, drawing::Circle{1e6f, 0, 10}));
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const Toolpath far = milling("Far", "Outside", cutter("6mm end mill", 6.0f), {7});
  ToolInfo fine = cutter("6mm end mill", 6.0f);
  // At 0.00001 per level, a depth of 100 would take ten million levels, against the 100,000
  // allowed.
  fine.step_down = 1e-5f;
  Toolpath deep = milling("Deep", "Outside", fine, {0});
  std::get<CncParams>(deep.params).finish_depth = -100.0f;
  Toolpath passes;
  passes.name = "Passes";
  LaserParams laser;
  laser.operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  laser.cut_speed = 1000.0f;
  // This fits an unsigned 32-bit number, but the lines of all passes would not: two lines per pass
  // already make 8,000,000,000. The image is just two pixels, so the number of passes alone makes
  // the work too large.
  laser.passes = 4'000'000'000u;
  passes.params = laser;
  passes.laser_raster_image = project_store::PersistedLaserLuma{2, 1, {0, 255}};
  passes.laser_raster_world_bounds = std::array<float, 4>{0, 0, 2, 1};
  const types::PostProcessor& laser_post = builtin_named("GRBL 1.1 Laser");

  const struct {
    const char* name;
    GcodeExportResult result;
    std::string issue;
  } cases[] = {
      {"a shape 1 km out", export_single_toolpath(far, job_for(shapes, grbl)),
       "Toolpath \"Far\" was not made: this shape reaches more than 100 m from the origin, so check its coordinates."},
      {"steps of 0.00001 mm", export_single_toolpath(deep, job_for(shapes, grbl)),
       "Toolpath \"Deep\" was not made: this cut would need more than 100000 depth levels, so check the step-down "
       "and the depth."},
      {"among other toolpaths", export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[1], far},
                                                          job_for(shapes, grbl)),
       "Toolpath \"Far\" was not made: this shape reaches more than 100 m from the origin, so check its coordinates."},
      {"an image in 4,000,000,000 passes",
       export_single_toolpath(passes, job_for(shapes, laser_post)),
       "Toolpath \"Passes\" was not made: this engraving would need more than 20000000 lines, so check the number of "
       "passes."},
  };
  // Each result must hold the reason and nothing else. In particular, the refused body must not
  // also be reported as having no shapes to cut.
  for (const auto& c : cases) EXPECT_EQ(c.result.issues, std::vector<std::string>{c.issue}) << c.name;
}

// What a generator left out of a body that still cuts is listed as a
// warning with the program, which does not carry the warning line.
TEST(SavedProgram, LeftOutWorkIsAWarningAndNotAProgramLine) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // A generator writes the warning as a comment line in the body. The saved result turns it into a
  // sentence that starts with the toolpath's name and drops the parentheses and the word
  // "Warning".
  const std::string warning_line = "(Warning: Rest machining of \"oval\" was left out. The offset failed.)\n";
  const std::string warning = "Toolpath \"Pocket\": Rest machining of \"oval\" was left out. The offset failed.";
  // The warning stands between two moves, so taking it out must leave the lines on both sides in
  // place.
  const Toolpath pocket = milling("Pocket", "Pocket", cutter("3mm end mill", 3.0f), {6},
                                  "(Pocket)\nG0 X150 Y120\nG1 Z-1 F300\n" + warning_line + "G1 X160 Y120 F1200\n");
  // With the warning taken out nothing is left of this body, so it counts as having nothing to
  // cut, while the warning itself is still passed on.
  const Toolpath only_warning = milling("Pocket", "Pocket", cutter("3mm end mill", 3.0f), {6}, warning_line);
  const struct {
    const char* name;
    GcodeExportResult result;
    std::vector<std::string> issues;
  } cases[] = {
      {"alone", export_single_toolpath(pocket, job_for(shapes, grbl)), {}},
      {"among others", export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[1], pocket},
                                                 job_for(shapes, grbl)),
       {}},
      {"nothing else in the body", export_single_toolpath(only_warning, job_for(shapes, grbl)),
       {"Toolpath \"Pocket\" has no shapes to cut."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.warnings, std::vector<std::string>{warning}) << c.name;
    EXPECT_EQ(c.result.issues, c.issues) << c.name;
    EXPECT_EQ(c.result.gcode.find("Warning"), std::string::npos) << c.name << "\n" << c.result.gcode;
  }
  // The move to X160 follows the warning line in the stored body, which shows that the rest of the
  // body was kept.
  EXPECT_NE(cases[0].result.gcode.find("X160"), std::string::npos) << cases[0].result.gcode;
}

TEST(SavedProgram, QrCodeWithModulesNarrowerThanTheToolIsWarnedAbout) {
  // "QUARN" spans 21 modules: 40 mm gives 1.905 mm modules.
  qr_code::StoredQrCode record;
  record.payload = "QUARN";
  record.ecc = qr_code::QrEcLevel::Low;
  // The code is 40 mm across and 21 modules wide, and 40 / 21 gives the 1.905 mm quoted in the
  // warning.
  auto built = qr_code::rebuild_qr_region_geometry(record, 150.0f, 50.0f, 40.0f, 0.0f);
  ASSERT_TRUE(built.ok()) << built.message();
  auto shapes = fixture_sheet();
  shapes.emplace_back("code", 0, std::move(built).value());
  shapes.back().vector_group_id = 1;
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // The 3.175 mm tool is wider than a module. This is a warning and not an issue, because the
  // outline can still be cut with some detail lost.
  const GcodeExportResult result =
      export_single_toolpath(milling("QR", "Outside", cutter("1/8in end mill", 3.175f), {7}), job_for(shapes, grbl));
  EXPECT_TRUE(result.issues.empty());
  const std::string warning =
      "Toolpath \"QR\": Shape \"code\": the 3.175 mm tool is wider than the QR code's 1.905 mm modules, so small "
      "details will be lost.";
  EXPECT_EQ(result.warnings, std::vector<std::string>{warning});
  EXPECT_EQ(result.gcode.find("Warning"), std::string::npos) << result.gcode;
}

TEST(SavedProgram, EveryShapeTheToolDoesNotFitIsListed) {
  // Three shapes, of which the small hole is narrower than the 6 mm cutter:
  // the other two are cut, and the hole is named with the reason.
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // A missing reason means that just the start of the sentence is compared, up to the shape's
  // name.
  const struct {
    const char* type;
    const char* reason;
  } cases[] = {
      {"Inside", "tool too large for this circle"},
      {"Pocket", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Shape 4 is a hole of radius 2, so 4 mm across, and a 6 mm cutter cannot enter it. The circle
    // and the hexagon have room.
    const Toolpath three = milling("Three", c.type, cutter("6mm end mill", 6.0f), {1, 3, 4});
    for (const GcodeExportResult& result :
         {export_single_toolpath(three, job_for(shapes, grbl)),
          export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[2], three}, job_for(shapes, grbl))}) {
      EXPECT_TRUE(result.issues.empty());
      ASSERT_EQ(result.warnings.size(), 1u) << result.gcode;
      const std::string lead = "Toolpath \"Three\": Shape \"hole a\" skipped: ";
      EXPECT_TRUE(result.warnings[0].starts_with(lead)) << result.warnings[0];
      if (c.reason) { EXPECT_EQ(result.warnings[0], lead + c.reason + "."); }
      EXPECT_EQ(result.gcode.find("Warning"), std::string::npos) << result.gcode;
      // The notice is written as a comment in the body and must be lifted out whole, so neither of
      // its words may remain in the program.
      EXPECT_EQ(result.gcode.find("skipped"), std::string::npos) << result.gcode;
    }
  }
}

// A pocket of an open polyline would cut along the line; it is left out
// and named instead, alone or beside a shape that is pocketed.
TEST(SavedProgram, AnOpenPolylineIsNotPocketedButListed) {
  const auto shapes = fixture_sheet();
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const std::string warning =
      "Toolpath \"Pockets\": Shape \"line\" skipped: the polyline is not closed, so it has no inside to pocket.";
  const Toolpath alone = milling("Pockets", "Pocket", cutter("3mm end mill", 3.0f), {2});
  // The line is listed ahead of the circle, so a generator that stopped at the first shape it
  // cannot pocket would leave the circle uncut.
  const Toolpath beside = milling("Pockets", "Pocket", cutter("3mm end mill", 3.0f), {2, 1});
  const struct {
    const char* what;
    GcodeExportResult result;
    std::vector<std::string> issues;
  } cases[] = {
      {"alone", export_single_toolpath(alone, job_for(shapes, grbl)), {"Toolpath \"Pockets\" has no shapes to cut."}},
      {"beside a circle", export_single_toolpath(beside, job_for(shapes, grbl)), {}},
      {"beside a circle, after another toolpath",
       export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[1], beside}, job_for(shapes, grbl)),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.warnings, std::vector<std::string>{warning});
    EXPECT_EQ(c.result.issues, c.issues);
    EXPECT_EQ(c.result.gcode.find("Polyline"), std::string::npos) << c.result.gcode;
  }
  // The circle is pocketed (around X 110); nothing is cut along the line
  // (X 10 to 70).
  const std::vector<std::string> lines = lines_of(cases[1].result.gcode);
  std::size_t cuts = 0;
  for (const std::string& line : lines) {
    // G17 begins with the same two characters but has no X word, so it is passed over. Arcs are
    // not looked at here.
    if (!line.starts_with("G1") || line.find('X') == std::string::npos) continue;
    ++cuts;
    // The number right after the X is read, up to the next character that cannot belong to it. The
    // circle lies at X 95 to 125 and the line ends at X 70, so 90 separates the two.
    EXPECT_GT(std::stof(line.substr(line.find('X') + 1)), 90.0f) << line;
  }
  // Without this, a program with no straight cuts would pass the loop above without a single
  // check.
  EXPECT_GT(cuts, 0u);
}

// An open polyline inside a pocketed rectangle is no island: the rectangle
// is cleared whole, as if the line were not selected, and the line is named.
TEST(SavedProgram, AnOpenPolylineInsideAPocketIsNoIsland) {
  std::vector<Shape> shapes = fixture_sheet();
  drawing::Polyline inside;
  // The three points lie inside the rectangle, which covers X 10 to 70 and Y 10 to 50. If the line
  // were closed in passing, it would form a triangle and leave an island standing.
  inside.points = {{30, 20}, {50, 20}, {40, 40}};
  shapes.push_back(Shape("inner line", 0, inside));
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const ToolInfo tool = cutter("3mm end mill", 3.0f);
  const GcodeExportResult whole = export_single_toolpath(milling("Pocket", "Pocket", tool, {0}), job_for(shapes, grbl));
  const GcodeExportResult with_line =
      export_single_toolpath(milling("Pocket", "Pocket", tool, {0, shapes.size() - 1}), job_for(shapes, grbl));
  EXPECT_TRUE(with_line.issues.empty());
  EXPECT_EQ(with_line.warnings,
            std::vector<std::string>{"Toolpath \"Pocket\": Shape \"inner line\" skipped: the polyline is not "
                                     "closed, so it has no inside to pocket."});
  // The whole programs are compared, so the ignored line may not change even the order or the
  // start of the cuts.
  EXPECT_EQ(with_line.gcode, whole.gcode);
}

// Open lines have no inside: a pocket or a V-carve of an arc, an open
// joined path or an open polyline cuts nothing along them, and each is
// named with the saved program beside the circle that is cut.
TEST(SavedProgram, OpenLinesAreNotPocketedOrCarvedButListed) {
  std::vector<Shape> shapes = fixture_sheet();
  // Half a circle, from angle 0 to pi with radius 20 about (40, 140). It stays between X 20 and
  // 60, clear of the limit of 90 used below.
  shapes.push_back(Shape("arc", 0, drawing::Arc{40, 140, 20, 0.0f, 3.14159265f, false, 0}));
  drawing::JoinedPath hook;
  // Three sides of a box with the top left open: the path starts at (10, 160) and ends at (60,
  // 160), so its ends do not meet.
  hook.segments = {drawing::LineSegment{{10, 160}, {10, 130}}, drawing::LineSegment{{10, 130}, {60, 130}},
                   drawing::LineSegment{{60, 130}, {60, 160}}};
  shapes.push_back(Shape("hook", 0, hook));
  // Taken after both shapes are added, which makes the arc index 7 and the path index 8.
  const std::uint64_t arc = shapes.size() - 2;
  const std::uint64_t path = shapes.size() - 1;
  const Toolpath carve = carving("Carve", {2, 1});
  const ToolInfo tool = cutter("3mm end mill", 3.0f);
  // A switched island far from every shape sends the pocket through the
  // manually tuned fills.
  Toolpath tuned = milling("Pockets", "Pocket", tool, {1, 2, arc, path});
  tuned.pocket_manual_toggles = {{{{500, 500}, {501, 500}, {501, 501}}, {}, false}};
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const struct {
    const char* what;
    Toolpath toolpath;
    std::vector<std::string> warnings;
  } cases[] = {
      {"arc pocket",
       milling("Pockets", "Pocket", tool, {arc, 1}),
       {"Toolpath \"Pockets\": Shape \"arc\" skipped: the arc is not closed, so it has no inside to pocket."}},
      {"joined path pocket",
       milling("Pockets", "Pocket", tool, {path, 1}),
       {"Toolpath \"Pockets\": Shape \"hook\" skipped: the joined path is not closed, so it has no inside to pocket."}},
      {"each after the other",
       milling("Pockets", "Pocket", tool, {1, arc, path}),
       {"Toolpath \"Pockets\": Shape \"arc\" skipped: the arc is not closed, so it has no inside to pocket.",
        "Toolpath \"Pockets\": Shape \"hook\" skipped: the joined path is not closed, so it has no inside to pocket."}},
      {"with tuned islands",
       tuned,
       {"Toolpath \"Pockets\": Shape \"line\" skipped: the polyline is not closed, so it has no inside to pocket.",
        "Toolpath \"Pockets\": Shape \"arc\" skipped: the arc is not closed, so it has no inside to pocket.",
        "Toolpath \"Pockets\": Shape \"hook\" skipped: the joined path is not closed, so it has no inside to "
        "pocket."}},
      {"polyline V-carve", carve, {"Toolpath \"Carve\": Shape \"line\" skipped: an open line encloses nothing to carve."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GcodeExportResult result = export_single_toolpath(c.toolpath, job_for(shapes, grbl));
    EXPECT_TRUE(result.issues.empty()) << result.issues.front();
    // The warnings come in the order in which the toolpath lists its shapes, and the circle gets
    // none.
    EXPECT_EQ(result.warnings, c.warnings);
    // The circle is cut (around X 110); nothing is cut along the lines
    // (X 10 to 70).
    std::size_t cuts = 0;
    // Straight cuts are checked for X above 90, because the line, the arc and the hook all end at
    // X 70 or less.
    for (const std::string& line : lines_of(result.gcode)) {
      if (!line.starts_with("G1") || line.find('X') == std::string::npos) continue;
      ++cuts;
      EXPECT_GT(std::stof(line.substr(line.find('X') + 1)), 90.0f) << line;
    }
    // Makes sure that the loop had cuts to check, so an uncarved or unpocketed circle cannot pass.
    EXPECT_GT(cuts, 0u);
  }
}

TEST(SavedProgram, EveryShapeAVcarveLeavesOutIsListed) {
  // Three shapes, of which a rectangle drawn without height has nothing to
  // carve: the other two are carved, and it is named with the reason.
  std::vector<Shape> shapes = fixture_sheet();
  // The height is not set, so the rectangle has a width of 30 but no area.
  drawing::Square flat;
  flat.center_x = 40;
  flat.center_y = 120;
  flat.width = 30;
  shapes.push_back(Shape("flat", 0, flat));
  // The flat shape stands between two that can be carved, which shows that leaving it out does not
  // end the work on the shapes after it.
  const Toolpath carve = carving("Carve", {0, shapes.size() - 1, 1});
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  const GcodeExportResult result = export_single_toolpath(carve, job_for(shapes, grbl));
  EXPECT_TRUE(result.issues.empty()) << result.issues.front();
  EXPECT_EQ(result.warnings,
            std::vector<std::string>{"Toolpath \"Carve\": Shape \"flat\" skipped: the shape encloses no area to carve."});
  EXPECT_EQ(result.gcode.find("Warning"), std::string::npos) << result.gcode;
  // Warnings alone would not prove that something was carved, so the program must contain at least
  // one feed move.
  EXPECT_NE(result.gcode.find("G1 "), std::string::npos) << result.gcode;
}

TEST(SavedProgram, ALetterTheToolDoesNotFitIsListed) {
  // A circle, a hexagon and a small label cut Inside with a 6 mm cutter:
  // the letters are narrower than the cutter, the other two are cut.
  std::vector<Shape> shapes = fixture_sheet();
  drawing::Text label;
  label.text = "IO";
  label.font_type = fonts::OpenSansRegular{};
  // At this size the strokes of the letters are narrower than the 6 mm cutter.
  label.font_size = 4.0f;
  label.line_height = 1.2f;
  label.center_x = 80.0f;
  label.center_y = 140.0f;
  shapes.emplace_back("label", 0, label);
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // The label was appended last and is cut after the circle and the hexagon.
  const Toolpath three = milling("Three", "Inside", cutter("6mm end mill", 6.0f), {1, 3, shapes.size() - 1});
  for (const GcodeExportResult& result :
       {export_single_toolpath(three, job_for(shapes, grbl)),
        export_multiple_toolpaths(std::vector<Toolpath>{fixture_toolpaths()[2], three}, job_for(shapes, grbl))}) {
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"Toolpath \"Three\": Shape \"label\" skipped: tool too large to fit inside a "
                                       "character."})
        << result.gcode;
    EXPECT_EQ(result.gcode.find("Warning"), std::string::npos) << result.gcode;
    // Also looks for the capitalised "Skipped", so that no notice about a letter stays behind in
    // the program.
    EXPECT_EQ(result.gcode.find("Skipped"), std::string::npos) << result.gcode;
  }
}

TEST(SavedProgram, ManualVbitMessageGoesBackBeforeThePause) {
  const types::PostProcessor& grbl = builtin_named("GRBL 1.1");
  // The body already holds the change as a save writes it, with spindle stop, pause, T2 and
  // restart, but without the message for the operator.
  const std::string body = "G1 X1 Y1 Z-1 F100\nG0 Z5\nM5\nM0\nT2\nG0 Z5\nM3 S16000\nG1 X2 Y2 Z-1 F100\n";
  const std::string with = post_body(body, grbl, Unit::Millimeter, VbitChange{"V-bit (60)", 2, 16000});
  // The message lands between M5 and M0, so the operator can read it when the machine stops. The
  // parentheses of "V-bit (60)" are removed, because the message is itself a comment in
  // parentheses.
  EXPECT_NE(with.find("M5\n(Tool 2: load V-bit 60, set Z zero, then resume)\nM0\nT2\n"), std::string::npos) << with;
  // A definition with no comment style has no way to carry the message, so the pause stays and
  // nothing is put in front of it.
  types::PostProcessor quiet = grbl;
  quiet.format.comment_style = types::CommentStyle::None;
  EXPECT_NE(post_body(body, quiet, Unit::Millimeter, VbitChange{"V-bit", 2, 16000}).find("M5\nM0\nT2\n"),
            std::string::npos);
  // The same body without a V-bit change gets no message, although it contains an M0.
  EXPECT_EQ(post_body(body, grbl, Unit::Millimeter, std::nullopt).find("(Tool"), std::string::npos);
}

// --- every router definition reads back ----------------------------------------------------

// The lead notes still held by each worker of the shared pool: every thread
// takes one job, so each worker hands over its own.
std::size_t lead_notes_left_on_workers() {
  WorkerPool& pool = shared_worker_pool();
  // One job more than the pool has threads, because the calling thread works on the run as well.
  // With 8 threads that is 9 jobs.
  const int threads = static_cast<int>(pool.threads()) + 1;
  const std::thread::id own = std::this_thread::get_id();
  // Counts the threads that hold a job, so that each can wait for the others. Without the wait a
  // quick worker could take a second job and leave another worker's notes unseen.
  std::atomic<int> arrived{0};
  std::atomic<std::size_t> left{0};
  pool.run(static_cast<std::size_t>(threads), [&](std::size_t) {
    // Taking the notes also removes them, so calling this function clears the workers as well as
    // counting what they held.
    const std::size_t held = ramp::take_lead_adjustments().size();
    // The calling thread's notes are taken too but not counted; the question is what stays behind
    // on the workers.
    if (std::this_thread::get_id() != own) left += held;
    ++arrived;
    // The wait ends after 10 seconds even if some thread never arrives, so a busy machine slows
    // the test down instead of hanging it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived.load() < threads && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  });
  return left.load();
}

TEST(SavedProgram, LeadNotesOfBodiesMadeOnWorkersAreNotKeptThere) {
  const std::vector<Shape> shapes = fixture_sheet();
  const ExportJob job = job_for(shapes, builtin_named("GRBL 1.1"));
  // Leads far longer than the hexagon is wide are shortened, which each
  // body made notes.
  std::vector<Toolpath> toolpaths;
  // Many bodies in one save, so that the work is spread over the pool's threads and not done by
  // the calling thread alone.
  for (int k = 0; k < 24; ++k) {
    Toolpath inside = milling("Inside " + std::to_string(k), "Inside", cutter("3mm end mill", 3.0f), {3});
    auto& cnc = std::get<CncParams>(inside.params);
    cnc.lead_in_enabled = true;
    cnc.lead_out_enabled = true;
    // The hexagon has a radius of 20, so it is 40 mm across its corners and has no room for a lead
    // of 60.
    cnc.lead_length = 60.0f;
    toolpaths.push_back(std::move(inside));
  }
  ramp::clear_lead_adjustments();
  // Checks the premise first: a single save leaves notes on the calling thread, so these toolpaths
  // do produce them. Without that, finding none on the workers would mean nothing.
  ASSERT_FALSE(format_single_toolpath_with_post_processor_export(toolpaths.front(), job).gcode.empty());
  ASSERT_FALSE(ramp::take_lead_adjustments().empty());

  // Called for its side effect: it clears notes that earlier work may have left on the workers, so
  // that the count below belongs to this save.
  lead_notes_left_on_workers();
  ASSERT_FALSE(format_multiple_toolpaths_with_post_processor_export(toolpaths, job).gcode.empty());
  EXPECT_EQ(lead_notes_left_on_workers(), 0u);
  // Leaves the calling thread without notes, so that later tests on it do not inherit them.
  ramp::clear_lead_adjustments();
}

struct ReadBack {
  // Each entry is the block's line number and the text that the reader could not make sense of.
  std::vector<std::string> unknown;
  // Height at the end of the last block with an X or Y word; empty when the program has no such
  // block.
  std::optional<double> z_at_last_move_across;
};

// Walks the program as a controller: absolute and incremental Z, and moves
// in machine coordinates or to a stored home, which end at the top of Z.
ReadBack read_back(std::string_view program) {
  ReadBack out;
  // The real height of machine zero or a stored home is not known here. Infinity stands for it, so
  // it passes as above whatever safe Z the job has.
  const double top = std::numeric_limits<double>::infinity();
  // A move across before the first Z word counts as made at the top.
  double z = top;
  bool incremental = false;
  for (const auto& block : program_reader::read_program(program)) {
    for (const std::string& u : block.unknown) out.unknown.push_back(std::to_string(block.line) + ": " + u);
    // Reset for each block, since it applies to the block that holds G53, G28 or G30, while G90
    // and G91 stay in force until changed.
    bool machine = false;
    for (const auto& w : block.words) {
      if (w.letter != 'G') continue;
      if (w.value == 90) incremental = false;
      if (w.value == 91) incremental = true;
      if (w.value == 53 || w.value == 28 || w.value == 30) machine = true;
    }
    // Tested ahead of the Z word, because a Z in such a block is not in the program's coordinates:
    // "G53 G0 Z0" goes to the top and not to the material's surface.
    if (machine) {
      z = top;
    } else if (const auto* zw = block.find('Z')) {
      // With G91 in force a Z of -2 at height 5 gives 3. From the top the sum stays infinite, so a
      // relative move there does not produce a false height.
      z = incremental ? z + zw->value : zw->value;
    }
    // Z is updated first, so a block that moves in X and Z together is judged by the height it
    // ends at.
    if (block.find('X') || block.find('Y')) out.z_at_last_move_across = z;
  }
  return out;
}

TEST(SavedProgram, EveryRouterDefinitionReadsBack) {
  const auto shapes = fixture_sheet();
  const post_processor::manager::PostProcessorManager registry;
  // The list holds pointers to definitions, so the registry they came from has to stay alive
  // through the loop.
  const auto routers = registry.get_available_for_machine(core_types::machine::MachineType::CNCRouter);
  // Pins the number of definitions that the loop covers; adding a built-in router definition means
  // raising it.
  EXPECT_EQ(routers.size(), 24u);
  const auto toolpaths = fixture_toolpaths();
  for (const types::PostProcessor* post : routers) {
    const ExportJob job = job_for(shapes, *post);
    // Seven programs per definition: the six toolpaths together, then each one alone.
    std::vector<GcodeExportResult> programs = {
        format_multiple_toolpaths_with_post_processor_export(toolpaths, job)};
    for (const Toolpath& t : toolpaths) programs.push_back(format_single_toolpath_with_post_processor_export(t, job));
    for (const GcodeExportResult& result : programs) {
      const std::string& name = post->meta.name;
      EXPECT_TRUE(result.issues.empty()) << name << ": " << result.issues.front();
      ASSERT_FALSE(result.gcode.empty()) << name;
      const ReadBack back = read_back(result.gcode);
      EXPECT_TRUE(back.unknown.empty()) << name << ": " << back.unknown.front() << "\n" << result.gcode;
      ASSERT_TRUE(back.z_at_last_move_across.has_value()) << name;
      // The last move across is the one nearest the program's end, where the tool returns home. It
      // has to be at safe Z or above, so that the return cannot drag through the work.
      EXPECT_GE(*back.z_at_last_move_across, job.safe_z) << name << "\n" << result.gcode;
    }
  }
  // The combined program changes tools twice (6 mm, 3 mm, drill) and the tabs rise over the outside.
  const auto combined = export_multiple_toolpaths(toolpaths, job_for(shapes, builtin_named("GRBL 1.1")));
  // The newlines on both sides make this a line of its own, so a longer number such as T20 does
  // not match.
  EXPECT_NE(combined.gcode.find("\nT2\n"), std::string::npos);
  EXPECT_NE(combined.gcode.find("\nT3\n"), std::string::npos);
  EXPECT_NE(combined.gcode.find("Z-2.500"), std::string::npos) << "tab top at 4 - 1.5";
}

// --- raster bounds --------------------------------------------------------------------------

std::vector<Shape> raster_sheet() {
  // The two images differ in position, size, mirroring, quarter turns and rotation, so taking the
  // wrong one shows up in each field checked.
  drawing::RasterImage first{10, 20, 30, 40, 1.0f, true, 3, 15.0f};
  drawing::RasterImage second{0, 0, 5, 5, 1.0f, false, 0, 0.0f};
  return {Shape("circle", 0, drawing::Circle{1, 1, 2}), Shape("photo", 0, first), Shape("logo", 0, second)};
}

// A default laser toolpath with a one-pixel image. It has no bounds yet, so bounds found after the
// call were set by it.
Toolpath laser_image_toolpath(std::vector<std::uint64_t> indices) {
  Toolpath t;
  t.params = project_store::LaserParams{};
  t.laser_raster_image = project_store::PersistedLaserLuma{1, 1, {128}};
  t.shape_indices = std::move(indices);
  return t;
}

TEST(SyncRasterBounds, TakesTheFirstRasterImageAmongTheToolpathsShapes) {
  // Index 99 lies beyond the sheet and 0 is a circle, so both are passed over. Shape 1 is the
  // first image, and shape 2, also an image, must be ignored.
  Toolpath t = laser_image_toolpath({99, 0, 1, 2});
  sync_toolpath_laser_raster_bounds_from_drawing(t, raster_sheet());
  ASSERT_TRUE(t.laser_raster_world_bounds.has_value());
  // The shape gives a corner and a size, while the bounds hold two corners: 10 + 30 = 40 and 20 +
  // 40 = 60. The rotation does not enlarge them.
  EXPECT_EQ(*t.laser_raster_world_bounds, (std::array<float, 4>{10, 20, 40, 60}));
  EXPECT_EQ(t.laser_raster_rotation, 15.0f);
  EXPECT_EQ(t.laser_raster_quarter_turns, 3u);
  EXPECT_TRUE(t.laser_raster_mirrored);
}

TEST(SyncRasterBounds, LeavesOtherToolpathsAlone) {
  const auto shapes = raster_sheet();
  // Each of the three toolpaths misses one condition: this one has no image, the next is not a
  // laser toolpath, and the last refers to a circle and to an index past the three shapes.
  Toolpath no_image = laser_image_toolpath({1});
  no_image.laser_raster_image.reset();
  Toolpath not_laser = laser_image_toolpath({1});
  not_laser.params = project_store::CncParams{};
  Toolpath no_raster_shape = laser_image_toolpath({0, 7});
  for (Toolpath* t : {&no_image, &not_laser, &no_raster_shape}) {
    // The whole toolpath is copied and compared afterwards, so a change to some other field would
    // be noticed as well as one to the bounds.
    const Toolpath before = *t;
    sync_toolpath_laser_raster_bounds_from_drawing(*t, shapes);
    EXPECT_EQ(*t, before);
  }
}

}  // namespace format_toolpaths_for_saving_tests
}  // namespace core::gcode::format_toolpaths_for_saving
