/*
 * Checks the naming rules, the building and querying of catalogues, and the file operations of the
 * vector library. Most catalogue tests build from `small_tree`, and those with user icons add
 * files written into a temporary data folder, so the expected ids and orders are exact. Folder
 * creation and deletion go through the `_in` variants, which take the data folder as an argument.
 * Two tests use the real built-in icons: the one for the cache and the one that checks the artwork
 * itself.
 */
#include "app/model/vector_library/catalog.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/slots/vector_library_slots.hpp"

namespace app::vector_library::catalog {
namespace catalog_tests {

namespace fs = std::filesystem;
using importers::testing::TempFolder;

// The catalogue does not parse icons, so any text would do as long as it is not empty; empty user
// files are passed over.
constexpr std::string_view kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><circle cx=\"50\" cy=\"50\" r=\"40\"/></svg>";

// A small built-in tree: two categories, a file at the root and a hidden
// folder, which the walk must both pass over.
BundledNode small_tree() {
  // The order matters: the walk test expects it unchanged, and "cat_and_dog" stands before "ant"
  // so that the later sort by stem can be seen to work.
  static const std::vector<BundledFile> files{
      {"Food_Drink/cup.svg", kIcon},      {"Animals/cat_and_dog.svg", kIcon}, {"Animals/ant.svg", kIcon},
      {"Animals/readme.txt", "text"},     {"root.svg", kIcon},                 {".hidden/ghost.svg", kIcon},
      {"Nature_Outdoors/pine.svg", kIcon}};
  return bundled_tree_from_files(files);
}

// The stream closes on return, so the file is complete before the test reads it. Passing empty
// `bytes` makes an empty file.
void write_icon(const fs::path& folder, const std::string& name, std::string_view bytes = kIcon) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ids(const std::vector<VectorLibraryEntry>& list) {
  std::vector<std::string> out;
  for (const VectorLibraryEntry& e : list) out.push_back(e.id);
  return out;
}

TEST(VectorLibraryNames, CategoriesIconsAndFolderNames) {
  struct Case {
    // The three functions under test share this signature, so one table can hold cases for all of
    // them.
    std::string (*f)(std::string_view);
    std::string_view in;
    std::string_view out;
  };
  // The less plain rows: "cat_and_dog" keeps its underscores because only dashes become spaces in
  // icon names, while category names turn both into spaces. " 7 " has no dash, so its digits are
  // the name and not a number to strip. "  trailing -- " is trimmed to "trailing --", becomes
  // "trailing---" and then loses its dashes at the end.
  const std::vector<Case> cases{
      {human_category_name, "user-shapes", "User Shapes"},
      {human_category_name, "my_cool-icons", "My Cool Icons"},
      {human_category_name, "Nature_Outdoors", "Nature & Outdoors"},
      {human_category_name, "Food_Drink", "Food & Drink"},
      {human_category_name, "__all__", "All"},
      {human_category_name, "  lots   of--space ", "Lots Of Space"},
      {human_category_name, "\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
      {display_name_from_stem, "01-wall-clock", "Wall Clock"},
      {display_name_from_stem, "cat_and_dog", "Cat_and_dog"},
      {display_name_from_stem, "-lead", "Lead"},
      {display_name_from_stem, "a1-b", "A1 B"},
      {display_name_from_stem, " 7 ", "7"},
      {sanitize_category_name, "My Cool Icons!", "my-cool-icons"},
      {sanitize_category_name, "Food & Drink", "food-drink"},
      {sanitize_category_name, "snake_case", "snake-case"},
      {sanitize_category_name, "!!!", ""},
      {sanitize_category_name, "  trailing -- ", "trailing"},
      {normalize_category_for_match, "Food_Drink", "food-drink"},
      {normalize_category_for_match, "Food & Drink", "food-drink"},
      {normalize_category_for_match, "food-drink", "food-drink"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.in;
}

TEST(VectorLibraryNames, ResolvesToAKnownKeyOrSanitizes) {
  const std::vector<std::string> known{"Animals", "Food_Drink", "Nature_Outdoors"};
  // Both sides normalize to "nature-outdoors", and the known spelling is returned rather than the
  // typed one.
  EXPECT_EQ(resolve_category_dir_name("Nature & Outdoors", known), "Nature_Outdoors");
  EXPECT_EQ(resolve_category_dir_name("food-drink", known), "Food_Drink");
  EXPECT_EQ(resolve_category_dir_name("My Stuff", known), "my-stuff");
  // Nothing is left to compare, so the search through the keys is skipped and the sanitized name
  // is empty as well.
  EXPECT_EQ(resolve_category_dir_name("!!!", known), "");
}

TEST(VectorLibraryCatalog, WalksTheBuiltInTreeButNotRootFilesHiddenFoldersOrOtherFiles) {
  const BundledNode tree = small_tree();
  const std::vector<VectorLibraryEntry> entries = walk_bundled_svg_files(tree, "");
  // Stored order, not yet sorted: "Food_Drink" comes first because its file does, and
  // "cat_and_dog" precedes "ant".
  EXPECT_EQ(ids(entries), (std::vector<std::string>{"bundled:Food_Drink:cup", "bundled:Animals:cat_and_dog",
                                                    "bundled:Animals:ant", "bundled:Nature_Outdoors:pine"}));
  EXPECT_EQ(entries[1].display_name, "Cat_and_dog");
  EXPECT_FALSE(entries[1].is_user);
  EXPECT_FALSE(entries[1].user_path.has_value());
}

TEST(VectorLibraryCatalog, FilesUserFoldersUnderTheirKeys) {
  TempFolder data("vl-catalog");
  const fs::path lib = data.path() / "vector_library";
  // Matches the built-in "Food_Drink" once both are normalized, so its icon joins that category;
  // "My Stuff" matches nothing and gets a key of its own.
  write_icon(lib / "food-drink", "a.svg");
  write_icon(lib / "My Stuff", "b.svg");
  write_icon(lib / ".hidden", "c.svg");
  // Of the files under "Parts" only "z.svg" counts: the others have an upper-case extension, a
  // different one, no content, or lie one folder too deep.
  write_icon(lib / "Parts", "Logo.SVG");
  write_icon(lib / "Parts", "notes.txt");
  write_icon(lib / "Parts", "x.svg", "");
  write_icon(lib / "Parts", "z.svg");
  write_icon(lib / "Parts" / "deeper", "d.svg");
  // Lies beside the category folders, so it belongs to none and is not listed.
  write_icon(lib, "top.svg");

  const VectorLibraryCatalog catalog = VectorLibraryCatalog::build(small_tree(), data.path());
  // The map orders keys byte by byte, which puts the capitalized built-in keys before the
  // sanitized lower-case ones.
  EXPECT_EQ(catalog.keys(),
            (std::vector<std::string>{"Animals", "Food_Drink", "Nature_Outdoors", "my-stuff", "parts"}));
  // User and built-in icons share one sorted list, so "a" comes before "cup" although it was added
  // later.
  EXPECT_EQ(ids(catalog.categories.at("Food_Drink")),
            (std::vector<std::string>{"user:Food_Drink:a", "bundled:Food_Drink:cup"}));
  EXPECT_EQ(ids(catalog.categories.at("my-stuff")), (std::vector<std::string>{"user:my-stuff:b"}));
  EXPECT_EQ(ids(catalog.categories.at("parts")), (std::vector<std::string>{"user:parts:z"}));
  const VectorLibraryEntry& a = catalog.categories.at("Food_Drink").front();
  EXPECT_TRUE(a.is_user);
  // The path keeps the folder's real name even though the entry is filed under "Food_Drink".
  EXPECT_EQ(a.user_path, lib / "food-drink" / "a.svg");
  EXPECT_EQ(*a.svg_bytes, kIcon);
  // Sorted by stem within a category.
  EXPECT_EQ(ids(catalog.categories.at("Animals")),
            (std::vector<std::string>{"bundled:Animals:ant", "bundled:Animals:cat_and_dog"}));
}

TEST(VectorLibraryCatalog, PassesOverPipesAndOversizedFiles) {
  TempFolder data("vl-odd-files");
  const fs::path folder = data.path() / "vector_library" / "odd";
  write_icon(folder, "fine.svg");
  // The pipe has no writer, so opening it for reading would block the test; the check for a
  // regular file has to come first.
  ASSERT_EQ(::mkfifo((folder / "pipe.svg").c_str(), 0600), 0);
  write_icon(folder, "huge.svg");
  // Sets the size one byte over the limit, 16777217 bytes, without writing that much data.
  fs::resize_file(folder / "huge.svg", kMaxIconBytes + 1);
  const VectorLibraryCatalog catalog = VectorLibraryCatalog::build(small_tree(), data.path());
  EXPECT_EQ(ids(catalog.categories.at("odd")), (std::vector<std::string>{"user:odd:fine"}));
}

TEST(VectorLibraryCatalog, WithoutADataFolderOnlyBuiltInIcons) {
  TempFolder data("vl-empty");
  // First no data folder at all, then an existing one that has no "vector_library" inside. Both
  // must give the same catalogue.
  for (const auto& dir : {std::optional<fs::path>(), std::optional<fs::path>(data.path())}) {
    const VectorLibraryCatalog catalog = VectorLibraryCatalog::build(small_tree(), dir);
    EXPECT_EQ(catalog.keys(), (std::vector<std::string>{"Animals", "Food_Drink", "Nature_Outdoors"}));
  }
}

TEST(VectorLibraryCatalog, SidebarCountsAndMenuList) {
  TempFolder data("vl-lists");
  write_icon(data.path() / "vector_library" / "zebra", "z.svg");
  VectorLibraryCatalog catalog = VectorLibraryCatalog::build(small_tree(), data.path());
  EXPECT_EQ(VectorLibraryCatalog::sorted_sidebar_category_names(catalog),
            (std::vector<std::string>{"__all__", "Animals", "Food_Drink", "Nature_Outdoors", "zebra"}));
  // Two icons in "Animals" and one each in "Food_Drink", "Nature_Outdoors" and "zebra".
  EXPECT_EQ(VectorLibraryCatalog::entry_count_for_sidebar_category(catalog, "__all__"), 5u);
  EXPECT_EQ(VectorLibraryCatalog::entry_count_for_sidebar_category(catalog, "Animals"), 2u);
  EXPECT_EQ(VectorLibraryCatalog::entry_count_for_sidebar_category(catalog, "nope"), 0u);

  const auto menu = all_category_names_for_menu(catalog);
  // No "user-shapes" folder exists yet, but the menu offers it, placed by its shown name "User
  // Shapes" before "Zebra".
  EXPECT_EQ(menu, (std::vector<std::string>{"Animals", "Food_Drink", "Nature_Outdoors", "user-shapes", "zebra"}));
  write_icon(data.path() / "vector_library" / "user-shapes", "mine.svg");
  // A catalogue is a snapshot, so it has to be built again to see the new folder. The key now
  // comes from the map and must not be added a second time.
  catalog = VectorLibraryCatalog::build(small_tree(), data.path());
  const auto again = all_category_names_for_menu(catalog);
  EXPECT_EQ(std::count(again.begin(), again.end(), "user-shapes"), 1);
}

TEST(VectorLibraryCatalog, SearchesNamesStemsAndCategoriesInAnyAsciiCase) {
  const VectorLibraryCatalog catalog = VectorLibraryCatalog::build(small_tree(), std::nullopt);
  // Turns the returned pointers into ids, which is sound because `catalog` outlives each call.
  auto found = [&](std::optional<std::string> category, std::string_view query) {
    std::vector<std::string> out;
    for (const VectorLibraryEntry* e : VectorLibraryCatalog::search(catalog, category, query)) out.push_back(e->id);
    return out;
  };
  // The query is trimmed and lowered to "cat", and the display name "Cat_and_dog" is lowered too
  // before comparing.
  EXPECT_EQ(found(std::nullopt, "  CAT "), (std::vector<std::string>{"bundled:Animals:cat_and_dog"}));
  // Neither the stem nor the display name of "cup" contains "drink"; the match comes from its
  // category.
  EXPECT_EQ(found(std::nullopt, "drink"), (std::vector<std::string>{"bundled:Food_Drink:cup"}));
  EXPECT_EQ(found(std::string("Animals"), ""),
            (std::vector<std::string>{"bundled:Animals:ant", "bundled:Animals:cat_and_dog"}));
  // The icon exists, but in another category: the filter applies before the text is compared.
  EXPECT_EQ(found(std::string("Animals"), "cup"), std::vector<std::string>{});
  EXPECT_EQ(found(std::nullopt, "").size(), 4u);
}

TEST(VectorLibraryCatalog, CachedCopyLivesInMemoryUntilForgotten) {
  ui_memory::UiMemory memory;
  // Uses the program's own data folder, so the user's icons may be among the entries; the test
  // therefore checks no ids or counts.
  const VectorLibraryCatalog first = VectorLibraryCatalog::cached(memory);
  EXPECT_TRUE(memory.get(app::slots::vector_library_catalog).has_value());
  const VectorLibraryCatalog second = VectorLibraryCatalog::cached(memory);
  // Copies share the icon bytes.
  EXPECT_EQ(first.categories.begin()->second.front().svg_bytes.get(),
            second.categories.begin()->second.front().svg_bytes.get());
  forget_cached_catalog(memory);
  EXPECT_FALSE(memory.get(app::slots::vector_library_catalog).has_value());
}

TEST(VectorLibraryBuiltIns, TwentyEightCategoriesOfSquareStrokedIcons) {
  // Built without a data folder, so that icons saved by the user cannot change the count or fail
  // the style checks below.
  const VectorLibraryCatalog catalog = VectorLibraryCatalog::build(bundled_vector_library(), std::nullopt);
  // Has to be changed together with the artwork whenever a category folder is added or removed.
  EXPECT_EQ(catalog.categories.size(), 28u);
  for (const auto& [key, list] : catalog.categories) {
    EXPECT_FALSE(list.empty()) << key;
    for (const VectorLibraryEntry& e : list) {
      EXPECT_NE(e.svg_bytes->find("viewBox=\"0 0 100 100\""), std::string::npos) << e.id;
      EXPECT_NE(e.svg_bytes->find("fill=\"none\" stroke=\"#000\" stroke-width=\"3\""), std::string::npos) << e.id;
    }
  }
  const auto sidebar = VectorLibraryCatalog::sorted_sidebar_category_names(catalog);
  const auto food = std::find(sidebar.begin(), sidebar.end(), "Food_Drink");
  ASSERT_NE(food, sidebar.end());
  // Checks the order by shown name around "Food & Drink". Stepping back is valid because "__all__"
  // always holds the first place.
  EXPECT_EQ(*(food - 1), "Engineering");
  EXPECT_EQ(*(food + 1), "Frames");
}

TEST(VectorLibraryPaths, NewIconFileNames) {
  TempFolder folder("vl-paths");
  struct Case {
    std::string_view name;
    std::vector<std::string> present;
    std::string_view expected;
  };
  // "***" loses all its characters and falls back to "shape", as blank names do. With "shape.svg"
  // and "shape-2.svg" taken the counter goes on to 3. In "snake-case-2.svg" the 2 comes from the
  // name itself, not from the counter.
  const std::vector<Case> cases{
      {"My Logo.final", {}, "my-logo-final.svg"},
      {"My Logo.final", {"my-logo-final.svg"}, "my-logo-final-2.svg"},
      {"  ", {}, "shape.svg"},
      {"***", {}, "shape.svg"},
      {"x", {"shape.svg"}, "x.svg"},
      {"", {"shape.svg", "shape-2.svg"}, "shape-3.svg"},
      {"snake_Case 2", {}, "snake-case-2.svg"},
  };
  for (const Case& c : cases) {
    for (const auto& name : c.present) write_icon(folder.path(), name);
    EXPECT_EQ(unique_svg_path(folder.path(), c.name), folder.path() / std::string(c.expected)) << c.name;
    // Removes the files again so that the next case starts with an empty folder; two cases share
    // "my-logo-final.svg".
    for (const auto& name : c.present) fs::remove(folder.path() / name);
  }
}

TEST(VectorLibraryPaths, CategoryFolders) {
  TempFolder data("vl-folders");
  const std::vector<std::string> known{"Animals", "Nature_Outdoors"};
  EXPECT_EQ(ensure_user_category_dir_in(data.path(), "!!!", known).message(), "Category name is required.");
  // Both the name and the data folder are unusable here; the complaint about the name must win.
  EXPECT_EQ(ensure_user_category_dir_in(std::nullopt, "!!!", std::nullopt).message(), "Category name is required.");
  EXPECT_EQ(ensure_user_category_dir_in(std::nullopt, "ok", std::nullopt).message(),
            "Could not resolve vector library directory.");
  const auto nature = ensure_user_category_dir_in(data.path(), "Nature & Outdoors", known);
  ASSERT_TRUE(nature.ok());
  EXPECT_EQ(*nature, data.path() / "vector_library" / "Nature_Outdoors");
  EXPECT_TRUE(fs::is_directory(*nature));
  // The same name without known keys is only sanitized, so it gets a folder of its own spelling.
  // `build` would still file that folder under "Nature_Outdoors", since the two match once
  // normalized.
  const auto typed = ensure_user_category_dir_in(data.path(), "Nature & Outdoors", std::nullopt);
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(typed->filename(), "nature-outdoors");
  // A plain file stands where the data folder should be, so no folder can be created below it.
  // Only the start of the message is compared, as the rest is the system's own text.
  write_icon(data.path(), "blocker");
  const auto blocked = ensure_user_category_dir_in(data.path() / "blocker", "x", std::nullopt);
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.message().starts_with("Failed to create category folder: ")) << blocked.message();
}

TEST(VectorLibraryDelete, RefusalsLeaveFilesInPlace) {
  TempFolder data("vl-delete");
  const fs::path lib = data.path() / "vector_library";
  write_icon(lib / "mine", "keep.svg");
  write_icon(data.path(), "outside.svg");
  auto user = [](fs::path path) {
    VectorLibraryEntry e;
    e.is_user = true;
    e.user_path = std::move(path);
    return e;
  };
  // Points at a real file in the library, so only the `is_user` flag can cause the refusal.
  VectorLibraryEntry built_in = user(lib / "mine" / "keep.svg");
  built_in.is_user = false;
  VectorLibraryEntry no_path = user({});
  // `user({})` stores an empty path, which is not the same as having none, so the optional is
  // cleared here.
  no_path.user_path.reset();
  struct Case {
    VectorLibraryEntry entry;
    std::optional<fs::path> data_dir;
    std::string_view message;
  };
  // Each entry passes the checks that come before the one it is meant to fail. "mine" exists but
  // is a folder, not a regular file. The last path begins with the library folder as text, yet its
  // two ".." lead back to "outside.svg" in the data folder.
  const std::vector<Case> cases{
      {built_in, data.path(), "Only user-saved icons can be deleted."},
      {no_path, data.path(), "Missing file path for user icon."},
      {user(lib / "mine" / "gone.svg"), data.path(), "Icon file no longer exists."},
      {user(lib / "mine"), data.path(), "Icon file no longer exists."},
      {user(lib / "mine" / "keep.svg"), std::nullopt, "Could not resolve vector library directory."},
      {user(data.path() / "outside.svg"), data.path(), "Refusing to delete a file outside the vector library."},
      {user(lib / "mine" / ".." / ".." / "outside.svg"), data.path(),
       "Refusing to delete a file outside the vector library."},
  };
  for (const Case& c : cases) {
    // The entry without a path would have nothing to print, hence the empty fallback.
    EXPECT_EQ(delete_user_library_entry_in(c.data_dir, c.entry).message(), c.message)
        << c.entry.user_path.value_or("").string();
  }
  EXPECT_TRUE(fs::exists(lib / "mine" / "keep.svg"));
  EXPECT_TRUE(fs::exists(data.path() / "outside.svg"));
}

TEST(VectorLibraryDelete, ALinkOutOfTheLibraryIsRefusedAndAUserIconDeleted) {
  TempFolder data("vl-delete-ok");
  const fs::path lib = data.path() / "vector_library";
  write_icon(lib / "mine", "bye.svg");
  write_icon(data.path(), "outside.svg");
  // The link sits inside the library but leads to the data folder above it.
  fs::create_directory_symlink(data.path(), lib / "escape");
  VectorLibraryEntry linked;
  linked.is_user = true;
  linked.user_path = lib / "escape" / "outside.svg";
  // The file does exist when reached through the link, so the earlier checks pass and the refusal
  // comes from comparing the resolved paths.
  EXPECT_EQ(delete_user_library_entry_in(data.path(), linked).message(),
            "Refusing to delete a file outside the vector library.");
  EXPECT_TRUE(fs::exists(data.path() / "outside.svg"));

  VectorLibraryEntry mine = linked;
  mine.user_path = lib / "mine" / "bye.svg";
  // The counterpart to the refusals: a regular file below the library folder is really removed.
  EXPECT_TRUE(delete_user_library_entry_in(data.path(), mine).ok());
  EXPECT_FALSE(fs::exists(lib / "mine" / "bye.svg"));
}

}  // namespace catalog_tests
}  // namespace app::vector_library::catalog
