/*
 * Checks how a tool from the library, the recent list or the kept panel values ends up in a
 * toolpath, and what the panel and its dialog slots show for it. The two builders below make
 * library tools and recent tools with fixed values, and the tests pass them to the panel functions
 * and compare the results, floats included, for exact equality. Tests that need stored state
 * create their own UiMemory, so no test depends on another or on the order they run in. Several
 * expected numbers come from the builders, so a changed builder value changes what those tests
 * must expect.
 */
#include "app/model/toolpath_panel/tool_choice.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/tool_library/dialog_rules.hpp"
#include "app/model/tool_library/library_tool.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "core/document/settings/app_settings.hpp"

namespace tool_choice_tests {

using app::tool_library::LibraryTool;
using app::toolpath_model::ToolInfo;
using app::toolpath_model::ToolType;
using app::ui_memory::Id;
using core::settings::RecentTool;

// The cutter's lengths are fixed fractions of the diameter, so a test can work them out: a
// diameter of 6.35 gives a step over of 2.54 and a tip of 0.635. Feed and plunge are picked by
// unit instead, and all of these values count as being in the tool's own unit. Speed, angle,
// number and kind are the same for both units.
LibraryTool library_tool(std::string name, double diameter, bool imperial) {
  LibraryTool t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.feed_rate = imperial ? 40.0 : 1000.0;
  t.step_over = diameter * 0.4;
  t.clearance_step_over = diameter * 0.2;
  t.step_down = diameter * 0.5;
  t.plunge_rate = imperial ? 10.0 : 250.0;
  t.spindle_speed = 18000.0;
  t.included_angle_deg = 60.0;
  t.tip_diameter = diameter * 0.1;
  t.is_imperial = imperial;
  t.tool_number = 7;
  t.tool_type = ToolType::v_bit;
  return t;
}

// The kind is not stored in the result; the switch only leaves the traces from which
// kind_of_kept_tool has to find it again. A drill has neither feed nor step over, a V-bit has an
// angle, a ball nose has the flag, and a tapered ball nose has both angle and flag. An end mill
// keeps the plain values.
RecentTool recent(std::string name, float diameter, bool imperial, ToolType kind = ToolType::end_mill) {
  RecentTool r;
  r.tool.name = std::move(name);
  r.tool.diameter = diameter;
  r.tool.feed_rate = 100.0f;
  r.tool.step_over = diameter / 2.0f;
  r.tool.step_down = 1.0f;
  r.tool.plunge_rate = 50.0f;
  r.tool.spindle_speed = 12000.0f;
  r.is_imperial = imperial;
  switch (kind) {
    case ToolType::drill:
      r.tool.feed_rate = 0.0f;
      r.tool.step_over = 0.0f;
      break;
    case ToolType::v_bit: r.tool.included_angle_deg = 90.0f; break;
    case ToolType::tapered_ball_nose:
      r.tool.included_angle_deg = 10.0f;
      r.tool.ball_nose = true;
      break;
    case ToolType::ball_nose: r.tool.ball_nose = true; break;
    case ToolType::end_mill: break;
  }
  return r;
}

// The working fields are converted to the project's inches, while the display fields keep the
// library's own numbers and unit.
TEST(ApplyDatabaseTool, AMillimetreToolInAnInchProject) {
  ToolInfo target;
  const LibraryTool tool = library_tool("Quarter V", 6.35, false);
  app::toolpath_panel::apply_database_tool_to_sidebar(target, tool, true);
  EXPECT_EQ(target.name, "Quarter V");
  // 6.35 * 0.03937007933143675 is about 0.2500000038, which rounds to exactly 0.25 as a float, so
  // the exact comparison holds.
  EXPECT_EQ(target.diameter, 0.25f);
  EXPECT_EQ(target.display_diameter, 6.35f);
  // The product is formed in double and narrowed once at the end. Narrowing the factor first could
  // land on a neighbouring float and break the equality.
  EXPECT_EQ(target.feed_rate, static_cast<float>(1000.0 * 0.03937007933143675));
  EXPECT_EQ(target.display_feed_rate, 1000.0f);
  EXPECT_EQ(target.tip_diameter, static_cast<float>(tool.tip_diameter * 0.03937007933143675));
  // Spindle speed and angle are not lengths, so they must come through without the factor.
  EXPECT_EQ(target.spindle_speed, 18000.0f);
  EXPECT_EQ(target.included_angle_deg, 60.0f);
  EXPECT_EQ(target.display_included_angle_deg, 60.0f);
  EXPECT_TRUE(target.is_imperial);
  EXPECT_FALSE(target.display_is_imperial);
  EXPECT_EQ(target.tool_number, 7u);
  EXPECT_EQ(target.tool_type, ToolType::v_bit);
}

// The factor follows from the two units: an inch tool in a millimetre project is multiplied by
// about 25.4, so 0.3 becomes about 7.62, and equal units leave the value alone. The display
// diameter stays 0.3 in all three cases.
TEST(ApplyDatabaseTool, AnInchToolInAMillimetreProjectAndTheSameUnit) {
  struct Case {
    bool tool_inch;
    bool project_inch;
    double factor;
  };
  const Case cases[] = {{true, false, 25.399999618530273}, {true, true, 1.0}, {false, false, 1.0}};
  for (const Case& c : cases) {
    ToolInfo target;
    // A name set beforehand shows that applying a tool replaces it.
    target.name = "old";
    const LibraryTool tool = library_tool("Bit", 0.3, c.tool_inch);
    app::toolpath_panel::apply_database_tool_to_sidebar(target, tool, c.project_inch);
    EXPECT_EQ(target.diameter, static_cast<float>(0.3 * c.factor)) << c.factor;
    // 0.15 is half of the 0.3 diameter, as library_tool sets the step down.
    EXPECT_EQ(target.step_down, static_cast<float>(0.15 * c.factor)) << c.factor;
    EXPECT_EQ(target.plunge_rate, static_cast<float>(tool.plunge_rate * c.factor)) << c.factor;
    EXPECT_EQ(target.display_diameter, 0.3f);
    EXPECT_EQ(target.is_imperial, c.project_inch);
    EXPECT_EQ(target.display_is_imperial, c.tool_inch);
    EXPECT_EQ(target.name, "Bit");
  }
}

// Runs every kind that recent can build through the kept values and back, so two kinds that leave
// the same traces would fail here.
TEST(KeptToolKind, TheKindIsToldFromTheKeptValues) {
  for (const ToolType kind : {ToolType::end_mill, ToolType::ball_nose, ToolType::v_bit, ToolType::tapered_ball_nose,
                              ToolType::drill}) {
    EXPECT_EQ(app::toolpath_panel::kind_of_kept_tool(recent("tool", 3.0f, false, kind).tool), kind)
        << static_cast<int>(kind);
  }
  // The values are those of a plain end mill, so only the words in the name can make this a V-bit.
  EXPECT_EQ(app::toolpath_panel::kind_of_kept_tool(recent("60 deg V-bit", 3.0f, false).tool), ToolType::v_bit);
}

// The text column has two uses. A filled text is the exact message and also says that the filter
// turns an end mill away; an empty one stands for the general message and a filter that lets the
// end mill through. When drills and V-bits are both asked for, the drill message wins.
TEST(RecentQuickPick, EmptyListsNameTheFilter) {
  struct Case {
    app::toolpath_panel::RecentFilter filter;
    const char* text;
  };
  const std::vector<RecentTool> only_end_mill{recent("End mill", 6.0f, false)};
  const Case cases[] = {{{.vbits_only = true}, "No recent V-bits"},
                        {{.drills_only = true, .vbits_only = true}, "No recent drills"},
                        {{}, ""},
                        {{.end_mills_only = true}, ""}};
  for (const Case& c : cases) {
    const auto pick = app::toolpath_panel::recent_tools_quick_pick({}, c.filter, "");
    EXPECT_TRUE(pick.rows.empty());
    EXPECT_EQ(pick.empty_text, std::string(c.text).empty() ? "No recent tools" : c.text);
    const auto with_mill = app::toolpath_panel::recent_tools_quick_pick(only_end_mill, c.filter, "");
    EXPECT_EQ(with_mill.rows.empty(), !std::string(c.text).empty()) << c.text;
  }
}

// Without a filter the drill is left out, so four of the five tools show. A tapered ball nose goes
// with the V-bits and a plain ball nose with the end mills. Rows stay in the order of the list.
TEST(RecentQuickPick, FiltersKeepTheirKindsInOrder) {
  const std::vector<RecentTool> tools{recent("Mill", 6.0f, false), recent("Drill", 3.0f, false, ToolType::drill),
                                      recent("Vee", 12.0f, false, ToolType::v_bit),
                                      recent("Ball", 0.25f, true, ToolType::ball_nose),
                                      recent("Taper", 3.0f, false, ToolType::tapered_ball_nose)};
  const auto names = [&](const app::toolpath_panel::RecentFilter& filter) {
    std::vector<std::string> out;
    for (const auto& row : app::toolpath_panel::recent_tools_quick_pick(tools, filter, "").rows) {
      out.push_back(row.name);
    }
    return out;
  };
  EXPECT_EQ(names({}), (std::vector<std::string>{"Mill", "Vee", "Ball", "Taper"}));
  EXPECT_EQ(names({.drills_only = true}), (std::vector<std::string>{"Drill"}));
  EXPECT_EQ(names({.vbits_only = true}), (std::vector<std::string>{"Vee", "Taper"}));
  EXPECT_EQ(names({.end_mills_only = true}), (std::vector<std::string>{"Mill", "Ball"}));
}

// Only the name decides whether a tool is in use, so the inch tool matches although no unit is
// passed in. The hover text gives inches with four decimals and millimetres with three.
TEST(RecentQuickPick, TheCurrentToolIsInUseWhateverItsUnit) {
  const std::vector<RecentTool> tools{recent("Quarter", 0.25f, true), recent("Six", 6.0f, false)};
  const auto pick = app::toolpath_panel::recent_tools_quick_pick(tools, {}, "Quarter");
  ASSERT_EQ(pick.rows.size(), 2u);
  EXPECT_TRUE(pick.rows[0].in_use) << "the current tool is a millimetre tool of the same name";
  EXPECT_EQ(pick.rows[0].hover, "Quarter (\u00d80.2500 in) \u2014 already in use");
  EXPECT_FALSE(pick.rows[1].in_use);
  EXPECT_EQ(pick.rows[1].hover, "Use Six (\u00d86.000 mm)");
  EXPECT_EQ(pick.rows[1].index, 1u);
  EXPECT_TRUE(app::toolpath_panel::recent_tools_quick_pick(tools, {}, "quarter").rows.front().in_use == false)
      << "names compare byte for byte";
}

// Two extra tools are the limit: with none or one another may be added, with two it may not.
TEST(SmallerClearanceTools, TheAddButtonFollowsTheCount) {
  app::toolpath_model::Toolpath toolpath;
  EXPECT_TRUE(app::toolpath_panel::can_add_smaller_clearance_tool(toolpath));
  toolpath.vcarve_extra_clearance_tools.resize(2);
  EXPECT_FALSE(app::toolpath_panel::can_add_smaller_clearance_tool(toolpath));
  toolpath.vcarve_extra_clearance_tools.pop_back();
  EXPECT_TRUE(app::toolpath_panel::can_add_smaller_clearance_tool(toolpath));
}

// Each row is checked against the main clearance tool and the rows above it, so of two equal tools
// only the later one warns.
TEST(SmallerClearanceTools, ASameDiameterWarnsUnderItsOwnRowOnly) {
  app::toolpath_model::Toolpath toolpath;
  toolpath.clearance_tool.diameter = 6.0f;
  ToolInfo same;
  same.name = "Also six";
  // Differs from 6.0 by 0.00005, which must still count as the same diameter.
  same.diameter = 6.00005f;
  ToolInfo smaller;
  smaller.name = "Three";
  smaller.diameter = 3.0f;
  ToolInfo repeat = smaller;
  repeat.name = "Three again";
  toolpath.vcarve_extra_clearance_tools = {smaller, same, repeat};
  const auto rows = app::toolpath_panel::smaller_clearance_rows(toolpath, "mm", 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].same_diameter_warning.has_value());
  ASSERT_TRUE(rows[1].same_diameter_warning.has_value());
  EXPECT_EQ(*rows[1].same_diameter_warning,
            "Another clearance tool is also \u00d86.000mm, so this one would have nothing left to clear. It is left "
            "out when you save.");
  EXPECT_TRUE(rows[2].same_diameter_warning.has_value()) << "as wide as an earlier smaller tool";
}

