#pragma once
// What the GPU stock renderer does in a frame, decided without a GPU: which
// textures are recreated, which parts of the grid travel, and whether the
// off-screen stock drawing is redrawn whole, in a scissored rectangle, or
// not at all. The renderer carries out the plan.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/model/sim/material_removal/cutter_mesh.hpp"
#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"

namespace app::sim::material_removal {

// The uniform block of the stock ray-march (block `Height`).
struct HeightUniforms {
  sim3d::ViewUniforms view;
  sim3d::Vec4f stock_min_size{};       // origin x, y, extent x, y
  sim3d::Vec4f grid_thickness_dark{};  // cols, rows, thickness, 1 when dark
  sim3d::Vec4f coarse_info{};          // coarse cols, rows, block, 0
  sim3d::Vec4f ball_info{};            // ball radius, ramp half width, cut level, unit scale
  sim3d::Vec4f target_info{};          // 1, tolerance, 10 x tolerance, target serial mod 2^20; or zeros
};
static_assert(sizeof(HeightUniforms) == 144);

// The target as the renderer sees it: its serial and its number of cells.
struct TargetRef {
  std::uint64_t serial = 0;
  std::uint64_t cells = 0;
};

struct HeightUniformInput {
  sim3d::ViewUniforms view;
  const GridSnapshot* grid = nullptr;
  std::optional<TargetRef> target;
  float tolerance = 0.0f;
  float ball_radius = 0.0f;
  bool dark = false;
};
HeightUniforms height_uniforms(const HeightUniformInput& in);

// The pixel of a world point for the camera block (the shaders' mapping).
sim3d::Vec3f view_pixels(const sim3d::ViewUniforms& view, const sim3d::Vec3f& world);

// The camera depths (far, near) the stock box, and the extra box when given
// (the toolpath lines drawn over it), need in this view.
std::pair<float, float> stock_depth_range(const sim3d::Projection& camera, const std::optional<sim3d::Box3>& extra,
                                          float origin_x, float origin_y, float width, float height,
                                          float thickness);

// What the renderer's textures and cache hold now.
struct StockGpuState {
  std::uint64_t grid_cols = 1, grid_rows = 1;
  std::uint64_t coarse_cols = 1, coarse_rows = 1;
  int cache_width = 1, cache_height = 1;
  bool cache_valid = false;
  HeightUniforms cache_key{};
  std::uint64_t uploaded_height_serial = kNeverSerial;
  std::uint64_t uploaded_target_serial = 0;
};

enum class GridUpload : std::uint8_t { none, partial, full };
enum class StockRedraw : std::uint8_t { none, full, scissored };

struct CellBox {
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
  bool operator==(const CellBox&) const = default;
};

struct StockFramePlan {
  bool recreate_grid_textures = false;
  bool upload_target = false;
  GridUpload upload = GridUpload::none;
  GridSnapshot::Partial cells{};  // the rectangle of a partial upload
  std::optional<CellBox> coarse;  // coarse cells of a partial upload
  bool recreate_cache = false;
  StockRedraw redraw = StockRedraw::none;
  sim3d::PixelRect scissor{};
};

// Plans the frame for the grid snapshot, the target, the frame's uniforms and
// the callback's viewport in pixels, and records the outcome in `state`.
StockFramePlan plan_stock_frame(StockGpuState& state, const GridSnapshot& grid, const std::optional<TargetRef>& target,
                                const HeightUniforms& uniforms, int viewport_width, int viewport_height);

struct TargetSurface;

// What the pane hands the GPU stock renderer each frame.
struct MaterialRemovalStockCallback {
  GridSnapshot grid;
  std::shared_ptr<const TargetSurface> target;  // the deviation target, when shown
  float tolerance = 0.0f;
  float ball_radius = 0.0f;
  CutterMesh cutter;  // none: no cutter drawn
  sim3d::Projection projection;
  float depth_min = -1.0f;
  float depth_max = 1.0f;
  // The pane's rectangle in points: left, top, right, bottom.
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float pixels_per_point = 1.0f;
  bool dark = true;
};

// The callback's viewport in framebuffer pixels, counted from the top left.
sim3d::PixelRect callback_viewport(const MaterialRemovalStockCallback& call, int screen_width, int screen_height);

// The height uniforms of the callback drawn into `viewport`.
HeightUniforms callback_uniforms(const MaterialRemovalStockCallback& call, const sim3d::PixelRect& viewport);

// The target as the planner sees it; none without a target.
std::optional<TargetRef> callback_target(const MaterialRemovalStockCallback& call);

}  // namespace app::sim::material_removal
