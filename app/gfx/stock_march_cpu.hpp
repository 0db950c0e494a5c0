#pragma once
// The stock ray march of the GPU stock renderer run on the CPU, from the
// same source, to check what the shader draws without a GPU. The textures
// point at lists the caller keeps alive while the march is used.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/gfx/glsl_shim.hpp"
#include "app/model/sim/material_removal/deviation.hpp"
#include "app/model/sim/material_removal/stock_upload_plan.hpp"

namespace app::gfx::stock_march_cpu {

using namespace glsl_shim;  // the shared source's vocabulary

struct StockMarch {
  static constexpr float NO_TARGET = 1.0e9f;
  static constexpr float FIRST_STRENGTH = 0.35f;

  // The uniform rows of the height pass, in block order.
  vec4 center, orbit_quat, scale_pcx_pcy_depth_min, depth_max_viewport;
  vec4 stock_min_size, grid_thickness_dark, coarse_info, ball_info, target_info;

  sampler2D height_tex, mask_tex, coarse_tex, step_edge_tex, step_z_tex, ball_edge_tex, ball_z_tex, target_low_tex,
      target_high_tex;

#define STOCK_MARCH_SOURCE(...) __VA_ARGS__
#include "app/gfx/stock_march_source.inl"
#undef STOCK_MARCH_SOURCE

  // The pixel (x, y), counted from the top left of the viewport, as the
  // height pass's full-screen triangle hands it to the fragment stage.
  Shaded shade_viewport_pixel(int x, int y_from_top) {
    const float w = depth_max_viewport.y;
    const float h = depth_max_viewport.z;
    const float half = 1.0f / (2.0f * max(depth_max_viewport.w, 1e-6f) * max(scale_pcx_pcy_depth_min.x, 1e-6f));
    const float ndc_x = (static_cast<float>(x) + 0.5f) / w * 2.0f - 1.0f;
    const float ndc_y = 1.0f - (static_cast<float>(y_from_top) + 0.5f) / h * 2.0f;
    const float rx = scale_pcx_pcy_depth_min.y + ndc_x * w * half;
    const float ry = scale_pcx_pcy_depth_min.z - ndc_y * h * half;
    return shade_pixel(rx, ry);
  }
};

using Shaded = StockMarch::Shaded;
using Hit = StockMarch::Hit;

inline vec4 row_of(const sim3d::Vec4f& v) { return {v[0], v[1], v[2], v[3]}; }

inline sampler2D texture_of(const std::shared_ptr<const std::vector<float>>& list, std::uint64_t width,
                            std::uint64_t height) {
  sampler2D s;
  s.texels = list.get();
  s.width = static_cast<int>(width > 0 ? width : 1);
  s.height = static_cast<int>(height > 0 ? height : 1);
  return s;
}

// The march over a grid snapshot and the deviation target, drawn with these
// uniforms; both must outlive it.
inline StockMarch stock_march_of(const sim::material_removal::HeightUniforms& u,
                                 const sim::material_removal::GridSnapshot& grid,
                                 const sim::material_removal::TargetSurface* target) {
  StockMarch m;
  m.center = row_of(u.view.center);
  m.orbit_quat = row_of(u.view.orbit_quat);
  m.scale_pcx_pcy_depth_min = row_of(u.view.scale_pcx_pcy_depth_min);
  m.depth_max_viewport = row_of(u.view.depth_max_viewport);
  m.stock_min_size = row_of(u.stock_min_size);
  m.grid_thickness_dark = row_of(u.grid_thickness_dark);
  m.coarse_info = row_of(u.coarse_info);
  m.ball_info = row_of(u.ball_info);
  m.target_info = row_of(u.target_info);
  m.height_tex = texture_of(grid.heights, grid.cols, grid.rows);
  m.mask_tex = texture_of(grid.edge, grid.cols, grid.rows);
  m.step_edge_tex = texture_of(grid.step_edge, grid.cols, grid.rows);
  m.step_z_tex = texture_of(grid.step_z, grid.cols, grid.rows);
  m.ball_edge_tex = texture_of(grid.ball_edge, grid.cols, grid.rows);
  m.ball_z_tex = texture_of(grid.ball_z, grid.cols, grid.rows);
  m.coarse_tex = texture_of(grid.coarse, grid.coarse_cols, grid.coarse_rows);
  if (target != nullptr) {
    m.target_low_tex.texels = &target->lo;
    m.target_high_tex.texels = &target->hi;
    m.target_low_tex.width = m.target_high_tex.width = static_cast<int>(grid.cols);
    m.target_low_tex.height = m.target_high_tex.height = static_cast<int>(grid.rows);
  }
  return m;
}

}  // namespace app::gfx::stock_march_cpu
