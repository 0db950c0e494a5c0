/*
 * Pins the exact sentences and the order in which the export checks report a job's problems. Small
 * builders make a toolpath that passes the checks, a test spoils one setting, and the result is
 * compared word for word, so a change of wording or order fails here as much as a change of logic.
 * Some tables call a single check directly, while others go through gather_export_issues, which
 * also shows that no other check objects to the same toolpath. The toolpaths refer to a shared
 * sheet by shape index, so a builder's indices and that sheet must stay in step. Bodies are
 * written by hand as G-code text, because the body checks read nothing but text and settings.
 */
#include "core/gcode/saving/export_issues.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core/gcode/text/time_estimate.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace export_issues_tests {

namespace types = post_processor::types;
using core::drawing::Shape;
using core_types::units::Unit;
using project_store::CncParams;
using project_store::LaserParams;
using project_store::Toolpath;
using project_store::ToolInfo;
using project_store::VCarveParams;

// Parses the built-in definition's text anew on each call and returns it by value, so a test can
// clear a sequence or set a limit without touching another test. When no built-in has that name,
// the default definition stands in, and the tests run against that one instead.
types::PostProcessor grbl() {
  for (const auto& d : post_processor::builtin::definitions()) {
    if (d.name == "GRBL 1.1") return post_processor::reader::read_definition(d.text).value();
  }
  return types::PostProcessor::grbl_default();
}

// The list is static because callers receive a reference and pass it on as a span, which owns
// nothing. It holds one shape, so index 0 is the only valid one: a toolpath with index 7 has
// nothing on this sheet.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> s = {Shape("hole", 0, core::drawing::Circle{20, 20, 3})};
  return s;
}

// Feeds are plain numbers without a unit; the unit is given later to gather_export_issues, so the
// same 250 can mean mm or inches per minute. The profile type is left at its default, which the
// messages call "Profile", hence texts such as `Profile "profile"`. Shape index 0 keeps the
// missing-shapes issue away.
Toolpath milling(float feed, float plunge, float speed) {
  Toolpath p;
  p.name = "profile";
  CncParams cnc;
  cnc.tool.name = "6mm";
  cnc.tool.diameter = 6.0f;
  cnc.tool.feed_rate = feed;
  cnc.tool.plunge_rate = plunge;
  cnc.tool.spindle_speed = speed;
  p.params = cnc;
  p.shape_indices = {0};
  return p;
}

// The numbers matter to several tests: 12 mm at 90 degrees gives a cutting edge of 12 / 2 /
// tan(45°) = 6 mm, and a step down of 1 mm lies well above the 0.05 mm floor, so an unchanged
// carve draws no step-down warning. Restrict depth stays at its default, which the deep-cut test
// switches off.
Toolpath carve() {
  Toolpath p;
  p.name = "carve";
  VCarveParams v;
  v.tool.name = "90 deg V-bit";
  v.tool.diameter = 12.0f;
  v.tool.included_angle_deg = 90.0f;
  v.tool.feed_rate = 1000.0f;
  v.tool.plunge_rate = 300.0f;
  v.tool.step_down = 1.0f;
  v.tool.spindle_speed = 18000.0f;
  p.params = v;
  p.shape_indices = {0};
  return p;
}

// Only the job's own findings: the definition's validation warnings left out.
std::vector<std::string> job_warnings(const types::PostProcessor& post, const std::vector<Toolpath>& job,
                                      Unit unit) {
  // A second run with an empty job yields the definition's warnings alone, and their number says
  // how many entries to drop from the front. Both runs must use the same definition and unit, and
  // the dropped warnings must stand ahead of the ones a test looks for, as they do before the
  // limit warnings.
  auto all = gather_export_issues(post, job, shapes(), unit).warnings;
  const auto base = gather_export_issues(post, {}, shapes(), unit).warnings;
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(base.size()));
  return all;
}

// `p` made a toolpath of another kind with the same tool, named `name`.
template <class Params>
Toolpath as(Toolpath p, Params params, const char* name) {
  // The tool has to be copied out before p.params is overwritten, because tool_of points into
  // those params. The pointer is dereferenced unchecked, so `p` must be of a kind that has a tool.
  // The shape indices are kept, so the new toolpath still has its shape on the sheet.
  params.tool = *project_store::tool_of(p.params);
  p.params = params;
  p.name = name;
  return p;
}

TEST(ExportIssues, ValidationErrorGivesOneIssue) {
  types::PostProcessor post = grbl();
  // An empty header sequence is enough to make the definition invalid. The toolpath itself is
  // faultless, so the one issue can only come from the definition, and the last check runs the
  // same job with the untouched definition to prove it.
  post.header.sequence.clear();
  const auto problems = gather_export_issues(post, std::vector<Toolpath>{milling(1000, 300, 18000)}, shapes(),
                                             Unit::Millimeter);
  // The size is asserted, not merely expected, because the next line reads element 0.
  ASSERT_EQ(problems.issues.size(), 1u);
  EXPECT_TRUE(problems.issues[0].starts_with("Post-processor: ")) << problems.issues[0];
  EXPECT_TRUE(gather_export_issues(grbl(), std::vector<Toolpath>{milling(1000, 300, 18000)}, shapes(),
                                   Unit::Millimeter)
                  .issues.empty());
}

