/*
 * Checks how a registry of post-processor definitions is filled, queried and extended: built-in
 * definitions come first, and TOML files from a user folder are laid over them by name. Text from
 * definition() is written to a temporary directory, goes in through a folder scan or an explicit
 * import, and is then looked for by name, by machine type, on disk and in the warnings captured
 * from stderr. The fixture gives its tests a fresh directory, so they share no files. The data
 * directory test is the exception to that isolation, since it changes an environment variable and
 * touches the process-wide registry.
 */
#include "core/gcode/post_processor/manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/post_processor/file_names.hpp"
#include "core_types/app_dirs.hpp"

namespace core::gcode::post_processor::manager {
namespace manager_tests {

namespace fs = std::filesystem;
using core_types::machine::MachineType;
using types::PostProcessor;

// Builds a small definition that the parser accepts. The arguments go between TOML quotes
// unescaped, so a quote or backslash in them would change the document. The leading comment line
// lets byte comparisons tell a true copy of the file from one written anew out of parsed values.
std::string definition(std::string_view name, std::string_view target = "both",
                       std::string_view description = "A user definition.") {
  std::string text = "# Made by hand\n[meta]\nname = \"";
  text += name;
  text += "\"\nvendor = \"Me\"\ndescription = \"";
  text += description;
  text += "\"\nfile_extensions = [\"nc\"]\ntarget = \"";
  text += target;
  text += "\"\n\n[capabilities]\n[format]\n[commands]\n[header]\nsequence = []\n[footer]\nsequence = []\n[safety]\n";
  return text;
}

// The ASSERT returns from this helper alone: a failed write marks the test as failed, but the
// calling test runs on. Binary mode keeps the bytes exactly as given, which the comparisons with
// read_file need.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// text also proves that the file exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> names_of(const std::vector<const PostProcessor*>& list) {
  std::vector<std::string> names;
  for (const auto* p : list) names.push_back(p->meta.name);
  return names;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Owns one temporary tree per test: sources_ holds files to import, user_dir_ is the folder a
// registry reads and copies into.
class PostProcessorManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string;
    // afterwards it holds the path of the directory created.
    std::string pattern = (fs::temp_directory_path() / "quarn-post-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Named here but not created, because several tests check that the folder stays absent. The
    // last part must match the folder that registry_for_data_dir uses below the data directory, as
    // the data directory test compares the two.
    user_dir_ = root_ / "post_processors";
    sources_ = root_ / "sources";
    fs::create_directories(sources_);
  }
  void TearDown() override {
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path source(std::string_view file_name, std::string_view bytes) {
    const fs::path path = sources_ / file_name;
    write_file(path, bytes);
    return path;
  }

  fs::path root_;
  fs::path user_dir_;
  fs::path sources_;
};

TEST_F(PostProcessorManagerTest, BuiltInsOnly) {
  const PostProcessorManager registry;
  // The total is the sum of the two lists below: 24 definitions for routers and 6 for lasers.
  EXPECT_EQ(registry.definitions().size(), 30u);
  EXPECT_EQ(registry.default_name(), "GRBL 1.1");
  EXPECT_EQ(registry.get_default().meta.name, "GRBL 1.1");
  EXPECT_EQ(registry.user_dir(), std::nullopt);
  // Lookup by name is case-sensitive.
  EXPECT_EQ(registry.get_by_name("grbl 1.1"), nullptr);
  ASSERT_NE(registry.get_by_name("Fanuc"), nullptr);

  // The comparison covers order as well as content. Names sort by byte value, capitals before
  // small letters, which puts "grblHAL" after "WinCNC".
  EXPECT_EQ(names_of(registry.get_available_for_machine(MachineType::CNCRouter)),
            (std::vector<std::string>{
                "Buildbotics", "Carbide Motion", "Centroid Acorn", "DDCSV", "EdingCNC", "Fanuc",
                "FluidNC", "GRBL 1.1", "Haas", "LinuxCNC", "Mach3", "Mach4", "Marlin CNC",
                "Marlin CNC (keep work zero)", "OpenBuilds BlackBox", "PathPilot", "PlanetCNC TNG",
                "Shopbot", "Siemens Sinumerik", "Smoothieware", "TinyG", "UCCNC", "WinCNC", "grblHAL"}));
  EXPECT_EQ(names_of(registry.get_available_for_machine(MachineType::LaserCutter)),
            (std::vector<std::string>{"FluidNC Laser", "GRBL 1.1 Laser", "LinuxCNC Laser", "Marlin Laser",
                                      "Smoothieware Laser", "grblHAL Laser"}));
}

TEST(PostProcessorManagerBuiltins, UnreadableBuiltInsAreReportedAndGrblFallsBack) {
  const std::string fanuc_text = definition("Fanuc", "cnc");
  const builtin::BuiltinDefinition table[] = {
      {"GRBL 1.1", "[meta]\nname = \"GRBL 1.1\"\n"},
      {"Fanuc", fanuc_text},
      {"Haas", "not toml"},
  };
  ::testing::internal::CaptureStderr();
  const auto registry = PostProcessorManager::with_builtin_table(table);
  const std::string warnings = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(count_of(warnings, "Warning:"), 2u) << warnings;
  // rfind with position 0 tries no later position, so a result of 0 means that the text starts
  // with this prefix.
  EXPECT_EQ(warnings.rfind("Warning: Failed to parse built-in post-processor 'GRBL 1.1': TOML parse error", 0),
            0u)
      << warnings;
  // The leading line break requires the Haas warning to start a line of its own, after the one for
  // GRBL.
  EXPECT_NE(warnings.find("\nWarning: Failed to parse built-in post-processor 'Haas': "), std::string::npos)
      << warnings;
  EXPECT_EQ(registry.get_default(), PostProcessor::grbl_default());
  EXPECT_NE(registry.get_by_name("Fanuc"), nullptr);
  EXPECT_EQ(registry.get_by_name("Haas"), nullptr);
  // Fanuc from the table plus the coded GRBL fallback; the unreadable Haas entry adds nothing.
  EXPECT_EQ(registry.definitions().size(), 2u);

  // A table without the default gets the coded one too.
  const builtin::BuiltinDefinition without_grbl[] = {{"Fanuc", fanuc_text}};
  EXPECT_EQ(PostProcessorManager::with_builtin_table(without_grbl).get_default(), PostProcessor::grbl_default());
}

TEST_F(PostProcessorManagerTest, ImportCopiesUnderTheSanitisedName) {
  auto registry = PostProcessorManager::with_config_dir(user_dir_);
  EXPECT_FALSE(fs::exists(user_dir_)) << "loading must not create the folder";

  const std::string text = definition("Shop/Router 2");
  const auto imported = registry.import_from_file(source("router.toml", text), /*copy=*/true);
  ASSERT_TRUE(imported.ok()) << imported.message();
  EXPECT_EQ(*imported, "Shop/Router 2");
  // The slash and the space each become an underscore in the file name, while the registry keeps
  // the name as written. The content must be the source's bytes, comment line included.
  EXPECT_EQ(read_file(user_dir_ / "Shop_Router_2.toml"), text);
  ASSERT_NE(registry.get_by_name("Shop/Router 2"), nullptr);
  EXPECT_FALSE(PostProcessorManager::is_builtin("Shop/Router 2"));

  // Target "both" is offered for both machine kinds.
  for (auto machine : {MachineType::CNCRouter, MachineType::LaserCutter}) {
    const auto names = names_of(registry.get_available_for_machine(machine));
    EXPECT_NE(std::find(names.begin(), names.end(), "Shop/Router 2"), names.end());
  }

  // The copy is found again by the next start.
  const auto next_start = PostProcessorManager::with_config_dir(user_dir_);
  EXPECT_NE(next_start.get_by_name("Shop/Router 2"), nullptr);
}

TEST_F(PostProcessorManagerTest, ImportWithoutUserFolderOnlyRegisters) {
  // A default-constructed registry has no user folder, so the copy requested below has nowhere to
  // go; the import still succeeds and registers the definition in memory.
  PostProcessorManager registry;
  const auto imported = registry.import_from_file(source("mine.toml", definition("Mine")), true);
  ASSERT_TRUE(imported.ok()) << imported.message();
  EXPECT_NE(registry.get_by_name("Mine"), nullptr);
  EXPECT_FALSE(fs::exists(user_dir_));
}

TEST_F(PostProcessorManagerTest, ImportErrorsLeaveTheRegistryUnchanged) {
  auto registry = PostProcessorManager::with_config_dir(user_dir_);
  const auto missing = registry.import_from_file(sources_ / "nothing.toml", true);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "IO error: No such file or directory");

