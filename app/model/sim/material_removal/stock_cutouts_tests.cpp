/*
 * These tests draw small stocks as text, so that every cell's height is known, and check the way
 * from a double-click to a cleared piece. Some call the region search and the ray pick directly;
 * others go through the double-click with a pointer projected by the same camera and pane. The
 * simulator carries the state between steps: its heights, the remembered pieces, the notice and
 * two serials that tell whether the pieces have been dealt with on the current grid. Input times
 * are plain arguments, so no test has to wait.
 */
#include "app/model/sim/material_removal/stock_cutouts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim3d/orbit_camera.hpp"

namespace app::sim::material_removal {
namespace stock_cutouts_tests {

// A grid of 1 mm cells with its origin at (0, 0), drawn row by row from row
// 0: '#' uncut, '.' cut through, 't' a tab at `tab_height`.
MaterialRemovalSimulator drawn_grid(const std::vector<std::string>& rows, float thickness, float tab_allowance,
                                    float tab_height) {
  MaterialRemovalSimulator sim;
  sim.cell = 1.0f;
  sim.origin[0] = 0.0f;
  sim.origin[1] = 0.0f;
  // The first string sets the width, so there must be at least one row and all rows must be
  // equally long. A shorter one would shift each later cell in the row-major heights.
  sim.cols = rows.front().size();
  sim.rows = rows.size();
  sim.extent[0] = static_cast<float>(sim.cols);
  sim.extent[1] = static_cast<float>(sim.rows);
  sim.thickness = thickness;
  sim.tab_allowance = tab_allowance;
  std::vector<float> heights;
  for (const std::string& row : rows) {
    // Heights run downwards from the uncut top at 0, so a through cut in a 12 mm board is -12. Any
    // character besides '#' and 't' counts as cut.
    for (const char c : row) heights.push_back(c == '#' ? 0.0f : c == 't' ? tab_height : -thickness);
  }
  sim.heights = SharedList<float>(heights);
  reset_edge_fields(sim);
  sim.allocated = true;
  return sim;
}

// A 12 mm board with 2 mm tabs: a 3 x 3 part in the middle held to the
// surrounding frame only by two tab cells at -10.
MaterialRemovalSimulator tabbed_board() {
  // The tab height of -10 lies between the floor level of -11.999 and the piece level of -9.999,
  // so columns 5 and 6 of row 3 are neither cut through nor part of a piece.
  return drawn_grid({"########",  //
                     "#......#",  //
                     "#.###..#",  //
                     "#.###tt#",  //
                     "#.###..#",  //
                     "#......#",  //
                     "########"},
                    12.0f, 2.0f, -10.0f);
}

std::uint64_t at(const MaterialRemovalSimulator& sim, std::uint64_t col, std::uint64_t row) {
  // Row-major like the heights: on the 8-column board, column 5 of row 3 is cell 3 * 8 + 5 = 29.
  return row * sim.cols + col;
}

// Projection and click must use the same rectangle, or a pointer would land on another cell than
// the one it was computed for.
sim3d::PaneRect pane() { return sim3d::PaneRect{0.0f, 0.0f, 400.0f, 300.0f}; }

// The pointer position over the top of cell (col, row) in the top view.
sim3d::Vec2f pointer_over(const MaterialRemovalSimulator& sim, const sim3d::SimCamera& camera, float col,
                          float row) {
  // The added 0.5 aims at the cell's centre, away from the borders where rounding could pick a
  // neighbour. The point lies on the uncut top at z = 0, so for lowered cells it matches the cell
  // only when looking straight down.
  const sim3d::StockFrame frame = stock_frame_of(sim, camera, pane());
  return frame.project({col + 0.5f, row + 0.5f, 0.0f});
}

TEST(CutPieces, LevelsOfATwelveMillimetreBoardWithTwoMillimetreTabs) {
  const MaterialRemovalSimulator sim = tabbed_board();
  // Both levels sit 0.001 above the nominal height: -12 + 0.001 for the floor and -12 + 2 + 0.001
  // for a piece.
  EXPECT_NEAR(floor_level(sim), -11.999f, 1e-5f);
  EXPECT_NEAR(piece_level(sim), -9.999f, 1e-5f);
  MaterialRemovalSimulator negative = tabbed_board();
  // A negative allowance counts as zero. Taken as it is, -3 would put the piece level at -14.999,
  // beneath the floor level.
  negative.tab_allowance = -3.0f;
  EXPECT_EQ(piece_level(negative), floor_level(negative));
}

TEST(CutPieces, APartHeldByTabsIsItsOwnPieceAndTakesItsTabs) {
  const MaterialRemovalSimulator sim = tabbed_board();
  const WasteRegion region = waste_region(sim, at(sim, 3, 3));
  ASSERT_TRUE(region.message.empty()) << region.message;
  // Nine part cells plus two tab cells. The assertion has to stop the test on a wrong size,
  // because the iterators below reach nine cells into the list.
  ASSERT_EQ(region.cells.size(), 11u);
  std::vector<std::uint64_t> piece(region.cells.begin(), region.cells.begin() + 9);
  std::vector<std::uint64_t> tabs(region.cells.begin() + 9, region.cells.end());
  // Only the order of the two groups is promised, piece before tabs, so each group is sorted
  // before comparing. The expected lists are already ascending, for instance 18, 19, 20, 26 and so
  // on for the part.
  std::sort(piece.begin(), piece.end());
  std::sort(tabs.begin(), tabs.end());
  std::vector<std::uint64_t> expected_piece;
  for (std::uint64_t r = 2; r <= 4; ++r) {
    for (std::uint64_t c = 2; c <= 4; ++c) expected_piece.push_back(at(sim, c, r));
  }
  EXPECT_EQ(piece, expected_piece);
  EXPECT_EQ(tabs, (std::vector<std::uint64_t>{at(sim, 5, 3), at(sim, 6, 3)}));
}

TEST(CutPieces, TheLoosePiecePointIsTheMiddleOfTheSmallestFreePiece) {
  // The 3 x 3 part is smaller than the frame around it.
  const std::optional<std::array<float, 2>> part = loose_piece_centre(tabbed_board());
  // The part has 9 cells and the frame 26. Its columns and rows 2 to 4 average to cell 3, whose
  // centre 3.5 is exact in a float, so plain equality works.
  ASSERT_TRUE(part);
  EXPECT_EQ((*part)[0], 3.5f);
  EXPECT_EQ((*part)[1], 3.5f);
  // Uncut stock, and a part still joined to the frame: nothing to lift.
  EXPECT_FALSE(loose_piece_centre(drawn_grid({"###", "###"}, 12.0f, 2.0f, -10.0f)));
  // The two holes leave the middle column joined to the frame above and below, so all the material
  // is still one connected body.
  EXPECT_FALSE(loose_piece_centre(drawn_grid({"#####",  //
                                              "#.#.#",  //
                                              "#####"},
                                             12.0f, 2.0f, -10.0f)));
}

TEST(CutPieces, RefusalsAndTheirMessages) {
  struct Case {
    std::string name;
    MaterialRemovalSimulator sim;
    std::uint64_t col, row;
    bool one_removed;
    std::string_view message;
  };
  std::vector<Case> cases;
  cases.push_back({"uncut stock", drawn_grid({"####", "####"}, 12.0f, 0.0f, 0.0f), 1, 1, false,
                   kPieceNotFreeMessage});
  // Like the uncut stock, this frame is a single connected body; the remembered piece added below
  // is what makes it the remainder of an earlier removal.
  cases.push_back({"the frame is all that is left after a removal",
                   drawn_grid({"#####", "#...#", "#####"}, 12.0f, 0.0f, 0.0f), 0, 0, true, kLastPieceMessage});
  // A tab is solid, but it lies below the piece level, so a click on it can't start a piece and is
  // answered like a click into a cut.
  cases.push_back({"a tab cell", tabbed_board(), 5, 3, false, kPieceMissedMessage});
  cases.push_back({"a through cut", tabbed_board(), 1, 1, false, kPieceMissedMessage});
  for (Case& c : cases) {
    if (c.one_removed) c.sim.removed_pieces.push_back({2.5f, 1.5f});
    const WasteRegion region = waste_region(c.sim, at(c.sim, c.col, c.row));
    EXPECT_EQ(region.message, c.message) << c.name;
    EXPECT_TRUE(region.cells.empty()) << c.name;
  }
}

TEST(CutPieces, PickStockFindsTheTopAndLooksThroughCuts) {
  const MaterialRemovalSimulator sim = tabbed_board();
  struct Case {
    std::string name;
    sim3d::Quatf orientation;
  };
  const std::vector<Case> views = {{"top", sim3d::view_preset(0)}, {"isometric", sim3d::view_preset(1)}};
  for (const Case& view : views) {
    sim3d::SimCamera camera;
    camera.orientation = view.orientation;
    const sim3d::StockFrame frame = stock_frame_of(sim, camera, pane());
    // Nothing rises above z = 0, so a ray through a point on the uncut top meets the material
    // there first, whatever the view. The tolerance of half a cell keeps the hit within the cell
    // aimed at.
    const std::optional<std::array<float, 2>> hit = pick_stock(sim, frame, frame.project({3.5f, 3.5f, 0.0f}));
    ASSERT_TRUE(hit.has_value()) << view.name;
    EXPECT_NEAR((*hit)[0], 3.5f, 0.5f) << view.name;
    EXPECT_NEAR((*hit)[1], 3.5f, 0.5f) << view.name;
  }
  sim3d::SimCamera top;
  const sim3d::StockFrame frame = stock_frame_of(sim, top, pane());
  EXPECT_FALSE(pick_stock(sim, frame, frame.project({1.5f, 1.5f, 0.0f})).has_value()) << "through a slot";
  EXPECT_FALSE(pick_stock(sim, frame, sim3d::Vec2f{1.0f, 1.0f}).has_value()) << "beside the stock";
  // The frame still comes from the full board, so the miss can only come from the simulator having
  // no grid.
  MaterialRemovalSimulator empty;
  EXPECT_FALSE(pick_stock(empty, frame, frame.project({3.5f, 3.5f, 0.0f})).has_value());
}

TEST(CutPieces, DoubleClicksRemovePiecesAndLeaveNotices) {
  MaterialRemovalSimulator sim = tabbed_board();
  const sim3d::SimCamera camera;
  const std::uint64_t serial = sim.height_serial;

  // A refused click still wants a repaint, because its notice has to appear, but it must leave the
  // height serial alone.
  EXPECT_TRUE(double_click_piece(sim, camera, pane(), pointer_over(sim, camera, 5, 3), false, 4.0));
  ASSERT_TRUE(sim.notice.has_value());
  EXPECT_EQ(sim.notice->text, kPieceMissedMessage);
  EXPECT_EQ(sim.notice->time, 4.0);
  EXPECT_EQ(sim.height_serial, serial);

  // A successful removal also clears the notice of the earlier refusal. What is remembered is the
  // clicked point, here in row 2, and not the middle of the piece.
  EXPECT_TRUE(double_click_piece(sim, camera, pane(), pointer_over(sim, camera, 3, 2), false, 5.0));
  EXPECT_FALSE(sim.notice.has_value());
  ASSERT_EQ(sim.removed_pieces.size(), 1u);
  EXPECT_NEAR(sim.removed_pieces[0].x, 3.5f, 0.5f);
  EXPECT_NEAR(sim.removed_pieces[0].y, 2.5f, 0.5f);
  // Equal serials mark the removal as already done on this grid; a later rebuild moves the height
  // serial on and sets them apart.
  EXPECT_EQ(sim.pieces_serial, sim.height_serial);
  EXPECT_NE(sim.height_serial, serial);
  for (const std::uint64_t i : {at(sim, 3, 3), at(sim, 5, 3), at(sim, 6, 3)}) {
    EXPECT_LE(sim.heights.read()[i], -12.0f) << i;
  }
  // The frame cell right behind the tabs must stay untouched, which shows that clearing ends at
  // the tabs.
  EXPECT_EQ(sim.heights.read()[at(sim, 7, 3)], 0.0f);

  EXPECT_TRUE(double_click_piece(sim, camera, pane(), pointer_over(sim, camera, 0, 0), false, 6.0));
  ASSERT_TRUE(sim.notice.has_value());
  EXPECT_EQ(sim.notice->text, kLastPieceMessage);
}

TEST(CutPieces, AClickOnTheGizmoOfThisPaneIsLeftAlone) {
  MaterialRemovalSimulator sim = drawn_grid({"#####", "#####", "#####", "#####", "#####"}, 12.0f, 0.0f, 0.0f);
  // Zoom in so that the stock covers the gizmo's corner.
  sim3d::SimCamera camera;
  camera.zoom = 8.0f;
  const sim3d::Vec2f gizmo = sim3d::gizmo_center(pane().max_x, pane().min_y);
  // The same point is clicked twice. The second click, with no gizmo in the pane, reaches uncut
  // stock, which proves that the first was held back by the gizmo and not by missing the material.
  EXPECT_FALSE(double_click_piece(sim, camera, pane(), gizmo, true, 1.0));
  EXPECT_FALSE(sim.notice.has_value());
  EXPECT_TRUE(double_click_piece(sim, camera, pane(), gizmo, false, 1.0));
  ASSERT_TRUE(sim.notice.has_value());
  EXPECT_EQ(sim.notice->text, kPieceNotFreeMessage);
}

TEST(CutPieces, RemovedPiecesComeOffAgainOnlyWhilePausedWithTheButtonUp) {
  MaterialRemovalSimulator sim = tabbed_board();
  const sim3d::SimCamera camera;
  ASSERT_TRUE(double_click_piece(sim, camera, pane(), pointer_over(sim, camera, 3, 3), false, 1.0));
  // A rebuild brings the piece back.
  const std::vector<float> rebuilt = tabbed_board().heights.read();
  sim.heights = SharedList<float>(rebuilt);
  // This stands in for a rebuild: new heights and a new serial, which leaves the pieces' serial
  // one behind.
  sim.height_serial += 1;

  reapply_removed_pieces(sim, true, false);
  EXPECT_EQ(sim.heights.read()[at(sim, 3, 3)], 0.0f) << "playing";
  reapply_removed_pieces(sim, false, true);
  EXPECT_EQ(sim.heights.read()[at(sim, 3, 3)], 0.0f) << "button down";
  // The two calls that were held back must leave the serials apart, so that the removal is still
  // due once playback pauses and the button is up.
  EXPECT_NE(sim.pieces_serial, sim.height_serial);

  reapply_removed_pieces(sim, false, false);
  EXPECT_LE(sim.heights.read()[at(sim, 3, 3)], -12.0f);
  EXPECT_LE(sim.heights.read()[at(sim, 6, 3)], -12.0f);
  EXPECT_EQ(sim.pieces_serial, sim.height_serial);
  EXPECT_FALSE(sim.notice.has_value());

  // Not cut free yet after a rebuild to an earlier point: it stays, silently.
  sim.heights = SharedList<float>(std::vector<float>(sim.cell_count(), 0.0f));
  sim.height_serial += 1;
  reapply_removed_pieces(sim, false, false);
  EXPECT_EQ(sim.heights.read()[at(sim, 3, 3)], 0.0f);
  // The serial catches up even though nothing could be lifted, while the piece stays remembered
  // for a later grid that shows it cut free.
  EXPECT_EQ(sim.pieces_serial, sim.height_serial);
  EXPECT_FALSE(sim.notice.has_value());
  EXPECT_EQ(sim.removed_pieces.size(), 1u);
}

TEST(CutPieces, RestoreButtonLabels) {
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {1, "Restore removed piece"}, {2, "Restore 2 removed pieces"}, {3, "Restore 3 removed pieces"}};
  for (const auto& [count, label] : cases) EXPECT_EQ(restore_button_label(count), label) << count;
}

TEST(CutPieces, RestoringPutsThePiecesBack) {
  MaterialRemovalSimulator sim = tabbed_board();
  const sim3d::SimCamera camera;
  ASSERT_TRUE(double_click_piece(sim, camera, pane(), pointer_over(sim, camera, 3, 3), false, 1.0));
  // The notice is planted by hand, since the successful click left none, to show that restoring
  // clears it.
  sim.notice = MaterialRemovalSimulator::Notice{kLastPieceMessage, 1.5};
  const std::uint64_t serial = sim.height_serial;
  restore_removed_pieces(sim);
  EXPECT_TRUE(sim.removed_pieces.empty());
  EXPECT_FALSE(sim.notice.has_value());
  EXPECT_GT(sim.height_serial, serial);
  EXPECT_EQ(sim.dirty, sim.whole_grid());
  // Restoring replays the toolpath segments instead of undoing the removal. This simulator has
  // none, so even the drawn slots are filled again.
  EXPECT_EQ(sim.heights.read()[at(sim, 3, 3)], 0.0f);
  EXPECT_EQ(sim.heights.read()[at(sim, 1, 1)], 0.0f) << "no segments: the stock is whole again";
}

TEST(CutPieces, ANoticeLastsThreeSeconds) {
  MaterialRemovalSimulator sim;
  sim.notice = MaterialRemovalSimulator::Notice{kPieceNotFreeMessage, 10.0};
  EXPECT_EQ(current_notice(sim, 10.0), kPieceNotFreeMessage);
  EXPECT_EQ(current_notice(sim, 12.99), kPieceNotFreeMessage);
  // The end is exclusive: a notice from 10.0 still shows at an age of 2.99 seconds and is gone at
  // exactly 3.
  EXPECT_FALSE(current_notice(sim, 13.0).has_value());
  EXPECT_FALSE(sim.notice.has_value());
  // At 10.5 the original notice would still be in its time, so this passes only if expiry really
  // erased it.
  EXPECT_FALSE(current_notice(sim, 10.5).has_value()) << "a cleared notice stays cleared";
}

}  // namespace stock_cutouts_tests
}  // namespace app::sim::material_removal
