/*
 * Checks how the stock renderer decides, frame by frame, what to upload and what to redraw. Most
 * tests settle a StockGpuState with a first frame, change one thing, plan a second frame with the
 * same state and compare the plan. The order of calls matters, because plan_stock_frame takes the
 * state by reference and updates it. The last two tests look at the uniform rows and the depth
 * range as well.
 */
#include "app/model/sim/material_removal/stock_upload_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/projection.hpp"

namespace app::sim::material_removal {
namespace stock_upload_plan_tests {

// A 64 x 64 grid of 1 mm cells seen from the top, 4 pixels per mm, filling a
// 256 x 256 viewport.
GridSnapshot grid64() {
  GridSnapshot g;
  g.cols = 64;
  g.rows = 64;
  g.coarse_cols = 8;
  g.coarse_rows = 8;
  g.coarse_block = 8;
  g.extent[0] = 64.0f;
  g.extent[1] = 64.0f;
  g.thickness = 10.0f;
  g.height_serial = 100;
  return g;
}

// Looks straight down at the middle of the stock: x and y 32 are half of 64, and z -5 is half the
// thickness below a top at 0. At scale 4 a point 32 mm off centre lands 128 pixels from the
// middle, at the viewport's edge.
sim3d::ViewUniforms top_view(float scale) {
  sim3d::ViewUniforms v;
  v.center = {32.0f, 32.0f, -5.0f, 0.0f};
  v.orbit_quat = {0.0f, 0.0f, 0.0f, 1.0f};
  v.scale_pcx_pcy_depth_min = {scale, 0.0f, 0.0f, -20.0f};
  v.depth_max_viewport = {20.0f, 256.0f, 256.0f, 1.0f};
  return v;
}

HeightUniforms uniforms_for(const GridSnapshot& g, float scale = 4.0f,
                            std::optional<TargetRef> target = std::nullopt) {
  HeightUniformInput in;
  in.view = top_view(scale);
  in.grid = &g;
  in.target = target;
  in.tolerance = 0.1f;
  return height_uniforms(in);
}

// The renderer after a first frame of `g` has been drawn.
StockGpuState settled(const GridSnapshot& g, const HeightUniforms& u) {
  // An empty state makes the first plan create and draw everything. Planning also fills the state
  // that is returned; without this call a test would see the first-frame plan instead of the
  // change it is after.
  StockGpuState state;
  const StockFramePlan first = plan_stock_frame(state, g, std::nullopt, u, 256, 256);
  EXPECT_EQ(first.upload, GridUpload::full);
  EXPECT_TRUE(first.recreate_grid_textures);
  EXPECT_TRUE(first.recreate_cache);
  EXPECT_EQ(first.redraw, StockRedraw::full);
  return state;
}

// The next hand-over after `g`, changing cells (x, y, w, h).
GridSnapshot next_partial(const GridSnapshot& g, GridSnapshot::Partial cells) {
  GridSnapshot n = g;
  n.previous_uploaded_serial = g.height_serial;
  n.height_serial = g.height_serial + 1;
  n.partial = cells;
  return n;
}

TEST(StockUploadPlan, AnUnchangedGridUploadsAndRedrawsNothing) {
  const GridSnapshot g = grid64();
  StockGpuState state = settled(g, uniforms_for(g));
  const StockFramePlan plan = plan_stock_frame(state, g, std::nullopt, uniforms_for(g), 256, 256);
  EXPECT_EQ(plan.upload, GridUpload::none);
  EXPECT_EQ(plan.redraw, StockRedraw::none);
  EXPECT_FALSE(plan.recreate_cache);
}

TEST(StockUploadPlan, OrbitingOverAnUnchangedGridRedrawsWithoutUploading) {
  const GridSnapshot g = grid64();
  StockGpuState state = settled(g, uniforms_for(g));
  // Only the scale differs from the settled frame, 4.5 against 4, so the redraw comes from the
  // uniforms alone while the height serial still matches.
  const StockFramePlan plan = plan_stock_frame(state, g, std::nullopt, uniforms_for(g, 4.5f), 256, 256);
  EXPECT_EQ(plan.upload, GridUpload::none);
  EXPECT_EQ(plan.redraw, StockRedraw::full);
}

TEST(StockUploadPlan, AFollowingPartialHandOverUploadsItsRectangleAndRedrawsAScissor) {
  const GridSnapshot g = grid64();
  StockGpuState state = settled(g, uniforms_for(g));
  const GridSnapshot n = next_partial(g, {20, 20, 4, 4});
  const StockFramePlan plan = plan_stock_frame(state, n, std::nullopt, uniforms_for(n), 256, 256);
  EXPECT_EQ(plan.upload, GridUpload::partial);
  EXPECT_EQ(plan.cells, (GridSnapshot::Partial{20, 20, 4, 4}));
  ASSERT_EQ(plan.redraw, StockRedraw::scissored);
  // Cells 10..34 after the 10-cell margin: x pixels 40..136, y 120..216
  // (y grows downwards), and 2 pixels more on each side.
  EXPECT_EQ(plan.scissor.x, 38);
  EXPECT_EQ(plan.scissor.y, 118);
  EXPECT_EQ(plan.scissor.width, 100);
  EXPECT_EQ(plan.scissor.height, 100);
  EXPECT_EQ(state.uploaded_height_serial, n.height_serial);
}

TEST(StockUploadPlan, ABrokenChainOrNewTexturesFallBackToAFullUpload) {
  const GridSnapshot g = grid64();
  {
    StockGpuState state = settled(g, uniforms_for(g));
    // The state holds serial 100 but the rectangle claims to follow 107, so uploading the
    // rectangle alone could leave stale heights elsewhere.
    GridSnapshot skipped = next_partial(g, {20, 20, 4, 4});
    skipped.previous_uploaded_serial = g.height_serial + 7;  // a hand-over never prepared
    const StockFramePlan plan = plan_stock_frame(state, skipped, std::nullopt, uniforms_for(skipped), 256, 256);
    EXPECT_EQ(plan.upload, GridUpload::full);
    EXPECT_EQ(plan.redraw, StockRedraw::full);
  }
  {
    StockGpuState state = settled(g, uniforms_for(g));
    // Here the serials do follow on; the new width of 72 cells, 9 coarse cells of 8, is what rules
    // out a partial upload, because new textures hold none of the old cells.
    GridSnapshot bigger = next_partial(g, {20, 20, 4, 4});
    bigger.cols = 72;
    bigger.coarse_cols = 9;
    const StockFramePlan plan = plan_stock_frame(state, bigger, std::nullopt, uniforms_for(bigger), 256, 256);
    EXPECT_TRUE(plan.recreate_grid_textures);
    EXPECT_EQ(plan.upload, GridUpload::full);
  }
}

TEST(StockUploadPlan, CoarseCellsOfAPartialRectangle) {
  struct Case {
    GridSnapshot::Partial cells;
    std::optional<CellBox> coarse;
  };
  // The coarse box has exclusive ends: the start is divided by 8 and rounded down, the end divided
  // by 8 and rounded up. Cells 6..10 give 6 / 8 = 0 and 11 / 8 = 2; cells 60..63 give 7 and 64 / 8
  // = 8.
  const std::vector<Case> cases = {
      {{10, 10, 5, 5}, CellBox{1, 1, 2, 2}},
      {{6, 6, 5, 5}, CellBox{0, 0, 2, 2}},
      {{60, 0, 4, 1}, CellBox{7, 0, 8, 1}},
  };
  const GridSnapshot g = grid64();
  for (const Case& c : cases) {
    // Each case settles its own state; a shared one would already be at serial 101, and a second
    // partial following 100 would break the chain.
    StockGpuState state = settled(g, uniforms_for(g));
    const GridSnapshot n = next_partial(g, c.cells);
    const StockFramePlan plan = plan_stock_frame(state, n, std::nullopt, uniforms_for(n), 256, 256);
    EXPECT_EQ(plan.upload, GridUpload::partial) << c.cells.x;
    EXPECT_EQ(plan.coarse, c.coarse) << c.cells.x;
  }
}

TEST(StockUploadPlan, AChangeOffScreenIsUploadedButNotRedrawn) {
  const GridSnapshot g = grid64();
  // Zoomed in on the middle: only cells 29..35 are in view.
  StockGpuState state = settled(g, uniforms_for(g, 40.0f));
  // Even with the 10-cell margin the change reaches only to cell 12, short of the view. The upload
  // is still due, since a later view may show these cells without a new hand-over.
  const GridSnapshot n = next_partial(g, {0, 0, 2, 2});
  const StockFramePlan plan = plan_stock_frame(state, n, std::nullopt, uniforms_for(n, 40.0f), 256, 256);
  EXPECT_EQ(plan.upload, GridUpload::partial);
  EXPECT_EQ(plan.redraw, StockRedraw::none);
  EXPECT_EQ(state.uploaded_height_serial, n.height_serial);
}

TEST(StockUploadPlan, AResizedPaneRecreatesTheCacheAndRedrawsWhole) {
  const GridSnapshot g = grid64();
  StockGpuState state = settled(g, uniforms_for(g));
  // The uniforms still say 256 x 256; only the width argument grows to 300, so the pane size by
  // itself has to trigger the redraw.
  const StockFramePlan plan = plan_stock_frame(state, g, std::nullopt, uniforms_for(g), 300, 256);
  EXPECT_TRUE(plan.recreate_cache);
  EXPECT_EQ(plan.redraw, StockRedraw::full);
  EXPECT_EQ(plan.upload, GridUpload::none);
}

TEST(StockUploadPlan, AGridWithoutCellsInvalidatesTheCache) {
  const GridSnapshot g = grid64();
  StockGpuState state = settled(g, uniforms_for(g));
  GridSnapshot none = g;
  none.cols = 0;
  const StockFramePlan plan = plan_stock_frame(state, none, std::nullopt, uniforms_for(none), 256, 256);
  EXPECT_FALSE(state.cache_valid);
  EXPECT_EQ(plan.redraw, StockRedraw::none);
}

TEST(StockUploadPlan, DeviationColoursLiveInTheLastUniformRow) {
  const GridSnapshot g = grid64();
  // The serial is 3 * 2^20 + 5 and the row ends in 5, so only the part below 2^20 reaches the
  // uniforms. The second number matches the grid's cell count; 63 * 64 below does not, and that
  // target counts as absent.
  const TargetRef target{(std::uint64_t{3} << 20) + 5, 64 * 64};
  const HeightUniforms on = uniforms_for(g, 4.0f, target);
  EXPECT_EQ(on.target_info, (sim3d::Vec4f{1.0f, 0.1f, 1.0f, 5.0f}));
  EXPECT_EQ(uniforms_for(g).target_info, (sim3d::Vec4f{0.0f, 0.0f, 0.0f, 0.0f}));
  const HeightUniforms other_grid = uniforms_for(g, 4.0f, TargetRef{9, 63 * 64});
  EXPECT_EQ(other_grid.target_info, (sim3d::Vec4f{0.0f, 0.0f, 0.0f, 0.0f})) << "a target of another grid";
  EXPECT_EQ(on.grid_thickness_dark, (sim3d::Vec4f{64.0f, 64.0f, 10.0f, 0.0f}));
  EXPECT_EQ(on.coarse_info, (sim3d::Vec4f{8.0f, 8.0f, 8.0f, 0.0f}));

  StockGpuState state = settled(g, uniforms_for(g));
  // The state was settled without a target, so the target upload and the full redraw are both due
  // once.
  const StockFramePlan toggled = plan_stock_frame(state, g, target, on, 256, 256);
  EXPECT_TRUE(toggled.upload_target);
  EXPECT_EQ(toggled.redraw, StockRedraw::full);
  const StockFramePlan again = plan_stock_frame(state, g, target, on, 256, 256);
  EXPECT_FALSE(again.upload_target) << "a target travels once per serial";
  EXPECT_EQ(again.redraw, StockRedraw::none);
}

TEST(StockUploadPlan, DepthRangeCoversTheStockAndTheLinesAboveIt) {
  const sim3d::Projection top;  // looking down: camera depth is world z
  const auto [far_stock, near_stock] = stock_depth_range(top, std::nullopt, 0.0f, 0.0f, 100.0f, 50.0f, 10.0f);
  // The stock fills z -10 to 0. Both bounds must lie strictly outside it, or its top and bottom
  // faces could be clipped.
  EXPECT_LT(far_stock, -10.0f);
  EXPECT_GT(near_stock, 0.0f);
  EXPECT_LT(near_stock, 1.0f);
  // Rapids 5 above the stock push the near plane out.
  const sim3d::Box3 lines{{0.0f, 0.0f, -3.0f}, {100.0f, 50.0f, 5.0f}};
  const auto [far_all, near_all] = stock_depth_range(top, lines, 0.0f, 0.0f, 100.0f, 50.0f, 10.0f);
  EXPECT_GT(near_all, 5.0f);
  EXPECT_LT(far_all, -10.0f);
}

}  // namespace stock_upload_plan_tests
}  // namespace app::sim::material_removal