TEST(LibraryRequests, AClearanceSlotOpensTheDialogForAClearanceTool) {
  app::ui_memory::UiMemory memory;
  app::toolpath_panel::request_clearance_tool(memory, 2, "Three", true);
  // The fallback is 0, so reading 2 proves that the slot was written.
  EXPECT_EQ(memory.get_or(app::slots::clearance_tool_slot, 0), 2u);
  for (const auto* flag : {&app::slots::show_tool_library_dialog, &app::slots::tool_dialog_from_toolpath,
                           &app::slots::tool_dialog_for_clearance}) {
    EXPECT_TRUE(app::shell_slots::flag(memory, *flag)) << flag->key();
  }
  // These flags must be present and false, not merely absent, so that a true left by an earlier
  // request for another purpose is overwritten.
  for (const auto* flag : {&app::slots::tool_dialog_for_drill, &app::slots::tool_dialog_for_vcarve,
                           &app::slots::tool_dialog_for_roughing}) {
    EXPECT_TRUE(memory.contains(*flag) && !app::shell_slots::flag(memory, *flag)) << flag->key();
  }
  const auto preselect = memory.get(app::slots::tool_dialog_preselect);
  ASSERT_TRUE(preselect.has_value());
  EXPECT_EQ(preselect->name, "Three");
  EXPECT_TRUE(preselect->is_imperial);
}

