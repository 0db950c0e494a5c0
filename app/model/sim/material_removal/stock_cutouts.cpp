/*
 * Lets the user take cut-free pieces out of the simulated stock and bring them back. A double
 * click is turned into a ray, the ray into a cell, and the cell into a connected region whose
 * cells are then cleared. Removed pieces are remembered as world points, not cells, so they can be
 * looked up again when the heights change. The simulator holds all the state: height_serial tells
 * which heights are current and pieces_serial for which of them the removals were last applied.
 * Refusals are shown as a timed notice.
 */
#include "app/model/sim/material_removal/stock_cutouts.hpp"

#include <algorithm>
#include <limits>
#include <cmath>

#include "app/model/sim/material_removal/sweep.hpp"
#include "app/model/sim3d/projection.hpp"

namespace app::sim::material_removal {

namespace stock_cutouts {

// The cell of world point (x, y), when it lies inside the grid.
std::optional<std::uint64_t> cell_at(const MaterialRemovalSimulator& sim, float x, float y) {
  // With origin 0 and cell size 2, x = 5 gives 2.5 and so column 2. The tests are made on floats
  // before the casts, and the negated form also rejects NaN.
  const float c = (x - sim.origin[0]) / sim.cell;
  const float r = (y - sim.origin[1]) / sim.cell;
  if (!(c >= 0.0f) || !(r >= 0.0f)) return std::nullopt;
  if (c >= static_cast<float>(sim.cols) || r >= static_cast<float>(sim.rows)) return std::nullopt;
  const auto col = static_cast<std::uint64_t>(c);
  const auto row = static_cast<std::uint64_t>(r);
  // A large count may round up when converted to float, so the limit is tested again on integers.
  if (col >= sim.cols || row >= sim.rows) return std::nullopt;
  return row * sim.cols + col;
}

// For a unit quaternion this is the inverse rotation; the scalar part is stored last.
sim3d::Quatf conjugate(const sim3d::Quatf& q) { return {-q[0], -q[1], -q[2], q[3]}; }

}  // namespace stock_cutouts

// The stock top is z = 0 and its bottom is -thickness. A cell at or below this level, 0.001 above
// the bottom, counts as cut through: -11.999 for a thickness of 12.
float floor_level(const MaterialRemovalSimulator& sim) { return 0.001f - sim.thickness; }

// Material up to this level is too low to join two pieces. With thickness 12 and an allowance of 2
// it is -9.999; a negative allowance counts as 0.
float piece_level(const MaterialRemovalSimulator& sim) {
  return floor_level(sim) + std::max(sim.tab_allowance, 0.0f);
}

std::optional<std::array<float, 2>> pick_stock(const MaterialRemovalSimulator& sim, const sim3d::StockFrame& frame,
                                               const sim3d::Vec2f& pointer) {
  const std::vector<float>& heights = sim.heights.read();
  if (sim.cols == 0 || heights.size() != sim.cell_count()) return std::nullopt;
  const float ex = sim.extent[0];
  const float ey = sim.extent[1];
  const float t = sim.thickness;
  // Half the diagonal of the stock box plus one cell, so that a ray through a frame centred on the
  // stock spans it from any view angle.
  const float reach = sim.cell + 0.5f * std::sqrt(ex * ex + ey * ey + t * t);
  if (!(reach >= 0.0f) || !(frame.scale > 0.0f)) return std::nullopt;

  // Parallel projection: the point of the plane through the frame's centre
  // that lands on the pointer, and the direction toward the viewer.
  const sim3d::Vec3f camera_point{(pointer[0] - frame.screen_center[0]) / frame.scale + frame.offset[0],
                                  -((pointer[1] - frame.screen_center[1]) / frame.scale + frame.offset[1]), 0.0f};
  // Undoes the view rotation, to take the pointer and the view direction back into world space.
  const sim3d::Quatf inverse = stock_cutouts::conjugate(frame.orientation);
  const sim3d::Vec3f back = sim3d::view_rotate(inverse, camera_point);
  const sim3d::Vec3f p0{back[0] + frame.world_center[0], back[1] + frame.world_center[1], back[2] + frame.center_z};
  const sim3d::Vec3f d = sim3d::view_rotate(inverse, sim3d::Vec3f{0.0f, 0.0f, 1.0f});

  // Half a cell a step keeps the ray from jumping over cells, and the lower limit keeps the step
  // above zero.
  const float step = std::max(sim.cell / 2.0f, 0.0001f);
  const float floor = floor_level(sim);
  const auto steps = static_cast<std::uint64_t>(std::floor(2.0f * reach / step));
  // Goes from the viewer's side inwards, so the first hit is the surface in front.
  for (std::uint64_t k = 0; k <= steps; ++k) {
    const float s = reach - static_cast<float>(k) * step;
    const float px = p0[0] + s * d[0];
    const float py = p0[1] + s * d[1];
    const float pz = p0[2] + s * d[2];
    const std::optional<std::uint64_t> i = stock_cutouts::cell_at(sim, px, py);
    if (!i) continue;
    const float h = heights[*i];
    // The point must lie between the stock bottom and the cell's top. Cells that are cut through
    // are passed, so a ray can go down a slot and hit the wall behind it.
    if (pz >= -t && h > floor && pz <= h) return std::array<float, 2>{px, py};
  }
  return std::nullopt;
}

WasteRegion waste_region(const MaterialRemovalSimulator& sim, std::uint64_t cell) {
  const std::vector<float>& heights = sim.heights.read();
  const std::uint64_t n = sim.cell_count();
  const float floor = floor_level(sim);
  const float piece = piece_level(sim);
  // A start on a tab or in a cut is a miss too, as its height is not above the piece level.
  if (cell >= n || heights.size() != n || !(heights[cell] > piece)) return {{}, kPieceMissedMessage};

  // Shared by both fills below, so no cell is listed twice.
  std::vector<std::uint8_t> visited(n, 0);
  std::vector<std::uint64_t> stack;
  std::vector<std::uint64_t> cells;
  // Depth-first over the four neighbours inside the grid, taking the cells
  // `take` accepts; appends them to `cells`.
  const auto fill = [&](auto take) {
    while (!stack.empty()) {
      const std::uint64_t i = stack.back();
      stack.pop_back();
      const std::uint64_t row = i / sim.cols;
      const std::uint64_t col = i % sim.cols;
      // n stands for a neighbour outside the grid and is dropped by the j >= n test.
      const std::uint64_t around[4] = {col > 0 ? i - 1 : n, col + 1 < sim.cols ? i + 1 : n,
                                       row > 0 ? i - sim.cols : n, row + 1 < sim.rows ? i + sim.cols : n};
      for (const std::uint64_t j : around) {
        if (j >= n || visited[j] || !take(heights[j])) continue;
        visited[j] = 1;
        cells.push_back(j);
        stack.push_back(j);
      }
    }
  };

  visited[cell] = 1;
  cells.push_back(cell);
  stack.push_back(cell);
  fill([piece](float h) { return h > piece; });

  const auto above = static_cast<std::uint64_t>(
      std::count_if(heights.begin(), heights.end(), [piece](float h) { return h > piece; }));
  // If the piece holds every cell above the piece level, nothing is separated from it: 100 of 100
  // is refused, 30 of 100 goes on.
  if (cells.size() >= above) {
    return {{}, sim.removed_pieces.empty() ? kPieceNotFreeMessage : kLastPieceMessage};
  }

  // The second fill starts from the whole piece and adds the low material joined to it. With
  // thickness 12 and an allowance of 2, a height of -10.5 is taken, while -9 belongs to another
  // piece and -11.9995 is cut through.
  stack = cells;
  fill([floor, piece](float h) { return h > floor && h <= piece; });
  return {std::move(cells), {}};
}

sim3d::StockFrame stock_frame_of(const MaterialRemovalSimulator& sim, const sim3d::SimCamera& camera,
                                 const sim3d::PaneRect& rect) {
  const sim3d::Vec3f lo{sim.origin[0], sim.origin[1], -sim.thickness};
  const sim3d::Vec3f hi{sim.origin[0] + sim.extent[0], sim.origin[1] + sim.extent[1], 0.0f};
  return sim3d::StockFrame::fit(camera, lo, hi, rect);
}

// Returns false just for a pointer on the gizmo's disc, when that is in the pane. A click that
// misses the stock returns true without a notice.
bool double_click_piece(MaterialRemovalSimulator& sim, const sim3d::SimCamera& camera, const sim3d::PaneRect& rect,
                        const sim3d::Vec2f& pointer, bool gizmo_in_pane, double now) {
  if (gizmo_in_pane) {
    const sim3d::Vec2f g = sim3d::gizmo_center(rect.max_x, rect.min_y);
    const float dx = pointer[0] - g[0];
    const float dy = pointer[1] - g[1];
    if (dx * dx + dy * dy <= 38.0f * 38.0f) return false;
  }
  const std::optional<std::array<float, 2>> at = pick_stock(sim, stock_frame_of(sim, camera, rect), pointer);
  if (!at) return true;
  const std::optional<std::uint64_t> cell = stock_cutouts::cell_at(sim, (*at)[0], (*at)[1]);
  if (!cell) {
    sim.notice = MaterialRemovalSimulator::Notice{kPieceMissedMessage, now};
    return true;
  }
  WasteRegion region = waste_region(sim, *cell);
  if (!region.message.empty()) {
    sim.notice = MaterialRemovalSimulator::Notice{region.message, now};
    return true;
  }
  clear_cells(sim, region.cells);
  sim.removed_pieces.push_back({(*at)[0], (*at)[1]});
  // Read after clear_cells, so that a serial changed by the clearing is not taken for new heights
  // by reapply_removed_pieces.
  sim.pieces_serial = sim.height_serial;
  sim.notice.reset();
  return true;
}

void reapply_removed_pieces(MaterialRemovalSimulator& sim, bool playing, bool primary_down) {
  // Waits until playback and dragging have stopped, and does nothing when the removals already
  // match the current heights.
  if (playing || primary_down || sim.removed_pieces.empty() || sim.pieces_serial == sim.height_serial) return;
  const float floor = floor_level(sim);
  for (const MaterialRemovalSimulator::PiecePoint& p : sim.removed_pieces) {
    const std::optional<std::uint64_t> cell = stock_cutouts::cell_at(sim, p.x, p.y);
    // Skips a point that is off the grid or whose cell is already cut through, for instance by an
    // earlier piece's region.
    if (!cell || *cell >= sim.heights.size() || !(sim.heights.read()[*cell] > floor)) continue;
    const WasteRegion region = waste_region(sim, *cell);
    // A piece that is not free at these heights stays in the stock without a notice, and its point
    // is kept for the next change.
    if (region.message.empty()) clear_cells(sim, region.cells);
  }
  sim.pieces_serial = sim.height_serial;
}

std::optional<std::string_view> current_notice(MaterialRemovalSimulator& sim, double now) {
  if (!sim.notice) return std::nullopt;
  // The notice ends at exactly kNoticeSeconds after its time.
  if (!(now < sim.notice->time + kNoticeSeconds)) {
    sim.notice.reset();
    return std::nullopt;
  }
  return sim.notice->text;
}

std::string restore_button_label(std::size_t count) {
  if (count == 1) return "Restore removed piece";
  return "Restore " + std::to_string(count) + " removed pieces";
}

// Clearing overwrites the heights, so a piece cannot be put back by itself: the grid returns to
// full stock, with every height 0, and the cuts are made again.
void restore_removed_pieces(MaterialRemovalSimulator& sim) {
  sim.removed_pieces.clear();
  sim.notice.reset();
  if (sim.cell_count() > 0) {
    sim.heights = SharedList<float>(std::vector<float>(sim.cell_count(), 0.0f));
    reset_edge_fields(sim);
    sim.dirty = sim.whole_grid();
    sim.coarse_serial = kNeverSerial;
    sim.height_serial += 1;
  }
  // Must go back to the start before follow_playhead runs, because the fresh heights hold none of
  // the cuts stamped so far.
  sim.stamped_index = 0;
  sim.stamped_fraction = 0.0f;
  follow_playhead(sim, false);
}

// Finds the smallest connected piece that waste_region accepts and returns a point on it, or
// nothing when no piece is free. Among equal sizes the first in row order stays.
std::optional<std::array<float, 2>> loose_piece_centre(const MaterialRemovalSimulator& sim) {
  const std::vector<float>& heights = sim.heights.read();
  const std::uint64_t n = sim.cell_count();
  if (n == 0 || heights.size() != n) return std::nullopt;
  const float piece = piece_level(sim);
  std::vector<std::uint8_t> seen(n, 0);
  std::optional<std::array<float, 2>> best;
  std::uint64_t best_size = 0;
  std::vector<std::uint64_t> stack, component;
  for (std::uint64_t start = 0; start < n; ++start) {
    if (seen[start] || !(heights[start] > piece)) continue;
    component.clear();
    seen[start] = 1;
    stack.push_back(start);
    double sx = 0.0, sy = 0.0;
    while (!stack.empty()) {
      const std::uint64_t i = stack.back();
      stack.pop_back();
      component.push_back(i);
      const std::uint64_t row = i / sim.cols, col = i % sim.cols;
      sx += static_cast<double>(col);
      sy += static_cast<double>(row);
      const std::uint64_t around[4] = {col > 0 ? i - 1 : n, col + 1 < sim.cols ? i + 1 : n,
                                       row > 0 ? i - sim.cols : n, row + 1 < sim.rows ? i + sim.cols : n};
      for (const std::uint64_t j : around) {
        if (j >= n || seen[j] || !(heights[j] > piece)) continue;
        seen[j] = 1;
        stack.push_back(j);
      }
    }
    // The size is tested first because waste_region goes over the whole grid.
    if (best && component.size() >= best_size) continue;
    if (!waste_region(sim, start).message.empty()) continue;
    const double cx = sx / static_cast<double>(component.size());
    const double cy = sy / static_cast<double>(component.size());
    // The mean position may fall outside the piece, as in a ring, so the piece's cell nearest to
    // it is used. For cells (0, 0), (1, 0) and (0, 1) the mean is (0.33, 0.33) and cell (0, 0) is
    // chosen.
    std::uint64_t nearest = component.front();
    double nearest_d = std::numeric_limits<double>::infinity();
    for (const std::uint64_t i : component) {
      const double dx = static_cast<double>(i % sim.cols) - cx, dy = static_cast<double>(i / sim.cols) - cy;
      if (dx * dx + dy * dy < nearest_d) {
        nearest_d = dx * dx + dy * dy;
        nearest = i;
      }
    }
    best_size = component.size();
    best = std::array<float, 2>{sim.origin[0] + (static_cast<float>(nearest % sim.cols) + 0.5f) * sim.cell,
                                sim.origin[1] + (static_cast<float>(nearest / sim.cols) + 0.5f) * sim.cell};
  }
  return best;
}

}  // namespace app::sim::material_removal
