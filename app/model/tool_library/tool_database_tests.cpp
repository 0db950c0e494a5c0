/*
 * Tests the dialog's state through its public fields and methods, against a library file in a test
 * directory. Most tests put one tool into a section of their own, select it, run a change or
 * rename and then compare three places: the stored tool, the selected copy and the file on disk.
 * The rest cover the add-tool form, its target section and the search for a free number. Dialogs
 * made within one test share the file, so a later one loads what an earlier one saved.
 */
#include "app/model/tool_library/tool_database.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/model/tool_library/builtin_tools.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace tool_database_tests {

using namespace app::tool_library;
namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so the directory member is set up afresh each
// time.
struct DialogFixture : ::testing::Test {
  core::settings::testing::ConfigDir dir;
  fs::path file() const { return dir.path() / "tool_library" / "tools.json"; }
  bool written() const { return fs::exists(file()); }
  // Needs a file that exists and parses, because the result is dereferenced without a check; call
  // it only after an accepted change.
  ToolLibraryFile on_disk() const {
    std::ifstream in(file(), std::ios::binary);
    return *parse_library(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  // A dialog whose selected tool is `tool`, alone in "Shop" / "Cutters".
  ToolDatabaseDialog with_selected(LibraryTool tool) {
    ToolDatabaseDialog d(file());
    // The dialog has just loaded the file, which may already hold a "Shop" from an earlier save in
    // the same test. The other groups stay, so names can still clash with built-ins.
    std::erase_if(d.groups, [](const Category& c) { return c.name == "Shop"; });
    d.groups.push_back(Category{"Shop", {Section{"Cutters", {tool}}}});
    d.selected_section = SectionKey{"Shop", "Cutters"};
    d.selected_tool = tool;
    return d;
  }
  // Goes by position and not by name, so it still finds the tool after a rename. The reference
  // points into the dialog's groups.
  const LibraryTool& stored(const ToolDatabaseDialog& d) const {
    return find_section(d.groups, "Shop", "Cutters")->tools.front();
  }
};

LibraryTool end_mill(double diameter, double step_over) {
  LibraryTool t = *default_tool("Metric", "End Mills", "End Mill 6mm");
  // The built-in keeps its own name in "Metric", so the copy needs another one to pass the rename
  // checks.
  t.name = "Cutter";
  t.diameter = diameter;
  t.step_over = step_over;
  return t;
}

TEST_F(DialogFixture, ARefusedChangeKeepsTheToolAndTheFile) {
  ToolDatabaseDialog d = with_selected(end_mill(6, 2));
  // A diameter of 1 falls below the step-over of 2, a problem the tool did not have before.
  d.update_selected_tool(change::diameter(1));
  EXPECT_EQ(d.problems, std::vector<std::string>{"Step over can't be more than the diameter."});
  EXPECT_EQ(stored(d).diameter, 6.0);
  EXPECT_EQ(d.selected_tool->diameter, 6.0);
  // A refused change must not reach the save, so no file appears.
  EXPECT_FALSE(written());

  // 3 is still above the step-over of 2, so the same edit passes and clears the earlier message.
  d.update_selected_tool(change::diameter(3));
  EXPECT_TRUE(d.problems.empty());
  EXPECT_EQ(stored(d).diameter, 3.0);
  EXPECT_EQ(d.selected_tool->diameter, 3.0);
  EXPECT_EQ(find_section(on_disk().groups, "Shop", "Cutters")->tools.front().diameter, 3.0);
}

TEST_F(DialogFixture, OnlyNewProblemsRefuseAChange) {
  LibraryTool no_feed = end_mill(6, 2);
  no_feed.feed_rate = 0;
  ToolDatabaseDialog d = with_selected(no_feed);
  // An accepted change must also clear messages that have nothing to do with it.
  d.problems = {"left over"};
  // The feed rate of 0 is a problem before and after, so it does not block the spindle speed.
  d.update_selected_tool(change::spindle_speed(9000));
  EXPECT_TRUE(d.problems.empty());
  EXPECT_EQ(stored(d).spindle_speed, 9000.0);

  ToolDatabaseDialog drills(file());
  drills.selected_section = SectionKey{"Metric", "Drills"};
  drills.selected_tool = metric_drill(3);
  // A drill may have a feed and step-over of 0 but an end mill may not, so changing the kind alone
  // brings up both messages.
  drills.update_selected_tool(change::kind(ToolType::end_mill));
  EXPECT_EQ(drills.problems,
            (std::vector<std::string>{"Feed rate must be more than 0.", "Step over must be more than 0."}));
  // The refused kind must not have reached the stored drill either.
  EXPECT_EQ(find_section(drills.groups, "Metric", "Drills")->tools[4].tool_type, ToolType::drill);
}

TEST_F(DialogFixture, KindAndDiameterChangesFillTheVbitValues) {
  LibraryTool six = end_mill(6, 2);
  // The name holds no angle, so the V-bit gets the general 90 degrees expected below.
  six.name = "End Mill 6mm";
  ToolDatabaseDialog d = with_selected(six);
  d.update_selected_tool(change::kind(ToolType::v_bit));
  EXPECT_EQ(stored(d).tool_type, ToolType::v_bit);
  EXPECT_EQ(stored(d).included_angle_deg, 90.0);
  // The digits are 6 times the float nearest to 0.2, carried on in double, so an exact 1.2 would
  // not compare equal.
  EXPECT_EQ(stored(d).clearance_step_over, 1.2000000178813934);

  struct Case {
    ToolType type;
    double clearance_after;
  };
  for (const Case& c : {Case{ToolType::v_bit, 2.0000000298023224}, Case{ToolType::tapered_ball_nose, 0.0}}) {
    LibraryTool t = end_mill(6, 2);
    // The kind is set directly, not through change::kind, which would have filled in the clearance
    // that has to be missing here.
    t.tool_type = c.type;
    t.included_angle_deg = 30;
    t.tip_diameter = 1;
    t.clearance_step_over = 0;
    ToolDatabaseDialog e = with_selected(t);
    // The tool lacks a clearance already, so growing it is no new problem.
    e.update_selected_tool(change::diameter(10));
    EXPECT_EQ(stored(e).diameter, 10.0);
    // The V-bit's clearance follows the new diameter of 10, while the tapered ball nose keeps 0
    // and is still accepted.
    EXPECT_EQ(stored(e).clearance_step_over, c.clearance_after);
  }
}

TEST_F(DialogFixture, RestoringABuiltinBringsBackItsValues) {
  ToolDatabaseDialog d(file());
  // This reference edits the library itself; the selection is copied from it only after both
  // edits, so the two agree.
  LibraryTool& six = find_section(d.groups, "Metric", "End Mills")->tools[2];
  six.feed_rate = 0;
  six.tool_number = 77;
  d.selected_section = SectionKey{"Metric", "End Mills"};
  d.selected_tool = six;
  d.problems = {"Feed rate must be more than 0."};
  d.update_selected_tool(change::restore(*default_tool("Metric", "End Mills", "End Mill 6mm")));
  // Compares whole tools, so the number 77 must be gone as well as the feed rate of 0.
  EXPECT_EQ(find_section(d.groups, "Metric", "End Mills")->tools[2], *default_tool("Metric", "End Mills", "End Mill 6mm"));
  EXPECT_TRUE(d.problems.empty());
}

TEST_F(DialogFixture, RenameChecksTheTrimmedName) {
  ToolDatabaseDialog d = with_selected(end_mill(6, 2));
  EXPECT_EQ(d.rename_problem("   "), "Enter a name");
  EXPECT_EQ(d.rename_problem(" End Mill 3mm "), "Another tool already has this name");
  // Names differ by case, so lower case makes this one free.
  EXPECT_EQ(d.rename_problem("end mill 3mm"), std::nullopt);
  // The tool's own name is no clash, even with blanks around it.
  EXPECT_EQ(d.rename_problem(" Cutter "), std::nullopt);

  EXPECT_TRUE(d.rename_selected_tool("  Cutter  "));
  EXPECT_EQ(stored(d).name, "Cutter");
  // Renaming to the same name reports success without a save.
  EXPECT_FALSE(written());
  EXPECT_FALSE(d.rename_selected_tool("End Mill 3mm"));
  EXPECT_EQ(stored(d).name, "Cutter");

  d.editing_key = ToolKey{"Shop", "Cutters", "Cutter"};
  EXPECT_TRUE(d.rename_selected_tool(" Router bit "));
  EXPECT_EQ(stored(d).name, "Router bit");
  EXPECT_EQ(d.selected_tool->name, "Router bit");
  EXPECT_FALSE(d.editing_key);
  // "Shop" holds no built-in, so there is nothing to record as deleted.
  EXPECT_TRUE(d.deleted_defaults.empty());
  EXPECT_EQ(find_section(on_disk().groups, "Shop", "Cutters")->tools.front().name, "Router bit");
}

TEST_F(DialogFixture, RenamingABuiltinKeepsItFromComingBack) {
  ToolDatabaseDialog d(file());
  // Starts with the target name listed as deleted. The rename must take that key out and put the
  // old built-in name in.
  d.deleted_defaults = {"Metric|End Mills|Mine"};
  d.selected_section = SectionKey{"Metric", "End Mills"};
  d.selected_tool = *default_tool("Metric", "End Mills", "End Mill 6mm");
  ASSERT_TRUE(d.rename_selected_tool("Mine"));
  EXPECT_EQ(d.deleted_defaults, std::vector<std::string>{"Metric|End Mills|End Mill 6mm"});
  // Renamed back and away again: the key is there once.
  ASSERT_TRUE(d.rename_selected_tool("End Mill 6mm"));
  // Going back removed the key for "End Mill 6mm" and this adds it again, so the list must end
  // with one entry, not two.
  ASSERT_TRUE(d.rename_selected_tool("Mine"));
  EXPECT_EQ(d.deleted_defaults, std::vector<std::string>{"Metric|End Mills|End Mill 6mm"});

  ToolDatabaseDialog reloaded(file());
  const Section* end_mills = find_section(reloaded.groups, "Metric", "End Mills");
  // Had the built-in come back beside its renamed self, the section would hold one tool more. The
  // renamed tool also keeps its place at index 2.
  EXPECT_EQ(end_mills->tools.size(), 7u);
  EXPECT_EQ(end_mills->tools[2].name, "Mine");
}

TEST(NextFreeToolNumber, SmallestNumberNoToolCarries) {
  // Builds one section with a tool for each number; the tools' other values play no part.
  auto library = [](std::vector<std::uint32_t> numbers) {
    Groups g{Category{"C", {Section{"S", {}}}}};
    for (auto n : numbers) {
      LibraryTool t;
      t.tool_number = n;
      g[0].sections[0].tools.push_back(t);
    }
    return g;
  };
  EXPECT_EQ(next_free_tool_number(library({1, 2, 3, 5})), 4u);
  // 0 stands for no number, so 1 is free.
  EXPECT_EQ(next_free_tool_number(library({0, 2})), 1u);
  EXPECT_EQ(next_free_tool_number({}), 1u);
  // Holds as long as the built-in tools between them carry every number from 1 to 49; adding a
  // tool with number 50 shifts it.
  EXPECT_EQ(next_free_tool_number(default_groups()), 50u);
}

TEST_F(DialogFixture, NewToolsFromTheForm) {
  struct Case {
    const char* what;
    ToolType type;
    const char* name;
    bool imperial;
    double angle, tip, clearance;
    double want_angle, want_tip, want_clearance;
  };
  // An angle of 0 means the form gave none, so a V-bit takes it from its name, 60 here, or falls
  // back to 90. A given 30 wins over the 60 in the name. The tip default of a tapered tool depends
  // on the unit: 0.5 or 0.02.
  const Case cases[] = {
      {"V-bit angle from the name", ToolType::v_bit, "V-Bit 60° 12mm", false, 0, 0, 0, 60, 0, 2.0000000298023224},
      {"V-bit without angle", ToolType::v_bit, "Engraver", false, 0, 0.2, 0, 90, 0.2, 2.0000000298023224},
      {"V-bit keeps its angle", ToolType::v_bit, "V 60°", false, 30, 0, 1, 30, 0, 1},
      {"tapered mm", ToolType::tapered_ball_nose, "T", false, 0, 0, 0, 7.2, 0.5, 2.0000000298023224},
      {"tapered inch", ToolType::tapered_ball_nose, "T", true, 0, 0, 0, 7.2, 0.02, 2.0000000298023224},
      {"end mill drops V-bit values", ToolType::end_mill, "E", false, 60, 1, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ToolDatabaseDialog d(file());
    d.new_tool_type = c.type;
    d.new_tool_name = c.name;
    d.new_tool_is_imperial = c.imperial;
    d.new_tool_diameter = 10;
    d.new_tool_feed_rate = 500;
    d.new_tool_step_over = 2;
    // Must be set even for 0, because the form starts with an angle of 90.
    d.new_tool_included_angle = c.angle;
    d.new_tool_tip_diameter = c.tip;
    d.new_tool_clearance_step_over = c.clearance;
    const LibraryTool t = d.build_new_tool();
    EXPECT_EQ(t.included_angle_deg, c.want_angle) << c.what;
    EXPECT_EQ(t.tip_diameter, c.want_tip) << c.what;
    EXPECT_EQ(t.clearance_step_over, c.want_clearance) << c.what;
    EXPECT_EQ(t.feed_rate, 500.0) << c.what;
    EXPECT_TRUE(t.user_added);
  }
  ToolDatabaseDialog d(file());
  d.new_tool_type = ToolType::drill;
  // Feed and step-over are filled in on purpose, to show that a drill drops them.
  d.new_tool_feed_rate = 500;
  d.new_tool_step_over = 2;
  d.new_tool_name = "  spaced  ";
  const LibraryTool drill = d.build_new_tool();
  EXPECT_EQ(drill.feed_rate, 0.0);
  EXPECT_EQ(drill.step_over, 0.0);
  EXPECT_TRUE(drill.is_drill);
  // The form's name is taken over as typed; trimming is not done here.
  EXPECT_EQ(drill.name, "  spaced  ");
}

TEST_F(DialogFixture, NewToolNumberFromTheText) {
  struct Case {
    const char* text;
    std::uint32_t form_number;
    std::uint32_t want;
  };
  // Text that is empty, 0, malformed or too large falls back to the form's number, and a form
  // number of 0 becomes 1. 4294967295 is the largest value that fits and is kept; one more is
  // refused.
  for (const Case& c : {Case{"", 7, 7}, Case{"0", 7, 7}, Case{"0", 1, 1}, Case{"+12", 7, 12}, Case{"+", 0, 1},
                        Case{"12a", 3, 3}, Case{"4294967296", 9, 9}, Case{"4294967295", 9, 4294967295u},
                        Case{"-3", 0, 1}}) {
    ToolDatabaseDialog d(file());
    d.new_tool_number_text = c.text;
    d.new_tool_number = c.form_number;
    EXPECT_EQ(d.build_new_tool().tool_number, c.want) << '"' << c.text << '"';
  }
}

TEST_F(DialogFixture, AddToolTargetFollowsUnitAndKind) {
  ToolDatabaseDialog d(file());
  d.new_tool_type = ToolType::v_bit;
  d.align_new_tool_section();
  // The form starts on "Metric|End Mills", which does not fit a V-bit.
  EXPECT_EQ(d.add_tool_section, "Metric|V-bits");
  d.new_tool_is_imperial = true;
  d.align_new_tool_section();
  EXPECT_EQ(d.add_tool_section, "Imperial|V-bits");

  // This name states no kind, so the section is kept because it exists; "Missing" below is not
  // found and gives way to the section for the kind.
  find_category(d.groups, "Imperial")->sections.push_back(Section{"Favourites", {}});
  d.add_tool_section = "Imperial|Favourites";
  d.align_new_tool_section();
  EXPECT_EQ(d.add_tool_section, "Imperial|Favourites");
  d.add_tool_section = "Imperial|Missing";
  d.align_new_tool_section();
  EXPECT_EQ(d.add_tool_section, "Imperial|V-bits");
  // Unit and section are valid here, but the section's name states another kind, so the target
  // moves.
  d.new_tool_type = ToolType::tapered_ball_nose;
  d.align_new_tool_section();
  EXPECT_EQ(d.add_tool_section, "Imperial|Tapered Ball Nose");
}

}  // namespace tool_database_tests
