/*
 * Checks the height grid through its public functions: sizing, serials, clearing cells, coarse
 * maxima, snapshots and list sharing. Many tests first call hand_over to empty the dirty rectangle
 * that allocation sets to the whole grid, so that what follows starts from a known state. Some
 * then write heights directly, which changes neither the serial nor the rectangle, to separate
 * what the grid was told from what its lists hold.
 */
#include "app/model/sim/material_removal/height_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core_types/units.hpp"

namespace app::sim::material_removal {
namespace height_grid_tests {

using core_types::units::ReferencePoint;
using core_types::units::Unit;

struct SizingCase {
  std::string name;
  float width;
  float height;
  Unit unit;
  float cell;
  std::uint64_t cols;
  std::uint64_t rows;
};

// The expected counts include single-precision rounding: 1000 / 960 is not exact, so dividing back
// lands just above 960 and rounds up to 961. Zero, NaN and infinite sizes all become 0.001 with
// the cell held at 0.0001, and that quotient likewise rounds up, to 11 instead of 10.
TEST(HeightGridSizing, MaterialSizesGiveTheirGrids) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<SizingCase> cases = {
      {"100 by 100 mm", 100.0f, 100.0f, Unit::Millimeter, 100.0f / 556.0f, 556, 556},
      {"10 by 10 mm, fewest cells", 10.0f, 10.0f, Unit::Millimeter, 0.15625f, 64, 64},
      {"1000 by 500 mm, most cells", 1000.0f, 500.0f, Unit::Millimeter, 1000.0f / 960.0f, 961, 481},
      {"24 by 12 in", 24.0f, 12.0f, Unit::Inch, 0.025f, 960, 480},
      {"zero size", 0.0f, 0.0f, Unit::Millimeter, 0.0001f, 11, 11},
      {"NaN size", nan, nan, Unit::Millimeter, 0.0001f, 11, 11},
      {"infinite size", inf, -inf, Unit::Millimeter, 0.0001f, 11, 11},
  };
  for (const SizingCase& c : cases) {
    SCOPED_TRACE(c.name);
    MaterialRemovalSimulator sim;
    size_for_material(sim, c.width, c.height, 10.0f, ReferencePoint::BottomLeft, c.unit);
    allocate_heightmap(sim);
    EXPECT_FLOAT_EQ(sim.cell, c.cell);
    EXPECT_EQ(sim.cols, c.cols);
    EXPECT_EQ(sim.rows, c.rows);
    EXPECT_EQ(sim.heights.size(), c.cols * c.rows);
    EXPECT_EQ(sim.step_z.size(), c.cols * c.rows);
  }
}

// A 40 by 20 stock makes a swapped axis visible. The thickness of zero also exercises its minimum
// of 0.001.
TEST(HeightGridSizing, ReferencePointPlacesTheOrigin) {
  struct Case {
    ReferencePoint reference;
    float x;
    float y;
  };
  for (const Case& c : {Case{ReferencePoint::TopLeft, 0.0f, -20.0f}, Case{ReferencePoint::TopRight, -40.0f, -20.0f},
                        Case{ReferencePoint::Center, -20.0f, -10.0f}, Case{ReferencePoint::BottomLeft, 0.0f, 0.0f},
                        Case{ReferencePoint::BottomRight, -40.0f, 0.0f}}) {
    MaterialRemovalSimulator sim;
    size_for_material(sim, 40.0f, 20.0f, 0.0f, c.reference, Unit::Millimeter);
    EXPECT_EQ(sim.origin[0], c.x);
    EXPECT_EQ(sim.origin[1], c.y);
    EXPECT_EQ(sim.extent[0], 40.0f);
    EXPECT_EQ(sim.extent[1], 20.0f);
    EXPECT_EQ(sim.thickness, 0.001f);
  }
}

// Returns an uncut grid, 5 mm thick, that is still wholly dirty and has no coarse list yet.
MaterialRemovalSimulator grid(float w, float h) {
  MaterialRemovalSimulator sim;
  size_for_material(sim, w, h, 5.0f, ReferencePoint::BottomLeft, Unit::Millimeter);
  allocate_heightmap(sim);
  return sim;
}

TEST(HeightGridSerials, SimulatorsStartFarApartAndAllocationCounts) {
  MaterialRemovalSimulator a;
  MaterialRemovalSimulator b;
  // b is constructed after a, so the unsigned difference cannot wrap.
  EXPECT_GE(b.height_serial - a.height_serial, std::uint64_t{1} << 32);
  const std::uint64_t before = a.height_serial;
  size_for_material(a, 20.0f, 20.0f, 5.0f, ReferencePoint::BottomLeft, Unit::Millimeter);
  // A leftover piece shows that allocation drops the pieces recorded for the former grid.
  a.removed_pieces.push_back({1, 2});
  allocate_heightmap(a);
  EXPECT_EQ(a.height_serial, before + 1);
  EXPECT_TRUE(a.removed_pieces.empty());
  EXPECT_EQ(a.dirty, (DirtyRect{0, 0, a.cols, a.rows}));
}

TEST(HeightGridSerials, EmptyClearStillBumpsTheSerialAndForcesAFullCoarseRebuild) {
  MaterialRemovalSimulator sim = grid(20.0f, 20.0f);
  update_coarse(sim);
  (void)hand_over(sim);
  // Lower a cell without telling the grid; a partial coarse update would
  // miss it, a full rebuild finds it.
  sim.heights.write()[0] = -100.0f;
  sim.heights.write()[1] = -100.0f;
  // Nine by nine cells are block (0, 0) plus its apron, so its maximum can fall from 0 to -3 only
  // if that block is recomputed. The loop also overwrites the two cells set just above.
  for (std::uint64_t r = 0; r < 9; ++r) {
    for (std::uint64_t c = 0; c < 9; ++c) sim.heights.write()[r * sim.cols + c] = -3.0f;
  }
  const std::uint64_t before = sim.height_serial;
  // No cell is listed, so the rectangle stays empty and the raised serial alone must trigger the
  // rebuild.
  clear_cells(sim, {});
  EXPECT_EQ(sim.height_serial, before + 1);
  EXPECT_TRUE(sim.dirty.empty());
  update_coarse(sim);
  EXPECT_EQ(sim.coarse_serial, sim.height_serial);
  EXPECT_FLOAT_EQ(sim.coarse.read()[0], -3.0f);
}

TEST(HeightGridSerials, ClearCellsCutsThroughAndMarksItsRectangle) {
  MaterialRemovalSimulator sim = grid(20.0f, 20.0f);
  (void)hand_over(sim);
  // One cell starts as NaN and must become -5, the stock bottom; the other is already deeper and
  // must stay at -9.
  sim.heights.write()[5] = std::numeric_limits<float>::quiet_NaN();
  sim.heights.write()[sim.cols * 3 + 7] = -9.0f;
  clear_cells(sim, {5, sim.cols * 3 + 7});
  EXPECT_EQ(sim.heights.read()[5], -5.0f);
  EXPECT_EQ(sim.heights.read()[sim.cols * 3 + 7], -9.0f);
  EXPECT_EQ(sim.edge.read()[5], 1.0f);
  EXPECT_EQ(sim.step_z.read()[5], kNoFloor);
  // The cells are (5, 0) and (7, 3), and the upper bounds are exclusive, so the covering rectangle
  // ends at column 8 and row 4.
  EXPECT_EQ(sim.dirty, (DirtyRect{5, 0, 8, 4}));
}

TEST(HeightGridCoarse, BlockMaximumTakesItsApronAndPassesOverNaN) {
  const std::uint64_t cols = 20, rows = 20;
  std::vector<float> h(cols * rows, -10.0f);
  const auto at = [&](std::uint64_t c, std::uint64_t r) -> float& { return h[r * cols + c]; };
  at(8, 3) = -1.0f;   // apron of block (0, 0), inside block (1, 0)
  at(9, 3) = -0.5f;   // beyond the apron of block (0, 0)
  at(2, 2) = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(coarse_block_max(h, cols, rows, 0, 0), -1.0f);
  EXPECT_FLOAT_EQ(coarse_block_max(h, cols, rows, 1, 0), -0.5f);
  // Block (1, 1) starts at cell (8, 8), and its range begins one cell earlier in both directions.
  at(7, 7) = 0.0f;  // in the apron of block (1, 1) only through its corner
  EXPECT_FLOAT_EQ(coarse_block_max(h, cols, rows, 1, 1), 0.0f);
  // Block (2, 2) reads columns and rows 15 to 19, cut off at the grid's edge, and none of the
  // changed cells lies there.
  EXPECT_FLOAT_EQ(coarse_block_max(h, cols, rows, 2, 2), -10.0f);
  std::vector<float> all_nan(4, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(coarse_block_max(all_nan, 2, 2, 0, 0), -std::numeric_limits<float>::infinity());
}

TEST(HeightGridCoarse, PartialUpdateRecomputesTheDirtyBlocksOnly) {
  MaterialRemovalSimulator sim = grid(20.0f, 20.0f);
  update_coarse(sim);
  ASSERT_EQ(sim.coarse_cols, (sim.cols + 7) / 8);
  (void)hand_over(sim);
  const std::uint64_t far = (sim.rows - 1) * sim.cols + (sim.cols - 1);
  sim.heights.write()[far] = -2.0f;  // not marked dirty
  // Cell 0 gives the rectangle {0, 0, 1, 1}, which widens to (2 + 7) / 8 = 1 block each way, so
  // only block (0, 0) is recomputed.
  clear_cells(sim, {0});
  update_coarse(sim);
  EXPECT_EQ(sim.coarse.read()[0], 0.0f);  // its neighbours are still uncut
  EXPECT_EQ(sim.coarse.read().back(), 0.0f);  // left alone
}

// The limit applies to the grown rectangle. {2, 2, 98, 69} grows to 100 by 71, and 7100 * 3
// reaches 10000 * 2, so it goes whole; {2, 2, 98, 64} grows to 100 by 66, and 19800 falls short.
TEST(HeightGridHandOver, LargeDirtyRectanglesGoWhole) {
  struct Case {
    std::string name;
    DirtyRect dirty;
    bool full;
  };
  // A 100 by 100 grid.
  const std::vector<Case> cases = {
      {"empty", DirtyRect{}, true},
      {"small", DirtyRect{10, 10, 20, 20}, false},
      {"two thirds after growing", DirtyRect{2, 2, 98, 69}, true},
      {"just under two thirds", DirtyRect{2, 2, 98, 64}, false},
      {"touching every side after growing", DirtyRect{1, 1, 99, 99}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaterialRemovalSimulator sim;
    // Extent and cell are set by hand, skipping size_for_material, to get exactly 100 cells a
    // side.
    sim.extent[0] = sim.extent[1] = 100.0f;
    sim.cell = 1.0f;
    allocate_heightmap(sim);
    (void)hand_over(sim);
    sim.dirty = c.dirty;
    const std::uint64_t before = sim.uploaded_serial;
    // Raised by hand because dirty is assigned directly; otherwise the serials before and after
    // the hand-over would be equal.
    sim.height_serial += 1;
    const GridSnapshot s = hand_over(sim);
    EXPECT_EQ(!s.partial.has_value(), c.full);
    EXPECT_EQ(s.previous_uploaded_serial, before);
    EXPECT_EQ(sim.uploaded_serial, sim.height_serial);
    EXPECT_TRUE(sim.dirty.empty());
    if (s.partial) {
      // Holds without clamping because both partial cases start at column 2 or later and end at
      // least two columns before the right edge.
      EXPECT_EQ(s.partial->x, c.dirty.col0 - 2);
      EXPECT_EQ(s.partial->width, c.dirty.col1 - c.dirty.col0 + 4);
    }
  }
}

TEST(HeightGridHandOver, SnapshotKeepsItsListsWhenTheGridIsWritten) {
  MaterialRemovalSimulator sim = grid(20.0f, 20.0f);
  const GridSnapshot s = hand_over(sim);
  // The snapshot still holds the list, so this write goes to a fresh copy.
  sim.heights.write()[0] = -1.0f;
  EXPECT_EQ((*s.heights)[0], 0.0f);
  EXPECT_EQ(sim.heights.read()[0], -1.0f);
  EXPECT_FLOAT_EQ(s.cut_level, -0.08f);
  EXPECT_FLOAT_EQ(s.ramp_half_width, 3.0f * sim.cell);
}

TEST(HeightGridSharing, PrivateListIsWrittenInPlace) {
  SharedList<float> list(std::vector<float>(4, 0.0f));
  const float* before = list.read().data();
  list.write()[0] = 1.0f;
  // An unchanged data pointer proves that no copy was made, as the list has a single owner.
  EXPECT_EQ(list.read().data(), before);
}

}  // namespace height_grid_tests
}  // namespace app::sim::material_removal