  // This is well-formed TOML that lacks the rest of a definition, so the import has to fail on
  // content and not just on syntax.
  const auto broken = registry.import_from_file(source("broken.toml", "[meta]\nname = \"x\"\n"), true);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.message().rfind("Parse error: TOML parse error at line 1, column 1\n", 0), 0u)
      << broken.message();
  EXPECT_EQ(registry.definitions().size(), 30u);
  // "x.toml" is the name the copy would have had; its absence shows that nothing is written for a
  // definition that fails to parse.
  EXPECT_FALSE(fs::exists(user_dir_ / "x.toml"));
}

TEST_F(PostProcessorManagerTest, ImportNeverOverwritesAnotherDefinitionsFile) {
  auto registry = PostProcessorManager::with_config_dir(user_dir_);
  const std::string first = definition("A B");
  ASSERT_TRUE(registry.import_from_file(source("first.toml", first), true).ok());

  // "A.B" needs the same file name, "A_B.toml".
  const auto second = registry.import_from_file(source("second.toml", definition("A.B")), true);
  ASSERT_FALSE(second.ok());
  // The message has to name both the contested file and the definition that already holds it.
  EXPECT_NE(second.message().find("\"A_B.toml\""), std::string::npos) << second.message();
  EXPECT_NE(second.message().find("\"A B\""), std::string::npos) << second.message();
  EXPECT_EQ(read_file(user_dir_ / "A_B.toml"), first);
  // A refused copy must not leave the definition registered in memory either, or it would vanish
  // at the next start.
  EXPECT_EQ(registry.get_by_name("A.B"), nullptr);

  // A new version of the same definition replaces its file.
  const std::string updated = definition("A B", "cnc", "Second version.");
  ASSERT_TRUE(registry.import_from_file(source("updated.toml", updated), true).ok());
  EXPECT_EQ(read_file(user_dir_ / "A_B.toml"), updated);
  EXPECT_EQ(registry.get_by_name("A B")->meta.description, "Second version.");

  // A file there that is no readable definition is not replaced either.
  write_file(user_dir_ / "C_D.toml", "half written [");
  const auto over_broken = registry.import_from_file(source("cd.toml", definition("C D")), true);
  ASSERT_FALSE(over_broken.ok());
  EXPECT_EQ(read_file(user_dir_ / "C_D.toml"), "half written [");
}