// The kept name decides whether anything is restored: without a readable one, the other kept
// settings and the fallback are both ignored.
TEST(RestorePersistedSidebarTool, NoNameTempLeavesTheToolAsBuiltWhateverElseIsKept) {
  using app::toolpath_panel::Temp;
  using app::toolpath_panel::ToolSetting;
  app::ui_memory::UiMemory memory;
  const Id panel = app::toolpath_panel::panel_id(3, core_types::units::Unit::Millimeter);
  app::toolpath_panel::set_temp<float>(memory, panel, ToolSetting::diameter, 12.0f);
  app::toolpath_panel::set_temp<float>(memory, panel, ToolSetting::feed_rate, 999.0f);
  app::toolpath_panel::set_temp<ToolType>(memory, panel, ToolSetting::tool_type, ToolType::drill);
  // An int cannot be read as a name, so this entry has to count as no name at all.
  app::toolpath_panel::set_temp<int>(memory, panel, ToolSetting::name, 5);  // of the wrong type
  ToolInfo target;
  target.name = "As built";
  // Comparing with a full copy catches a leak from either source, be it the kept diameter of 12 or
  // the fallback's 1.
  const ToolInfo built = target;
  ToolInfo fallback;
  fallback.diameter = 1.0f;
  app::toolpath_panel::restore_persisted_sidebar_tool(memory, panel, target, fallback);
  EXPECT_EQ(target, built);
}

}  // namespace tool_choice_tests
