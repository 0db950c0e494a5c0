/*
 * Checks the selector functions against two kinds of registry: a default-constructed one, where
 * the built-in definitions are enough, and one with a user folder below a temporary directory,
 * filled through import_post_processor. The fixture makes that directory anew for each test;
 * definition() composes the TOML text and file() writes it there for the import. Selector states
 * are built by hand from a name, so no dialog is needed.
 */
#include "app/model/save_toolpaths/post_processor_selector.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace post_processor_selector_tests {

namespace fs = std::filesystem;
using app::save_toolpaths::get_selected_file_extensions;
using app::save_toolpaths::get_selected_post_processor;
using app::save_toolpaths::import_post_processor;
using app::save_toolpaths::laser_default_post_name;
using app::save_toolpaths::PostProcessorManager;
using app::save_toolpaths::PostProcessorSelectorState;
using app::save_toolpaths::repair_selection;
using app::save_toolpaths::selected_post_processor_facts;
using app::save_toolpaths::selector_entries;
using core_types::machine::MachineType;

// `extras` must come last: TOML gives a key to the table header above it, so the limits passed
// here land in [safety]. Name and target are pasted in unescaped and may not hold a quote or
// backslash. With arcs = false the facts read "Arcs as lines".
std::string definition(std::string_view name, std::string_view target, std::string_view extras = "") {
  std::string text = "[meta]\nname = \"";
  text += name;
  text += "\"\nvendor = \"Me\"\ndescription = \"Mine.\"\nfile_extensions = [\"nc\", \"tap\"]\ntarget = \"";
  text += target;
  text += "\"\n\n[capabilities]\narcs = false\n[format]\n[commands]\n[header]\nsequence = []\n[footer]\nsequence = []\n";
  text += "[safety]\n";
  text += extras;
  return text;
}

class SelectorFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quarn-selector-XXXXXX").string();
    // mkdtemp overwrites the six X's in the string's own buffer and creates the directory, so
    // `pattern` can't be const and root_ is set only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path file(std::string_view name, std::string_view text) {
    const fs::path path = root_ / name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the importer opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path root_;
};

TEST(PostProcessorSelector, RepairPicksPreferredThenStandardThenFirst) {
  const PostProcessorManager registry;
  struct Case {
    MachineType machine;
    std::string selected;
    std::optional<std::string> preferred;
    std::string expected;
  };
  // An empty selection is never offered, so the first four rows go past the early return: two
  // reach the standard name directly, one takes the preference, and one falls through because its
  // preference isn't offered. The last row has a valid preference too, which shows that the
  // current choice wins.
  const std::vector<Case> cases = {
      {MachineType::CNCRouter, "", std::nullopt, "GRBL 1.1"},
      {MachineType::LaserCutter, "", std::nullopt, "GRBL 1.1 Laser"},
      {MachineType::CNCRouter, "", std::string("grblHAL"), "grblHAL"},
      {MachineType::CNCRouter, "", std::string("No such post"), "GRBL 1.1"},
      {MachineType::CNCRouter, "GRBL 1.1 Laser", std::nullopt, "GRBL 1.1"},  // laser-only in a router project
      {MachineType::CNCRouter, "grblHAL", std::string("GRBL 1.1"), "grblHAL"},  // an offered choice stays
  };
  for (const Case& c : cases) {
    PostProcessorSelectorState state{c.selected, false};
    repair_selection(state, registry, c.machine, c.preferred);
    EXPECT_EQ(state.selected_name, c.expected) << c.selected << " / " << c.preferred.value_or("-");
  }
}

TEST(PostProcessorSelector, EntriesAreInByteOrderAndBuiltInsHaveNoSuffix) {
  const PostProcessorManager registry;
  const auto entries = selector_entries(registry, MachineType::CNCRouter);
  // size() stands for "not found"; the ASSERT_LT checks after the loop stop the test before such
  // an index is used.
  std::size_t grbl = entries.size();
  std::size_t hal = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == "GRBL 1.1") grbl = i;
    if (entries[i].name == "grblHAL") hal = i;
    // A default-constructed registry has no user definitions, so each label must equal its name.
    EXPECT_EQ(entries[i].label, entries[i].name);
    // Strictly less also rules out duplicate names. Strings compare byte by byte, so 'G' (71) puts
    // "GRBL 1.1" before "grblHAL", whose 'g' is 103.
    if (i > 0) { EXPECT_LT(entries[i - 1].name, entries[i].name); }
  }
  ASSERT_LT(grbl, entries.size());
  ASSERT_LT(hal, entries.size());
  EXPECT_LT(grbl, hal);
  EXPECT_NE(entries[grbl].hover.find("\nExtensions: "), std::string::npos) << entries[grbl].hover;
}