TEST_F(PostProcessorManagerTest, ImportNeverWritesAFileWithoutStem) {
  auto registry = PostProcessorManager::with_config_dir(user_dir_);
  // An empty name maps to the bare file name ".toml", as the last file name case below shows, so
  // the import has to refuse it before writing.
  const auto imported = registry.import_from_file(source("empty.toml", definition("")), true);
  ASSERT_FALSE(imported.ok());
  EXPECT_NE(imported.message().find("name is empty"), std::string::npos) << imported.message();
  EXPECT_FALSE(fs::exists(user_dir_ / ".toml"));
  EXPECT_EQ(registry.get_by_name(""), nullptr);
}

TEST_F(PostProcessorManagerTest, ImportingTheFoldersOwnFileKeepsIt) {
  fs::create_directories(user_dir_);
  const std::string text = definition("Kept");
  write_file(user_dir_ / "Kept.toml", text);
  auto registry = PostProcessorManager::with_config_dir(user_dir_);
  // Source and destination are the same file here. A copy that emptied the destination before
  // reading the source would lose the user's definition.
  const auto imported = registry.import_from_file(user_dir_ / "Kept.toml", true);
  ASSERT_TRUE(imported.ok()) << imported.message();
  EXPECT_EQ(read_file(user_dir_ / "Kept.toml"), text);
}

TEST_F(PostProcessorManagerTest, FolderScanSkipsBadFilesWithOneWarningEach) {
  fs::create_directories(user_dir_);
  write_file(user_dir_ / "good.toml", definition("Good", "cnc"));
  // The extension match is case-sensitive: this file and the next are passed over silently and do
  // not count as bad files.
  write_file(user_dir_ / "upper.TOML", definition("Upper"));
  write_file(user_dir_ / "no_extension", definition("No extension"));
  write_file(user_dir_ / "grbl.toml", definition("GRBL 1.1", "cnc", "My own GRBL."));
  write_file(user_dir_ / "bad \"one\".toml", "[meta]\nname = \"Bad\n");

  ::testing::internal::CaptureStderr();
  const auto registry = PostProcessorManager::with_config_dir(user_dir_);
  const std::string warnings = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(count_of(warnings, "Warning:"), 1u) << warnings;
  const std::string expected_start = "Warning: Failed to load post-processor from \"" + user_dir_.string() +
                                     "/bad \\\"one\\\".toml\": Parse error: TOML parse error at line 2";
  EXPECT_EQ(warnings.rfind(expected_start, 0), 0u) << warnings;
  EXPECT_EQ(warnings.back(), '\n');

  EXPECT_NE(registry.get_by_name("Good"), nullptr);
  EXPECT_EQ(registry.get_by_name("Upper"), nullptr);
  EXPECT_EQ(registry.get_by_name("No extension"), nullptr);
  EXPECT_EQ(registry.get_by_name("Bad"), nullptr);
  // The 30 built-ins plus "Good"; the user's "GRBL 1.1" takes the place of a built-in and does not
  // raise the count.
  EXPECT_EQ(registry.definitions().size(), 31u);

  // The user's "GRBL 1.1" replaces the built-in one, also as default, and
  // the name still counts as built in.
  EXPECT_EQ(registry.get_default().meta.description, "My own GRBL.");
  EXPECT_TRUE(PostProcessorManager::is_builtin("GRBL 1.1"));
}

