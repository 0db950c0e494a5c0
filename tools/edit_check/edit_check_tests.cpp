/*
 * Checks the search on a small made-up source, then runs it over real source folders. The first
 * test needs nothing from outside. The second reads the source root from the environment and turns
 * each place found into a test failure of its own.
 */
#include "tools/edit_check/edit_check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tools::edit_check {
namespace edit_check_tests {

// The number behind each literal is its line in the joined text, and the expected list refers to
// these numbers.
TEST(HandFinishedLines, AreTheFlagsSetInCodeNotInCommentsOrText) {
  const std::string text =
      "void a(Project& p, UiMemory& m) {\n"                        // 1
      "  p.has_unsaved_changes = true;\n"                           // 2
      "  p.has_unsaved_changes = false;\n"                          // 3
      "  m.set(slots::toolpaths_updated, true);\n"                  // 4
      "  m.set<bool>(slots::toolpaths_updated, false);\n"           // 5
      "  if (m.get_or(slots::toolpaths_updated, false)) {}\n"       // 6
      "  rec::mark_toolpaths_updated(m);\n"                         // 7
      "  // p.has_unsaved_changes = true;\n"                        // 8
      "  /* m.set(slots::toolpaths_updated, true);\n"               // 9
      "     mark_toolpaths_updated(m); */\n"                        // 10
      "  say(\"has_unsaved_changes = true\");\n"                    // 11
      "  frame.store.project.has_unsaved_changes=true;\n"           // 12
      "  bool was = p.has_unsaved_changes;\n"                       // 13
      "  m.set(app::slots::toolpaths_updated,\n"                    // 14
      "        true);\n"                                            // 15
      "}\n";
  EXPECT_EQ(hand_finished_lines(text), (std::vector<int>{2, 4, 7, 12, 14}));
}

// The screens, and the parts of the model whose edits are all routed, go
// through the one entry: a new edit there that marks the project or raises
// the toolpaths' refresh itself fails here.
TEST(ProjectEdits, GoThroughTheEntryInTheRoutedFolders) {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  // The assertion ends the test here, so a null pointer never becomes a path below.
  ASSERT_NE(source, nullptr) << "QUARN_SOURCE_DIR is not set";
  for (const char* folder : {"app/ui", "app/model/shape_panels", "app/model/project_screen", "app/model/canvas_menu",
                             "app/model/right_column", "app/model/menus", "app/model/drawings_list",
                             "app/model/canvas", "app/model/welcome", "app/model/toolpaths_tab",
                             "app/model/drawing_ops", "app/model/vector_library", "app/model/toolpath_panel",
                             "app/model/importers", "app/model/screen_state"}) {
    // A folder that does not exist makes the directory iterator throw, so a renamed folder fails
    // the test instead of passing as empty.
    for (const Place& place : hand_finished_places(source, folder)) {
      ADD_FAILURE() << place.file << ":" << place.line << " finishes an edit by hand";
    }
  }
}

}  // namespace edit_check_tests
}  // namespace tools::edit_check
