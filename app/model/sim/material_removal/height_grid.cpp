/*
 * Keeps a grid of stock heights, zero where uncut and negative where cut, and packs it into
 * snapshots for the renderer. size_for_material chooses extent and cell size, allocate_heightmap
 * builds the lists from them, and clear_cells lowers cells. The last two raise height_serial and
 * set or widen the dirty rectangle, from which update_coarse and hand_over decide how much to
 * redo. Run update_coarse before hand_over: hand_over empties the rectangle, so a later partial
 * update would cover only newer changes.
 */
#include "app/model/sim/material_removal/height_grid.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core_types/units.hpp"

namespace app::sim::material_removal {

namespace {

// Every simulator's serials start 2^32 apart so that two simulators never
// hand the renderer the same serial.
std::atomic<std::uint64_t> first_height_serial{1};

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// ceil(a / b) as a cell count of at least 1, computed in single precision.
std::uint64_t cells_along(float extent, float cell) {
  const float q = std::ceil(extent / cell);
  if (!(q >= 1.0f)) return 1;  // also NaN
  // The cap comes before the cast because converting a float too large for the integer type,
  // infinity included, is undefined.
  if (q > 1.0e7f) return 10000000;
  return static_cast<std::uint64_t>(q);
}

// Rounds up, so a partly filled last block still counts: 961 cells in blocks of 8 give 968 / 8 =
// 121. b must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

DirtyRect DirtyRect::united(const DirtyRect& other) const {
  if (empty()) return other;
  if (other.empty()) return *this;
  // The result may cover cells in neither input: {5, 0, 6, 1} and {7, 3, 8, 4} give {5, 0, 8, 4}.
  return DirtyRect{std::min(col0, other.col0), std::min(row0, other.row0), std::max(col1, other.col1),
                   std::max(row1, other.row1)};
}

// fetch_add returns the value before the addition, so the first simulator starts at 1 and the
// second at 2^32 + 1.
MaterialRemovalSimulator::MaterialRemovalSimulator()
    : height_serial(first_height_serial.fetch_add(std::uint64_t{1} << 32)) {}

// The pointers bypass the copy made by write(), so they must not be used once the lists have been
// shared again: writing through them would then change a snapshot. Nothing here checks the band
// against the list lengths.
Fields MaterialRemovalSimulator::band_fields(std::uint64_t first_row, std::uint64_t count) {
  const std::uint64_t at = first_row * cols;
  return Fields{heights.write().data() + at,   edge.write().data() + at,      step_edge.write().data() + at,
                step_z.write().data() + at,    ball_edge.write().data() + at, ball_z.write().data() + at,
                count};
}

void size_for_material(MaterialRemovalSimulator& sim, float width, float height, float thickness,
                       core_types::units::ReferencePoint reference, core_types::units::Unit unit) {
  using core_types::units::ReferencePoint;
  width = finite_or_zero(width);
  height = finite_or_zero(height);
  thickness = finite_or_zero(thickness);
  // The key holds the sizes before the minimums below are applied. Since NaN never equals itself,
  // replacing it first is what lets two keys compare equal.
  sim.material_key = MaterialKey{width, height, thickness, reference};
  sim.thickness = std::max(thickness, 0.001f);
  const float w = std::max(width, 0.001f);
  const float h = std::max(height, 0.001f);
  float x0 = 0.0f, x1 = w, y0 = -h, y1 = 0.0f;
  switch (reference) {
    case ReferencePoint::TopLeft: x0 = 0.0f; x1 = w; y0 = -h; y1 = 0.0f; break;
    case ReferencePoint::TopRight: x0 = -w; x1 = 0.0f; y0 = -h; y1 = 0.0f; break;
    case ReferencePoint::Center: x0 = -w / 2.0f; x1 = w / 2.0f; y0 = -h / 2.0f; y1 = h / 2.0f; break;
    case ReferencePoint::BottomLeft: x0 = 0.0f; x1 = w; y0 = 0.0f; y1 = h; break;
    case ReferencePoint::BottomRight: x0 = -w; x1 = 0.0f; y0 = 0.0f; y1 = h; break;
  }
  // The origin is the corner with the smallest x and y, whichever reference point is chosen. A 40
  // by 20 stock referenced at its top right spans x from -40 to 0 and y from -20 to 0.
  sim.origin[0] = x0;
  sim.origin[1] = y0;
  sim.extent[0] = std::max(x1 - x0, 0.001f);
  sim.extent[1] = std::max(y1 - y0, 0.001f);
  sim.unit_scale = unit == core_types::units::Unit::Inch ? 1.0f / core_types::units::kMillimetresPerInch<float> : 1.0f;
  const float longer = std::max(sim.extent[0], sim.extent[1]);
  // Aims at 0.18 mm cells along the longer side, within 64 to 960 cells. 100 mm gives ceil(555.6)
  // = 556 cells, while 10 mm gives 56, raised to 64, so its cell is 0.15625 mm.
  const float n = std::clamp(std::ceil(longer / (0.18f * sim.unit_scale)), 64.0f, 960.0f);
  sim.cell = std::max(longer / n, 0.0001f);
}

// Replaces the lists instead of calling write(), which would first copy old values that are about
// to be discarded. Snapshots keep the old lists.
void reset_edge_fields(MaterialRemovalSimulator& sim) {
  const std::size_t n = sim.heights.size();
  sim.edge = SharedList<float>(std::vector<float>(n, 0.0f));
  sim.step_edge = SharedList<float>(std::vector<float>(n, 0.0f));
  sim.step_z = SharedList<float>(std::vector<float>(n, kNoFloor));
  sim.ball_edge = SharedList<float>(std::vector<float>(n, 0.0f));
  sim.ball_z = SharedList<float>(std::vector<float>(n, kNoFloor));
}

void allocate_heightmap(MaterialRemovalSimulator& sim) {
  sim.cols = cells_along(sim.extent[0], sim.cell);
  sim.rows = cells_along(sim.extent[1], sim.cell);
  sim.heights = SharedList<float>(std::vector<float>(sim.cell_count(), 0.0f));
  reset_edge_fields(sim);
  sim.coarse = SharedList<float>();
  sim.coarse_cols = 0;
  sim.coarse_rows = 0;
  // With this serial and the zero block counts, the next update_coarse can neither return early
  // nor take the partial path.
  sim.coarse_serial = kNeverSerial;
  sim.dirty = sim.whole_grid();
  sim.allocated = true;
  sim.removed_pieces.clear();
  sim.height_serial += 1;
}

void clear_cells(MaterialRemovalSimulator& sim, const std::vector<std::uint64_t>& cells) {
  const std::size_t n = sim.heights.size();
  // The wall fields are written only when all five match the heights in length, so one index is
  // valid in each list.
  const bool with_fields = sim.edge.size() == n && sim.step_edge.size() == n && sim.step_z.size() == n &&
                           sim.ball_edge.size() == n && sim.ball_z.size() == n;
  DirtyRect touched;
  bool any = false;
  for (const std::uint64_t i : cells) {
    if (i >= n || sim.cols == 0) continue;
    float& h = sim.heights.write()[i];
    // std::min(NaN, x) returns NaN, so NaN is handled apart. A cell already below the stock bottom
    // keeps its deeper height.
    h = std::isnan(h) ? -sim.thickness : std::min(h, -sim.thickness);
    if (with_fields) {
      sim.edge.write()[i] = 1.0f;
      sim.step_edge.write()[i] = 0.0f;
      sim.step_z.write()[i] = kNoFloor;
      sim.ball_edge.write()[i] = 0.0f;
      sim.ball_z.write()[i] = kNoFloor;
    }
    const std::uint64_t row = i / sim.cols;
    const std::uint64_t col = i % sim.cols;
    const DirtyRect one{col, row, col + 1, row + 1};
    touched = any ? touched.united(one) : one;
    any = true;
  }
  // With no valid cell, touched is empty and dirty stays as it was, but the serial still rises. If
  // dirty is empty too, update_coarse then rebuilds every block and hand_over sends the whole
  // grid.
  sim.dirty = sim.dirty.united(touched);
  sim.height_serial += 1;
}

float coarse_block_max(const std::vector<float>& heights, std::uint64_t cols, std::uint64_t rows, std::uint64_t bx,
                       std::uint64_t by) {
  // The range reaches one cell past the block on each side, cut off at the grid's edges: block 1
  // reads columns 7 to 16. The test for zero keeps the unsigned subtraction from wrapping.
  const std::uint64_t c0 = bx * kCoarseBlock == 0 ? 0 : bx * kCoarseBlock - 1;
  const std::uint64_t r0 = by * kCoarseBlock == 0 ? 0 : by * kCoarseBlock - 1;
  const std::uint64_t c1 = std::min(cols, bx * kCoarseBlock + kCoarseBlock + 1);
  const std::uint64_t r1 = std::min(rows, by * kCoarseBlock + kCoarseBlock + 1);
  float best = -std::numeric_limits<float>::infinity();
  for (std::uint64_t r = r0; r < r1; ++r) {
    for (std::uint64_t c = c0; c < c1; ++c) {
      const float h = heights[r * cols + c];
      if (!std::isnan(h) && h > best) best = h;
    }
  }
  return best;
}

void update_coarse(MaterialRemovalSimulator& sim) {
  if (sim.height_serial == sim.coarse_serial || sim.cell_count() == 0) return;
  const std::uint64_t ccols = ceil_div(sim.cols, kCoarseBlock);
  const std::uint64_t crows = ceil_div(sim.rows, kCoarseBlock);
  const std::vector<float>& heights = sim.heights.read();
  std::uint64_t bx0 = 0, bx1 = ccols, by0 = 0, by1 = crows;
  // Without a coarse list of the right size, or without a rectangle saying what changed, every
  // block is recomputed.
  if (sim.coarse_cols != ccols || sim.coarse_rows != crows || sim.coarse.size() != ccols * crows ||
      sim.dirty.empty()) {
    sim.coarse = SharedList<float>(std::vector<float>(ccols * crows, 0.0f));
    sim.coarse_cols = ccols;
    sim.coarse_rows = crows;
  } else {
    const DirtyRect& d = sim.dirty;
    // Widened by one cell because a block also reads its neighbours' border cells. A change in
    // column 8 alone gives bx0 = 7 / 8 = 0 and bx1 = (10 + 7) / 8 = 2, so blocks 0 and 1 are
    // redone.
    bx0 = (d.col0 == 0 ? 0 : d.col0 - 1) / kCoarseBlock;
    bx1 = std::min(ccols, (std::min(sim.cols, d.col1 + 1) + 7) / kCoarseBlock);
    by0 = (d.row0 == 0 ? 0 : d.row0 - 1) / kCoarseBlock;
    by1 = std::min(crows, (std::min(sim.rows, d.row1 + 1) + 7) / kCoarseBlock);
  }
  std::vector<float>& coarse = sim.coarse.write();
  for (std::uint64_t by = by0; by < by1; ++by) {
    for (std::uint64_t bx = bx0; bx < bx1; ++bx) {
      coarse[by * ccols + bx] = coarse_block_max(heights, sim.cols, sim.rows, bx, by);
    }
  }
  sim.coarse_serial = sim.height_serial;
}

GridSnapshot hand_over(MaterialRemovalSimulator& sim) {
  GridSnapshot s;
  const DirtyRect d = sim.dirty;
  // Grows the rectangle by two cells on each side, stopping at the grid's edges.
  DirtyRect grown{d.col0 > 2 ? d.col0 - 2 : 0, d.row0 > 2 ? d.row0 - 2 : 0, std::min(sim.cols, d.col1 + 2),
                  std::min(sim.rows, d.row1 + 2)};
  const std::uint64_t area = grown.empty() ? 0 : (grown.col1 - grown.col0) * (grown.row1 - grown.row0);
  // An empty d must be tested itself, since growing it gives a non-empty corner rectangle. From
  // two thirds of the cells upward the whole grid is sent; the integer products avoid rounding.
  const bool full = d.empty() || grown == sim.whole_grid() || area * 3 >= sim.cell_count() * 2;
  if (!full) {
    s.partial = GridSnapshot::Partial{grown.col0, grown.row0, grown.col1 - grown.col0, grown.row1 - grown.row0};
  }
  s.heights = sim.heights.share();
  s.edge = sim.edge.share();
  s.step_edge = sim.step_edge.share();
  s.step_z = sim.step_z.share();
  s.ball_edge = sim.ball_edge.share();
  s.ball_z = sim.ball_z.share();
  s.coarse = sim.coarse.share();
  s.coarse_cols = sim.coarse_cols;
  s.coarse_rows = sim.coarse_rows;
  s.cols = sim.cols;
  s.rows = sim.rows;
  s.height_serial = sim.height_serial;
  // Read before uploaded_serial is overwritten below, so it names the preceding snapshot, the
  // state a partial rectangle is relative to.
  s.previous_uploaded_serial = sim.uploaded_serial;
  s.origin[0] = sim.origin[0];
  s.origin[1] = sim.origin[1];
  s.extent[0] = sim.extent[0];
  s.extent[1] = sim.extent[1];
  s.thickness = sim.thickness;
  s.ramp_half_width = 3.0f * sim.cell;
  s.cut_level = -0.08f * sim.unit_scale;
  s.unit_scale = sim.unit_scale;
  sim.uploaded_serial = sim.height_serial;
  sim.dirty = DirtyRect{};
  return s;
}

}  // namespace app::sim::material_removal
