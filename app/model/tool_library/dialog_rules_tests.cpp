/*
 * Checks the dialog rules in two ways. Sizing, roles, search, copy names and manufacturer entries
 * are plain functions, tested by value, some of them with tables of cases. Rules that change the
 * library run on a dialog opened on a file in the fixture's own directory. Several of those tests
 * compare the dialog's memory with the file parsed afresh, so an operation that changes the groups
 * but forgets to save fails. Within such a test the steps build on one another, so their order
 * matters.
 */
#include "app/model/tool_library/dialog_rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/model/tool_library/builtin_tools.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace dialog_rules_tests {

using namespace app::tool_library;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so each gets its own ConfigDir and no test
// sees a library another one saved.
struct RulesFixture : ::testing::Test {
  core::settings::testing::ConfigDir dir;
  fs::path file() const { return dir.path() / "tool_library" / "tools.json"; }
  // Reads the file again on every call, so it shows what was saved and not what the dialog holds.
  // The parse result is dereferenced without a check, so call it only after an operation that
  // saves.
  ToolLibraryFile on_disk() const {
    std::ifstream in(file(), std::ios::binary);
    return *parse_library(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
};

// Reduces a section to its names in order, so comparing two sections covers count and order but no
// other field.
std::vector<std::string> names(const Section& s) {
  std::vector<std::string> out;
  for (const auto& t : s.tools) out.push_back(t.name);
  return out;
}

TEST(ToolDialogSize, ClampedShareOfTheContentArea) {
  // 90% of 700 is 630, raised to 760, and 80% of 600 is 480, raised to 540. The next case hits
  // both upper limits (1260 and 800), and the last lies between them. The comparison of floats is
  // exact.
  EXPECT_EQ(dialog_size(700, 600), (WindowSize{760, 540}));
  EXPECT_EQ(dialog_size(1400, 1000), (WindowSize{980, 720}));
  EXPECT_EQ(dialog_size(1000, 800), (WindowSize{900, 640}));
}

TEST(ToolDialogRoles, UsableKindsAndMessages) {
  struct Case {
    Role role;
    std::vector<ToolType> usable;
    const char* message;
  };
  // The Role values are positional: from_toolpath, for_drill, for_vcarve, for_clearance,
  // for_roughing. Reordering the fields of Role would silently change what these cases mean.
  const Case cases[] = {
      {{true, true, false, false, false}, {ToolType::drill}, "Drill toolpaths can only use drill bits"},
      {{true, false, true, false, false}, {ToolType::v_bit, ToolType::tapered_ball_nose},
       "V-carve toolpaths require a V-bit"},
      {{true, false, false, true, false}, {ToolType::end_mill, ToolType::ball_nose},
       "Clearance requires an end mill or ball nose"},
      {{true, false, false, false, true}, {ToolType::end_mill, ToolType::ball_nose},
       "Roughing requires an end mill or ball nose"},
      {{true, false, false, false, false},
       {ToolType::end_mill, ToolType::ball_nose, ToolType::v_bit, ToolType::tapered_ball_nose},
       "Drill bits are only for drill toolpaths"},
      // Browsing: every kind, whatever the role keys say.
      {{false, true, false, false, false},
       {ToolType::end_mill, ToolType::ball_nose, ToolType::v_bit, ToolType::tapered_ball_nose, ToolType::drill},
       "Drill toolpaths can only use drill bits"},
  };
  // Usable kinds are gathered in this order and compared as vectors, so each case must list its
  // kinds in the same order.
  const ToolType all[] = {ToolType::end_mill, ToolType::ball_nose, ToolType::v_bit, ToolType::tapered_ball_nose,
                          ToolType::drill};
  for (const Case& c : cases) {
    std::vector<ToolType> usable;
    for (ToolType t : all) {
      if (usable_for(c.role, t)) usable.push_back(t);
    }
    EXPECT_EQ(usable, c.usable) << c.message;
    EXPECT_EQ(role_message(c.role), c.message);
  }
}

TEST(ToolDialogRoles, SelectButtonHints) {
  const Role drilling{true, true, false, false, false};
  // With no tool picked, the hint asks for one, whatever the role; the wrong-kind hint needs a
  // tool to judge.
  EXPECT_EQ(select_button(drilling, std::nullopt).disabled_hint, "Pick a tool first.");
  EXPECT_FALSE(select_button(drilling, std::nullopt).enabled);
  const auto end_mill = default_tool("Metric", "End Mills", "End Mill 6mm");
  EXPECT_FALSE(select_button(drilling, end_mill).enabled);
  EXPECT_EQ(select_button(drilling, end_mill).disabled_hint, "This tool can't be used for this toolpath.");
  EXPECT_TRUE(select_button(drilling, metric_drill(3)).enabled);
}

TEST(ToolDialogSearch, TrimmedCaseFreeNameSearch) {
  const std::string q = search_query("  END mill ");
  EXPECT_EQ(q, "end mill");
  EXPECT_TRUE(matches_search(q, "End Mill 6mm"));
  // The query is looked for as one piece of text, so the doubled space in the name breaks the
  // match.
  EXPECT_FALSE(matches_search(q, "End  Mill 6mm"));
  EXPECT_TRUE(matches_search("", "anything"));

  const Section end_mills = default_groups()[0].sections[0];
  const SectionView six = section_view(end_mills, search_query("6mm"));
  // The index counts within the whole section, not among the matches, so a caller can use it
  // directly on the section's tools.
  EXPECT_EQ(six.tools, std::vector<std::size_t>{2});
  EXPECT_EQ(six.header, "End Mills (1)");
  // A query without matches hides the section, while an empty query shows even a section without
  // tools, as the next case checks.
  EXPECT_FALSE(section_view(end_mills, "zzz").shown);
  const SectionView all = section_view(Section{"Empty", {}}, "");
  EXPECT_TRUE(all.shown);
  EXPECT_EQ(all.header, "Empty (0)");
}

TEST_F(RulesFixture, PreselectionPrefersTheWantedUnit) {
  ToolDatabaseDialog d(file());
  LibraryTool inch = metric_drill(3);
  inch.name = "Shared";
  inch.is_imperial = true;
  LibraryTool mm = inch;
  mm.is_imperial = false;
  find_section(d.groups, "Metric", "Drills")->tools.push_back(mm);
  find_section(d.groups, "Imperial", "Drills")->tools.push_back(inch);
  d.current_category = "Metric";
  // A made-up key, set only to see that preselecting ends an edit in progress.
  d.editing_key = ToolKey{"x", "y", "z"};
  // The current category holds a tool of this name too, so landing in Imperial shows that the unit
  // decides and not the category on view.
  preselect(d, "Shared", true);
  EXPECT_EQ(d.current_category, "Imperial");
  EXPECT_EQ(d.selected_section, (SectionKey{"Imperial", "Drills"}));
  EXPECT_TRUE(d.selected_tool->is_imperial);
  EXPECT_EQ(d.scroll_target, (ToolKey{"Imperial", "Drills", "Shared"}));
  EXPECT_FALSE(d.editing_key);

  preselect(d, "Shared", false);
  EXPECT_EQ(d.current_category, "Metric");

  // A failed search clears the tool and the section but leaves the category, so the dialog stays
  // on the page it was showing.
  preselect(d, "Nowhere", false);
  EXPECT_FALSE(d.selected_tool);
  EXPECT_FALSE(d.selected_section);
  EXPECT_EQ(d.current_category, "Metric");
}

TEST(ToolDialogCopies, CopyNamesCountEveryCategory) {
  Groups g{Category{"A", {Section{"S", {}}}}, Category{"B", {Section{"S", {}}}}};
  // Captures the groups by reference, so each added name counts in the copy_name calls after it.
  auto add = [&g](std::size_t category, const char* name) {
    LibraryTool t;
    t.name = name;
    g[category].sections[0].tools.push_back(t);
  };
  add(0, "Cutter");
  EXPECT_EQ(copy_name(g, "Cutter"), "Cutter (copy)");
  add(1, "Cutter (copy)");
  EXPECT_EQ(copy_name(g, "Cutter"), "Cutter (copy 2)");
  add(0, "Cutter (copy 2)");
  // A copy suffix is stripped before counting: the base is Cutter, "(copy)" is taken in the second
  // category and "(copy 2)" in the first, which leaves 3.
  EXPECT_EQ(copy_name(g, "Cutter (copy 2)"), "Cutter (copy 3)");
  EXPECT_EQ(copy_name(g, "Cutter (copy)"), "Cutter (copy 3)");
  // Only "(copy)" or a copy number counts as a suffix. Anything else in the brackets, a negative
  // number included, belongs to the base name and gets a suffix of its own.
  EXPECT_EQ(copy_name(g, "Cutter (copy x)"), "Cutter (copy x) (copy)");
  EXPECT_EQ(copy_name(g, "Cutter (copy -1)"), "Cutter (copy -1) (copy)");
}

TEST_F(RulesFixture, DuplicateInsertsBelowSelectsAndSaves) {
  ToolDatabaseDialog d(file());
  // Starts on the other category, so the check further down shows that duplicating switches to the
  // one with the copy.
  d.current_category = "Imperial";
  ASSERT_TRUE(duplicate_tool(d, ToolKey{"Metric", "End Mills", "End Mill 6mm"}));
  const Section& end_mills = *find_section(d.groups, "Metric", "End Mills");
  ASSERT_EQ(end_mills.tools.size(), 8u);
  // The original is at index 2, so the copy belongs at 3. The reference is taken after the
  // insertion because inserting can move the vector's elements.
  const LibraryTool& copy = end_mills.tools[3];
  EXPECT_EQ(copy.name, "End Mill 6mm (copy)");
  EXPECT_EQ(copy.tool_number, 50u);
  EXPECT_TRUE(copy.user_added);
  EXPECT_EQ(copy.diameter, 6.0);
  EXPECT_EQ(d.selected_tool, copy);
  EXPECT_EQ(d.current_category, "Metric");
  EXPECT_EQ(d.scroll_target, (ToolKey{"Metric", "End Mills", "End Mill 6mm (copy)"}));
  EXPECT_EQ(names(*find_section(on_disk().groups, "Metric", "End Mills")), names(end_mills));

  EXPECT_FALSE(duplicate_tool(d, ToolKey{"Metric", "End Mills", "Gone"}));
}

TEST_F(RulesFixture, DeletingABuiltinRemembersItOnce) {
  ToolDatabaseDialog d(file());
  preselect(d, "End Mill 3mm", false);
  d.pending_delete = ToolKey{"Metric", "End Mills", "End Mill 3mm"};
  // The key refers into the dialog's own pending_delete, which is empty after the call, so
  // delete_tool must be done with the key, or have copied it, before that is reset.
  ASSERT_TRUE(delete_tool(d, *d.pending_delete));
  EXPECT_EQ(d.deleted_defaults, std::vector<std::string>{"Metric|End Mills|End Mill 3mm"});
  EXPECT_FALSE(d.selected_tool);
  EXPECT_FALSE(d.pending_delete);
  // A user tool of the same name deleted again adds no second key.
  LibraryTool again = *default_tool("Metric", "End Mills", "End Mill 3mm");
  find_section(d.groups, "Metric", "End Mills")->tools.push_back(again);
  ASSERT_TRUE(delete_tool(d, ToolKey{"Metric", "End Mills", "End Mill 3mm"}));
  EXPECT_EQ(d.deleted_defaults.size(), 1u);
  EXPECT_EQ(on_disk().deleted_defaults, d.deleted_defaults);

  // Loading the same file again must not bring the built-in tool back: the section has seven by
  // default and the remembered key keeps one out.
  ToolDatabaseDialog reloaded(file());
  EXPECT_EQ(find_section(reloaded.groups, "Metric", "End Mills")->tools.size(), 6u);
}

TEST_F(RulesFixture, AddNeedsAUsableToolWithAFreeName) {
  ToolDatabaseDialog d(file());
  preselect(d, "End Mill 6mm", false);
  open_add_tool_form(d);
  EXPECT_EQ(d.add_tool_section, "Metric|End Mills");
  EXPECT_EQ(d.new_tool_number, 50u);
  EXPECT_EQ(d.new_tool_number_text, "50");
  // Valid values throughout, so that in the loop below the name alone can be the problem.
  d.new_tool_diameter = 4;
  d.new_tool_feed_rate = 800;
  d.new_tool_step_over = 1;
  d.new_tool_step_down = 1;
  d.new_tool_plunge_rate = 200;
  d.new_tool_spindle_speed = 12000;

  struct Case {
    const char* name;
    const char* problem;
  };
  // The third name is free only until it is trimmed, so this also shows that trimming comes before
  // the check for duplicates.
  for (const Case& c : {Case{"", "Enter a name"}, Case{"   ", "Enter a name"},
                        Case{" End Mill 6mm ", "Another tool already has this name"},
                        Case{"End Mill 3mm", "Another tool already has this name"}}) {
    d.new_tool_name = c.name;
    EXPECT_EQ(add_tool_problem(d), c.problem) << '"' << c.name << '"';
    EXPECT_FALSE(add_new_tool(d));
  }
  d.new_tool_name = " Mine ";
  // With a good name the value checks come through on their own; a zero diameter is already
  // refused.
  d.new_tool_diameter = 0;
  EXPECT_EQ(add_tool_problem(d), "Diameter must be more than 0.");
  d.new_tool_diameter = 4;
  EXPECT_EQ(add_tool_problem(d), std::nullopt);
  EXPECT_TRUE(add_new_tool(d));
  EXPECT_FALSE(d.add_tool_open);
  EXPECT_EQ(find_section(d.groups, "Metric", "End Mills")->tools.back().name, "Mine");
  EXPECT_EQ(find_section(on_disk().groups, "Metric", "End Mills")->tools.back().name, "Mine");
}

TEST_F(RulesFixture, AddToolFormFollowsTheSelectedSection) {
  ToolDatabaseDialog d(file());
  // Before any preselection the target section comes from the current category, and the unit
  // follows it.
  d.current_category = "Imperial";
  open_add_tool_form(d);
  EXPECT_EQ(d.add_tool_section, "Imperial|End Mills");
  EXPECT_TRUE(d.new_tool_is_imperial);
  preselect(d, "V-Bit 60° 12mm", false);
  // Opening the form again refills it: section, kind and unit now come from the selected tool's
  // section.
  open_add_tool_form(d);
  EXPECT_EQ(d.add_tool_section, "Metric|V-bits");
  EXPECT_EQ(d.new_tool_type, ToolType::v_bit);
  EXPECT_FALSE(d.new_tool_is_imperial);
}

TEST_F(RulesFixture, AddSectionTrimsAndRefusesTakenNames) {
  ToolDatabaseDialog d(file());
  EXPECT_FALSE(add_section(d, "  "));
  // Names need only be free within the current category, which is Metric in a new dialog.
  EXPECT_FALSE(add_section(d, "Drills"));
  EXPECT_TRUE(add_section(d, " Engraving "));
  EXPECT_EQ(find_category(d.groups, "Metric")->sections.back().name, "Engraving");
  // The parsed library is a temporary that lasts until the end of this expression, so the result
  // of find_section is tested here and not kept.
  EXPECT_TRUE(find_section(on_disk().groups, "Metric", "Engraving"));
  d.current_category = "Gone";
  EXPECT_FALSE(add_section(d, "Other"));
}

TEST(ManufacturerEntry, TakesTheTrimmedNameOrTheListedSpelling) {
  const std::vector<std::string> listed{"Generic", "Amana Tool"};
  struct Case {
    const char* typed;
    std::optional<std::string> taken;
  };
  const Case cases[] = {
      {"  generic ", "Generic"},          // an existing one keeps its own capitals
      {"AMANA TOOL", "Amana Tool"},
      {" Onsrud\t", "Onsrud"},           // a new one, trimmed
      {"Amana  Tool", "Amana  Tool"},     // inner spaces count
      {"Gen\xC3\xA9ric", "Gen\xC3\xA9ric"},  // only A to Z fold
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  // An entry that matches no listed name comes back as typed apart from the trimming, bytes
  // outside ASCII included.
  for (const Case& c : cases) {
    EXPECT_EQ(manufacturer_from_entry(c.typed, listed), c.taken) << c.typed;
  }
}

}  // namespace dialog_rules_tests
