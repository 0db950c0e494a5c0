/*
 * Checks the built-in tool table and the reading, repairing, numbering and saving of library
 * files. The file tests each work in a folder of their own: they put raw text there, load or save,
 * then compare the library in memory and the bytes and names left on disk. Comparing the bytes
 * shows whether a load wrote the file back. Many expected values rest on the 49 built-in tools and
 * their order, so a change to that table reaches well beyond its own tests.
 */
#include "app/model/tool_library/library_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/model/tool_library/builtin_tools.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace library_file_tests {

using namespace app::tool_library;
namespace fs = std::filesystem;

// A settings folder for one test, with the library one level down. Neither that subfolder nor the
// file exists until a test or a save creates them.
struct LibraryDir : core::settings::testing::ConfigDir {
  fs::path file() const { return path() / "tool_library" / "tools.json"; }
  void put(const std::string& text) const {
    fs::create_directories(file().parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string held() const {
    // Binary, so comparisons see the exact bytes. A missing file reads as an empty string.
    std::ifstream in(file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> folder() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception. The order
    // of entries is unspecified, so tests use the count or look for a name.
    for (const auto& e : fs::directory_iterator(file().parent_path(), ec)) out.push_back(e.path().filename().string());
    return out;
  }
};

std::size_t tool_count(const Groups& groups) {
  std::size_t n = 0;
  for (const auto& c : groups) {
    for (const auto& s : c.sections) n += s.tools.size();
  }
  return n;
}

// Returns the section's first tool and checks only that there is one, so it also serves sections
// with several. The reference points into `groups`: with a temporary library it is good only until
// the end of the statement.
const LibraryTool& only_tool(const Groups& groups, std::string_view category, std::string_view section) {
  const Category* c = find_category(groups, category);
  EXPECT_NE(c, nullptr);
  const Section* s = find_section(*c, section);
  EXPECT_NE(s, nullptr);
  EXPECT_FALSE(s->tools.empty());
  return s->tools.front();
}

// One entry in a section of its own, written without a kind.
std::string single_entry_file(std::string_view section, std::string_view entry) {
  // The entry is pasted in as it stands, which lets tests supply wrong types and unknown kinds.
  // The category is always "Mine", which is not a built-in one.
  return std::string(R"({"groups": {"Mine": {")") + std::string(section) + R"(": [)" + std::string(entry) + "]}}}";
}

// The exact text expected for one tool: key order, two-space indentation, whole numbers with ".0"
// and no final line feed. It is also a valid library, which the stopped-write test relies on.
constexpr std::string_view kEndMillFixture =
    "{\n"
    "  \"groups\": {\n"
    "    \"Metric\": {\n"
    "      \"End Mills\": [\n"
    "        {\n"
    "          \"name\": \"End Mill 12mm\",\n"
    "          \"manufacturer\": \"Generic\",\n"
    "          \"diameter\": 12.0,\n"
    "          \"feed_rate\": 1800.0,\n"
    "          \"step_over\": 4.0,\n"
    "          \"clearance_step_over\": 0.0,\n"
    "          \"step_down\": 3.0,\n"
    "          \"plunge_rate\": 600.0,\n"
    "          \"spindle_speed\": 15000.0,\n"
    "          \"_is_group\": false,\n"
    "          \"is_imperial\": false,\n"
    "          \"is_drill\": false,\n"
    "          \"user_added\": false,\n"
    "          \"included_angle_deg\": 0.0,\n"
    "          \"tip_diameter\": 0.0,\n"
    "          \"tool_number\": 1,\n"
    "          \"tool_type\": \"end_mill\"\n"
    "        }\n"
    "      ]\n"
    "    }\n"
    "  }\n"
    "}";

// The library that kEndMillFixture spells out: the first built-in tool, number 1, alone in its
// section.
Groups first_end_mill_only() {
  Groups groups = default_groups();
  Groups out{Category{"Metric", {Section{"End Mills", {groups[0].sections[0].tools[0]}}}}};
  return out;
}

TEST(BuiltinTools, SectionsHoldTheirToolsNumberedInLibraryOrder) {
  const Groups groups = default_groups();
  struct Expect {
    const char* category;
    const char* section;
    std::size_t count;
  };
  const Expect table[] = {{"Metric", "End Mills", 7},   {"Metric", "Ball Nose", 3},   {"Metric", "V-bits", 2},
                          {"Metric", "Drills", 17},     {"Imperial", "End Mills", 5}, {"Imperial", "Ball Nose", 2},
                          {"Imperial", "V-bits", 2},    {"Imperial", "Drills", 11}};
  // Runs on across sections and categories: 29 metric tools, then 20 imperial ones, so it ends at
  // 50, one past the last number.
  std::uint32_t expected_number = 1;
  std::size_t row = 0;
  for (const auto& c : groups) {
    for (const auto& s : c.sections) {
      // Stops before `table` is indexed past its end if a section has been added.
      ASSERT_LT(row, std::size(table));
      EXPECT_EQ(c.name, table[row].category);
      EXPECT_EQ(s.name, table[row].section);
      EXPECT_EQ(s.tools.size(), table[row].count) << s.name;
      for (const auto& t : s.tools) {
        EXPECT_EQ(t.tool_number, expected_number++) << t.name;
        EXPECT_EQ(t.is_imperial, c.name == "Imperial") << t.name;
        EXPECT_EQ(t.is_drill, t.tool_type == ToolType::drill) << t.name;
        // Drills are allowed field problems; each other built-in tool must have none.
        EXPECT_TRUE(t.field_problems().empty() || t.is_drill) << t.name;
      }
      ++row;
    }
  }
  EXPECT_EQ(row, std::size(table));
  EXPECT_EQ(expected_number, 50u);
  // The table values are widened single-precision numbers.
  EXPECT_EQ(only_tool(groups, "Metric", "End Mills").step_over, 4.0);
  EXPECT_EQ(find_section(groups, "Metric", "End Mills")->tools[2].step_over, 2.4000000953674316);
  // A fifth is taken as 0.2 in single precision and multiplied by the diameter 12 in double, so
  // the digits differ from those of the plain 2.4 above.
  EXPECT_EQ(find_section(groups, "Metric", "V-bits")->tools[0].clearance_step_over, 2.400000035762787);
  EXPECT_EQ(find_section(groups, "Imperial", "V-bits")->tools[1].name, "V-Bit 90° 1/2\"");
}

TEST(BuiltinTools, DrillNamesAndPlungeRates) {
  struct Case {
    double diameter;
    const char* name;
    double plunge;
  };
  // The metric plunge rates fit 30 times the diameter, held between 80 and 400: 5.5 gives 165, 2.5
  // would give 75 and is raised to 80, and 20 would give 600 and is cut to 400.
  for (const Case& c : {Case{2.0, "Drill 2mm", 80.0}, Case{2.5, "Drill 2.5mm", 80.0},
                        Case{2.0000000001, "Drill 2mm", 80.0}, Case{20.0, "Drill 20mm", 400.0},
                        Case{1.0, "Drill 1mm", 80.0}, Case{5.5, "Drill 5.5mm", 165.0}}) {
    const LibraryTool drill = metric_drill(c.diameter);
    EXPECT_EQ(drill.name, c.name) << c.diameter;
    EXPECT_EQ(drill.plunge_rate, c.plunge) << c.diameter;
    // Only the name is rounded: 2.0000000001 is called "Drill 2mm" but keeps its exact value as
    // step-down.
    EXPECT_EQ(drill.step_down, c.diameter);
  }
  // The lower limit of 80 in inches is 80 / 25.4, about 3.15, and applies here because 30 times
  // 0.0625 is only 1.875. For 3/8 the product, 11.25, stands.
  EXPECT_EQ(imperial_drill("1/16\"", 0.0625).plunge_rate, 3.1496062992125986);
  EXPECT_EQ(imperial_drill("3/8\"", 0.375).plunge_rate, 11.249999999999998);
  EXPECT_EQ(imperial_drill("3/8\"", 0.375).name, "Drill 3/8\"");
}

TEST(BuiltinTools, DefaultToolMatchesExactNames) {
  ASSERT_TRUE(default_tool("Metric", "End Mills", "End Mill 6mm"));
  EXPECT_EQ(default_tool("Metric", "End Mills", "End Mill 6mm")->tool_number, 3u);
  // Letter case counts: "metric" is not "Metric".
  EXPECT_FALSE(default_tool("metric", "End Mills", "End Mill 6mm"));
  EXPECT_FALSE(default_tool("Metric", "End Mills", "End Mill 7mm"));
}

TEST(BuiltinTools, ManufacturersAreTrimmedSortedAndOncePerLetterCase) {
  Groups groups{Category{"C", {Section{"S", {}}}}};
  for (const char* m : {"Zeta", "Bits Co", "bits co", "  Acme ", "Generic", ""}) {
    LibraryTool t;
    t.manufacturer = m;
    groups[0].sections[0].tools.push_back(t);
  }
  // "Generic" leads whatever the alphabet says, blank names are left out, and of two spellings
  // that differ in case the first one met, "Bits Co", is kept.
  EXPECT_EQ(manufacturers(groups), (std::vector<std::string>{"Generic", "Acme", "Bits Co", "Zeta"}));
}

TEST(BuiltinTools, SectionForTypeFindsOrAddsTheSection) {
  Groups groups = default_groups();
  EXPECT_EQ(section_for_type(groups, "Metric", ToolType::tapered_ball_nose), "Tapered Ball Nose");
  // Asked a second time, it must find the section it has just added, so the count is the four
  // built-in sections plus one.
  EXPECT_EQ(section_for_type(groups, "Metric", ToolType::tapered_ball_nose), "Tapered Ball Nose");
  EXPECT_EQ(find_category(groups, "Metric")->sections.size(), 5u);

  EXPECT_EQ(section_for_type(groups, "Shop", ToolType::drill), "Drills");
  ASSERT_EQ(groups.back().name, "Shop");
  EXPECT_EQ(groups.back().sections.size(), 1u);

  // "V-Bits" is accepted for V-bits although the built-in section is spelled "V-bits", so only
  // "End Mills" is added, making three sections.
  Groups custom{Category{"K", {Section{"Odd", {}}, Section{"V-Bits", {}}}}};
  EXPECT_EQ(section_for_type(custom, "K", ToolType::v_bit), "V-Bits");
  EXPECT_EQ(section_for_type(custom, "K", ToolType::end_mill), "End Mills");
  EXPECT_EQ(custom[0].sections.size(), 3u);
}

TEST(ToolLibraryLoad, NoFileGivesTheBuiltinsAndWritesNothing) {
  LibraryDir dir;
  const ToolLibraryFile lib = load_library(dir.file());
  EXPECT_EQ(lib.groups, default_groups());
  EXPECT_EQ(tool_count(lib.groups), 49u);
  // The built-in library needs no repair, so loading has no reason to create a file.
  EXPECT_FALSE(fs::exists(dir.file()));
  EXPECT_EQ(load_library(std::nullopt).groups, default_groups());
}

TEST(ToolLibraryLoad, EmptyGroupsMergesAndWritesTheBuiltins) {
  LibraryDir dir;
  // Unlike a missing file this one parses, so the built-ins arrive through the merge, which counts
  // as a change and is written back.
  dir.put(R"({"groups": {}})");
  const ToolLibraryFile lib = load_library(dir.file());
  EXPECT_EQ(lib.groups, default_groups());
  EXPECT_EQ(dir.held(), library_text(default_groups(), {}));
}

TEST(ToolLibraryLoad, MergeRespectsExactNamesAndDeletedKeys) {
  LibraryDir dir;
  // The category "metric" and the section "V-Bits" differ from the built-in names only in case.
  // The merge must treat them as other names and add its own beside them.
  Groups file_groups{Category{"metric", {}},
                     Category{"Metric", {Section{"V-Bits", {}}, Section{"End Mills", {metric_drill(3)}}}}};
  file_groups[1].sections[1].tools[0].name = "End Mill 6mm";
  file_groups[1].sections[1].tools[0].tool_number = 0;
  dir.put(library_text(file_groups, {deleted_default_key("Metric", "V-bits", "V-Bit 90° 12mm")}));
  const ToolLibraryFile lib = load_library(dir.file());

  // The user's "metric" and "Metric", then the "Imperial" that the merge appends.
  ASSERT_EQ(lib.groups.size(), 3u);
  EXPECT_EQ(lib.groups[0].name, "metric");
  EXPECT_TRUE(lib.groups[0].sections.empty());
  const Category& metric = lib.groups[1];
  EXPECT_EQ(metric.sections[0].name, "V-Bits");
  EXPECT_TRUE(metric.sections[0].tools.empty());
  const Section* vbits = find_section(metric, "V-bits");
  ASSERT_NE(vbits, nullptr);
  // Two built-in V-bits less the one whose key is in the deleted list.
  ASSERT_EQ(vbits->tools.size(), 1u);
  EXPECT_EQ(vbits->tools[0].name, "V-Bit 60° 12mm");
  // The user's own "End Mill 6mm" stays the only one of that name, and takes
  // the built-in number.
  const Section* end_mills = find_section(metric, "End Mills");
  // The user's tool counts as the built-in of that name, so six others are added. It stays a
  // drill, since the merge leaves existing tools alone.
  EXPECT_EQ(end_mills->tools.size(), 7u);
  EXPECT_EQ(end_mills->tools[0].tool_type, ToolType::drill);
  EXPECT_EQ(end_mills->tools[0].tool_number, 3u);
  EXPECT_EQ(parse_library(dir.held())->groups, lib.groups);
}

TEST(ToolLibraryLoad, EntriesWithoutAKindAreRepairedBySection) {
  // A complete entry with neither kind, angle nor drill flag, so read_tool falls back to end mill
  // and the section name can decide.
  const std::string base = R"({"name": "N", "manufacturer": "M", "diameter": 6, "feed_rate": 1, "step_over": 1,
      "step_down": 1, "plunge_rate": 1, "spindle_speed": 1)";
  struct Case {
    const char* section;
    std::string entry;
    ToolType type;
    double angle;
    double tip;
    double clearance;
  };
  // The angle of 60 comes from the name "V-Bit 60° 12mm"; a name without one gives 90. A tapered
  // ball nose gets 7.2 degrees and a tip of 0.5, or 0.02 when the entry is imperial. The clearance
  // is a fifth of the diameter for the two V-shaped kinds and stays zero for the rest.
  const Case cases[] = {
      {"Ball Nose", base + "}", ToolType::ball_nose, 0.0, 0.0, 0.0},
      {"V-bits", R"({"name": "V-Bit 60° 12mm", "manufacturer": "M", "diameter": 12, "feed_rate": 1,
          "step_over": 1, "step_down": 1, "plunge_rate": 1, "spindle_speed": 1})",
       ToolType::v_bit, 60.0, 0.0, 12 * kFifth},
      {"V-bits", base + "}", ToolType::v_bit, 90.0, 0.0, 6 * kFifth},
      {"Tapered Ball Noses", base + "}", ToolType::tapered_ball_nose, 7.2, 0.5, 6 * kFifth},
      {"Tapered Ball Noses", base + R"(, "is_imperial": true})", ToolType::tapered_ball_nose, 7.2, 0.02, 6 * kFifth},
      // The angle decides before the section does.
      {"Tapered Ball Noses", base + R"(, "included_angle_deg": 10})", ToolType::v_bit, 10.0, 0.0, 6 * kFifth},
      {"Drills", base + "}", ToolType::drill, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    LibraryDir dir;
    dir.put(single_entry_file(c.section, c.entry));
    const ToolLibraryFile lib = load_library(dir.file());
    const LibraryTool& t = only_tool(lib.groups, "Mine", c.section);
    EXPECT_EQ(t.tool_type, c.type) << c.section << c.entry;
    EXPECT_EQ(t.is_drill, c.type == ToolType::drill);
    EXPECT_EQ(t.included_angle_deg, c.angle) << c.entry;
    EXPECT_EQ(t.tip_diameter, c.tip) << c.entry;
    EXPECT_EQ(t.clearance_step_over, c.clearance) << c.entry;
    EXPECT_FALSE(t.tool_type_missing);
    // The repaired kind must have reached the file as well as the returned library.
    EXPECT_EQ(parse_library(dir.held())->groups, lib.groups);
  }
}

TEST(ToolLibraryLoad, AKindlessEntryInAPlainSectionIsNotRewritten) {
  LibraryDir dir;
  // Everything else that would cause a save is ruled out: all built-ins are present and the added
  // tool already has number 50, the first after theirs. What remains is the missing kind.
  Groups groups = default_groups();
  LibraryTool mine = metric_drill(3);
  mine.name = "Mine";
  mine.tool_type = ToolType::end_mill;
  mine.is_drill = false;
  mine.tool_number = 50;
  groups.push_back(Category{"Shop", {Section{"Cutters", {mine}}}});
  std::string text = library_text(groups, {});
  const std::string kind = ",\n          \"tool_type\": \"end_mill\"";
  // rfind hits the tool added last. The kind is its last key, so cutting it together with the
  // comma before it leaves valid JSON.
  text.erase(text.rfind(kind), kind.size());
  dir.put(text);
  const ToolLibraryFile lib = load_library(dir.file());
  EXPECT_EQ(only_tool(lib.groups, "Shop", "Cutters").tool_type, ToolType::end_mill);
  // The kind was inferred as end mill, but the section name says nothing else, so the bytes on
  // disk must not change.
  EXPECT_EQ(dir.held(), text);
}

TEST(ToolLibraryLoad, VbitKindsReadTheirClearanceAndTaperedFlag) {
  // No clearance is given, so it becomes a fifth of 6, with the digits of a single-precision 0.2.
  EXPECT_EQ(only_tool(parse_library(single_entry_file("X", R"({"name": "A", "manufacturer": "", "diameter": 6,
      "feed_rate": 1, "step_over": 1, "step_down": 1, "plunge_rate": 1, "spindle_speed": 1,
      "tool_type": "v_bit"})"))->groups, "Mine", "X").clearance_step_over, 1.2000000178813934);

  // The flag wins over the stated "v_bit", and because a kind is stated the tool is not marked for
  // repair.
  const auto tapered = parse_library(single_entry_file("X", R"({"name": "A", "manufacturer": "", "diameter": 6,
      "feed_rate": 1, "step_over": 1, "step_down": 1, "plunge_rate": 1, "spindle_speed": 1,
      "tool_type": "v_bit", "tapered_ball_nose": true, "tip_diameter": 1, "included_angle_deg": 5})"));
  ASSERT_TRUE(tapered);
  const LibraryTool& t = only_tool(tapered->groups, "Mine", "X");
  EXPECT_EQ(t.tool_type, ToolType::tapered_ball_nose);
  EXPECT_FALSE(t.tool_type_missing);
  const std::string text = library_text(tapered->groups, {});
  // Both keys are needed: the "v_bit" alone would read back as a plain V-bit.
  EXPECT_NE(text.find("\"tool_type\": \"v_bit\",\n          \"tapered_ball_nose\": true\n"), std::string::npos);
  EXPECT_EQ(parse_library(text)->groups, tapered->groups);

  // A stated kind beats both the angle of 60 and the section name.
  const auto stays = parse_library(single_entry_file("V-bits", R"({"name": "A", "manufacturer": "", "diameter": 6,
      "feed_rate": 1, "step_over": 1, "step_down": 1, "plunge_rate": 1, "spindle_speed": 1,
      "tool_type": "end_mill", "included_angle_deg": 60})"));
  EXPECT_EQ(only_tool(stays->groups, "Mine", "V-bits").tool_type, ToolType::end_mill);
}

TEST(ToolLibraryLoad, BlankManufacturersBecomeGeneric) {
  LibraryDir dir;
  Groups groups = default_groups();
  groups[0].sections[0].tools[0].manufacturer = "   ";
  dir.put(library_text(groups, {}));
  // The name of three spaces becomes "Generic" again, which makes the library equal to the
  // built-in one, in memory and on disk.
  EXPECT_EQ(load_library(dir.file()).groups, default_groups());
  EXPECT_EQ(dir.held(), library_text(default_groups(), {}));
}

TEST(ToolLibraryLoad, DocumentsThatAreNotALibrary) {
  // Left without its closing brace so that each case can add the one key it tests.
  const std::string tool = R"({"name": "A", "manufacturer": "", "diameter": 6, "feed_rate": 1, "step_over": 1,
      "step_down": 1, "plunge_rate": 1, "spindle_speed": 1)";
  for (const std::string& text : {
           std::string(R"({"tools": {}})"),
           single_entry_file("S", tool + R"(, "tool_type": "router"})"),
           single_entry_file("S", tool + R"(, "tool_number": -1})"),
           single_entry_file("S", tool + R"(, "tool_number": 4294967296})"),
           single_entry_file("S", tool + R"(, "is_drill": 1})"),
           single_entry_file("S", R"({"name": "A"})"),
           std::string(R"({"groups": {}, "deleted_defaults": [1]})"),
           std::string(R"({"groups": {}} x)"),
       }) {
    EXPECT_FALSE(parse_library(text)) << text;
  }
  // The counterpart: the same entry with an unknown key and the largest 32-bit number is accepted,
  // so the refusals above come from the altered values.
  EXPECT_TRUE(parse_library(single_entry_file("S", tool + R"(, "extra": [1, 2], "tool_number": 4294967295})")));
}

TEST(ToolLibraryLoad, AnInvalidFileIsShownAsBuiltinsAndKeptAsideBeforeTheFirstSave) {
  LibraryDir dir;
  // An unknown kind is enough to refuse the whole file.
  const std::string bad = single_entry_file("S", R"({"name": "Mine", "manufacturer": "", "diameter": 6,
      "feed_rate": 1, "step_over": 1, "step_down": 1, "plunge_rate": 1, "spindle_speed": 1, "tool_type": "laser"})");
  dir.put(bad);
  const ToolLibraryFile lib = load_library(dir.file());
  EXPECT_EQ(lib.groups, default_groups());
  // Loading alone must neither replace the bad file nor make a copy; only the save below moves it.
  EXPECT_EQ(dir.held(), bad);
  EXPECT_EQ(dir.folder().size(), 1u);

  ASSERT_TRUE(save_library(dir.file(), lib.groups, {}));
  EXPECT_EQ(dir.held(), library_text(lib.groups, {}));
  bool kept = false;
  // The copy's name ends in the time of the save, so it is found by its prefix.
  for (const auto& name : dir.folder()) {
    if (!name.starts_with("tools.json.invalid-")) continue;
    kept = true;
    std::ifstream in(dir.file().parent_path() / name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bad);
  }
  EXPECT_TRUE(kept);
  // A library that reads is replaced without another copy.
  ASSERT_TRUE(save_library(dir.file(), lib.groups, {"A|B|C"}));
  // The library and the one copy from the first save.
  EXPECT_EQ(dir.folder().size(), 2u);
}

TEST(ToolLibraryLoad, OversizedFilesAndPipesAreNotRead) {
  {
    LibraryDir dir;
    // Valid JSON whose extra key would be ignored, so only its size, 17 MiB against the limit of
    // 16, can make the load refuse it.
    std::string big = R"({"groups": {}, "pad": ")";
    big.append((std::size_t{17} << 20), 'x');
    big += "\"}";
    dir.put(big);
    EXPECT_EQ(load_library(dir.file()).groups, default_groups());
    // Had it been read, the merge would have rewritten it with the built-in tools and changed its
    // size.
    EXPECT_EQ(fs::file_size(dir.file()), big.size());
  }
  {
    LibraryDir dir;
    fs::create_directories(dir.file().parent_path());
    ASSERT_EQ(::mkfifo(dir.file().c_str(), 0600), 0);
    // Nobody writes to the pipe: a reader that opened it would wait here.
    EXPECT_EQ(load_library(dir.file()).groups, default_groups());
    // Saving must put a regular file in the pipe's place and keep the pipe beside it, hence two
    // entries in the folder.
    ASSERT_TRUE(save_library(dir.file(), default_groups(), {}));
    EXPECT_TRUE(fs::is_regular_file(dir.file()));
    EXPECT_EQ(dir.folder().size(), 2u);
  }
}

TEST(ToolLibraryLoad, InvalidNameCarriesTheUtcTime) {
  // A fixed time in seconds keeps the test independent of the clock and of the machine's time
  // zone.
  EXPECT_EQ(invalid_file_path("/d/tools.json", 1768469400).string(), "/d/tools.json.invalid-20260115T093000Z");
}

TEST(ToolLibraryWrite, MatchesTheHandWrittenLayout) {
  EXPECT_EQ(library_text(first_end_mill_only(), {}), kEndMillFixture);
  // The list of deleted tools follows the groups, and the key is written only when there is
  // something in it.
  const std::string with_deleted = library_text(first_end_mill_only(), {"Metric|End Mills|End Mill 3mm"});
  const std::string tail =
      "  },\n"
      "  \"deleted_defaults\": [\n"
      "    \"Metric|End Mills|End Mill 3mm\"\n"
      "  ]\n"
      "}";
  EXPECT_TRUE(with_deleted.ends_with(tail)) << with_deleted;
  EXPECT_EQ(library_text({}, {}), "{\n  \"groups\": {}\n}");
  // Doubles are written with the digits needed to read the same value back, not shortened to 2.4.
  EXPECT_NE(library_text(default_groups(), {}).find("\"step_over\": 2.4000000953674316,"), std::string::npos);
}

TEST(ToolLibraryWrite, AWriteStoppedBeforeTheRenameLeavesTheOldFile) {
  LibraryDir dir;
  dir.put(std::string(kEndMillFixture));
  core::project_store::FileSteps steps;
  // Stands in for the last step of the write and reports failure without moving anything.
  steps.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::io_error);
  };
  EXPECT_FALSE(save_library(dir.file(), default_groups(), {}, steps));
  EXPECT_EQ(dir.held(), kEndMillFixture);
  // The old file is a valid library, so no copy is set aside, and the temporary file must be gone
  // as well.
  EXPECT_EQ(dir.folder().size(), 1u);
}

