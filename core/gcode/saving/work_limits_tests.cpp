/*
 * Hands the G-code generators jobs that take a few numbers to describe but would be enormous to
 * carry out, and checks that they answer with a "(Skipped: ...)" comment line. Small fixture
 * functions turn those numbers into a job and return the program text; skipped_reason then reads
 * the reason back out of that text. The tests are tables whose rows hold a deferred call and the
 * expected result, so a job starts when its row is reached. Several limits can apply to one job,
 * so changing a fixture default can change which reason a row gets. Companion rows just inside the
 * limits look for a line of finished work, and the last tests check the counting and text helpers
 * directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gcode/cnc_tabs/tab_rewrite.hpp"
#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/output/drill_output.hpp"
#include "core/gcode/output/fluting.hpp"
#include "core/gcode/pocket/circle_pocket.hpp"
#include "core/gcode/output/selected_shapes.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/shapes/testing/shape_makers.hpp"
#include "core_types/units.hpp"

namespace core::gcode::work_limits {
namespace work_limits_tests {

using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::rectangle;
namespace ps = core::project_store;

// --- fixtures ------------------------------------------------------------------------------

// A 3 mm end mill cutting outside, 2 mm deep in 1 mm steps, millimetres.
gcode::GCodeConfig outside_config() {
  // The base that the milling fixtures copy and then adjust. At these values a profile has 2 / 1 =
  // 2 depth levels, far from every limit, so a refusal comes from what a row changes.
  gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000.0f;
  c.feed_rate_x2 = 2000.0f;
  c.plunge_rate = 300.0f;
  c.safe_z = 5.0f;
  c.finish_depth = 2.0f;
  c.step_down = 1.0f;
  // Two fields hold the cutter's size. Keep them equal, as circle_pocket does when it sets another
  // diameter.
  c.cutter_diameter = 3.0f;
  c.tool_diameter = 3.0f;
  c.step_over = 1.0f;
  c.pocket_inner_clearing = true;
  c.profile_type = tool_compensation::ProfileType::Outside;
  return c;
}

// The count is 64 bits wide because rows ask for 10^12 sides, more than 32 bits can hold. Only the
// number is stored here, so making the shape costs nothing; corners are a matter for the
// generator.
Shape polygon(std::uint64_t sides) {
  core::drawing::Polygon p;
  p.radius = 10.0f;
  p.sides = sides;
  return Shape("polygon", 0, p);
}

std::string profile_of(const Shape& shape, const gcode::GCodeConfig& config = outside_config()) {
  // The generator takes a list of shapes and the indices of those to cut, so a single shape
  // becomes a list of one with index 0 selected.
  const std::vector<Shape> shapes{shape};
  const std::size_t selected[] = {0};
  return gcode::generate_gcode_for_selected_shapes(shapes, selected, config, false);
}

// Depth divided by step gives the number of levels: 100 mm in 0.01 mm steps is 10,000. The depth
// may also be negative, as one row of the depth test passes it.
gcode::GCodeConfig with_steps(float depth, float step) {
  gcode::GCodeConfig c = outside_config();
  c.finish_depth = depth;
  c.step_down = step;
  return c;
}

// A pocket of the circle cleared in rings by a cutter of the diameter.
std::string circle_pocket(float radius, float diameter, float depth = 2.0f, float step = 1.0f) {
  gcode::GCodeConfig c = with_steps(depth, step);
  c.profile_type = tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_finishing_pass = true;
  c.pocket_emit_finishing_contour = true;
  c.cutter_diameter = diameter;
  c.tool_diameter = diameter;
  // Calls the circle pocket generator directly, whereas square_pocket goes through the selected
  // shapes, so the two cover the pocket limits on different routes.
  return pocket::generate_circle_pocket_at_contact(c, 0.0f, 0.0f, radius);
}

// The selected shapes cut together, every one of them selected.
std::string cut_of(const std::vector<Shape>& shapes, const gcode::GCodeConfig& config) {
  // The indices 0, 1, 2 and so on select the whole list in its own order. All shapes go into one
  // call, which lets a row check the limit on the lines of the cut as a whole and not just of one
  // shape.
  std::vector<std::size_t> selected(shapes.size());
  for (std::size_t k = 0; k < shapes.size(); ++k) selected[k] = k;
  return gcode::generate_gcode_for_selected_shapes(shapes, selected, config, false);
}

// A square cleared by the 3 mm cutter in 1 mm steps over.
std::string square_pocket(float side, float depth, float step) {
  // The side sets how much there is to clear on a level, and depth / step sets the number of
  // levels. Either can be raised on its own to reach the line limit.
  gcode::GCodeConfig c = with_steps(depth, step);
  c.profile_type = tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_finishing_pass = true;
  c.pocket_emit_finishing_contour = true;
  return cut_of({rectangle(0, 0, side, side)}, c);
}

// A two-cell image engraved over 2 × 1 mm in the given number of passes.
std::string engraving(std::uint32_t passes) {
  // The image and its area stay tiny, so the number of passes is what makes the program long. The
  // count is 32 bits wide, which still holds the 4,000,000,000 of the largest row.
  ps::Toolpath t;
  ps::LaserParams laser;
  laser.operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  laser.power = 100.0f;
  laser.max_power_value = 1000;
  laser.cut_speed = 1000.0f;
  laser.travel_speed = 3000.0f;
  laser.passes = passes;
  t.params = laser;
  t.laser_raster_image = ps::PersistedLaserLuma(2, 1, {0, 255});
  t.laser_raster_world_bounds = std::array<float, 4>{0, 0, 2, 1};
  // When the generator returns no program the result is an empty text. That has neither a refusal
  // line nor a pass comment, so a row fails on it whichever of the two it expects.
  return core::laser::image_engrave::try_generate_laser_bitmap_toolpath_gcode_in(t, core_types::units::Unit::Millimeter)
      .value_or("");
}

ps::ToolInfo vbit() {
  ps::ToolInfo t;
  t.name = "90 V-bit";
  t.diameter = 6.35f;
  // At 90 degrees the sides of the groove slope at 45 degrees, so a cut is as deep as it is wide
  // to one side: 1 mm deep reaches 1 mm out from the centre line.
  t.included_angle_deg = 90.0f;
  t.feed_rate = 1000.0f;
  t.plunge_rate = 300.0f;
  t.step_down = 1.0f;
  return t;
}

// The step-down is left to the caller because the clearance pocket has its own count of depth
// levels, separate from that of the V-bit.
ps::ToolInfo end_mill(float step_down) {
  ps::ToolInfo t;
  t.name = "6mm end mill";
  t.diameter = 6.0f;
  t.feed_rate = 1200.0f;
  t.plunge_rate = 400.0f;
  t.step_over = 2.4f;
  t.step_down = step_down;
  return t;
}

// A V-carve of the shapes with Restrict depth on at the finish depth.
std::string vcarve(const std::vector<Shape>& shapes, float finish, float step_down,
                   std::optional<ps::ToolInfo> clearance = std::nullopt) {
  ps::Toolpath p;
  p.name = "carve";
  ps::VCarveParams v;
  v.tool = vbit();
  // Replaces the 1 mm of vbit(), so that a row can set the V-bit's number of levels apart from
  // that of the clearance tool.
  v.tool.step_down = step_down;
  v.finish_depth = finish;
  v.restrict_depth_enabled = true;
  v.milling_direction = "Conventional";
  // Without a clearance tool the clearance settings keep their defaults and the V-bit's settings
  // are the only ones a row varies.
  if (clearance) {
    v.clearance_enabled = true;
    v.clearance_tool = std::move(clearance);
  }
  p.params = v;
  // Only the first shape is carved, whatever the length of the list.
  p.shape_indices = {0};
  return vcarve::emit_vcarve_program(p, shapes, false, vcarve::VCarveEmitQuality::Fine,
                                     vcarve::ClearanceFloor::automatic(), 5.0f);
}

// A V-carve of a 40 x 24 rectangle from the start depth, Restrict depth on
// at the finish depth or, when the finish is unset, off.
std::string vcarve_from(float start, std::optional<float> finish, float angle = 90.0f, float step_down = 1.0f) {
  ps::Toolpath p;
  p.name = "carve";
  ps::VCarveParams v;
  v.tool = vbit();
  v.tool.included_angle_deg = angle;
  v.tool.step_down = step_down;
  v.start_depth = start;
  // An unset finish is stored as 0 with the restriction switched off. The switch tells the two
  // cases apart, since 0 alone could also be a depth.
  v.finish_depth = finish.value_or(0.0f);
  v.restrict_depth_enabled = finish.has_value();
  v.milling_direction = "Conventional";
  p.params = v;
  p.shape_indices = {0};
  const std::vector<Shape> shapes{rectangle(0, 0, 40, 24)};
  return vcarve::emit_vcarve_program(p, shapes, false, vcarve::VCarveEmitQuality::Fine,
                                     vcarve::ClearanceFloor::automatic(), 5.0f);
}

// One hole at (10, 20) drilled in one feed from the start depth to the depth.
std::string drilled(float start, float finish, bool inch = false) {
  ps::Toolpath t;
  ps::DrillParams d;
  // Both depths are distances below the surface, given as positive numbers: a finish of 5 shows up
  // in the program as Z-5.000. The plunge rate below is the F300.000 that the expected lines
  // contain.
  d.start_depth = start;
  d.finish_depth = finish;
  d.tool.plunge_rate = 300.0f;
  t.params = d;
  t.shape_indices = {0};
  const std::vector<Shape> shapes{circle(10, 20, 3)};
  return drill_output::generate_drill_gcode(t, shapes, inch, 5.0f);
}

// A flute along a 100 mm line from the start depth down to the depth in one
// pass.
std::string fluted(float start, float finish, bool inch = false) {
  ps::Toolpath t;
  ps::FlutingParams f;
  f.start_depth = start;
  f.finish_depth = finish;
  f.tool.feed_rate = 1000.0f;
  f.tool.plunge_rate = 100.0f;
  // With several passes off, a great depth does not turn into a great number of levels, so the
  // rows test how far down the flute reaches and not how often it is cut.
  f.settings.multi_pass = false;
  t.params = f;
  t.shape_indices = {0};
  core::drawing::Polyline line;
  line.points = {{0, 0}, {100, 0}};
  const std::vector<Shape> shapes{Shape("line", 0, line)};
  return fluting::generate_fluting_gcode(t, shapes, inch, 5.0f);
}

// Holding tabs on an outside profile, 2 mm thick and 4 mm long, on a 6 mm
// deep body: spread by spacing when `spacing` is above 0, else `count` of
// them.
std::string tabs_on(const std::string& body, float spacing, std::uint32_t max_count = 0, std::uint32_t count = 0) {
  ps::Toolpath t;
  ps::CncParams p;
  p.profile_type = "Outside";
  // A body 6 mm deep with tabs 2 mm thick leaves the tab tops at 6 - 2 = 4 mm down. That is the
  // Z-4.000 a finished row looks for, with the plunge rate of 300 behind it. The depth must match
  // the Z-6.000 that loop_to writes.
  p.finish_depth = 6.0f;
  p.tool.diameter = 3.0f;
  p.tool.plunge_rate = 300.0f;
  t.params = p;
  t.cnc_tabs_enabled = true;
  t.cnc_tab_length = 4.0f;
  t.cnc_tab_thickness = 2.0f;
  // Spacing and count are alternatives, chosen by whether the spacing is above 0. A maximum of 0
  // likewise means that no maximum is set.
  t.cnc_tab_auto_by_spacing = spacing > 0.0f;
  t.cnc_tab_spacing = spacing;
  t.cnc_tab_count = count;
  t.cnc_tab_max_count_enabled = max_count > 0;
  t.cnc_tab_max_count = max_count;
  return cnc_tabs::apply_cnc_tabs_to_toolpath_body(body, t, 3, false);
}

// One pass 6 mm deep round a loop from the origin out to (far, 0) and back.
std::string loop_to(const std::string& far) {
  // The loop is 2 x (far + 20) mm long, so "180.000" makes 400 mm. The coordinate is passed as
  // text so that a row can write 1e39, which is more than a float can hold.
  return "G0 X0.000 Y0.000 Z5.000\nG1 Z-6.000 F300\nG1 X" + far + " Y0.000 F1000\nG1 X" + far +
         " Y20.000\nG1 X0.000 Y20.000\nG1 X0.000 Y0.000\n";
}

// A V-carve body whose one feed move at depth runs to (far, 0).
std::string carve_to(const std::string& far) {
  // The first line carries the V-bit's angle, tip and diameter inside the body itself. The feed
  // move runs at Z-1, below the surface, so it counts as a cut to be examined.
  return "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X" + far + " Y0 F500\nG0 Z5\n";
}

// A V-carve body of `moves` feed moves at depth between X 0 and X 90 m.
std::string carve_back_and_forth(int moves) {
  // Every move stays within 100 m of the origin, so the limit on coordinates does not answer. What
  // grows is the total length: 300 moves of 90,000 mm make 27,000,000 mm of feed.
  std::string body = "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\nG0 X0 Y0 Z5\nG1 Z-1 F100\n";
  for (int k = 0; k < moves; ++k) body += k % 2 == 0 ? "G1 X90000 Y0 F500\n" : "G1 X0 Y0 F500\n";
  return body + "G0 Z5\n";
}

// The values are given by position, so they depend on the order in which CleanupParams takes them.
// The 3, 5 and 100 also appear in the row that calls clean_plug_program.
vcarve::CleanupParams cleanup_mm() { return {3, 1.0, 5.0f, 100.0f}; }

std::string air_cuts_dropped(const std::string& body) {
  return vcarve::drop_air_cuts_from(0.05, std::nullopt, body, cleanup_mm());
}

// The running-time estimate asked to remove air cuts first: when the removal
// is refused, it is the estimate of the body as it is.
std::optional<std::string> minutes_without_clean_up(const std::string& body) {
  const std::string_view tool = "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)";
  const double cleaned = vcarve::program_minutes(tool, body, cleanup_mm(), true, 500.0);
  const double raw = vcarve::program_minutes(tool, body, cleanup_mm(), false, 500.0);
  // Comparing doubles exactly is right here: when the clean-up is refused, both calls work on the
  // same moves and give the same number. The fixed text returned lets this check share a table
  // with rows that expect a reason.
  if (cleaned != raw) return std::nullopt;
  return "estimated as it is";
}

// The reason of the refusal line of a body.
std::function<std::optional<std::string>()> refusal_of(std::function<std::string()> body) {
  // The callable is moved into the returned function, which keeps it alive as long as the row.
  // Nothing is generated until that function is called.
  return [body = std::move(body)] { return skipped_reason(body()); };
}

// --- the limits ------------------------------------------------------------------------------

// Every input that could make a generator run for hours or fill memory is
// refused before the work, with a comment line saying what and why. Each
// row would run without bound (or throw for lack of memory) if the work were
// attempted; with the limits every row takes milliseconds.
TEST(WorkLimits, WorkTooLargeToFinishIsRefusedWithItsReason) {
  // The two lists come before the table because some rows capture them by reference and use them
  // when the loop runs.
  const std::vector<Shape> field{rectangle(0, 0, 40, 24)};
  const std::vector<Shape> far_strip{rectangle(200'000.0f, 0, 30, 4)};
  // The numbers steer each row past the limits it is not about. 5,000 sides at 10,000 levels make
  // 50,000,000 side moves, though both factors are allowed alone. 50 squares at 100,000 levels
  // make 5,000,000 rounds, so more than four lines a round passes 20,000,000. The V-carve down to
  // 100,000 mm is exactly at 100 m, which is not beyond it, so its 100,000 / 0.05 = 2,000,000
  // levels are refused. A spacing of 0.00001 mm on 400 mm asks for 40,000,000 tabs.
  const struct {
    const char* name;
    std::function<std::optional<std::string>()> refusal;
    std::string reason;
  } cases[] = {
      {"polygon of 10^12 sides", refusal_of([] { return profile_of(polygon(1'000'000'000'000)); }),
       "this polygon would need more than 10000 sides, so check its number of sides"},
      {"polygon of 5,000 sides at 10,000 levels",
       refusal_of([] { return profile_of(polygon(5'000), with_steps(100.0f, 0.01f)); }),
       "this polygon would need more than 20000000 lines, so check its number of sides and the step-down"},
      {"steps of 0.00001 mm 100 mm deep",
       refusal_of([] { return profile_of(rectangle(0, 0, 10, 10), with_steps(100.0f, 1e-5f)); }),
       "this cut would need more than 100000 depth levels, so check the step-down and the depth"},
      {"square pocket of 2 m at 100,000 levels", refusal_of([] { return square_pocket(2000.0f, 100.0f, 0.001f); }),
       "this cut would need more than 20000000 lines, so check the step-down and the depth"},
      {"50 squares at 100,000 levels",
       refusal_of([] { return cut_of(std::vector<Shape>(50, rectangle(0, 0, 10, 10)), with_steps(100.0f, 0.001f)); }),
       "this cut would need more than 20000000 lines, so check the step-down and the depth"},
      {"circle pocket of 50 m by a 0.01 mm cutter", refusal_of([] { return circle_pocket(50'000.0f, 0.01f); }),
       "this pocket would need more than 100000 rings, so check the step-over"},
      {"circle pocket of 500 rings at 10,000 levels",
       refusal_of([] { return circle_pocket(1000.0f, 3.0f, 100.0f, 0.01f); }),
       "this pocket would need more than 20000000 lines, so check the step-over and the step-down"},
      {"laser image in 4,000,000,000 passes", refusal_of([] { return engraving(4'000'000'000u); }),
       "this engraving would need more than 20000000 lines, so check the number of passes"},
      {"laser image in 10,000,000 passes", refusal_of([] { return engraving(10'000'000u); }),
       "this engraving would need more than 20000000 lines, so check the number of passes"},
      {"V-carve 100 m deep in steps of 0.05 mm", refusal_of([&] { return vcarve(field, -100'000.0f, 0.05f); }),
       "this V-carve would need more than 100000 depth levels, so check the step-down and the depth"},
      {"V-carve clearance in steps of 0.000002 mm",
       refusal_of([&] { return vcarve(field, -3.0f, 1.0f, end_mill(2e-6f)); }),
       "this clearance pocket would need more than 100000 depth levels, so check the step-down and the depth"},
      {"V-carve of a polygon of 10^12 sides",
       refusal_of([] { return vcarve({polygon(1'000'000'000'000)}, -1.0f, 1.0f); }),
       "this polygon would need more than 10000 sides, so check its number of sides"},
      {"V-carve of a shape 200 m out", refusal_of([&] { return vcarve(far_strip, -1.0f, 1.0f); }),
       "this shape reaches more than 100 m from the origin, so check its coordinates"},
      {"profile of a circle 1000 km out", refusal_of([] { return profile_of(circle(1e9f, 0, 5)); }),
       "this shape reaches more than 100 m from the origin, so check its coordinates"},
      {"tabs every 25 mm on a loop to X 10^12", refusal_of([] { return tabs_on(loop_to("1000000000000.000"), 25.0f); }),
       "this toolpath reaches more than 100 m from the origin, so check its coordinates"},
      {"one tab at most on a loop to X 10^39", refusal_of([] { return tabs_on(loop_to("1e39"), 25.0f, 1); }),
       "this toolpath reaches more than 100 m from the origin, so check its coordinates"},
      {"tabs every 0.00001 mm on a 400 mm loop", refusal_of([] { return tabs_on(loop_to("180.000"), 1e-5f); }),
       "this loop would need more than 10000 holding tabs, so check the tab spacing"},
      {"4,000,000,000 tabs on a 400 mm loop",
       refusal_of([] { return tabs_on(loop_to("180.000"), 0.0f, 0, 4'000'000'000u); }),
       "this loop would need more than 10000 holding tabs, so check the number of tabs"},
      {"air cuts of a move to X 404,000", refusal_of([] { return air_cuts_dropped(carve_to("404000")); }),
       "this program reaches more than 100 m from the origin, so check its coordinates"},
      {"air cuts of a move to X 4.04e8", refusal_of([] { return air_cuts_dropped(carve_to("404000000")); }),
       "this program reaches more than 100 m from the origin, so check its coordinates"},
      {"air cuts of 300 moves 90 m long", refusal_of([] { return air_cuts_dropped(carve_back_and_forth(300)); }),
       "this air-cut check would need more than 10000000 pieces of feed moves, so check the length of the moves"},
      {"plug clean-up of a move to X 404,000",
       refusal_of([] { return vcarve::clean_plug_program(carve_to("404000"), "mm", 3, 5.0f, 100.0f); }),
       "this program reaches more than 100 m from the origin, so check its coordinates"},
      {"running time of a move to X 4.04e8", [] { return minutes_without_clean_up(carve_to("404000000")); },
       "estimated as it is"},
  };
  // A body without a refusal line gives nullopt, which differs from every expected reason. EXPECT
  // lets the remaining rows run after a failure, and the row's name tells which one it was.
  for (const auto& c : cases) EXPECT_EQ(c.refusal(), std::optional<std::string>(c.reason)) << c.name;
}

// The limits are far above real jobs: at them the work is done.
TEST(WorkLimits, WorkWithinTheLimitsIsDone) {
  // Most texts in `made` belong to the end of the work, so a program that stops halfway lacks
  // them. For example, 2 mm in 0.02 mm steps is 100 levels, and Z-2.000 is the last of them. The
  // 400 mm loop with a tab every 25 mm has 400 / 25 = 16 tabs.
  const struct {
    const char* name;
    std::function<std::string()> run;
    const char* made;  // a line only the finished work has
  } cases[] = {
      {"a 64-sided polygon 2 mm deep in 0.02 mm steps", [] { return profile_of(polygon(64), with_steps(2.0f, 0.02f)); },
       "G1 Z-2.000"},
      {"a circle pocket of a dozen rings", [] { return circle_pocket(60.0f, 6.0f); }, "(Pass 12 - radius: "},
      {"a square 2 mm deep in 0.002 mm steps, its lines counted first",
       [] { return profile_of(rectangle(0, 0, 10, 10), with_steps(2.0f, 0.002f)); }, "G1 Z-2.000"},
      {"a square pocket of 40 mm at 200 levels", [] { return square_pocket(40.0f, 2.0f, 0.01f); }, "G1 Z-2.000"},
      {"a circle 99 m out", [] { return profile_of(circle(99'000.0f, 0, 5)); }, "G1 Z-2.000"},
      {"an image in 3 passes", [] { return engraving(3); }, "(Pass 3 of 3)"},
      {"tabs every 25 mm on a loop of 400 mm", [] { return tabs_on(loop_to("180.000"), 25.0f); },
       "G1 Z-4.000 F300.000"},
      {"air cuts of a move to X 99,000", [] { return air_cuts_dropped(carve_to("99000")); }, "G1 X99000"},
  };
  for (const auto& c : cases) {
    const std::string out = c.run();
    EXPECT_EQ(skipped_reason(out), std::nullopt) << c.name;
    // An empty program has no refusal line either, so this search is what shows that the work was
    // done. The message prints just the first 600 characters because a program can be very long.
    EXPECT_NE(out.find(c.made), std::string::npos) << c.name << "\n" << out.substr(0, 600);
  }
}

// A depth setting of any size in few levels is little work, but more than
// 100 m below the surface it is out of every machine's travel: the cut is
// refused naming the settings that take it there, and one within reach is
// made.
TEST(WorkLimits, DepthsBeyondAnyMachineAreRefusedNamingTheSetting) {
  // Builds the expected sentence from the kind of work and the settings to blame, the two parts
  // that differ between the rows.
  const auto reach = [](std::string_view what, std::string_view settings) {
    return "this " + std::string(what) + " reaches more than 100 m from the origin, so check " +
           std::string(settings);
  };
  // The limit is a length, so inches are converted before the comparison: 5,000 in x 25.4 =
  // 127,000 mm is beyond 100,000 mm, while 3,900 in = 99,060 mm is within it. The step equals the
  // depth, which makes one level and keeps the level limit out of play.
  gcode::GCodeConfig inch = with_steps(5'000.0f, 5'000.0f);
  inch.unit = core_types::units::Unit::Inch;
  gcode::GCodeConfig inch_within = with_steps(3'900.0f, 3'900.0f);
  inch_within.unit = core_types::units::Unit::Inch;
  const float far = 1e6f;
  // The rows also fix which setting gets named. A hole is judged by its final depth alone, so one
  // starting a kilometre down and ending at 5 mm is drilled, while a flute or V-carve with such a
  // start depth is refused for it. For the V-bit of 0.002 degrees the tangent of half the angle is
  // about 0.0000175, so cutting even 3 mm to the side would take about 172 m of depth.
  const struct {
    const char* name;
    std::function<std::string()> run;
    std::string reason;  // empty: made
    const char* made;    // a line of the work when made
  } cases[] = {
      {"a profile a kilometre deep in one step",
       [&] { return profile_of(rectangle(0, 0, 10, 10), with_steps(far, far)); }, reach("cut", "the depth"), ""},
      {"a profile a kilometre deep, the depth stored negative",
       [&] { return profile_of(rectangle(0, 0, 10, 10), with_steps(-far, far)); }, reach("cut", "the depth"), ""},
      {"a profile 99 m deep", [] { return profile_of(rectangle(0, 0, 10, 10), with_steps(99'000.0f, 99'000.0f)); },
       "", "G1 Z-99000.000"},
      {"a profile 5000 inches deep", [&] { return profile_of(rectangle(0, 0, 10, 10), inch); },
       reach("cut", "the depth"), ""},
      {"a profile 3900 inches deep", [&] { return profile_of(rectangle(0, 0, 10, 10), inch_within); }, "",
       "Z-3900.0"},
      {"a pocket a kilometre deep", [&] { return square_pocket(20.0f, far, far); }, reach("cut", "the depth"), ""},
      {"several shapes a kilometre deep",
       [&] { return cut_of({rectangle(0, 0, 10, 10), circle(30, 0, 5)}, with_steps(far, far)); },
       reach("cut", "the depth"), ""},
      {"a hole a kilometre deep", [&] { return drilled(0.0f, far); }, reach("hole", "the depth"), ""},
      {"a hole from a kilometre down to 5 mm", [&] { return drilled(far, 5.0f); }, "", "G1 Z-5.000 F300.000"},
      {"a hole 99 m deep", [] { return drilled(0.0f, 99'000.0f); }, "", "G1 Z-99000.000 F300.000"},
      {"a hole 5000 inches deep", [] { return drilled(0.0f, 5'000.0f, true); }, reach("hole", "the depth"), ""},
      {"a flute a kilometre deep", [&] { return fluted(0.0f, far); }, reach("fluting", "the depth"), ""},
      {"a flute from a kilometre down", [&] { return fluted(far, 2.0f); }, reach("fluting", "the start depth"), ""},
      {"a flute both ways out of reach", [&] { return fluted(far, far); },
       reach("fluting", "the start depth and the depth"), ""},
      {"a flute 99 m deep", [] { return fluted(0.0f, 99'000.0f); }, "", "Z-99000.000"},
      {"a V-carve restricted to a kilometre in one step", [&] { return vcarve_from(0.0f, -far, 90.0f, far); },
       reach("V-carve", "the depth"), ""},
      {"a V-carve from a kilometre down", [&] { return vcarve_from(far, 3.0f, 90.0f, far); },
       reach("V-carve", "the start depth"), ""},
      {"a V-carve from a kilometre to two", [&] { return vcarve_from(far, 2 * far, 90.0f, far); },
       reach("V-carve", "the start depth and the depth"), ""},
      {"a V-carve from a kilometre down, unrestricted", [&] { return vcarve_from(far, std::nullopt); },
       reach("V-carve", "the start depth"), ""},
      {"a V-carve by a V-bit of 0.002 degrees", [] { return vcarve_from(0.0f, std::nullopt, 0.002f, 1e6f); },
       reach("V-carve", "the V-bit's angle"), ""},
      {"a V-carve 3 mm deep", [] { return vcarve_from(0.0f, 3.0f); }, "", "G1 "},
  };
  for (const auto& c : cases) {
    const std::string out = c.run();
    // An empty reason marks a row whose work must be made; its `made` text is then searched for.
    // In the other rows `made` is empty and not looked at.
    if (c.reason.empty()) {
      EXPECT_EQ(skipped_reason(out), std::nullopt) << c.name;
      EXPECT_NE(out.find(c.made), std::string::npos) << c.name << "\n" << out.substr(0, 600);
    } else {
      EXPECT_EQ(skipped_reason(out), std::optional<std::string>(c.reason)) << c.name << "\n" << out.substr(0, 600);
    }
  }
}

// Levels are the depth without its sign divided by the step, rounded up: 2.5 / 1 gives 3 and 0.5 /
// 1 gives 1. A step that is zero, negative, NaN or as small as 1e-7 counts as one level, and so
// does an infinite depth. A quotient too large for 64 bits, such as 1e30 / 0.000002 = 5e35, stops
// at UINT64_MAX and does not wrap round to a small number that would pass the limit.
TEST(WorkLimits, DepthLevelsCounted) {
  const struct {
    float depth, step;
    std::uint64_t levels;
  } cases[] = {
      {2.0f, 1.0f, 2},
      {-2.0f, 1.0f, 2},
      {2.5f, 1.0f, 3},
      {0.5f, 1.0f, 1},
      {2.0f, 0.0f, 1},
      {2.0f, 1e-7f, 1},
      {2.0f, -1.0f, 1},
      {1e30f, 1e-6f * 2, UINT64_MAX},
      {100.0f, 0.001f, 100'000},
      {std::numeric_limits<float>::infinity(), 1.0f, 1},
      {2.0f, std::numeric_limits<float>::quiet_NaN(), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(depth_level_count(c.depth, c.step), c.levels) << c.depth << " / " << c.step;
  }
  // The limit itself is allowed: 100 / 0.001 is exactly 100,000 levels, while 100.01 / 0.001 is
  // about 100,010 and is refused.
  EXPECT_EQ(depth_levels_refusal(100.0f, 0.001f), std::nullopt);
  EXPECT_NE(depth_levels_refusal(100.01f, 0.001f), std::nullopt);
}

// A ")" inside the reason would close the G-code comment early and leave the rest of the text as
// program words, so round brackets become square ones. Reading back accepts indentation and a
// carriage return, but the refusal must fill its line and be closed.
TEST(WorkLimits, RefusalLinesAreFoundAgainAndCannotEndEarly) {
  EXPECT_EQ(skipped_line("this (odd) one"), "(Skipped: this [odd] one)\n");
  const struct {
    const char* body;
    std::optional<std::string> reason;
  } cases[] = {
      {"G0 X1 Y1\n(Skipped: why)\nG1 X2\n", "why"},
      {"  (Skipped: indented)\r\n", "indented"},
      {"G0 X1 (Skipped: not a whole line)\n", std::nullopt},
      {"(Skipped: never closed\n", std::nullopt},
      {"(Other comment)\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(skipped_reason(c.body), c.reason) << c.body;
  // The refusal must stand on a line of its own to be found again, so a line feed is added when
  // the body lacks one at its end, and no second one when it has it.
  EXPECT_EQ(with_skipped_line("G0 X1", "(Skipped: a)\n"), "G0 X1\n(Skipped: a)\n");
  EXPECT_EQ(with_skipped_line("G0 X1\n", "(Skipped: a)\n"), "G0 X1\n(Skipped: a)\n");
}

TEST(WorkLimits, BodiesReachingBeyondAnyMachine) {
  const struct {
    // A string and not a pointer, because one row builds its 400 digits when the test runs. That
    // number and 1e400 are too large even for a double, and they must count as beyond and not as
    // unreadable.
    std::string body;
    bool inch;
    bool beyond;
  } cases[] = {
      {"G1 X99999 Y-99999 Z-5\n", false, false},
      {"G1 X100001 Y0\n", false, true},
      {"G1 X0 Y-100001\n", false, true},
      {"G2 X0 Y0 I100001 J0\n", false, true},
      {"G1 x1e39\n", false, true},
      {"G1 X+200000\n", false, true},
      {"G1 X1e400\n", false, true},
      {"G1 X4000 Y0\n", true, true},
      {"G1 X3900 Y0\n", true, false},
      {"(X1000000 in a comment)\nG1 X1 ; X1000000 after a semicolon\nG1 Y2\n", false, false},
      {"M3 S1000000\nG4 P1000000\nG1 F1000000 X1\n", false, false},
      {"G1 Xnan\n", false, false},
      {"G1 X" + std::string(400, '9') + "\n", false, true},
      {"G1 X1abc\n", false, true},  // no controller reads the coordinate as written
      {"G1 X1 abc\n", false, false},
      {"G1 X1(c)\n", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(body_reaches_beyond_machine(c.body, c.inch), c.beyond) << c.body;
}

}  // namespace work_limits_tests
}  // namespace core::gcode::work_limits
