/*
 * Tests the menu rule, the dialog texts and the dialog state on plain in-memory objects, and
 * saving against a real temporary folder. The save test redirects the data directory through an
 * environment variable, so the icon files land in that folder and not in the user's library. The
 * shared project has three circles followed by one picture, and the selections refer to that
 * order.
 */
#include "app/model/vector_library/add_to_library.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::vector_library::add_to_library {
namespace add_to_library_tests {

namespace dr = core::drawing;
using core::project_store::Project;

// Points the data directory at a folder of the test's own for its scope.
class DataDirectory {
 public:
  explicit DataDirectory(const std::filesystem::path& path) {
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv.
    if (const char* old = ::getenv("QUARN_DESIGNER_DATA_DIR")) previous_ = old;
    ::setenv("QUARN_DESIGNER_DATA_DIR", path.c_str(), 1);
  }
  // The variable belongs to the whole process, so it is put back for the tests that follow. One
  // that was not set before is unset again, not left as an empty string.
  ~DataDirectory() {
    if (previous_) {
      ::setenv("QUARN_DESIGNER_DATA_DIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("QUARN_DESIGNER_DATA_DIR");
    }
  }

 private:
  // Empty when the variable was not set on entry.
  std::optional<std::string> previous_;
};

Project three_shapes_and_a_picture() {
  Project project;
  // The circles take indices 0 to 2, so the picture added afterwards is index 3 and index 4 does
  // not exist.
  for (int i = 0; i < 3; ++i) project.drawing().add_shape(dr::testing::circle(i * 10.0f, 0, 3), project.undo_manager());
  dr::RasterImage raster;
  raster.width = raster.height = 5;
  project.drawing().add_shape(dr::Shape("pic", 0, raster), project.undo_manager());
  return project;
}

TEST(AddToVectorLibrary, OfferedForExistingVectorShapesOnly) {
  const Project project = three_shapes_and_a_picture();
  struct Case {
    std::vector<std::size_t> selection;
    bool offered;
  };
  // {0, 3} fails on the picture and {1, 4} on the missing index, although each begins with a valid
  // circle: one bad entry rejects the whole selection.
  for (const Case& c : {Case{{}, false}, Case{{0, 2}, true}, Case{{0, 3}, false}, Case{{1, 4}, false}}) {
    EXPECT_EQ(menu_applies(project, c.selection), c.offered) << c.selection.size();
  }
}

TEST(AddToVectorLibrary, FooterAndSaveButtonTexts) {
  EXPECT_EQ(selection_summary(1), "1 shape selected.");
  EXPECT_EQ(selection_summary(3), "3 shapes selected.");
  EXPECT_EQ(selection_summary(0), "0 shapes selected.");
  for (const auto& [name, enabled] : std::vector<std::pair<std::string, bool>>{
           {"user-shapes", true}, {"", false}, {"   ", false}, {"!!!", true}}) {
    EXPECT_EQ(save_enabled(name), enabled) << name;
  }
}

TEST(AddToVectorLibrary, NewCategoryDialogStateLivesUntilClosed) {
  ui_memory::UiMemory memory;
  EXPECT_FALSE(new_category_open(memory));
  EXPECT_EQ(folder_name(memory), "user-shapes");
  std::vector<std::size_t> selection{2, 0};
  open_new_category(memory, selection);
  selection.push_back(1);  // later changes of the selection do not count
  EXPECT_TRUE(new_category_open(memory));
  EXPECT_EQ(pending_selection(memory), (std::vector<std::size_t>{2, 0}));
  // A frame that stays open stores the name but must leave the open flag and the pending shapes
  // untouched.
  finish_new_category_frame(memory, false, "typed");
  EXPECT_EQ(folder_name(memory), "typed");
  EXPECT_TRUE(new_category_open(memory));
  finish_new_category_frame(memory, true, "typed");
  EXPECT_FALSE(new_category_open(memory));
  EXPECT_TRUE(pending_selection(memory).empty());
  EXPECT_EQ(folder_name(memory), "user-shapes");
}

TEST(AddToVectorLibrary, SavingNamesTheFileAndRebuildsTheCatalog) {
  importers::testing::TempFolder data("vl-add");
  // Declared after the folder, so it is destroyed first: the variable is restored before the
  // folder object goes away.
  const DataDirectory scope(data.path());
  ui_memory::UiMemory memory;
  const Project project = three_shapes_and_a_picture();
  (void)catalog::VectorLibraryCatalog::cached(memory);
  const std::vector<std::size_t> selection{0, 1};
  const auto saved = save_into_library(memory, project, selection, "user-shapes", std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(*saved, "Saved to vector library:\ncircle.svg");
  EXPECT_TRUE(std::filesystem::exists(data.path() / "vector_library" / "user-shapes" / "circle.svg"));
  // The catalogue was cached before the save, so finding the new category here shows that saving
  // replaced the cached copy.
  const auto catalog = catalog::VectorLibraryCatalog::cached(memory);
  ASSERT_TRUE(catalog.categories.contains("user-shapes"));
  EXPECT_EQ(catalog.categories.at("user-shapes").front().id, "user:user-shapes:circle");

  // Saving the same shapes again must not overwrite the first icon; the new file gets the suffix
  // "-2".
  const auto again = save_into_library(memory, project, selection, "user-shapes", std::nullopt);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, "Saved to vector library:\ncircle-2.svg");
  // The name is not blank, yet nothing in it is usable for a category, so the error comes from the
  // save itself.
  EXPECT_EQ(save_into_library(memory, project, selection, "!!!", std::nullopt).message(),
            "Category name is required.");
}

}  // namespace add_to_library_tests
}  // namespace app::vector_library::add_to_library
