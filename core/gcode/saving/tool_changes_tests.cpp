/*
 * Checks the choice of cutters, their numbering and the lines of a tool change, mostly with tables
 * whose rows carry a name that is printed on failure. Small builders make tools, toolpaths and
 * V-carve bodies with fixed names and speeds, and the expected lists repeat those values. The
 * numbering tests go from bare tool lists up to whole jobs, where an idle end mill must drop out
 * without shifting other numbers. The change tests compare complete line sequences, so order
 * counts as much as content.
 */
#include "core/gcode/saving/tool_changes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core/gcode/text/tool_comments.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace tool_changes_tests {

namespace types = post_processor::types;
using project_store::CncParams;
using project_store::DrillParams;
using project_store::LaserParams;
using project_store::VCarveParams;

// Reads the definition anew on each call and returns it by value, so a test can alter its commands
// without affecting another. ADD_FAILURE is used because the fatal gtest macros need a function
// that returns void.
types::PostProcessor builtin_named(std::string_view name) {
  for (const auto& d : post_processor::builtin::definitions()) {
    if (d.name == name) return post_processor::reader::read_definition(d.text).value();
  }
  ADD_FAILURE() << "no built-in definition " << name;
  return {};
}

// A number of 0 means none is stored, so the planner picks one. The fixed 18000 speed comes back
// in the expected V-bit change.
ToolInfo tool(std::string name, float diameter, std::uint32_t number = 0) {
  ToolInfo t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.tool_number = number;
  t.spindle_speed = 18000.0f;
  return t;
}

Toolpath cnc_with(ToolInfo t) {
  Toolpath p;
  p.name = t.name;
  CncParams cnc;
  cnc.tool = std::move(t);
  p.params = cnc;
  return p;
}

// Both tools are left unnumbered. Their names and diameters matter to the job tests, which build a
// "6mm end mill" of 6.0 and a "60 deg V-bit" of 12.0 elsewhere to get the same tool again.
Toolpath vcarve(bool clearance_enabled, bool emit_clearance, bool emit_carve, bool has_clearance_tool) {
  Toolpath p;
  p.name = "carve";
  VCarveParams v;
  v.tool = tool("60 deg V-bit", 12.0f);
  v.clearance_enabled = clearance_enabled;
  v.emit_clearance = emit_clearance;
  v.emit_carve = emit_carve;
  if (has_clearance_tool) v.clearance_tool = tool("6mm end mill", 6.0f);
  p.params = v;
  return p;
}

// A V-carve body as the generator writes it: the end mill's comment, its
// clearance pass, the marker where the V-bit takes over, then the carve.
std::string carve_body(std::string_view clearance) {
  // `clearance` must be empty or end with a line feed, because the marker is appended straight
  // after it. The G1 lines behind the marker belong to the V-bit and must not count as cutting by
  // the end mill.
  tool_comments::ToolComment flat;
  flat.diameter = 6.0f;
  tool_comments::ToolComment change;
  change.kind = tool_comments::ToolComment::Kind::VbitChange;
  change.tool_name = "60 deg V-bit";
  return tool_comments::write_tool_comment(flat) + "\n" + std::string(clearance) +
         tool_comments::write_tool_comment(change) + "\nG0 Z5\nG0 X4 Y4\nG1 Z-1 F300\nG1 X8 Y4 F1200\nG0 Z5\n";
}

// A V-carve clearing with an end mill, then carving, that carries `body`.
Toolpath carrying(std::string body) {
  Toolpath p = vcarve(true, true, true, true);
  p.gcode = core_types::SharedText(std::move(body));
  return p;
}

// The planner gets pointers into `tools`, which the caller keeps alive for the length of the call.
std::vector<std::uint32_t> numbers_of(const std::vector<ToolInfo>& tools) {
  std::vector<const ToolInfo*> cutters;
  for (const ToolInfo& t : tools) cutters.push_back(&t);
  return plan_tool_numbers(cutters);
}