TEST_F(SelectorFolder, UserDefinitionsAreLabelledUnlessNamedLikeABuiltIn) {
  auto registry = PostProcessorManager::with_config_dir(root_ / "post_processors");
  // value_or("") turns a failed import into a name mismatch, so a single assertion covers both the
  // success and the returned name.
  ASSERT_EQ(import_post_processor(registry, file("a.toml", definition("GRBL 1.1", "both"))).value_or(""), "GRBL 1.1");
  ASSERT_EQ(import_post_processor(registry, file("b.toml", definition("My Mill", "cnc"))).value_or(""), "My Mill");
  // Left empty when the entry isn't listed, which then fails the comparisons below.
  std::string grbl_label;
  std::string mine_label;
  for (const auto& entry : selector_entries(registry, MachineType::CNCRouter)) {
    if (entry.name == "GRBL 1.1") grbl_label = entry.label;
    if (entry.name == "My Mill") mine_label = entry.label;
  }
  EXPECT_EQ(grbl_label, "GRBL 1.1");
  EXPECT_EQ(mine_label, "My Mill (custom)");
  // The stored file is named after the definition, with the space turned into an underscore, and
  // not after the imported b.toml.
  EXPECT_TRUE(fs::exists(root_ / "post_processors" / "My_Mill.toml"));
}

TEST_F(SelectorFolder, InvalidTomlIsReportedAndChangesNothing) {
  auto registry = PostProcessorManager::with_config_dir(root_ / "post_processors");
  const std::size_t before = registry.definitions().size();
  // The table header lacks its closing bracket, so the import fails while parsing and the count
  // taken above must not change.
  const auto imported = import_post_processor(registry, file("bad.toml", "[meta\nname = \"x\"\n"));
  ASSERT_FALSE(imported.ok());
  EXPECT_TRUE(imported.message().starts_with("Failed to import post-processor: Parse error: ")) << imported.message();
  EXPECT_EQ(registry.definitions().size(), before);

  // This path was never written, so the failure comes from reading; the prefix "IO error" tells it
  // apart from a parse error.
  const auto missing = import_post_processor(registry, root_ / "none.toml");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.message().starts_with("Failed to import post-processor: IO error: ")) << missing.message();
}

TEST_F(SelectorFolder, ChosenDefinitionExtensionsAndFacts) {
  auto registry = PostProcessorManager::with_config_dir(root_ / "post_processors");
  // 2499.6 has a fraction so that the expected "Feed max 2500" proves rounding rather than
  // truncation.
  ASSERT_TRUE(import_post_processor(registry, file("c.toml", definition("Router X", "cnc",
                                                                        "max_feed_rate = 2499.6\n"
                                                                        "max_spindle_speed = 18000\n")))
                  .ok());
  // Sets both limits as well, so their absence from the facts below can come only from the laser
  // target.
  ASSERT_TRUE(import_post_processor(registry, file("l.toml", definition("Beam X", "laser",
                                                                        "max_feed_rate = 9000.0\n"
                                                                        "max_spindle_speed = 1000\n")))
                  .ok());

  const PostProcessorSelectorState router{"Router X", false};
  EXPECT_EQ(get_selected_file_extensions(registry, router), (std::vector<std::string>{"nc", "tap"}));
  EXPECT_EQ(selected_post_processor_facts(registry, router),
            (std::vector<std::string>{".nc .tap", "Arcs as lines", "Feed max 2500", "Spindle max 18000"}));
  EXPECT_EQ(get_selected_post_processor(registry, router).meta.name, "Router X");

  const PostProcessorSelectorState beam{"Beam X", false};
  EXPECT_EQ(selected_post_processor_facts(registry, beam), (std::vector<std::string>{".nc .tap", "Arcs as lines"}));

  // One unknown name, three different fallbacks: a fixed extension list, no facts at all, and the
  // registry's default definition.
  const PostProcessorSelectorState unknown{"Nobody's", false};
  EXPECT_EQ(get_selected_file_extensions(registry, unknown), (std::vector<std::string>{"gcode"}));
  EXPECT_TRUE(selected_post_processor_facts(registry, unknown).empty());
  EXPECT_EQ(get_selected_post_processor(registry, unknown).meta.name, "GRBL 1.1");
}

TEST(PostProcessorSelector, LaserDefaultName) {
  const PostProcessorManager registry;
  // Comparing optionals makes an empty result fail here too, without a separate has_value() check.
  EXPECT_EQ(laser_default_post_name(registry), std::optional<std::string>("GRBL 1.1 Laser"));
}

}  // namespace post_processor_selector_tests
