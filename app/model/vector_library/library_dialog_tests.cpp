/*
 * Checks the vector library dialog's layout numbers, texts and open state, then follows icons
 * being placed into a project. The placing tests build an entry with entry_of, run it through
 * apply_library_entry and look at the drawing, the toolpath store, the undo history and the
 * interface memory. These have to agree: a placed icon changes them as one edit, and a refused one
 * adds neither shapes nor toolpaths. The undo test works on a full screen frame, so that undo and
 * redo go through the same dispatcher the project screen uses.
 */
#include "app/model/vector_library/library_dialog.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/vector_library_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "core/document/project/project.hpp"

namespace app::vector_library::dialog {
namespace library_dialog_tests {

using catalog::VectorLibraryEntry;
using core::project_store::Project;
using core_types::machine::MachineType;

// Wraps the body in an SVG with a 100 x 100 view box. The stem is copied into the id before it is
// moved into the entry, because its text cannot be relied on after the move.
VectorLibraryEntry entry_of(std::string body, std::string stem = "star", std::string display = "Star") {
  VectorLibraryEntry e;
  e.id = "bundled:Symbols:" + stem;
  e.category = "Symbols";
  e.stem = std::move(stem);
  e.display_name = std::move(display);
  e.svg_bytes = std::make_shared<const std::string>(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>");
  return e;
}

TEST(VectorLibraryDialogLayout, ContentSizeAndColumns) {
  struct SizeCase {
    Size screen;
    Size content;
  };
  // The two larger screens get 88% of the width and 82% of the height: 2000 x 1200 gives 1760 x
  // 984. The same shares of 800 x 600 would be 704 x 492, so the 760 x 520 expected there shows a
  // lower bound at work.
  for (const SizeCase& c : {SizeCase{{800, 600}, {760, 520}}, SizeCase{{2000, 1200}, {1760, 984}},
                            SizeCase{{1000, 1000}, {880, 820}}}) {
    const Size got = dialog_content_size(c.screen);
    EXPECT_EQ(got.width, c.content.width) << c.screen.width;
    EXPECT_EQ(got.height, c.content.height) << c.screen.height;
  }
  struct ColumnCase {
    float width;
    std::size_t columns;
  };
  // The widths sit on column edges that fit cells of 168 with gaps of 8: 2 * 168 + 8 = 344 and 5 *
  // 168 + 4 * 8 = 872. One less than 344 drops to a single column, and a zero or negative width
  // still gives one.
  for (const ColumnCase& c : {ColumnCase{343, 1}, ColumnCase{344, 2}, ColumnCase{0, 1}, ColumnCase{-50, 1},
                              ColumnCase{872, 5}}) {
    EXPECT_EQ(grid_columns(c.width), c.columns) << c.width;
  }
}

TEST(VectorLibraryDialogTexts, SummaryHeadingButtonAndQuestion) {
  EXPECT_EQ(results_summary(1), "1 icon. Right-click one you saved to delete it.");
  EXPECT_EQ(results_summary(0), "0 icons. Right-click one you saved to delete it.");
  EXPECT_EQ(results_summary(31), "31 icons. Right-click one you saved to delete it.");
  // The "__all__" key has a heading of its own, while the underscore in this category key is shown
  // as " & ".
  EXPECT_EQ(grid_heading("__all__"), "All icons");
  EXPECT_EQ(grid_heading("Food_Drink"), "Food & Drink");
  EXPECT_EQ(toolpath_button_label(MachineType::LaserCutter), "+ Line operation");
  EXPECT_EQ(toolpath_button_label(MachineType::CNCRouter), "+ Profile toolpath");
  EXPECT_EQ(delete_question("Wall Clock"), "Delete \"Wall Clock\" from your vector library?\nThis cannot be undone.");
}

TEST(VectorLibraryDialogState, RememberedCategoryFallsBackToAll) {
  const std::vector<std::string> sidebar{"__all__", "Animals", "mine"};
  // A remembered category counts only while the sidebar still lists it; one that is gone, or none
  // at all, gives "__all__".
  EXPECT_EQ(shown_category(std::string("mine"), sidebar), "mine");
  EXPECT_EQ(shown_category(std::string("deleted"), sidebar), "__all__");
  EXPECT_EQ(shown_category(std::nullopt, sidebar), "__all__");
}

TEST(VectorLibraryDialogState, OpenRequestIsTakenOnceAndDropsTheCachedCatalog) {
  ui_memory::UiMemory memory;
  EXPECT_FALSE(take_open_request(memory));
  memory.set(app::slots::show_vector_library_dialog, true);
  memory.set(app::slots::vector_library_catalog, catalog::VectorLibraryCatalog{});
  // Taking the request opens the dialog and empties two slots: the request, so that a second call
  // returns false, and the catalog, so that an earlier list is not reused.
  EXPECT_TRUE(take_open_request(memory));
  EXPECT_TRUE(is_open(memory));
  EXPECT_FALSE(memory.get(app::slots::show_vector_library_dialog).has_value());
  EXPECT_FALSE(memory.get(app::slots::vector_library_catalog).has_value());
  // The request is separate from the open state, which lasts until close.
  EXPECT_FALSE(take_open_request(memory));
  close(memory);
  EXPECT_FALSE(is_open(memory));
}

TEST(VectorLibraryHeart, SeventyThreePointsInsideTheInsetRectangle) {
  // With sides of 100 and an inset of 20.3, the outline has 100 - 2 * 20.3 = 59.4 left each way.
  // It spans 30.3 to 89.7 in x and 40.3 to 99.7 in y, and the tip lands at (60, 99.7).
  const auto points = heart_points(10.0f, 20.0f, 100.0f, 100.0f);
  // Stops the test on a wrong count, because front() and back() below are undefined on an empty
  // list.
  ASSERT_EQ(points.size(), 73u);
  // The tip (50, 78) starts and ends the outline; the design box maps onto
  // the rectangle inset by 20.3 on each side.
  EXPECT_NEAR(points.front().x, 10.0f + 20.3f + (28.0f / 56.0f) * 59.4f, 1e-3f);
  EXPECT_NEAR(points.front().y, 20.0f + 20.3f + (54.0f / 54.0f) * 59.4f, 1e-3f);
  EXPECT_NEAR(points.back().x, points.front().x, 1e-3f);
  // The 1e-3 margin absorbs float rounding at points that lie right on the edge.
  for (const auto& p : points) {
    EXPECT_GE(p.x, 30.3f - 1e-3f);
    EXPECT_LE(p.x, 89.7f + 1e-3f);
    EXPECT_GE(p.y, 40.3f - 1e-3f);
    EXPECT_LE(p.y, 99.7f + 1e-3f);
  }
}

TEST(PlacingALibraryIcon, AddsShapesAndTheDefaultToolpathOfTheMachine) {
  struct Case {
    MachineType machine;
    bool with_toolpath;
    std::vector<std::string> toolpaths;
  };
  const std::vector<Case> cases{
      {MachineType::CNCRouter, true, {"Star"}},
      {MachineType::LaserCutter, true, {"Star"}},
      {MachineType::CNCRouter, false, {}},
  };
  // Project, store and memory are new for each case, so shape indices start at 0 and nothing
  // carries over.
  for (const Case& c : cases) {
    Project project;
    project.machine_type = c.machine;
    toolpath_sync::ToolpathStore store;
    ui_memory::UiMemory memory;
    const auto entry = entry_of("<circle cx=\"50\" cy=\"50\" r=\"20\"/><rect x=\"10\" y=\"10\" width=\"5\" height=\"5\"/>");
    ASSERT_TRUE(apply_library_entry(project, memory, entry, c.with_toolpath, store).ok());
    EXPECT_EQ(project.drawing().shapes().size(), 2u);
    // The shape is named after the stem, "star", while the toolpath takes the display name,
    // "Star".
    EXPECT_EQ(project.drawing().shapes().front().name, "star");
    std::vector<std::string> names;
    // When no toolpath was added this loop does not run and the names stay empty, as the third
    // case expects.
    for (const auto& [name, t] : store.toolpaths) {
      names.push_back(name);
      EXPECT_EQ(t.is_laser(), c.machine == MachineType::LaserCutter);
      EXPECT_EQ(t.shape_indices, (std::vector<std::uint64_t>{0, 1}));
    }
    EXPECT_EQ(names, c.toolpaths);
    // Expected in the third case too, although that one adds shapes only.
    EXPECT_TRUE(memory.get_or(slots::toolpaths_updated, false));
    EXPECT_TRUE(project.has_unsaved_changes);
  }
}

// One Ctrl+Z takes the icon's shapes and its toolpath together, so no
// toolpath is left on shapes that are gone; redo brings both back.
TEST(PlacingALibraryIcon, ShapesAndToolpathAreOneUndoStep) {
  for (const MachineType machine : {MachineType::CNCRouter, MachineType::LaserCutter}) {
    project_screen::testing::Frame frame;
    frame.store.project.machine_type = machine;
    // This shape takes index 0, so the icon's two get 1 and 2. Adding it through the undo manager
    // records a step, which makes two steps once the icon is placed.
    frame.store.project.drawing().add_shape(project_screen::testing::circle("before", -50.0f),
                                            frame.store.project.undo_manager());
    project_screen::FrameState state = frame.state();
    const auto entry = entry_of("<circle cx=\"50\" cy=\"50\" r=\"20\"/><rect x=\"10\" y=\"10\" width=\"5\" height=\"5\"/>");
    ASSERT_TRUE(apply_library_entry(frame.store.project, frame.memory, entry, true, frame.toolpaths).ok());
    ASSERT_EQ(frame.toolpaths.toolpaths.at("Star").shape_indices, (std::vector<std::uint64_t>{1, 2}));
    ASSERT_EQ(frame.store.project.undo_manager().undo_stack.size(), 2u);

    project_screen::undo_dispatch(state);
    // Only "before" is left. Both the live store and the project's own toolpaths are checked,
    // since a toolpath left in either would refer to removed shapes.
    EXPECT_EQ(frame.store.project.drawing().shapes().size(), 1u);
    EXPECT_TRUE(frame.toolpaths.toolpaths.empty());
    EXPECT_TRUE(frame.store.project.toolpaths().empty());

    project_screen::redo_dispatch(state);
    EXPECT_EQ(frame.store.project.drawing().shapes().size(), 3u);
    ASSERT_TRUE(frame.toolpaths.toolpaths.contains("Star"));
    EXPECT_EQ(frame.toolpaths.toolpaths.at("Star").shape_indices, (std::vector<std::uint64_t>{1, 2}));
  }
}

TEST(PlacingALibraryIcon, RasterOnlyIconAddsNothing) {
  const std::string image = importers::testing::png_image_element(4, 4);
  struct Case {
    MachineType machine;
    std::string message;
  };
  // Both machines refuse an icon that holds nothing but an image, each with its own message.
  for (const Case& c : {Case{MachineType::LaserCutter, std::string(kRasterOnlyIcon)},
                        Case{MachineType::CNCRouter, std::string(importers::kSvgRasterInRouterProject)}}) {
    Project project;
    project.machine_type = c.machine;
    toolpath_sync::ToolpathStore store;
    ui_memory::UiMemory memory;
    const auto placed = apply_library_entry(project, memory, entry_of(image), true, store);
    EXPECT_EQ(placed.message(), c.message);
    EXPECT_TRUE(project.drawing().shapes().empty());
    EXPECT_TRUE(project.toolpaths().empty());
    EXPECT_TRUE(store.toolpaths.empty());
    // A refused icon leaves no undo step; otherwise one Ctrl+Z would seem to do nothing.
    EXPECT_FALSE(project.undo_manager().can_undo());
    EXPECT_FALSE(memory.get_or(slots::toolpaths_updated, false));
  }
}

TEST(PlacingALibraryIcon, UnreadableIconFailsWithTheImportMessage) {
  Project project;
  toolpath_sync::ToolpathStore store;
  ui_memory::UiMemory memory;
  VectorLibraryEntry broken = entry_of("");
  broken.svg_bytes = std::make_shared<const std::string>("not svg at all");
  const auto placed = apply_library_entry(project, memory, broken, true, store);
  ASSERT_FALSE(placed.ok());
  // Only the prefix is fixed; the full message is printed if the check fails.
  EXPECT_TRUE(placed.message().starts_with("SVG parse error: ")) << placed.message();
  EXPECT_TRUE(project.drawing().shapes().empty());
}

}  // namespace library_dialog_tests
}  // namespace app::vector_library::dialog
