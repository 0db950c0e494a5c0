// The stock renderer with the real driver under a virtual display: the
// shader's block layout, the cache against the CPU run of the same march,
// partial uploads, the composite and the cutter.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/gfx/gl_program.hpp"
#include "app/gfx/stock_gpu.hpp"
#include "app/gfx/stock_march_cpu.hpp"
#include "app/gfx/testing/offscreen_target.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/sim/material_removal/deviation.hpp"
#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim/material_removal/sweep.hpp"
#include "app/model/sim/material_removal/tool_stamps.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "core_types/units.hpp"

namespace app::gfx::stock {
namespace stock_gpu_xtest {

// Side in pixels of both the square target and the pane, so pane, cache and target coordinates
// coincide.
constexpr int kSide = 64;

// An uncut board of 40 x 40 mm, 12 mm thick. Its top lies at z 0, so a cut at z -4 leaves a pocket
// and one at -13 goes right through.
mr::MaterialRemovalSimulator board() {
  mr::MaterialRemovalSimulator sim;
  mr::size_for_material(sim, 40.0f, 40.0f, 12.0f, core_types::units::ReferencePoint::BottomLeft,
                        core_types::units::Unit::Millimeter);
  mr::allocate_heightmap(sim);
  return sim;
}

// Cuts one straight move into the grid. The ASSERT leaves only this helper when no stamp is made;
// the test that called it carries on.
void cut(mr::MaterialRemovalSimulator& sim, sim::Vec3 a, sim::Vec3 b, float diameter) {
  sim::ToolpathSegment s;
  s.kind = sim::SimMoveKind::Linear;
  s.start = a;
  s.end = b;
  s.tool_diameter = diameter;
  auto stamp = mr::stamp_for(sim, s, 0.0f, 1.0f);
  ASSERT_TRUE(stamp);
  // Joined with the earlier dirty area instead of replacing it, because several cuts may be made
  // before the grid is handed over.
  sim.dirty = sim.dirty.united(mr::apply_stamps(sim, {*stamp}));
  sim.height_serial += 1;
}

// The stock seen from above at a slant, the whole 64-pixel target.
mr::MaterialRemovalStockCallback call_for(mr::MaterialRemovalSimulator& sim) {
  // Refreshed before the hand-over, so the snapshot's coarse grid agrees with the heights just
  // cut.
  mr::update_coarse(sim);
  mr::MaterialRemovalStockCallback call;
  call.grid = mr::hand_over(sim);
  // A quaternion holds half the angle, so 0.4 here turns the view by 0.8 radians, about 46
  // degrees, around the x axis.
  const float s = std::sin(0.4f), c = std::cos(0.4f);
  call.projection.orbit_quat = {s, 0.0f, 0.0f, c};
  // The middle of the board: half of 40, half of 40, and half the thickness below the top.
  call.projection.center = {20.0f, 20.0f, -6.0f};
  // 64 / 50 = 1.28 pixels per millimetre at one pixel per point, so the target spans 50 mm and the
  // 40 mm board leaves a margin of missed pixels.
  call.projection.scale = static_cast<float>(kSide) / 50.0f;
  std::tie(call.depth_min, call.depth_max) =
      mr::stock_depth_range(call.projection, std::nullopt, sim.origin[0], sim.origin[1], sim.extent[0],
                            sim.extent[1], sim.thickness);
  call.rect[2] = static_cast<float>(kSide);
  call.rect[3] = static_cast<float>(kSide);
  call.dark = true;
  return call;
}

class StockRender : public gfx_testing::OffscreenTargetTest<kSide, kSide> {
 protected:
  // Reports a failed creation and returns null; the tests check for null before they use the
  // renderer.
  static std::unique_ptr<StockGpu> make() {
    auto made = StockGpu::create();
    EXPECT_TRUE(made.ok()) << made.message();
    return made ? std::move(*made) : nullptr;
  }
};

TEST_F(StockRender, MakingTheRendererSetsTheFlagAndTheBlockIs144Bytes) {
  ui_memory::UiMemory memory;
  const core_types::Status made = initialize_material_removal_gfx_resources(memory);
  ASSERT_TRUE(made) << made.message();
  EXPECT_TRUE(memory.get_or(slots::material_removal_gfx_ready, false));
  ASSERT_NE(resources(), nullptr);
  // Nine vec4 members of 16 bytes each under std140.
  EXPECT_EQ(resources()->height_block_size(), 144);
}

// Runs the same uniforms and grid through the shader and through the CPU march and compares single
// pixels. A new renderer has nothing stored, so its first plan is a full upload and a full redraw.
TEST_F(StockRender, TheCacheMatchesTheMarchOnTheCpu) {
  auto gpu = make();
  ASSERT_NE(gpu, nullptr);
  mr::MaterialRemovalSimulator sim = board();
  // An 8 mm wide pocket, 4 mm deep, along the middle of the board.
  cut(sim, {12.0f, 20.0f, -4.0f}, {28.0f, 20.0f, -4.0f}, 8.0f);
  // Ends 1 mm below the underside of the 12 mm board, so it opens a slot that rays can pass
  // through.
  cut(sim, {20.0f, 8.0f, -13.0f}, {20.0f, 14.0f, -13.0f}, 4.0f);
  mr::MaterialRemovalStockCallback call = call_for(sim);
  const mr::StockFramePlan plan = gpu->prepare(call, kSide, kSide);
  EXPECT_EQ(plan.upload, mr::GridUpload::full);
  EXPECT_EQ(plan.redraw, mr::StockRedraw::full);
  const std::vector<std::uint8_t> colour = gpu->read_cache_colour();
  const std::vector<float> depth = gpu->read_cache_depth();
  ASSERT_EQ(colour.size(), static_cast<std::size_t>(kSide * kSide * 4));
  ASSERT_EQ(depth.size(), static_cast<std::size_t>(kSide * kSide));

  const sim3d::PixelRect px{0, 0, kSide, kSide};
  stock_march_cpu::StockMarch cpu = stock_march_cpu::stock_march_of(mr::callback_uniforms(call, px), call.grid, nullptr);
  // Counted so that the test cannot pass with samples that all hit or all miss.
  int hits = 0, misses = 0;
  // Places on the top, in the pocket, on its walls, through the hole and
  // beside the stock.
  for (const auto& [x, y] : {std::pair{32, 20}, std::pair{32, 33}, std::pair{22, 33}, std::pair{32, 44},
                             std::pair{3, 3}, std::pair{40, 30}, std::pair{20, 50}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    const stock_march_cpu::Shaded want = cpu.shade_viewport_pixel(x, y);
    // The sample's y counts from the top, the cache's rows from the bottom: y 20 is row 43, and
    // with x 32 the index is 43 * 64 + 32 = 2784.
    const std::size_t row = static_cast<std::size_t>(kSide - 1 - y);
    const std::size_t at = row * kSide + static_cast<std::size_t>(x);
    (want.hit ? hits : misses) += 1;
    EXPECT_NEAR(depth[at], want.depth, 1e-4f);
    const float channels[4] = {want.colour.x, want.colour.y, want.colour.z, want.colour.w};
    for (int k = 0; k < 4; ++k) {
      // Up to 3 steps of 255 are allowed, for rounding to bytes and small floating-point
      // differences between the driver and the CPU.
      EXPECT_LE(std::abs(static_cast<int>(colour[at * 4 + k]) - static_cast<int>(std::lround(channels[k] * 255.0f))),
                3)
          << "channel " << k;
    }
  }
  EXPECT_GE(hits, 4);
  EXPECT_GE(misses, 1);
}

// Draws one grid twice, once as a partial update over an earlier frame and once from scratch, and
// expects the same picture.
TEST_F(StockRender, APartialUploadDrawsWhatAFullOneDraws) {
  auto gpu = make();
  ASSERT_NE(gpu, nullptr);
  mr::MaterialRemovalSimulator sim = board();
  cut(sim, {12.0f, 20.0f, -4.0f}, {28.0f, 20.0f, -4.0f}, 8.0f);
  // Gives the renderer a full grid and a valid cache, which the partial update then builds on.
  gpu->prepare(call_for(sim), kSide, kSide);
  // A second cut handed over as a rectangle of the grid.
  cut(sim, {20.0f, 26.0f, -2.0f}, {26.0f, 30.0f, -2.0f}, 6.0f);
  const mr::MaterialRemovalStockCallback call = call_for(sim);
  ASSERT_TRUE(call.grid.partial);
  const mr::StockFramePlan plan = gpu->prepare(call, kSide, kSide);
  EXPECT_EQ(plan.upload, mr::GridUpload::partial);
  EXPECT_EQ(plan.redraw, mr::StockRedraw::scissored);
  const std::vector<std::uint8_t> partial = gpu->read_cache_colour();

  // A second renderer without history. With the partial rectangle removed, the same snapshot has
  // to be uploaded whole.
  auto fresh = make();
  ASSERT_NE(fresh, nullptr);
  mr::MaterialRemovalStockCallback whole = call;
  whole.grid.partial.reset();
  EXPECT_EQ(fresh->prepare(whole, kSide, kSide).upload, mr::GridUpload::full);
  // Compared without tolerance, since the same shader and driver made both. A scissor rectangle
  // too small for the change would leave old pixels behind and fail here.
  EXPECT_EQ(partial, fresh->read_cache_colour());
}

TEST_F(StockRender, TheCompositeCopiesTheStockAndLeavesMissedPixels) {
  attach_depth();
  // Green marks the pixels the composite has to leave alone.
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  auto gpu = make();
  ASSERT_NE(gpu, nullptr);
  mr::MaterialRemovalSimulator sim = board();
  const mr::MaterialRemovalStockCallback call = call_for(sim);
  gpu->prepare(call, kSide, kSide);
  gpu->paint(call, kSide, kSide);
  glDisable(GL_SCISSOR_TEST);
  const std::vector<std::uint8_t> cache = gpu->read_cache_colour();
  const std::vector<float> depth = gpu->read_cache_depth();
  const std::vector<std::uint8_t> px = gl_program::read_target(framebuffer_, kSide, kSide);
  ASSERT_EQ(px.size(), cache.size());
  int stock = 0, kept = 0;
  // One index serves both pictures because the pane fills the target from its corner. Alpha is not
  // compared for stock pixels.
  for (std::size_t i = 0; i < depth.size(); ++i) {
    if (depth[i] > 1.5f) {
      ++kept;
      ASSERT_EQ(px[i * 4 + 0], 0) << i;
      ASSERT_EQ(px[i * 4 + 1], 255) << i;
    } else {
      ++stock;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(px[i * 4 + k], cache[i * 4 + k]) << i;
    }
  }
  // Of 4096 pixels, enough must fall on each side for both branches above to be tested.
  EXPECT_GT(stock, 500);
  EXPECT_GT(kept, 100);
}

TEST_F(StockRender, ACutterOfTwoVerticesIsUploadedButNotDrawn) {
  attach_depth();
  auto gpu = make();
  ASSERT_NE(gpu, nullptr);
  // No grid: only the cutter could be drawn.
  mr::MaterialRemovalStockCallback call;
  call.projection.scale = 1.0f;
  call.rect[2] = call.rect[3] = static_cast<float>(kSide);
  // CutterVertex holds the colour first and the position second, the reverse of the order in which
  // prepare packs them.
  const mr::CutterVertex red{{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
  auto triangle = std::make_shared<std::vector<mr::CutterVertex>>();
  for (const auto& p : {std::array<float, 3>{-40.0f, -40.0f, 0.0f}, std::array<float, 3>{40.0f, -40.0f, 0.0f},
                        std::array<float, 3>{0.0f, 40.0f, 0.0f}}) {
    mr::CutterVertex v = red;
    v.position = p;
    triangle->push_back(v);
  }
  // Draws the triangle's first `vertices` corners on a black target and returns the red byte of
  // the pixel at column 32, row 32. At a scale of 1 the triangle covers that pixel, so it is red
  // exactly when something was drawn.
  auto red_at_centre = [&](std::size_t vertices) {
    auto mesh = std::make_shared<std::vector<mr::CutterVertex>>(triangle->begin(), triangle->begin() + vertices);
    call.cutter = mesh;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    gpu->prepare(call, kSide, kSide);
    EXPECT_EQ(gpu->tool_vertex_count(), vertices);
    gpu->paint(call, kSide, kSide);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<std::uint8_t> px = gl_program::read_target(framebuffer_, kSide, kSide);
    return px[(32 * kSide + 32) * 4];
  };
  EXPECT_EQ(red_at_centre(2), 0);
  EXPECT_EQ(red_at_centre(3), 255);

  // A longer cutter grows the buffer to the next power of two.
  auto many = std::make_shared<std::vector<mr::CutterVertex>>(100, red);
  call.cutter = many;
  gpu->prepare(call, kSide, kSide);
  // 100 is more than the first 64, and doubling from 1 reaches 128 as the first power of two that
  // fits.
  EXPECT_EQ(gpu->tool_vertex_capacity(), 128u);
}

}  // namespace stock_gpu_xtest
}  // namespace app::gfx::stock