TEST(ToolNumbers, PlanTable) {
  struct Case {
    const char* name;
    std::vector<ToolInfo> tools;
    std::vector<std::uint32_t> expected;
  };
  // In the second row 1 and 3 are stored: C takes 2, the counter then meets 3, and D takes 4. In
  // the row with a later stored number, B's 1 is already reserved when A is reached, so A gets 2.
  const std::vector<Case> cases = {
      {"repeated tool reuses its number around a stored one",
       {tool("A", 3), tool("B", 3, 2), tool("A", 3), tool("C", 3)},
       {1, 2, 1, 3}},
      {"new tools skip stored numbers", {tool("A", 3, 1), tool("B", 3, 3), tool("C", 3), tool("D", 3)}, {1, 3, 2, 4}},
      {"same name, other diameter is another tool", {tool("6mm", 6.0f), tool("6mm", 6.35f)}, {1, 2}},
      {"stored numbers are kept even when two tools share one", {tool("A", 3, 5), tool("B", 4, 5)}, {5, 5}},
      {"a stored number later in the job is not handed out earlier", {tool("A", 3), tool("B", 3, 1)}, {2, 1}},
      {"empty job", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(numbers_of(c.tools), c.expected) << c.name;
}

TEST(ToolNumbers, SameToolComparesDiameterBitForBit) {
  EXPECT_TRUE(same_tool(tool("A", 6.0f), tool("A", 6.0f)));
  // Zero and minus zero are equal as floats but differ in the sign bit, so they make two tools.
  EXPECT_FALSE(same_tool(tool("A", 0.0f), tool("A", -0.0f)));
  EXPECT_FALSE(same_tool(tool("A", 6.0f), tool("a", 6.0f)));
  ToolInfo other_maker = tool("A", 6.0f, 4);
  other_maker.manufacturer = "Elsewhere";
  // A different stored number and maker do not make a different tool.
  EXPECT_TRUE(same_tool(tool("A", 6.0f), other_maker));
}

TEST(ToolNumbers, WholeSpindleSpeedTable) {
  // The fraction of 30000.9 is cut off, not rounded up to 30001, and 1e12 lies above the 32-bit
  // range, so it becomes the maximum.
  const std::vector<std::pair<float, std::uint32_t>> cases = {
      {18000.0f, 18000}, {30000.9f, 30000}, {-5.0f, 0}, {std::nanf(""), 0}, {1e12f, 4294967295u}, {0.5f, 0}};
  for (auto [speed, expected] : cases) EXPECT_EQ(whole_spindle_speed(speed), expected) << speed;
}

TEST(ToolNumbers, VcarveCuttersFollowTheClearanceSwitches) {
  struct Case {
    const char* name;
    Toolpath toolpath;
    std::vector<std::string> expected;
  };
  // The switches are, in order: clearance enabled, clearance emitted here, carve emitted here,
  // clearance tool stored. A clearance pass needs the first two and the tool; the carve switch
  // matters only once there is such a pass.
  const std::vector<Case> cases = {
      {"clearance and carve", vcarve(true, true, true, true), {"6mm end mill", "60 deg V-bit"}},
      {"clearance on, carve off: end mill alone", vcarve(true, true, false, true), {"6mm end mill"}},
      {"clearance off: V-bit even with carve off", vcarve(false, true, false, true), {"60 deg V-bit"}},
      {"this toolpath leaves the clearance to another", vcarve(true, false, true, true), {"60 deg V-bit"}},
      {"no clearance tool stored", vcarve(true, true, true, false), {"60 deg V-bit"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const ToolInfo* t : spindle_cutters(c.toolpath)) names.push_back(t->name);
    EXPECT_EQ(names, c.expected) << c.name;
  }
  Toolpath laser;
  laser.params = LaserParams{};
  // A laser has no cutter, so the list is empty and holds no null pointer.
  EXPECT_TRUE(spindle_cutters(laser).empty());
}

TEST(ToolNumbers, AClearancePassIsIdleWhenNoFeedMovesBeforeTheVbitTakesOver) {
  struct Case {
    const char* name;
    std::string body;
    bool idle;
  };
  // The two "G1 F300" rows differ in what follows: a bare "X2 Y2" inherits the feed motion and
  // cuts, while "G0 X2 Y2" replaces it before the line is judged. Rows without the marker are
  // false for different reasons: the clearance pass runs to its end, and the carve stops at its
  // first feed move.
  const std::vector<Case> cases = {
      {"rapids only", carve_body("G0 Z5\nG0 X1 Y1\nG0 Z5\n"), true},
      {"nothing between the comments", carve_body(""), true},
      {"a plunge", carve_body("G0 X1 Y1\nG1 Z-1 F300\nG0 Z5\n"), false},
      {"an arc", carve_body("G0 X0 Y0\nG2 X1 Y1 I1 J0 F300\n"), false},
      {"a feed in force from an earlier line", carve_body("G1 F300\nX2 Y2\n"), false},
      {"a feed word without a move, then a rapid", carve_body("G1 F300\nG0 X2 Y2\n"), true},
      {"a feed move in a comment", carve_body("(G1 X2 Y2)\n"), true},
      {"no marker: a clearance pass alone", "(SIM_TOOL_DIAMETER=6)\nG0 Z5\n", false},
      {"no marker: a carve alone", "G0 Z5\nG1 X1 Y1 Z-1 F300\n", false},
      {"blank", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(clearance_pass_is_idle(c.body), c.idle) << c.name;
}

// The cutters a program loads: a clearance end mill whose pass has no
// cutting move is left out, when the body tells; the settings still ask for it.
TEST(ToolNumbers, AnIdleClearanceEndMillIsNotUsed) {
  struct Case {
    const char* name;
    Toolpath toolpath;
    std::vector<std::string> used;
  };
  // Only the first body reaches the marker without a feed move. The last one stops at its G1, and
  // an absent body proves nothing, so both keep the end mill.
  const std::vector<Case> cases = {
      {"idle end mill", carrying(carve_body("G0 Z5\n")), {"60 deg V-bit"}},
      {"end mill that cuts", carrying(carve_body("G1 X1 Y1 Z-1 F300\n")), {"6mm end mill", "60 deg V-bit"}},
      {"no body to tell", vcarve(true, true, true, true), {"6mm end mill", "60 deg V-bit"}},
      {"a body without the marker", carrying("G0 Z5\nG1 X1 Z-1 F300\n"), {"6mm end mill", "60 deg V-bit"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> used;
    for (const ToolInfo* t : used_spindle_cutters(c.toolpath)) used.push_back(t->name);
    EXPECT_EQ(used, c.used) << c.name;
    // The settings ask for two cutters in every row; the body changes only what is loaded.
    EXPECT_EQ(spindle_cutters(c.toolpath).size(), 2u) << c.name;
    // An idle tool must be reported exactly when one cutter is missing from the used list.
    EXPECT_EQ(idle_clearance_tool(c.toolpath) != nullptr, used.size() == 1) << c.name;
  }
  // The V-bit alone is never idle, whatever its body holds.
  Toolpath alone = vcarve(false, true, true, true);
  alone.gcode = core_types::SharedText(carve_body(""));
  // This body would count as idle if it were read, since nothing precedes its marker. With
  // clearance disabled the toolpath has a single cutter, so the body is not consulted.
  EXPECT_EQ(used_spindle_cutters(alone).size(), 1u);
  EXPECT_EQ(idle_clearance_tool(alone), nullptr);
}

// An idle end mill keeps its number, so no tool after it moves down one; it
// is only left out of its toolpath's list.
TEST(ToolNumbers, AnIdleEndMillKeepsTheNumbersOfTheOthers) {
  // The settings ask for end mill, V-bit, 3mm and end mill again, which are numbered 1, 2, 3 and
  // 1. If the idle mill were dropped before numbering, the V-bit would move down to 1.
  const std::vector<Toolpath> job = {carrying(carve_body("G0 Z5\n")), cnc_with(tool("3mm end mill", 3.0f)),
                                     cnc_with(tool("6mm end mill", 6.0f))};
  const CutterPlan plan = planned_spindle_cutters(job);
  ASSERT_EQ(plan.size(), 3u);
  ASSERT_EQ(plan[0].size(), 1u);
  // Compares addresses: the plan must point at the tool inside `job`, not at a copy, so `job` has
  // to outlive `plan`.
  EXPECT_EQ(plan[0][0].tool, &std::get<VCarveParams>(job[0].params).tool);
  EXPECT_EQ(plan[0][0].tool_number, 2u);
  EXPECT_EQ(plan[1][0].tool_number, 3u);
  EXPECT_EQ(plan[2][0].tool_number, 1u) << "the end mill's number, which it would have had";
  // With the idle mill gone the list has one cutter, so there is no change inside the body.
  EXPECT_EQ(vbit_change_for_cutters(plan[0]), std::nullopt);
}

TEST(ToolNumbers, JobPlanNumbersAcrossToolpaths) {
  const std::vector<Toolpath> job = {cnc_with(tool("6mm end mill", 6.0f)), vcarve(true, true, true, true),
                                     cnc_with(tool("60 deg V-bit", 12.0f))};
  // The V-carve's end mill equals the first toolpath's tool and reuses 1. Its V-bit is new and
  // takes 2, which the last toolpath then reuses.
  const CutterPlan plan = planned_spindle_cutters(job);
  ASSERT_EQ(plan.size(), 3u);
  ASSERT_EQ(plan[1].size(), 2u);
  EXPECT_EQ(plan[0][0].tool_number, 1u);
  EXPECT_EQ(plan[1][0].tool_number, 1u);
  EXPECT_EQ(plan[1][1].tool_number, 2u);
  EXPECT_EQ(plan[2][0].tool_number, 2u);
  // The second entry must be the V-bit's own record, which also fixes the order: clearance first,
  // then carve.
  EXPECT_EQ(plan[1][1].tool, &std::get<VCarveParams>(job[1].params).tool);

  // The summary numbers main tools only: the V-carve's end mill takes no number.
  Toolpath laser;
  laser.params = LaserParams{};
  const std::vector<Toolpath> summary = {vcarve(true, true, true, true), laser, cnc_with(tool("6mm end mill", 6.0f))};
  // The V-bit takes 1, the laser gets 0 without using up a number, and the 6mm end mill takes 2.
  // An end mill counted in the V-carve would have come first and shifted these.
  EXPECT_EQ(assign_tool_numbers(summary), (std::vector<std::uint32_t>{1, 0, 2}));
}

TEST(ToolNumbers, MultipleToolsTable) {
  Toolpath laser;
  laser.params = LaserParams{};
  struct Case {
    const char* name;
    std::vector<Toolpath> job;
    bool expected;
  };
  // Numbers are ignored, so tool A stored as 1 and as 2 is still one tool. In the last row the
  // idle mill is left out of its own toolpath but loaded by the next one, so the V-bit and the end
  // mill make two.
  const std::vector<Case> cases = {
      {"no cutters", {laser}, false},
      {"one tool twice, numbers differ", {cnc_with(tool("A", 3, 1)), cnc_with(tool("A", 3, 2))}, false},
      {"two tools", {cnc_with(tool("A", 3)), cnc_with(tool("B", 3))}, true},
      {"one V-carve with end mill and V-bit", {vcarve(true, true, true, true)}, true},
      {"one V-carve whose end mill clears nothing", {carrying(carve_body("G0 Z5\n"))}, false},
      {"an idle end mill and the same end mill cutting elsewhere",
       {carrying(carve_body("G0 Z5\n")), cnc_with(tool("6mm end mill", 6.0f))},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(uses_multiple_tools(c.job), c.expected) << c.name;
}

TEST(ToolChanges, VbitChangeIsTheSecondCutterUnlessItIsTheFirstAgain) {
  const ToolInfo end_mill = tool("6mm end mill", 6.0f);
  ToolInfo vbit = tool("V-bit", 12.0f);
  // The fraction shows that the change carries a whole speed: 16000.7 becomes 16000.
  vbit.spindle_speed = 16000.7f;
  // A separate object with equal content, so the test passes only if tools are compared by name
  // and diameter and not by address.
  const ToolInfo end_mill_again = tool("6mm end mill", 6.0f);
  EXPECT_EQ(vbit_change_for_cutters(std::vector<PlannedCutter>{{&end_mill, 1}}), std::nullopt);
  EXPECT_EQ(vbit_change_for_cutters(std::vector<PlannedCutter>{{&end_mill, 1}, {&vbit, 2}}),
            (VbitChange{"V-bit", 2, 16000}));
  EXPECT_EQ(vbit_change_for_cutters(std::vector<PlannedCutter>{{&end_mill, 1}, {&end_mill_again, 1}}), std::nullopt);
  // The same tool under another stored number is still a change.
  EXPECT_EQ(vbit_change_for_cutters(std::vector<PlannedCutter>{{&end_mill, 1}, {&end_mill_again, 3}}),
            (VbitChange{"6mm end mill", 3, 18000}));
}

TEST(ToolChanges, OperatorMessageTable) {
  using types::CommentStyle;
  struct Case {
    CommentStyle style;
    const char* name;
    std::optional<std::string> expected;
  };
  // Brackets and semicolons vanish without leaving a blank, so "bit;one" becomes "bitone", while
  // each line break character becomes one blank, so "\r\n" leaves two. Names with nothing left
  // after trimming fall back to "the tool". A percent sign is written as "pct".
  const std::vector<Case> cases = {
      {CommentStyle::Parentheses, "6mm (flat)", "(Tool 2: load 6mm flat, set Z zero, then resume)"},
      {CommentStyle::Semicolon, " bit;one ", "; Tool 2: load bitone, set Z zero, then resume"},
      {CommentStyle::Parentheses, " () ", "(Tool 2: load the tool, set Z zero, then resume)"},
      {CommentStyle::None, "6mm", std::nullopt},
      // Line breaks of every kind become blanks: the message stays one line.
      {CommentStyle::Parentheses, "3mm x)\nG0 Z-50\n(", "(Tool 2: load 3mm x G0 Z-50, set Z zero, then resume)"},
      {CommentStyle::Semicolon, "3mm\r\nG0 Z-50", "; Tool 2: load 3mm  G0 Z-50, set Z zero, then resume"},
      {CommentStyle::Parentheses, "3mm\xE2\x80\xA8G0\xC2\x85Z-50 100%",
       "(Tool 2: load 3mm G0 Z-50 100pct, set Z zero, then resume)"},
      {CommentStyle::Parentheses, "\r\n", "(Tool 2: load the tool, set Z zero, then resume)"},
  };
  for (const Case& c : cases) EXPECT_EQ(manual_tool_change_message(c.style, 2, c.name), c.expected) << c.name;
}

TEST(ToolChanges, ManualChangeOnGrbl) {
  const types::PostProcessor grbl = builtin_named("GRBL 1.1");
  // A start point of 1, 2 is passed, yet no X Y rapid is expected, because this definition has no
  // retract lines. Having no tool change command either, it takes the path by hand: message, M0
  // and T word.
  const auto lines = tool_change_lines(grbl, grbl.format.decimal_places_mm, {"6mm (flat)", 2, 18000, {{1, 2}}}, 5.0f);
  EXPECT_EQ(lines, (std::vector<std::string>{"M5", "(Tool 2: load 6mm flat, set Z zero, then resume)", "M0", "T2",
                                              "G0 Z5.000", "M3 S18000", "G4 P3.0"}));
  // A name that would start lines of its own stays inside the message.
  const auto hostile = tool_change_lines(grbl, 3, {"3mm x)\nG0 Z-50\n(", 2, 18000, {}}, 5.0f);
  // Stops the test if the count is off, so the index below stays in range. The seven lines match
  // the harmless name above, which shows that the name added none.
  ASSERT_EQ(hostile.size(), 7u);
  EXPECT_EQ(hostile[1], "(Tool 2: load 3mm x G0 Z-50, set Z zero, then resume)");
  for (const std::string& line : hostile) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST(ToolChanges, AutomaticChangerWithRetract) {
  types::PostProcessor post = builtin_named("GRBL 1.1");
  // Turns the definition into one with an automatic changer, which replaces message, pause and T
  // word by a single command. The placeholder must be filled in both this and the length offset.
  post.commands.tool_change = "T{tool_number} M6";
  post.commands.tool_change_retract = {"G53 G0 Z0"};
  post.commands.tool_length_offset = "G43 H{tool_number}";
  post.commands.program_stop.reset();
  // With no spin-up time the dwell line disappears, so spindle on is the last line expected.
  post.safety.spindle_spinup_seconds = 0.0f;
  const ToolChange change{"6mm", 2, 12000, {{1.5f, -2.0f}}};
  // The rapid across stands between the change and the length offset, and the move to safe Z
  // follows both. Negative coordinates keep their sign and three decimals.
  EXPECT_EQ(tool_change_lines(post, 3, change, 5.0f),
            (std::vector<std::string>{"M5", "G53 G0 Z0", "T2 M6", "G0 X1.500 Y-2.000", "G43 H2", "G0 Z5.000",
                                      "M3 S12000"}));
  // Without a known start point the rapid across is left out.
  ToolChange no_start = change;
  no_start.start_xy.reset();
  // One line fewer than the seven above, as only the X Y rapid depends on the start point.
  EXPECT_EQ(tool_change_lines(post, 3, no_start, 5.0f).size(), 6u);
  // A manual change on a definition without a stop command still pauses with M0.
  post.commands.tool_change.reset();
  // With comments off the operator's message is dropped, but the pause and the T word remain.
  post.format.comment_style = types::CommentStyle::None;
  // Two decimals are asked for this time, so safe Z reads 0.25. The retract line and the length
  // offset are written for a change by hand too.
  EXPECT_EQ(tool_change_lines(post, 2, no_start, 0.25f),
            (std::vector<std::string>{"M5", "G53 G0 Z0", "M0", "T2", "G43 H2", "G0 Z0.25", "M3 S12000"}));
}

}  // namespace tool_changes_tests
}  // namespace core::gcode::format_toolpaths_for_saving