TEST_F(PostProcessorManagerTest, UnsafeUserFilesAreSkippedUnread) {
  fs::create_directories(user_dir_);
  write_file(user_dir_ / "good.toml", definition("Good"));
  // One byte over the limit, the smallest size that must be refused.
  write_file(user_dir_ / "huge.toml", std::string(kMaxDefinitionFileBytes + 1, '#'));
  // In UTF-8 the byte E4 opens a three-byte sequence, and the "s" after it cannot continue one.
  write_file(user_dir_ / "latin1.toml", definition("Fr\xe4se"));
  ASSERT_EQ(::mkfifo((user_dir_ / "pipe.toml").c_str(), 0600), 0);  // would block a plain read
  fs::create_directories(user_dir_ / "folder.toml");

  ::testing::internal::CaptureStderr();
  const auto registry = PostProcessorManager::with_config_dir(user_dir_);
  const std::string warnings = ::testing::internal::GetCapturedStderr();

  // One warning each for the oversized file, the Latin-1 file, the pipe and the directory.
  EXPECT_EQ(count_of(warnings, "Warning: Failed to load post-processor from"), 4u) << warnings;
  EXPECT_NE(warnings.find("huge.toml\": IO error: file is too large"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("latin1.toml\": IO error: stream did not contain valid UTF-8"), std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("pipe.toml\": IO error: not a regular file"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("folder.toml\": IO error: Is a directory"), std::string::npos) << warnings;
  EXPECT_NE(registry.get_by_name("Good"), nullptr);
  EXPECT_EQ(registry.definitions().size(), 31u);
}

TEST_F(PostProcessorManagerTest, RegistryOfTheDataDirectory) {
  const char* saved = std::getenv(core_types::app_dirs::kDataDirVariable);
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv(core_types::app_dirs::kDataDirVariable, root_.c_str(), 1);

  // No folder yet: built-ins only, and the folder is not created.
  EXPECT_EQ(registry_for_data_dir(core_types::app_dirs::data_dir()).definitions().size(), 30u);
  EXPECT_FALSE(fs::exists(user_dir_));

  fs::create_directories(user_dir_);
  write_file(user_dir_ / "user.toml", definition("User One"));
  // Each call reads the folder afresh, so the file written since the first call is found.
  EXPECT_NE(registry_for_data_dir(core_types::app_dirs::data_dir()).get_by_name("User One"), nullptr);
  EXPECT_EQ(registry_for_data_dir(std::nullopt).user_dir(), std::nullopt);

  // The process-wide registry is built from the same data directory at its
  // first use.
  {
    // This has to come after the variable is set and the file is written: the registry is filled
    // once, so an earlier use in the same process would fix its contents without "User One". The
    // block releases the lock before the environment is restored.
    auto registry = POST_PROCESSOR_MANAGER().lock();
    EXPECT_NE(registry->get_by_name("User One"), nullptr);
    EXPECT_EQ(registry->user_dir(), user_dir_);
  }

  // A variable that was unset before must be removed again, since setting it to an empty string
  // would be a different state.
  if (previous) {
    ::setenv(core_types::app_dirs::kDataDirVariable, previous->c_str(), 1);
  } else {
    ::unsetenv(core_types::app_dirs::kDataDirVariable);
  }
}

// One underscore stands for each replaced character, not for each byte: the space and the
// four-byte emoji give two, and "../../" gives six. Hyphens and underscores stay. Different names
// can share a file name, as "A B" and "A.B" do, which is why the import checks who owns an
// existing file.
TEST(PostProcessorFileNames, KeepLettersAndDigitsOfAnyScript) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Mach3 (copy)", "Mach3__copy_.toml"},
      {"Shop/Router 2", "Shop_Router_2.toml"},
      {"A B", "A_B.toml"},
      {"A.B", "A_B.toml"},
      {"../../etc/passwd", "______etc_passwd.toml"},
      {"snake_case-name", "snake_case-name.toml"},
      {"Fräse Ü", "Fräse_Ü.toml"},
      {"Станок", "Станок.toml"},
      {"\u0663\u00bd\u2168", "\u0663\u00bd\u2168.toml"},  // Arabic-Indic three, one half, Roman nine
      {"tab\there", "tab_here.toml"},
      {"emoji \U0001F600", "emoji__.toml"},
      {"", ".toml"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(file_names::file_name_for(name), expected) << name;
}

}  // namespace manager_tests
}  // namespace core::gcode::post_processor::manager
