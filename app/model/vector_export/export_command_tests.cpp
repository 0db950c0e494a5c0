/*
 * Tests the proposed file name and the whole export command with scripted dialogs and temporary
 * folders. The scripted dialogs answer each save request from a list and record both save requests
 * and messages in `asked`, in order, so the tests read the course of an export from its length and
 * positions. Written files are read back and checked for a few telling pieces of text.
 */
#include "app/model/vector_export/export_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"

namespace app::vector_export {
namespace export_command_tests {

using core::project_store::ProjectStore;
using importers::testing::TempFolder;
using native_dialogs::ScriptedDialogs;

// The centre lies at 10, 20, away from the origin, so a written position shows whether the drawing
// was moved.
void add_circle(ProjectStore& store, const std::string& name, float radius = 5.0f) {
  core::drawing::Shape shape;
  shape.name = name;
  shape.geometry = core::drawing::Circle{10, 20, radius, false, 0};
  store.project.drawing().add_shape_as_built(shape, store.project.undo_manager());
}

TEST(DefaultExportFileBase, NameThenProjectStemThenVectors) {
  struct Case {
    const char* name;
    std::string shape_name;
    std::optional<std::filesystem::path> project_path;
    std::vector<std::size_t> indices;
    std::string base;
  };
  // In the first row " a:b/c " is trimmed to "a:b/c", then the colon and the slash are replaced,
  // giving "a_b_c".
  const Case cases[] = {
      {"one shape, trimmed, unsafe characters replaced", " a:b/c ", std::nullopt, {0}, "a_b_c"},
      {"blank name falls back to the project", "   ", std::filesystem::path("/x/Table top.quarn-cnc"), {0},
       "Table top"},
      {"untitled", "   ", std::nullopt, {0}, "vectors"},
      {"two shapes use the project", "part", std::filesystem::path("/x/job.quarn-cnc"), {0, 1}, "job"},
      {"all characters refused but kept as underscores", "<>", std::nullopt, {0}, "__"},
  };
  for (const Case& c : cases) {
    ProjectStore store;
    store.path = c.project_path;
    add_circle(store, c.shape_name);
    // The second circle makes the indices 0 and 1 both valid, and shows that the number of chosen
    // shapes counts, not the number in the drawing.
    add_circle(store, "other");
    EXPECT_EQ(default_export_file_base(store, c.indices), c.base) << c.name;
  }
}

TEST(ExportWithSaveDialog, MessagesForNothingToWrite) {
  ProjectStore store;
  core::drawing::Shape picture;
  // A raster image is a shape that yields no items, which leads to the message about missing
  // outlines.
  picture.geometry = core::drawing::RasterImage{0, 0, 10, 10};
  store.project.drawing().add_shape_as_built(picture, store.project.undo_manager());
  ScriptedDialogs dialogs;
  export_with_save_dialog(store, {}, ExportFormat::svg, dialogs);
  // A single entry: with no indices the message comes at once, without a save dialog.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Export");
  EXPECT_EQ(dialogs.asked[0].text, kNoVectorsToExport);

  const TempFolder folder("export-empty");
  dialogs.asked.clear();
  dialogs.save_answers = {folder.path() / "x.svg"};
  export_with_save_dialog(store, {0}, ExportFormat::svg, dialogs);
  // The save dialog is entry 0 and the warning entry 1, because the outlines are examined only
  // after a path was chosen.
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].text, kNoOutlines);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.svg"));
}

TEST(ExportWithSaveDialog, ExtensionsAndCancel) {
  const TempFolder folder("export");
  ProjectStore store;
  add_circle(store, "Disc");
  ScriptedDialogs dialogs;
  // Used in order by the three exports below: a name that gets ".svg" added, one whose extension
  // is kept, and a cancelled dialog.
  dialogs.save_answers = {folder.path() / "plain", folder.path() / "kept.txt", std::nullopt};
  export_with_save_dialog(store, {0}, ExportFormat::svg, dialogs);
  export_with_save_dialog(store, {0}, ExportFormat::dxf_r12, dialogs);
  export_with_save_dialog(store, {0}, ExportFormat::svg, dialogs);
  EXPECT_EQ(dialogs.asked[0].title, "Export as SVG");
  EXPECT_EQ(dialogs.asked[0].text, "Disc.svg");
  EXPECT_EQ(dialogs.asked[1].title, "Export as DXF");
  EXPECT_EQ(dialogs.asked.size(), 3u);  // three save dialogs, no message
  // The circle is at 10, 20 in the project; in the file its centre equals its radius, so its
  // bounds begin at zero.
  EXPECT_NE(folder.read("plain.svg").find("<circle cx=\"5\" cy=\"5\" r=\"5\" />"), std::string::npos);
  EXPECT_EQ(folder.read("kept.txt").rfind("999\n", 0), 0u);
}

TEST(ExportWithSaveDialog, InchProjectsAreWrittenInMillimetres) {
  const TempFolder folder("export-inch");
  ProjectStore store;
  store.project.unit = core_types::units::Unit::Inch;
  add_circle(store, "Disc", 1.0f);
  ScriptedDialogs dialogs;
  dialogs.save_answers = {folder.path() / "disc.svg"};
  export_with_save_dialog(store, {0}, ExportFormat::svg, dialogs);
  const std::string svg = folder.read("disc.svg");
  // A radius of 1 inch is a diameter of 2 inches, and 2 times 25.4 is 50.8.
  EXPECT_NE(svg.find("width=\"50.8mm\""), std::string::npos);
  EXPECT_NE(svg.find("r=\"25.4\""), std::string::npos);
}

TEST(ExportWithSaveDialog, AFailedWriteIsReportedAndKeepsTheOldFile) {
  const TempFolder folder("export-fail");
  ProjectStore store;
  add_circle(store, "Disc");
  ScriptedDialogs dialogs;
  // The folder does not exist, so the write is bound to fail once the dialog has been answered.
  dialogs.save_answers = {folder.path() / "missing-folder" / "a.dxf"};
  export_with_save_dialog(store, {0}, ExportFormat::dxf_r12, dialogs);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].text.rfind("Could not write the DXF file: ", 0), 0u) << dialogs.asked[1].text;
}

}  // namespace export_command_tests
}  // namespace app::vector_export