TEST(ExportIssues, LimitsTable) {
  types::PostProcessor post = grbl();
  post.safety.max_feed_rate = 5000.0f;
  post.safety.max_spindle_speed = 30000;
  struct Case {
    const char* name;
    Toolpath toolpath;
    Unit unit;
    std::vector<std::string> expected;
  };
  // Inch feeds are multiplied by 25.4 before the comparison: 250 becomes 6350, above 5000, while
  // 150 becomes 3810 and passes. The spindle speed loses its fraction first, so 30000.9 counts as
  // 30000, and a value equal to the limit is not above it; 30001 is the first that warns.
  const std::vector<Case> cases = {
      {"feed above the limit", milling(6000, 300, 18000), Unit::Millimeter,
       {"Tool \"6mm\" feed rate 6000.0 exceeds post maximum feed 5000.0"}},
      {"plunge above the limit", milling(1000, 6000, 18000), Unit::Millimeter,
       {"Tool \"6mm\" plunge rate 6000.0 exceeds post maximum feed 5000.0"}},
      {"inch feed converted before the comparison", milling(250, 10, 18000), Unit::Inch,
       {"Tool \"6mm\" feed rate 6350.0 exceeds post maximum feed 5000.0"}},
      {"inch feed within the limit", milling(150, 10, 18000), Unit::Inch, {}},
      {"spindle speed truncated first", milling(1000, 300, 30000.9f), Unit::Millimeter, {}},
      {"spindle speed above", milling(1000, 300, 30001), Unit::Millimeter,
       {"Tool \"6mm\" spindle speed 30001 exceeds post maximum 30000"}},
      // An infinite feed is an invalid setting, not one above the limit.
      {"infinite feeds", milling(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 18000),
       Unit::Millimeter, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(job_warnings(post, {c.toolpath}, c.unit), c.expected) << c.name;
  // An unset limit means no limit: feeds of 6000, which warned above, now pass. The spindle limit
  // is still in force, so the speed is kept low at 100.
  post.safety.max_feed_rate.reset();
  EXPECT_TRUE(job_warnings(post, {milling(6000, 6000, 100)}, Unit::Millimeter).empty());
}

TEST(ExportIssues, ToolpathWithoutShapesOnTheSheetIsAnIssue) {
  Toolpath none = milling(1000, 300, 18000);
  // Two ways to have no shape: an empty index list here, and below an index beyond the end of the
  // sheet, as is left when a shape has been deleted. Both give the same sentence.
  none.shape_indices.clear();
  Toolpath stale = milling(1000, 300, 18000);
  stale.name = "stale";
  stale.shape_indices = {7};
  Toolpath laser;
  LaserParams laser_params;
  // A cut speed of 0 would raise an issue of its own and spoil the exact comparison. With it set,
  // the laser adds nothing to the list even though it has no shapes.
  laser_params.cut_speed = 1000.0f;
  laser.params = laser_params;
  const auto problems =
      gather_export_issues(grbl(), std::vector<Toolpath>{none, stale, laser}, shapes(), Unit::Millimeter);
  // The issues come in the order of the toolpaths. The job also mixes a laser with milling, yet no
  // sentence says so: gather_export_issues does not make that check, so a caller has to ask
  // laser_among_cnc_issue separately.
  EXPECT_EQ(problems.issues, (std::vector<std::string>{"Toolpath \"profile\" has no shapes to cut.",
                                                        "Toolpath \"stale\" has no shapes to cut."}));
  // Spaces and line breaks alone count as blank. A single rapid is enough to pass, because this
  // check looks for text and not for a cutting move.
  EXPECT_EQ(empty_body_issue(milling(1, 1, 1), " \n"), "Toolpath \"profile\" has no shapes to cut.");
  EXPECT_EQ(empty_body_issue(milling(1, 1, 1), "G0 Z5\n"), std::nullopt);
}

TEST(ExportIssues, VcarveToolChecks) {
  Toolpath no_feed = carve();
  std::get<VCarveParams>(no_feed.params).tool.feed_rate = 0.0f;
  Toolpath fine = carve();
  // A step down of 0 is no reason to refuse the job: it is raised to the 0.05 mm floor and
  // reported as a warning. A feed of 0 has no such fallback and is an issue. Both toolpaths are
  // named "carve", so the exact issue list also proves that this one adds none.
  std::get<VCarveParams>(fine.params).tool.step_down = 0.0f;
  const auto problems = gather_export_issues(grbl(), std::vector<Toolpath>{no_feed, fine, milling(1000, 300, 18000)},
                                             shapes(), Unit::Millimeter);
  EXPECT_EQ(problems.issues, (std::vector<std::string>{"V-carve \"carve\": tool \"90 deg V-bit\" has no feed rate."}));
  EXPECT_EQ(job_warnings(grbl(), {fine}, Unit::Millimeter),
            (std::vector<std::string>{"V-carve \"carve\": tool \"90 deg V-bit\" step down is below 0.05 mm, the "
                                      "finest V-carve cuts, so it uses 0.05 mm."}));
}

TEST(ExportIssues, VcarveNothingToCutTable) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::string> expected;
  };
  const std::string nothing =
      "V-carve \"carve\" has nothing to cut. Check that its shapes are closed, that Restrict depth is above 0, and "
      "that the shapes are wider than the V-bit's flat tip.";
  // Only a feed move that goes clearly below the start depth counts as cutting. Z-0.0005 lies
  // within the margin and is ignored, Z-0.5 is a cut, and a rapid to Z-3 is not one however deep
  // it goes.
  const std::vector<Case> cases = {
      {"only above the margin", "G0 Z5\nG1 X1 Y1 Z-0.0005 F100\n", nothing},
      {"a cut below the margin", "G0 Z5\nG1 X1 Y1 Z-0.5 F100\n", std::nullopt},
      {"rapids do not count", "G0 Z-3\n", nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(vcarve_nothing_to_cut(carve(), c.body), c.expected) << c.name;
  // The failure comment is recognised behind leading blanks. Its own reason must reach the user in
  // place of the general sentence, since advice about flat tips would mislead someone whose shape
  // is open.
  const auto failed = vcarve_nothing_to_cut(carve(), "  (Cannot cut: open shape)\n");
  ASSERT_TRUE(failed.has_value());
  EXPECT_NE(*failed, nothing);
  EXPECT_NE(failed->find("open shape"), std::string::npos) << *failed;
  // The body holds no cut at all, yet a milling toolpath gets no answer here, as the check is for
  // V-carves alone.
  EXPECT_EQ(vcarve_nothing_to_cut(milling(1, 1, 1), "G0 Z5\n"), std::nullopt);
}

TEST(ExportIssues, ZeroFinishDepthCutsNothingTable) {
  // The profile type picks the word that opens the sentence: "Pocket" gives Pocket, while
  // "Outside", "Inside" and "On-line" all give Profile.
  const auto cnc = [](std::string type, float start, float finish) {
    Toolpath p = milling(1000, 300, 18000);
    auto& params = std::get<CncParams>(p.params);
    params.profile_type = std::move(type);
    params.start_depth = start;
    params.finish_depth = finish;
    return p;
  };
  // The new params replace the milling ones whole, so the tool is a default one without the 6mm
  // name. That does no harm here because the check reads the depths and not the cutter.
  const auto other = [](auto params, std::string name, float start, float finish) {
    Toolpath p = milling(1000, 300, 18000);
    p.name = std::move(name);
    params.start_depth = start;
    params.finish_depth = finish;
    p.params = params;
    return p;
  };
  const auto drill = [&](float start, float finish) {
    return other(project_store::DrillParams{}, "holes", start, finish);
  };
  const auto flute = [&](float start, float finish) {
    return other(project_store::FlutingParams{}, "flutes", start, finish);
  };
  Toolpath zero_carve = carve();
  std::get<VCarveParams>(zero_carve.params).finish_depth = 0.0f;
  Toolpath laser;
  laser.params = LaserParams{};
  // The sign of a depth does not matter: -4 and 0.5 both cut, while -0.00005 is closer to 0 than
  // 0.0001 and counts as 0. A start depth of 2 does not save a pocket whose finish depth is 0, but
  // it does save a flute, which ramps from 2 up to 0 and so removes material on the way.
  const struct {
    const char* name;
    Toolpath toolpath;
    std::optional<std::string> expected;
  } cases[] = {
      {"new profile", cnc("Outside", 0, 0), "Profile \"profile\" cuts nothing: its finish depth is 0."},
      {"on-line profile below the tolerance", cnc("On-line", 0, -0.00005f),
       "Profile \"profile\" cuts nothing: its finish depth is 0."},
      {"pocket starting lower", cnc("Pocket", 2, 0), "Pocket \"profile\" cuts nothing: its finish depth is 0."},
      {"profile stored negative", cnc("Inside", 0, -4), std::nullopt},
      {"pocket stored positive", cnc("Pocket", 0, 0.5f), std::nullopt},
      {"drill to the top", drill(0, 0), "Drill \"holes\" cuts nothing: its finish depth is 0."},
      {"drill", drill(0, -5), std::nullopt},
      {"flute on the top", flute(0, 0), "Fluting \"flutes\" cuts nothing: its finish depth is 0."},
      {"flute ramping from its start depth", flute(2, 0), std::nullopt},
      {"V-carve has its own check", zero_carve, std::nullopt},
      {"laser", laser, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(zero_finish_depth_issue(c.toolpath), c.expected) << c.name;
}

TEST(ExportIssues, ACutterNobodyChoseTable) {
  const auto nameless = [](Toolpath p) {
    // `p` is a copy, so clearing the name leaves the caller's toolpath alone. For a V-carve
    // tool_of gives the V-bit, never the clearance end mill, and that is why the end mill's name
    // is a parameter of its own below.
    project_store::tool_of(p.params)->name.clear();
    return p;
  };
  const auto pocket = [](Toolpath p) {
    std::get<CncParams>(p.params).profile_type = "Pocket";
    return p;
  };
  const auto with_clearance = [](Toolpath p, const char* end_mill, bool carve_pass) {
    auto& v = std::get<VCarveParams>(p.params);
    v.clearance_enabled = true;
    v.emit_clearance = true;
    v.emit_carve = carve_pass;
    // The end mill starts as a copy of the V-bit and differs only in name. Being a copy, it keeps
    // that name when `nameless` is applied afterwards to clear the V-bit's.
    v.clearance_tool = v.tool;
    v.clearance_tool->name = end_mill;
    return p;
  };
  Toolpath laser;
  laser.params = LaserParams{};
  const Toolpath profile = milling(1000, 300, 18000);
  // What counts is the cutter the program would load. With the carve pass left out the V-bit is
  // never loaded, so its missing name is no issue; with the pass included, the same nameless V-bit
  // is reported although the end mill has a name.
  const struct {
    const char* name;
    Toolpath toolpath;
    std::optional<std::string> expected;
  } cases[] = {
      {"named", profile, std::nullopt},
      {"profile", nameless(profile), "Profile \"profile\" has no tool: choose one in its settings."},
      {"pocket", nameless(pocket(profile)), "Pocket \"profile\" has no tool: choose one in its settings."},
      {"drill", nameless(as(profile, project_store::DrillParams{}, "holes")),
       "Drill \"holes\" has no tool: choose one in its settings."},
      {"flute", nameless(as(profile, project_store::FlutingParams{}, "flutes")),
       "Fluting \"flutes\" has no tool: choose one in its settings."},
      {"V-bit", nameless(carve()), "V-carve \"carve\" has no V-bit: choose one in its settings."},
      {"clearance end mill", with_clearance(carve(), "", true),
       "V-carve \"carve\" has no end mill for its clearance pass: choose one in its settings."},
      {"V-bit behind a named end mill", nameless(with_clearance(carve(), "6mm", true)),
       "V-carve \"carve\" has no V-bit: choose one in its settings."},
      {"V-bit of a carve pass left out", nameless(with_clearance(carve(), "6mm", false)), std::nullopt},
      {"laser", laser, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(no_tool_issue(c.toolpath), c.expected) << c.name;
}

// A feed of 0 would be written as F0 and a spindle speed of 0 as S0 after
// M3: the first cuts nothing (or is refused by the controller halfway), the
// second plunges a cutter that stands still.
TEST(ExportIssues, FeedsAndSpindleSpeedsOfZeroTable) {
  const auto with_tool = [](Toolpath p, float feed, float plunge, float speed) {
    ToolInfo& tool = *project_store::tool_of(p.params);
    tool.feed_rate = feed;
    tool.plunge_rate = plunge;
    tool.spindle_speed = speed;
    return p;
  };
  const Toolpath profile = milling(1000, 300, 18000);
  Toolpath pocket = profile;
  std::get<CncParams>(pocket.params).profile_type = "Pocket";
  const Toolpath holes = as(profile, project_store::DrillParams{}, "holes");
  const Toolpath flutes = as(profile, project_store::FlutingParams{}, "flutes");
  // Feeds, speed and name are all missing at once. The expected list is empty because
  // no_tool_issue already speaks for such a cutter, and three more sentences about a tool nobody
  // chose would only bury that one.
  Toolpath nameless = with_tool(profile, 0, 0, 0);
  std::get<CncParams>(nameless.params).tool.name.clear();
  const auto laser = [](float cut_speed) {
    Toolpath t;
    t.name = "engrave";
    LaserParams params;
    params.cut_speed = cut_speed;
    t.params = params;
    return t;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string stopped =
      " has a spindle speed of 0, so the program would start the spindle with S0 and cut with it standing still. "
      "Set the tool's spindle speed; for a router switched on by hand any speed above 0 will do.";
  // A drill moves at its plunge rate, so a feed rate of 0 is accepted for it while a plunge rate
  // of 0 is not. A spindle speed of 0.5 is reported as 0, since it would be written as S0. When
  // both rates are missing, the feed sentence comes before the plunge sentence.
  const struct {
    const char* name;
    Toolpath toolpath;
    std::vector<std::string> expected;
  } cases[] = {
      {"set", profile, {}},
      {"profile feed", with_tool(profile, 0, 300, 18000), {"Profile \"profile\": tool \"6mm\" has no feed rate."}},
      {"profile plunge below 0", with_tool(profile, 1000, -5, 18000),
       {"Profile \"profile\": tool \"6mm\" has no plunge rate."}},
      {"pocket both", with_tool(pocket, 0, 0, 18000),
       {"Pocket \"profile\": tool \"6mm\" has no feed rate.", "Pocket \"profile\": tool \"6mm\" has no plunge rate."}},
      {"fluting feed", with_tool(flutes, 0, 300, 18000), {"Fluting \"flutes\": tool \"6mm\" has no feed rate."}},
      {"drill feeds at its plunge rate", with_tool(holes, 0, 300, 18000), {}},
      {"drill plunge", with_tool(holes, 1000, 0, 18000), {"Drill \"holes\": tool \"6mm\" has no plunge rate."}},
      {"spindle stopped", with_tool(profile, 1000, 300, 0), {"Profile \"profile\": tool \"6mm\"" + stopped}},
      {"spindle written as S0", with_tool(profile, 1000, 300, 0.5f), {"Profile \"profile\": tool \"6mm\"" + stopped}},
      {"V-bit spindle", with_tool(carve(), 1000, 300, 0), {"V-carve \"carve\": tool \"90 deg V-bit\"" + stopped}},
      {"V-carve feeds have their own check", with_tool(carve(), 0, 0, 18000), {}},
      {"not a number has its own issue", with_tool(profile, nan, 300, nan), {}},
      {"nameless has its own issue", nameless, {}},
      {"laser", laser(1000), {}},
      {"laser cut speed", laser(0), {"Laser operation \"engrave\" has no cut speed: set one in its settings."}},
  };
  for (const auto& c : cases) EXPECT_EQ(feed_and_speed_issues(c.toolpath, true), c.expected) << c.name;

  // Where the definition writes no S word, a speed of 0 is not written.
  EXPECT_TRUE(feed_and_speed_issues(with_tool(profile, 1000, 300, 0), false).empty());
  types::PostProcessor silent = grbl();
  // The spindle command is replaced by one without a speed in it. gather_export_issues works out
  // from the definition whether an S word is written, so the same job is refused with the plain
  // definition and accepted with this one.
  silent.commands.spindle_cw = "M3";
  const std::vector<Toolpath> job = {with_tool(profile, 1000, 300, 0)};
  EXPECT_EQ(gather_export_issues(grbl(), job, shapes(), Unit::Millimeter).issues,
            (std::vector<std::string>{"Profile \"profile\": tool \"6mm\"" + stopped}));
  EXPECT_TRUE(gather_export_issues(silent, job, shapes(), Unit::Millimeter).issues.empty());
}

// An end mill's cut is offset by half its diameter: one of 0 or below, as a
// hand-edited file may hold, would cut on or inside the part, so the save
// is refused. A V-bit and a drill have no such offset.
TEST(ExportIssues, EndMillDiameterOfZeroOrBelowTable) {
  const auto with_diameter = [](Toolpath p, float diameter) {
    project_store::tool_of(p.params)->diameter = diameter;
    return p;
  };
  const Toolpath profile = milling(1000, 300, 18000);
  Toolpath pocket = profile;
  std::get<CncParams>(pocket.params).profile_type = "Pocket";
  const Toolpath holes = as(profile, project_store::DrillParams{}, "holes");
  const Toolpath flutes = as(profile, project_store::FlutingParams{}, "flutes");
  const std::string no_diameter =
      " has no diameter (0 or less), so its cut would run on or inside the shape's outline. Set the tool's "
      "diameter.";
  // The offset is half the diameter: 6 gives 3 mm outside the outline, 0 puts the cutter's centre
  // on it, and -6 gives -3, which is the wrong side. The limit is strict, so 0.0001 still passes.
  // The comparison covers the whole issue list, so a second complaint about the same tool would
  // fail too.
  const struct {
    const char* name;
    Toolpath toolpath;
    std::vector<std::string> expected;
  } cases[] = {
      {"set", profile, {}},
      {"tiny but above 0", with_diameter(profile, 0.0001f), {}},
      {"profile 0", with_diameter(profile, 0.0f), {"Profile \"profile\": tool \"6mm\"" + no_diameter}},
      {"profile below 0", with_diameter(profile, -6.0f), {"Profile \"profile\": tool \"6mm\"" + no_diameter}},
      {"pocket 0", with_diameter(pocket, 0.0f), {"Pocket \"profile\": tool \"6mm\"" + no_diameter}},
      {"fluting below 0", with_diameter(flutes, -1.0f), {"Fluting \"flutes\": tool \"6mm\"" + no_diameter}},
      {"drill only plunges", with_diameter(holes, 0.0f), {}},
      {"V-bit is shaped by its angle", with_diameter(carve(), 0.0f), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gather_export_issues(grbl(), std::vector<Toolpath>{c.toolpath}, shapes(), Unit::Millimeter).issues,
              c.expected)
        << c.name;
  }
}

// A profile or pocket with a V-bit is offset by the cone's width; a tip as
// wide as the tool or wider, which the tool settings refuse, describes no
// cutter and refuses the save in the settings' own words. Tools that are
// not V-bits, and cuts that take nothing from the tip, are left alone.
TEST(ExportIssues, ProfileVbitTipAsWideAsTheToolTable) {
  // An angle above 0 makes the tool a V-bit in these cases; the row with angle 0 is an end mill,
  // whose tip of 20 is ignored. With `ball` set, the tip diameter is described as the ball's, and
  // the message uses the other wording.
  const auto with_tool = [](Toolpath p, const char* name, float angle, float diameter, float tip, bool ball) {
    project_store::ToolInfo& tool = *project_store::tool_of(p.params);
    tool.name = name;
    tool.included_angle_deg = angle;
    tool.diameter = diameter;
    tool.tip_diameter = tip;
    tool.ball_nose = ball;
    return p;
  };
  const Toolpath profile = milling(1000, 300, 18000);
  Toolpath pocket = profile;
  std::get<CncParams>(pocket.params).profile_type = "Pocket";
  const Toolpath flutes = as(profile, project_store::FlutingParams{}, "flutes");
  const std::string vbit_tip =
      "\"60 V-bit\" has a tip as wide as the tool or wider. Tip diameter must be less than the diameter: set it in "
      "the tool's settings.";
  const std::string ball_tip =
      "\"60 V-bit\" has a ball as wide as the tool or wider. Ball diameter must be less than the diameter: set it "
      "in the tool's settings.";
  // Equality is already refused: a tip of 11.99 on a 12 mm tool passes and one of 12 does not. The
  // tip is measured against the tool's own diameter, not a fixed size, so 8 is too wide for a 6 mm
  // bit.
  const struct {
    const char* name;
    Toolpath toolpath;
    std::vector<std::string> expected;
  } cases[] = {
      {"a flat tip narrower than the tool", with_tool(profile, "60 V-bit", 60, 12, 2, false), {}},
      {"a pointed tip", with_tool(profile, "60 V-bit", 60, 12, 0, false), {}},
      {"a tip just narrower", with_tool(profile, "60 V-bit", 60, 12, 11.99f, false), {}},
      {"a tip as wide as the tool", with_tool(profile, "60 V-bit", 60, 12, 12, false),
       {"Profile \"profile\": V-bit " + vbit_tip}},
      {"a tip wider than the tool", with_tool(profile, "60 V-bit", 60, 12, 20, false),
       {"Profile \"profile\": V-bit " + vbit_tip}},
      {"in a pocket", with_tool(pocket, "60 V-bit", 60, 12, 20, false), {"Pocket \"profile\": V-bit " + vbit_tip}},
      {"a smaller V-bit", with_tool(profile, "60 V-bit", 60, 6, 8, false),
       {"Profile \"profile\": V-bit " + vbit_tip}},
      {"a tapered ball nose", with_tool(profile, "60 V-bit", 60, 12, 20, true),
       {"Profile \"profile\": Tool " + ball_tip}},
      {"an end mill takes nothing from a tip", with_tool(profile, "6mm end mill", 0, 6, 20, false), {}},
      {"fluting takes nothing from a tip", with_tool(flutes, "60 V-bit", 60, 12, 20, false), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gather_export_issues(grbl(), std::vector<Toolpath>{c.toolpath}, shapes(), Unit::Millimeter).issues,
              c.expected)
        << c.name;
  }
}

TEST(ExportIssues, VcarveDeeperThanTheVbitEdge) {
  // A 90 degree V-bit of 12 mm with a pointed tip has a 6 mm edge.
  EXPECT_EQ(vcarve_deeper_than_vbit(carve(), "G1 X1 Y1 Z-6.005 F100\n", Unit::Millimeter), std::nullopt);
  // Some slack is allowed before the warning: 6.005 passes and 6.02 does not. Depths are shown
  // with one decimal in millimetres, so just past the limit the sentence gives 6.0 for both the
  // cut and the edge.
  EXPECT_EQ(vcarve_deeper_than_vbit(carve(), "G1 X1 Y1 Z-6.02 F100\n", Unit::Millimeter),
            "V-carve \"carve\" cuts 6.0 mm deep, but the cutting edge of V-bit \"90 deg V-bit\" is only 6.0 mm tall. "
            "Check that the bit is long enough and that its shank and the collet will clear the stock, or make the "
            "carve shallower.");
  Toolpath unrestricted = carve();
  std::get<VCarveParams>(unrestricted.params).restrict_depth_enabled = false;
  // Inch projects show three decimals. The advice to turn on Restrict depth appears only when it
  // is off, which is why the setting was cleared above.
  const auto inch = vcarve_deeper_than_vbit(unrestricted, "G1 X1 Y1 Z-6.5\n", Unit::Inch);
  ASSERT_TRUE(inch.has_value());
  EXPECT_NE(inch->find("cuts 6.500 in deep"), std::string::npos) << *inch;
  EXPECT_TRUE(inch->ends_with("or turn on Restrict depth.")) << *inch;
}

// The depth is read from the Z words of the body, split at blanks, ASCII or
// not; a Z inside a word is no Z word, and a word that does not read as a
// number counts for nothing.
TEST(ExportIssues, VcarveDepthIsReadFromWholeZWords) {
  struct Case {
    const char* name;
    std::string body;
    const char* depth;  // none: no warning
  };
  // The depths expected to be found all exceed the 6 mm edge of `carve`, otherwise no warning
  // would exist to read them from. The decoys use 9, deeper than the real word beside them, so
  // wrongly accepting one would change the reported depth. In `Z-9x` the whole word is dropped;
  // reading just its leading -9 would be a failure.
  const std::vector<Case> cases = {
      {"the lowest of several", "G1 Z-6.2\nG1 X1 Z-6.5\nG1 Z-6.3\n", "6.5"},
      {"at the start of a line", "Z-6.5\n", "6.5"},
      {"after a tab", "G1 X1\tZ-6.5\n", "6.5"},
      {"after a carriage return", "G1 X1\rZ-6.5\n", "6.5"},
      {"ended by a carriage return", "G1 Z-6.5\r\n", "6.5"},
      {"inside a word", "G1 AZ-9 Z-6.5\n", "6.5"},
      {"a Z after a Z", "G1 ZZ-9\n", nullptr},
      {"a number that does not read", "G1 Z-9x Z-6.5\n", "6.5"},
      {"after a no-break space", "G1 X1\u00a0Z-7.5\n", "7.5"},
      {"after an em space", "G1 X1\u2003Z-7.5\n", "7.5"},
      {"ended by an em space", "G1 Z-7.5\u2003X1\n", "7.5"},
      {"after a letter outside ASCII", "G1 \u00e9Z-9 Z-6.5\n", "6.5"},
      {"ended by a letter outside ASCII", "G1 Z-9\u00e9 Z-6.5\n", "6.5"},
      {"after an ASCII Z word, one outside ASCII", "G1 Z-6.5 X1\u2003Z-8.5\n", "8.5"},
      {"the lower before one outside ASCII", "G1 Z-8.5 \u00e9Z-9\n", "8.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto warning = vcarve_deeper_than_vbit(carve(), c.body, Unit::Millimeter);
    if (!c.depth) {
      EXPECT_EQ(warning, std::nullopt);
      continue;
    }
    // The optional is tested first, so a missing warning fails the expectation instead of being
    // dereferenced. The words around the number make sure that it is matched as a whole.
    EXPECT_TRUE(warning && warning->find("cuts " + std::string(c.depth) + " mm deep") != std::string::npos)
        << warning.value_or("no warning");
  }
}

TEST(ExportIssues, LongVbitOnlyJobAtAnHour) {
  auto body_of_minutes = [](int minutes) {
    // Feed moves of 100 mm at 100 mm/min, one minute each, plus one short move.
    std::string body = "G0 X0 Y0\nG1 Z-1 F100\n";
    // The target alternates between X100 and X0, starting from X0, so no move has zero length. 58
    // of them take 3480 s, which leaves 120 s below the hour for the plunge and for speeding up
    // and slowing down; 62 take at least 3720 s.
    for (int k = 0; k < minutes; ++k) body += (k % 2 ? "G1 X0 Y0 F100\n" : "G1 X100 Y0 F100\n");
    return body;
  };
  const auto limits = time_estimate::current_cnc_limits();
  const float short_job = time_estimate::estimate_job_time("G21\n" + body_of_minutes(58), limits).total_seconds;
  // Guards the fixture itself: if the machine limits behind the estimate changed enough to push
  // the short body past an hour, the failure would show here and not look like a fault in the
  // warning. G21 is put in front because the body does not state its unit.
  ASSERT_LT(short_job, 3600.0f);
  EXPECT_EQ(vcarve_long_vbit_only_job(carve(), body_of_minutes(58), shapes(), Unit::Millimeter), std::nullopt);
  const auto long_job = vcarve_long_vbit_only_job(carve(), body_of_minutes(62), shapes(), Unit::Millimeter);
  ASSERT_TRUE(long_job.has_value());
  EXPECT_TRUE(long_job->starts_with("V-carve \"carve\" is cut with the V-bit alone and is estimated to take 1 h"))
      << *long_job;
  EXPECT_TRUE(long_job->ends_with("A clearance end mill could take off much of that time.")) << *long_job;
}

// Every number a body is made from must be finite; each one that is not is
// named in plain words, once, and only where the toolpath's kind reads it.
TEST(ExportIssues, InvalidSettingsTable) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Kept free of bad numbers so that a case which spoils one field gets one issue.
  const auto drill = [] {
    Toolpath p;
    p.name = "Drill 1";
    project_store::DrillParams d;
    d.finish_depth = 5.0f;
    d.tool.plunge_rate = 300.0f;
    d.tool.step_down = 1.0f;
    p.params = d;
    p.shape_indices = {0};
    return p;
  };
  const auto laser = [] {
    Toolpath p;
    p.name = "Engrave";
    LaserParams l;
    l.power = 50.0f;
    l.cut_speed = 1000.0f;
    l.travel_speed = 3000.0f;
    p.params = l;
    return p;
  };
  struct Case {
    const char* name;
    Toolpath toolpath;
    std::vector<std::string> issues;
  };
  std::vector<Case> cases;
  cases.push_back({"finite settings", drill(), {}});
  {
    Toolpath t = drill();
    std::get<project_store::DrillParams>(t.params).finish_depth = kNaN;
    cases.push_back({"NaN drilling depth", t, {"Toolpath \"Drill 1\" has an invalid depth."}});
  }
  {
    Toolpath t = drill();
    // A drill's peck depth is stored as its tool's step down, so the message says "peck depth"
    // where a milling tool would have a step-down. Infinities of either sign are invalid.
    std::get<project_store::DrillParams>(t.params).tool.step_down = -kInf;
    std::get<project_store::DrillParams>(t.params).peck_clearance_z = kInf;
    cases.push_back({"drilling peck and clearance",
                     t,
                     {"Toolpath \"Drill 1\" has an invalid peck depth.",
                      "Toolpath \"Drill 1\" has an invalid peck clearance height."}});
  }
  {
    Toolpath t = milling(kInf, 300, 18000);
    cases.push_back({"infinite feed", t, {"Toolpath \"profile\" has an invalid feed rate."}});
  }
  {
    Toolpath t = milling(1000, 300, kNaN);
    // The sentence order is fixed: the toolpath's own settings come before those of its tool,
    // though the speed was spoiled first here.
    std::get<CncParams>(t.params).start_depth = kNaN;
    cases.push_back({"start depth and spindle speed",
                     t,
                     {"Toolpath \"profile\" has an invalid start depth.",
                      "Toolpath \"profile\" has an invalid spindle speed."}});
  }
  {
    Toolpath t = milling(1000, 300, 18000);
    // push_back stores a copy of `t`, so the same toolpath can go in twice. The bad thickness is
    // ignored while tabs are off and reported once they are on, because only then does the body
    // depend on it.
    t.cnc_tab_thickness = kNaN;
    cases.push_back({"tab thickness with tabs off", t, {}});
    t.cnc_tabs_enabled = true;
    cases.push_back({"tab thickness with tabs on", t, {"Toolpath \"profile\" has an invalid tab thickness."}});
  }
  {
    Toolpath t = milling(1000, 300, 18000);
    t.cnc_tabs_enabled = true;
    // Two points are bad, one in each coordinate, and they still give a single sentence, as the
    // message does not say which point it means.
    t.cnc_tabs_manual = {{1.0f, kNaN}, {kInf, 2.0f}};
    cases.push_back({"two bad tab points, one issue", t, {"Toolpath \"profile\" has an invalid tab position."}});
  }
  {
    Toolpath t = milling(1000, 300, 18000);
    t.pocket_zigzag_angle = kNaN;
    cases.push_back({"zigzag angle", t, {"Toolpath \"profile\" has an invalid zigzag angle."}});
  }
  {
    Toolpath t = carve();
    VCarveParams& v = std::get<VCarveParams>(t.params);
    v.clearance_tool = v.tool;
    // Only the clearance tool's copy is spoiled. Its message says "clearance tool step-down", so
    // the user can tell it from the V-bit's own setting.
    v.clearance_tool->step_down = kNaN;
    cases.push_back({"clearance tool", t, {"Toolpath \"carve\" has an invalid clearance tool step-down."}});
  }
  {
    Toolpath t = carve();
    std::get<VCarveParams>(t.params).tool.included_angle_deg = kInf;
    cases.push_back({"V-bit angle", t, {"Toolpath \"carve\" has an invalid V-bit angle."}});
  }
  {
    Toolpath t;
    t.name = "Flute";
    project_store::FlutingParams f;
    f.settings.ramp_length = kNaN;
    t.params = f;
    cases.push_back({"fluting ramp", t, {"Toolpath \"Flute\" has an invalid ramp length."}});
  }
  {
    Toolpath t = laser();
    std::get<LaserParams>(t.params).power = kNaN;
    t.laser_image_gamma = kInf;
    cases.push_back({"laser power and gamma",
                     t,
                     {"Toolpath \"Engrave\" has an invalid power.",
                      "Toolpath \"Engrave\" has an invalid image gamma."}});
  }
  {
    Toolpath t = laser();
    t.cnc_tab_length = kNaN;  // milling tabs mean nothing to a laser
    t.cnc_tabs_enabled = true;
    cases.push_back({"milling setting of a laser", t, {}});
  }

  for (const Case& c : cases) {
    EXPECT_EQ(invalid_setting_issues(c.toolpath), c.issues) << c.name;
    EXPECT_EQ(has_invalid_settings(std::span(&c.toolpath, 1)), !c.issues.empty()) << c.name;
    const auto problems = gather_export_issues(grbl(), std::vector<Toolpath>{c.toolpath}, shapes(), Unit::Millimeter);
    for (const std::string& issue : c.issues) {
      // The issue is searched for, not compared as a list, because these toolpaths may have other
      // problems. The flute, for one, has no shape indices and is also reported as having no
      // shapes to cut.
      EXPECT_NE(std::find(problems.issues.begin(), problems.issues.end(), issue), problems.issues.end())
          << c.name << ": " << issue;
    }
  }
}

}  // namespace export_issues_tests
}  // namespace core::gcode::format_toolpaths_for_saving