TEST(ToolNumbers, UnnumberedToolsTakeTheFreeNumbersInOrder) {
  Groups groups{Category{"Shop", {Section{"Cutters", {}}}}};
  // "Shop" is not a built-in category, so no tool takes a built-in number. With 1, 2 and 5 in use
  // the three zeros become 3, 4 and 6.
  for (std::uint32_t n : {1u, 0u, 2u, 0u, 5u, 0u}) {
    LibraryTool t;
    t.name = "T" + std::to_string(groups[0].sections[0].tools.size());
    t.tool_number = n;
    groups[0].sections[0].tools.push_back(t);
  }
  EXPECT_TRUE(number_tools(groups));
  std::vector<std::uint32_t> numbers;
  for (const auto& t : groups[0].sections[0].tools) numbers.push_back(t.tool_number);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 3, 2, 4, 5, 6}));
  // With each tool numbered a second run has nothing to do, which is what keeps load_library from
  // saving every time.
  EXPECT_FALSE(number_tools(groups));
}

TEST(ToolNumbers, LookupByNameTakesTheFirstInLibraryOrder) {
  LibraryDir dir;
  Groups groups = default_groups();
  LibraryTool twin = groups[1].sections[0].tools[0];
  twin.name = "End Mill 12mm";
  groups[1].sections[0].tools[0] = twin;  // number 30, after the metric one
  // Renaming the twin leaves the place of the built-in 1/2" end mill empty. Without the deleted
  // key the merge would put that tool back, and the last check would fail.
  dir.put(library_text(groups, {deleted_default_key("Imperial", "End Mills", "End Mill 1/2\"")}));
  const auto numbers = library_tool_numbers_by_name(dir.file());
  // Both tools of this name have a number, 1 and 30; the metric category comes first.
  EXPECT_EQ(numbers.at("End Mill 12mm"), 1u);
  EXPECT_EQ(numbers.at("Drill 1/2\""), 49u);
  EXPECT_EQ(numbers.count("End Mill 1/2\""), 0u);
}

}  // namespace library_file_tests
