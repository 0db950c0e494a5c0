#include "app/model/sheets/sheets_view.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/document/project/project.hpp"

namespace app::sheets {
namespace sheets_view_tests {

using core::project_store::Project;
using ui_memory::Id;

// Two 100 x 50 sheets, the second holding a circle on layer 1; the view
// maps the active sheet's material to (100, 100)-(300, 200): 2 px a unit.
struct Layout {
  Project project;
  canvas::CoordinateTransformer view;

  Layout() {
    project.width() = 100.0f;
    project.height() = 50.0f;
    project.layers = {"Layer 1", "Hidden"};
    project.layer_visibility = {true, true};
    const std::size_t second = project.add_sheet();
    project.with_sheet(second, [&] {
      core::undo_manager::UndoManager scratch;
      project.drawing().add_shape(core::drawing::Shape("c", 1, core::drawing::Circle{0.0f, 0.0f, 5.0f}), scratch);
    });
    view.material_rect = {100.0f, 100.0f, 300.0f, 200.0f};
    view.material_width = 100.0f;
    view.material_height = 50.0f;
  }
};

TEST(SheetsView, OneSheetOrAllOffShowsNoGhost) {
  Layout l;
  ASSERT_EQ(ghost_sheets(l.project, l.view).size(), 1u);
  l.project.show_all_sheets = false;
  EXPECT_TRUE(ghost_sheets(l.project, l.view).empty());
  Project single;
  EXPECT_TRUE(ghost_sheets(single, l.view).empty());
}

TEST(SheetsView, TheGhostSitsBesideTheActiveSheetAndIsFoundUnderThePointer) {
  Layout l;
  const std::vector<GhostSheet> ghosts = ghost_sheets(l.project, l.view);
  ASSERT_EQ(ghosts.size(), 1u);
  // The row puts the second sheet 5 units (a twentieth of the largest side)
  // to the right: 10 px past the active one's right edge.
  EXPECT_FLOAT_EQ(ghosts[0].screen.left, 310.0f);
  EXPECT_FLOAT_EQ(ghosts[0].screen.right, 510.0f);
  EXPECT_FLOAT_EQ(ghosts[0].screen.top, 100.0f);
  EXPECT_EQ(ghost_under(ghosts, l.view.material_rect, {400.0f, 150.0f}), std::optional<std::size_t>(1));
  EXPECT_EQ(ghost_under(ghosts, l.view.material_rect, {200.0f, 150.0f}), std::nullopt);
  EXPECT_EQ(ghost_under(ghosts, l.view.material_rect, {305.0f, 150.0f}), std::nullopt);
}

TEST(SheetsView, HiddenLayersAreAbsentFromGhosts) {
  Layout l;
  EXPECT_FALSE(ghost_paths(l.project, 1).empty());
  l.project.layer_visibility[1] = false;
  EXPECT_TRUE(ghost_paths(l.project, 1).empty());
}

TEST(SheetsView, ALabelDraggedHundredPixelsAtTwoPixelsAUnitMovesTheSheetFiftyUnits) {
  Layout l;
  ui_memory::UiMemory memory;
  l.project.has_unsaved_changes = false;
  drag_sheet_label(l.project, memory, 1, {60.0f, 0.0f}, 2.0f, false);
  drag_sheet_label(l.project, memory, 1, {40.0f, -20.0f}, 2.0f, false);
  ASSERT_TRUE(l.project.sheets()[1].layout_position);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 105.0f + 50.0f);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->second, 10.0f);
  end_sheet_label_drag(l.project, memory, 1);
  EXPECT_TRUE(l.project.has_unsaved_changes);
  EXPECT_FALSE(memory.contains(Id(keys::sheets_view_drag_raw, 1)));
}

TEST(SheetsView, ShiftSnapsWithinEightPixelsAndLettingGoReturnsToTheRawPlace) {
  Layout l;
  ui_memory::UiMemory memory;
  // 105 -> 103: 2 units (4 px) from the active sheet's right edge at 100 + 0.
  drag_sheet_label(l.project, memory, 1, {-4.0f, 0.0f}, 2.0f, true);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 100.0f);
  const std::vector<Guide> guides = snap_guides(memory);
  ASSERT_FALSE(guides.empty());
  EXPECT_TRUE(guides[0].vertical);
  EXPECT_FLOAT_EQ(guides[0].at, 100.0f);
  // Without Shift the unsnapped place comes back and the guides go.
  drag_sheet_label(l.project, memory, 1, {0.0f, 0.0f}, 2.0f, false);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 103.0f);
  EXPECT_TRUE(snap_guides(memory).empty());
  // Farther than 8 px from any edge nothing snaps.
  drag_sheet_label(l.project, memory, 1, {40.0f, 0.0f}, 2.0f, true);
  EXPECT_FLOAT_EQ(l.project.sheets()[1].layout_position->first, 123.0f);
}

TEST(SheetsView, BackInTheRowNeedsAHandPlacedSheet) {
  Layout l;
  EXPECT_FALSE(back_in_row_enabled(l.project, 1));
  l.project.set_sheet_layout_position(1, std::pair<float, float>{0.0f, 80.0f});
  EXPECT_TRUE(back_in_row_enabled(l.project, 1));
  EXPECT_FALSE(back_in_row_enabled(l.project, 0));
}

}  // namespace sheets_view_tests
}  // namespace app::sheets
