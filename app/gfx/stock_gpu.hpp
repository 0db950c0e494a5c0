#pragma once
// The material-removal view's stock on the GPU. The grid and its wall fields
// live in single-float textures; a full-screen pass ray-marches them
// (app/gfx/stock_march_source.inl) into an off-screen cache of colour and
// depth the size of the pane, redrawn whole or in a scissored rectangle only
// when the view or the grid changed. Every paint copies the cache into the
// bound framebuffer with its depth and draws the cutter over it,
// depth-tested. Needs a current OpenGL 3.3 core context for every call, the
// destructor included.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim/material_removal/stock_upload_plan.hpp"
#include "core_types/result.hpp"

namespace app::gfx::stock {

namespace mr = sim::material_removal;

class StockGpu {
 public:
  static core_types::Result<std::unique_ptr<StockGpu>> create();
  ~StockGpu();
  StockGpu(const StockGpu&) = delete;
  StockGpu& operator=(const StockGpu&) = delete;

  // Uploads what changed, redraws the cache as planned and fills the
  // cutter's buffer, for the callback's viewport on a framebuffer of
  // `screen_width` x `screen_height` pixels. GL state it changes is put back.
  mr::StockFramePlan prepare(const mr::MaterialRemovalStockCallback& call, int screen_width, int screen_height);

  // Copies the cache into the bound framebuffer's viewport rectangle (depth
  // written, pixels without stock left alone) and draws the cutter.
  void paint(const mr::MaterialRemovalStockCallback& call, int screen_width, int screen_height);

  const mr::StockGpuState& state() const { return state_; }
  std::size_t tool_vertex_capacity() const { return tool_capacity_; }
  std::size_t tool_vertex_count() const { return tool_count_; }
  // The uniform block size the height program reports (for tests).
  int height_block_size() const;

  // The cache's colour (RGBA bytes) and depth, bottom row first (for tests).
  std::vector<std::uint8_t> read_cache_colour() const;
  std::vector<float> read_cache_depth() const;

 private:
  StockGpu() = default;
  void make_grid_textures(int cols, int rows, int coarse_cols, int coarse_rows);
  void make_cache(int width, int height);

  std::uint32_t height_program_ = 0;
  std::uint32_t composite_program_ = 0;
  std::uint32_t tool_program_ = 0;
  std::uint32_t height_uniforms_ = 0;
  std::uint32_t tool_uniforms_ = 0;
  std::uint32_t empty_vertex_array_ = 0;
  std::uint32_t tool_vertex_array_ = 0;
  std::uint32_t tool_buffer_ = 0;
  std::size_t tool_capacity_ = 0;
  std::size_t tool_count_ = 0;
  // height, mask, coarse, step edge, step z, ball edge, ball z, target low,
  // target high: the order of the height program's texture units.
  std::uint32_t grid_textures_[9] = {};
  std::uint32_t cache_framebuffer_ = 0;
  std::uint32_t cache_colour_ = 0;
  std::uint32_t cache_depth_ = 0;
  std::uint32_t composite_uniforms_ = 0;
  mr::StockGpuState state_;
};

// The renderer in use; empty until initialize_material_removal_gfx_resources
// made it. Never destroyed: GL objects may only go while their context is
// current.
std::unique_ptr<StockGpu>& resources();

// Makes the renderer, replacing an earlier one, then sets
// "material_removal_gfx_ready". When it cannot be made the flag stays unset
// and the message is returned.
core_types::Status initialize_material_removal_gfx_resources(ui_memory::UiMemory& memory);

// A paint callback's work: prepare then paint, when the renderer exists.
void paint_stock(const mr::MaterialRemovalStockCallback& call, int screen_width, int screen_height);

const char* height_vertex_source();
const char* height_fragment_source();

}  // namespace app::gfx::stock
