/*
 * Drives the pane's frame functions without a window. publish and set_playhead write the
 * interface-memory slots that a loader and another pane would fill, begin_material_frame and
 * cut_to_playhead run on them, and the checks read the pane, the grid or the playhead written
 * back. Most cases use the two moves of slot() on kMaterial, so the expected numbers follow from a
 * 3 mm plunge and a 100 mm cut. The deviation cases start from CutWithTarget, which plants a
 * target directly in the pane.
 */
#include "app/model/sim/material_removal/material_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim/material_removal/stock_cutouts.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::sim::material_removal {
namespace material_frame_tests {

using core_types::units::ReferencePoint;
using core_types::units::Unit;
using ui_memory::Id;

ToolpathSegment move(SimMoveKind kind, Vec3 a, Vec3 b, float diameter = 6.0f) {
  ToolpathSegment s;
  s.kind = kind;
  s.start = a;
  s.end = b;
  s.tool_diameter = diameter;
  return s;
}

// A plunge into 12 mm stock and a 100 mm cut along x.
std::vector<ToolpathSegment> slot() {
  // The lengths are 3 and 100, so the path is 103 long, and move 1 is the one along x. With the
  // default diameter of 6 the slot reaches 3 mm to either side of y = 20.
  return {move(SimMoveKind::LinearZ, {10, 20, 0}, {10, 20, -3}), move(SimMoveKind::Linear, {10, 20, -3}, {110, 20, -3})};
}

// Measured from the bottom-left corner, the cut from x = 10 to 110 at y = 20 lies well inside this
// stock.
const MaterialSize kMaterial{200.0f, 100.0f, 12.0f, ReferencePoint::BottomLeft, Unit::Millimeter};

// Writes the generation both into the load and into its own slot; begin_material_frame takes the
// segments only when the two agree.
void publish(ui_memory::UiMemory& memory, std::uint64_t generation, std::vector<ToolpathSegment> segments,
             std::string label = std::string(kAllToolpathsLabel)) {
  SimulatorLoadedSegments loaded;
  loaded.loaded_label = label;
  loaded.segments = make_segment_list(std::move(segments));
  loaded.generation = generation;
  memory.set(slots::simulator_loaded_segments, loaded);
  memory.set(slots::simulator_load_generation, generation);
}

// Speed and the played flag keep their defaults, so a test that sees played set knows the frame
// under test set it.
void set_playhead(ui_memory::UiMemory& memory, std::uint64_t generation, std::uint64_t index, float fraction,
                  bool playing, std::uint64_t frame) {
  SharedPlayhead p;
  p.generation = generation;
  p.index = index;
  p.fraction = fraction;
  p.playing = playing;
  p.frame = frame;
  memory.set(slots::simulator_shared_playhead, p);
}

// Falls back to a default record when the slot is empty, so a test that needs to know whether
// anything was written asks memory itself.
SharedPlayhead playhead(const ui_memory::UiMemory& memory) {
  return memory.get(slots::simulator_shared_playhead).value_or(SharedPlayhead{});
}

// Passes toolpaths_updated as true on purpose: even then a pane without a label requests no
// reload. cut_to_playhead must also return before it allocates a grid.
TEST(MaterialFrame, NothingLoadedLeavesThePlayheadAlone) {
  ui_memory::UiMemory memory;
  MaterialPaneState pane;
  const FrameStart start = begin_material_frame(memory, pane, kMaterial, true, 1, 1.0 / 60.0);
  EXPECT_FALSE(start.loaded);
  EXPECT_FALSE(start.reload);  // no label kept: nothing to reload
  EXPECT_FALSE(memory.get(slots::simulator_shared_playhead));
  EXPECT_FALSE(cut_to_playhead(pane, kMaterial, {}));
  EXPECT_FALSE(pane.sim.allocated);
}

// Without a stored playhead the index starts at kNever, which clamps to 2, the number of moves.
// The record written back keeps the unclamped value, hence the check for at least 2.
TEST(MaterialFrame, ANewLoadWithoutAPlayheadShowsTheWholeCutAndWritesTheRecord) {
  ui_memory::UiMemory memory;
  publish(memory, 4, slot());
  MaterialPaneState pane;
  const FrameStart start = begin_material_frame(memory, pane, kMaterial, false, 1, 1.0 / 60.0);
  ASSERT_TRUE(start.loaded);
  EXPECT_FALSE(start.repaint);
  EXPECT_EQ(pane.sim.target_index, 2u);
  const SharedPlayhead written = playhead(memory);
  EXPECT_EQ(written.generation, 4u);
  EXPECT_GE(written.index, 2u);
  EXPECT_FALSE(written.playing);

  cut_to_playhead(pane, kMaterial, {});
  EXPECT_EQ(pane.sim.stamped_index, 2u);
  // The far end of the cut is cut.
  const MaterialRemovalSimulator& sim = pane.sim;
  // Turns the world point (100, 20) into a cell by the same steps as deviation_under. It lies on
  // the centre line of the cut, so its height must be the cutting depth of -3.
  const auto col = static_cast<std::uint64_t>((100.0f - sim.origin[0]) / sim.cell);
  const auto row = static_cast<std::uint64_t>((20.0f - sim.origin[1]) / sim.cell);
  EXPECT_FLOAT_EQ(sim.heights.read()[row * sim.cols + col], -3.0f);

  // "toolpaths_updated" now asks for the same load again.
  EXPECT_EQ(begin_material_frame(memory, pane, kMaterial, true, 2, 1.0 / 60.0).reload,
            std::optional<std::string>(std::string(kAllToolpathsLabel)));
}

// Each case starts at move 1 with fraction 0 and runs frame 7. A record already stamped 7 must not
// move, though it still asks for a repaint because playback is on.
TEST(MaterialFrame, ThePlayheadAdvancesOncePerFrameByDistance) {
  // The path is 103 long and takes 5 s at speed 1.
  struct Case {
    const char* what;
    std::uint64_t record_frame;
    double interval;
    float expected_distance;
  };
  const float total = 103.0f;
  // The speed is 103 / 5 = 20.6 per second, so the expected distances are about 0.343, 0 and 2.06.
  // The last shows that a long frame is capped instead of making the playhead leap.
  for (const Case& c : {Case{"this pane alone", 6, 1.0 / 60.0, total / 5.0f / 60.0f},
                        Case{"the toolpath pane advanced already", 7, 1.0 / 60.0, 0.0f},
                        Case{"a one-second frame counts 0.1 s", 6, 1.0, total / 5.0f * 0.1f}}) {
    SCOPED_TRACE(c.what);
    ui_memory::UiMemory memory;
    publish(memory, 1, slot());
    set_playhead(memory, 1, 1, 0.0f, true, c.record_frame);
    MaterialPaneState pane;
    const FrameStart start = begin_material_frame(memory, pane, kMaterial, false, 7, c.interval);
    EXPECT_TRUE(start.repaint);
    const SharedPlayhead p = playhead(memory);
    EXPECT_EQ(p.index, 1u);
    // Move 1 is 100 long, so its fraction times 100 is the distance travelled.
    EXPECT_NEAR(p.fraction * 100.0f, c.expected_distance, 1e-3f);
    EXPECT_EQ(p.frame, 7u);
    EXPECT_TRUE(p.played);
  }
}

// At fraction 0.9999 only 0.01 of the path is left, while 0.1 s covers 2.06, so the advance runs
// past the last move.
TEST(MaterialFrame, PlaybackStopsAtTheEnd) {
  ui_memory::UiMemory memory;
  publish(memory, 1, slot());
  set_playhead(memory, 1, 1, 0.9999f, true, 0);
  MaterialPaneState pane;
  begin_material_frame(memory, pane, kMaterial, false, 3, 0.1);
  const SharedPlayhead p = playhead(memory);
  EXPECT_EQ(p.index, 2u);
  EXPECT_EQ(p.fraction, 0.0f);
  EXPECT_FALSE(p.playing);
  EXPECT_FALSE(pane.playing);
}

// The second thickness differs from 1 by exactly one float epsilon, which must still count as
// unchanged; 1.01 must not.
TEST(MaterialFrame, AThicknessChangeAboveFloatEpsilonRebuildsTheGrid) {
  struct Case {
    float thickness;
    bool rebuilt;
  };
  for (const Case& c : {Case{1.01f, true}, Case{1.0f + 1.1920929e-7f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.thickness);
    ui_memory::UiMemory memory;
    publish(memory, 1, slot());
    MaterialPaneState pane;
    MaterialSize m = kMaterial;
    m.thickness = 1.0f;
    begin_material_frame(memory, pane, m, false, 1, 1.0 / 60.0);
    cut_to_playhead(pane, m, {});
    ASSERT_EQ(pane.sim.stamped_index, 2u);
    // The serial is the witness for a rebuild: new cells change it, while a frame that keeps the
    // grid leaves it alone.
    const std::uint64_t serial = pane.sim.height_serial;
    m.thickness = c.thickness;
    begin_material_frame(memory, pane, m, false, 2, 1.0 / 60.0);
    EXPECT_EQ(pane.sim.height_serial != serial, c.rebuilt);
    // No cut follows the second frame, so a rebuilt grid still stands at 0 while a kept one
    // remains stamped through both moves.
    EXPECT_EQ(pane.sim.stamped_index, c.rebuilt ? 0u : 2u);
    EXPECT_FLOAT_EQ(pane.sim.thickness, c.thickness);
  }
}

// Both rejected toolpaths have thicker tabs than the accepted one: b at 5 has its tabs off and c
// at 4 is a laser job. Losing either test would raise the result above 2.
TEST(MaterialFrame, TabAllowanceIsTheThickestTabOfARouterToolpath) {
  toolpath_sync::ToolpathStore store;
  EXPECT_EQ(tab_allowance_of(store), 0.0f);
  auto& a = store.toolpaths.edit()["a"];
  a.cnc_tabs_enabled = true;
  a.cnc_tab_thickness = 2.0f;
  auto& b = store.toolpaths.edit()["b"];
  b.cnc_tabs_enabled = false;
  b.cnc_tab_thickness = 5.0f;
  auto& c = store.toolpaths.edit()["c"];
  c.cnc_tabs_enabled = true;
  c.machining = toolpath_model::Machining::laser;
  c.cnc_tab_thickness = 4.0f;
  EXPECT_EQ(tab_allowance_of(store), 2.0f);
}

// The second pick repeats the first and so reports no change. The third matches no entry and falls
// back to index 0, which is a change from 2.
TEST(MaterialFrame, PickingATolerancePicksItsEntry) {
  MaterialPaneState pane;
  EXPECT_TRUE(pick_tolerance(pane, 0.01f, true));
  EXPECT_EQ(pane.tolerance_index, 2u);
  EXPECT_FALSE(pick_tolerance(pane, 0.01f, true));
  EXPECT_TRUE(pick_tolerance(pane, 0.3f, false));  // not on offer
  EXPECT_EQ(pane.tolerance_index, 0u);
}

TEST(MaterialFrame, TheStockCallCarriesTheCutterOnlyBeforeTheEnd) {
  ui_memory::UiMemory memory;
  publish(memory, 1, slot());
  // Halfway along the cut, so a move is under way and there is a cutter to show.
  set_playhead(memory, 1, 1, 0.5f, false, 0);
  MaterialPaneState pane;
  begin_material_frame(memory, pane, kMaterial, false, 1, 1.0 / 60.0);
  cut_to_playhead(pane, kMaterial, {});
  StockCallInput in;
  in.rect = {0.0f, 0.0f, 400.0f, 300.0f};
  MaterialRemovalStockCallback call = stock_call(pane, in);
  EXPECT_TRUE(call.cutter);
  // update_deviation_target was not called, so the pane has no target to pass on.
  EXPECT_FALSE(call.target);
  EXPECT_EQ(call.grid.cols, pane.sim.cols);
  EXPECT_LT(call.depth_min, call.depth_max);
  EXPECT_EQ(call.ball_radius, 0.0f);

  // The generation is the same, so the segments and the grid stay and only the playhead moves, to
  // index 2, the end. The cutter must vanish without another cut in between.
  set_playhead(memory, 1, 2, 0.0f, false, 0);
  begin_material_frame(memory, pane, kMaterial, false, 2, 1.0 / 60.0);
  EXPECT_FALSE(stock_call(pane, in).cutter);
}

// The slot cut, with a target 1 below the stock top everywhere.
struct CutWithTarget {
  ui_memory::UiMemory memory;
  MaterialPaneState pane;
  CutWithTarget() {
    publish(memory, 1, slot());
    begin_material_frame(memory, pane, kMaterial, false, 1, 1.0 / 60.0);
    cut_to_playhead(pane, kMaterial, {});
    auto target = std::make_shared<TargetSurface>();
    // One entry per grid cell, because deviation_under uses the same index for heights and target.
    // Equal low and high bounds leave a single exact height.
    target->lo.assign(pane.sim.cell_count(), -1.0f);
    target->hi.assign(pane.sim.cell_count(), -1.0f);
    // An arbitrary serial; the statistics cache needs it only to tell one target from another.
    target->serial = 41;
    pane.target = target;
  }
};

// Uncut stock at 0 is 1 above the target at -1, and the slot floor at -3 is 2 below it. No cell is
// therefore within tolerance.
TEST(MaterialFrame, StatisticsAreKeptUntilGridTargetOrToleranceChange) {
  CutWithTarget cut;
  const std::optional<DeviationStats> first = deviation_statistics(cut.pane, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cells, cut.pane.sim.cell_count());
  EXPECT_EQ(first->within, 0u);
  EXPECT_FLOAT_EQ(first->max_left, 1.0f);  // uncut stock 1 above the target
  EXPECT_FLOAT_EQ(first->max_deep, 2.0f);  // the slot 2 below it

  // The same serials: the kept statistics, even though the target's
  // content changed behind them.
  auto changed = std::make_shared<TargetSurface>(*cut.pane.target);
  // Moves the target to the stock top but keeps serial 41 from the copy, so the cache cannot
  // notice. Once recomputed, the uncut stock leaves 0 and the slot is 3 too deep.
  changed->lo.assign(changed->lo.size(), 0.0f);
  changed->hi.assign(changed->hi.size(), 0.0f);
  cut.pane.target = changed;
  EXPECT_EQ(deviation_statistics(cut.pane, false)->max_deep, 2.0f);
  // Another tolerance recomputes them.
  cut.pane.tolerance_index = 3;
  EXPECT_FLOAT_EQ(deviation_statistics(cut.pane, false)->max_left, 0.0f);
  EXPECT_FLOAT_EQ(deviation_statistics(cut.pane, false)->max_deep, 3.0f);

  cut.pane.target.reset();
  EXPECT_FALSE(deviation_statistics(cut.pane, false));
}

TEST(MaterialFrame, TheReadoutIsTheDeviationOfTheCellUnderThePointer) {
  CutWithTarget cut;
  const sim3d::PaneRect rect{0.0f, 0.0f, 800.0f, 500.0f};
  const sim3d::StockFrame frame = stock_frame_of(cut.pane.sim, cut.pane.camera, rect);
  // Projecting a known stock point gives the pointer position that picking must turn back into the
  // same cell. y = 20 is the slot's centre line, and y = 70 is far from the cut.
  const sim3d::Vec2f in_slot = frame.project({60.0f, 20.0f, -3.0f});
  const sim3d::Vec2f on_top = frame.project({60.0f, 70.0f, 0.0f});
  ASSERT_TRUE(deviation_under(cut.pane, frame, in_slot));
  // The height minus the target: -3 - (-1) = -2 in the slot, and 0 - (-1) = 1 on the uncut top.
  EXPECT_FLOAT_EQ(*deviation_under(cut.pane, frame, in_slot), -2.0f);
  EXPECT_FLOAT_EQ(*deviation_under(cut.pane, frame, on_top), 1.0f);
  EXPECT_FALSE(deviation_under(cut.pane, frame, {-500.0f, -500.0f}));
  cut.pane.target.reset();
  EXPECT_FALSE(deviation_under(cut.pane, frame, on_top));
}

TEST(MaterialFrame, FlatLinesJoinRunsOfOneColourAndStopAtThePlayhead) {
  const std::vector<ToolpathSegment> moves{
      move(SimMoveKind::Rapid, {0, 0, 5}, {10, 0, 5}),   move(SimMoveKind::LinearZ, {10, 0, 5}, {10, 0, -1}),
      move(SimMoveKind::Linear, {10, 0, -1}, {20, 0, -1}), move(SimMoveKind::Linear, {20, 0, -1}, {20, 10, -1}),
      move(SimMoveKind::Linear, {25, 10, -1}, {30, 10, -1}), move(SimMoveKind::Rapid, {30, 10, -1}, {0, 0, 5})};
  const std::array<std::uint8_t, 4> rapid{255, 145, 145, 255}, plunge{255, 200, 0, 255}, cut{0, 127, 255, 255};

  // Played is false, so the index 2 and fraction 0.5 must have no effect. The six moves give five
  // lines because only the two cuts meeting at (20, 0, -1) join.
  const std::vector<PanePolyline> all = flat_path_lines(moves, 2, 0.5f, false, true);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].colour, rapid);
  EXPECT_EQ(all[1].colour, plunge);
  EXPECT_EQ(all[2].colour, cut);
  EXPECT_EQ(all[2].points.size(), 3u);  // two joined cuts
  EXPECT_EQ(all[3].points.size(), 2u);  // starts away from the last end
  EXPECT_EQ(all[4].colour, rapid);

  // Index 6 is the end of the list, so each move counts in full. Hiding the two rapids leaves the
  // plunge, the joined cuts and the cut after the gap.
  const std::vector<PanePolyline> no_rapids = flat_path_lines(moves, 6, 0.0f, true, false);
  ASSERT_EQ(no_rapids.size(), 3u);
  EXPECT_EQ(no_rapids[0].colour, plunge);

  // Played: up to the playhead, the current move cut at the fraction.
  const std::vector<PanePolyline> played = flat_path_lines(moves, 2, 0.5f, true, true);
  ASSERT_EQ(played.size(), 3u);
  ASSERT_EQ(played[2].points.size(), 2u);
  // Move 2 runs from x = 10 to x = 20, so half of it ends at 15.
  EXPECT_FLOAT_EQ(played[2].points[1][0], 15.0f);
}

}  // namespace material_frame_tests
}  // namespace app::sim::material_removal
