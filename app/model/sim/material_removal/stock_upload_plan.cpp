/*
 * Works out, without touching the GPU, what has to be uploaded and redrawn for one frame of the
 * stock view. The pane's callback is first turned into a viewport, a target reference and a
 * uniform block; the planner then compares these and the grid snapshot with the remembered GPU
 * state. Serials decide about uploads, sizes about new textures, and a bytewise comparison of the
 * uniforms about reusing the cached drawing. The planner records its decisions as done at once, so
 * each plan must be carried out, or the state would claim contents that the textures lack.
 */
#include "app/model/sim/material_removal/stock_upload_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/model/sim/material_removal/deviation.hpp"

namespace app::sim::material_removal {

namespace stock_upload_plan {

// Uniforms and planner share this test, so a target whose cell count differs from the grid's is
// neither uploaded nor announced to the shader.
bool target_fits(const std::optional<TargetRef>& target, std::uint64_t cols, std::uint64_t rows) {
  return target && cols > 0 && rows > 0 && target->cells == cols * rows;
}

// The pixels covered by the cell box's world box, with a 2-pixel margin and
// clipped to the viewport; empty when it lies off screen.
sim3d::PixelRect redraw_pixels(const GridSnapshot& grid, const CellBox& box, const sim3d::ViewUniforms& view, int w,
                               int h) {
  const float cols = static_cast<float>(grid.cols);
  const float rows = static_cast<float>(grid.rows);
  const float xs[2] = {grid.origin[0] + static_cast<float>(box.x0) * grid.extent[0] / cols,
                       grid.origin[0] + static_cast<float>(box.x1) * grid.extent[0] / cols};
  const float ys[2] = {grid.origin[1] + static_cast<float>(box.y0) * grid.extent[1] / rows,
                       grid.origin[1] + static_cast<float>(box.y1) * grid.extent[1] / rows};
  // The box reaches one unit beyond the underside and the top, so it encloses the changed cells
  // whatever their old and new heights are.
  const float zs[2] = {-grid.thickness - 1.0f, 1.0f};
  float lo_x = std::numeric_limits<float>::infinity(), lo_y = lo_x;
  float hi_x = -lo_x, hi_y = -lo_x;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the corner: i = 5 takes xs[1], ys[0] and zs[1].
    const sim3d::Vec3f p = view_pixels(view, {xs[i & 1], ys[(i >> 1) & 1], zs[(i >> 2) & 1]});
    lo_x = std::min(lo_x, p[0]);
    lo_y = std::min(lo_y, p[1]);
    hi_x = std::max(hi_x, p[0]);
    hi_y = std::max(hi_y, p[1]);
  }
  // An infinite corner, or a coordinate that is NaN at all eight corners, leaves an infinite bound
  // and gives the empty rectangle.
  if (!std::isfinite(lo_x) || !std::isfinite(lo_y) || !std::isfinite(hi_x) || !std::isfinite(hi_y)) return {};
  const auto clamp_to = [](float v, int limit) {
    const float t = std::trunc(v);
    // Clamping happens before the cast, because converting a float outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(t, 0.0f, static_cast<float>(limit)));
  };
  // Bounds of 50.7 and 80.2 become 48 and 82, a width of 34. A box wholly off one side has both
  // ends clamped to the same edge, so its width or height is 0.
  const int x0 = clamp_to(std::trunc(lo_x) - 2.0f, w);
  const int y0 = clamp_to(std::trunc(lo_y) - 2.0f, h);
  const int x1 = clamp_to(std::trunc(hi_x) + 2.0f, w);
  const int y1 = clamp_to(std::trunc(hi_y) + 2.0f, h);
  return sim3d::PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace stock_upload_plan

sim3d::Vec3f view_pixels(const sim3d::ViewUniforms& view, const sim3d::Vec3f& world) {
  const sim3d::Quatf q{view.orbit_quat[0], view.orbit_quat[1], view.orbit_quat[2], view.orbit_quat[3]};
  const sim3d::Vec3f r =
      sim3d::view_rotate(q, {world[0] - view.center[0], world[1] - view.center[1], world[2] - view.center[2]});
  const float k = view.scale_pcx_pcy_depth_min[0] * view.depth_max_viewport[3];
  // The view's pan point lands in the middle of the viewport. The sign of y is flipped because
  // pixel rows count downwards, and the third component is the rotated depth, left unscaled.
  return {view.depth_max_viewport[1] * 0.5f + (r[0] - view.scale_pcx_pcy_depth_min[1]) * k,
          view.depth_max_viewport[2] * 0.5f + (-r[1] - view.scale_pcx_pcy_depth_min[2]) * k, r[2]};
}

std::pair<float, float> stock_depth_range(const sim3d::Projection& camera, const std::optional<sim3d::Box3>& extra,
                                          float origin_x, float origin_y, float width, float height,
                                          float thickness) {
  // The stock hangs below its top at z = 0. An extra box can lie outside it, so the depth range
  // has to be taken over both.
  std::vector<sim3d::Box3> boxes{
      sim3d::Box3{{origin_x, origin_y, -thickness}, {origin_x + width, origin_y + height, 0.0f}}};
  if (extra) boxes.push_back(*extra);
  return camera.depth_range(boxes);
}

HeightUniforms height_uniforms(const HeightUniformInput& in) {
  HeightUniforms u;
  u.view = in.view;
  // Without a grid only the view is filled in; the other vectors stay zero.
  if (in.grid == nullptr) return u;
  const GridSnapshot& g = *in.grid;
  u.stock_min_size = {g.origin[0], g.origin[1], g.extent[0], g.extent[1]};
  u.grid_thickness_dark = {static_cast<float>(g.cols), static_cast<float>(g.rows), g.thickness,
                           in.dark ? 1.0f : 0.0f};
  u.coarse_info = {static_cast<float>(g.coarse_cols), static_cast<float>(g.coarse_rows),
                   static_cast<float>(std::max<std::uint64_t>(g.coarse_block, 1)), 0.0f};
  u.ball_info = {in.ball_radius, g.ramp_half_width, g.cut_level, g.unit_scale};
  if (stock_upload_plan::target_fits(in.target, g.cols, g.rows)) {
    // The serial is wrapped at 2^20 because a float holds whole numbers exactly only up to 2^24.
    // It belongs in the block because a target upload doesn't request a redraw itself: the changed
    // uniforms do.
    u.target_info = {1.0f, in.tolerance, 10.0f * in.tolerance,
                     static_cast<float>(in.target->serial % (std::uint64_t{1} << 20))};
  }
  return u;
}

StockFramePlan plan_stock_frame(StockGpuState& state, const GridSnapshot& grid, const std::optional<TargetRef>& target,
                                const HeightUniforms& uniforms, int viewport_width, int viewport_height) {
  StockFramePlan plan;
  const int w = viewport_width;
  const int h = viewport_height;
  if (grid.cols == 0 || grid.rows == 0) {
    // Dropping the cache makes the next frame with a grid and a visible viewport redraw
    // everything.
    state.cache_valid = false;
    return plan;
  }
  const std::uint64_t ccols = std::max<std::uint64_t>(grid.coarse_cols, 1);
  const std::uint64_t crows = std::max<std::uint64_t>(grid.coarse_rows, 1);
  if (state.grid_cols != grid.cols || state.grid_rows != grid.rows || state.coarse_cols != ccols ||
      state.coarse_rows != crows) {
    plan.recreate_grid_textures = true;
    state.grid_cols = grid.cols;
    state.grid_rows = grid.rows;
    state.coarse_cols = ccols;
    state.coarse_rows = crows;
    // New textures hold nothing yet, so both serials are reset: the heights then travel whole, and
    // a fitting target is uploaded again even if it hasn't changed.
    state.uploaded_height_serial = kNeverSerial;
    state.uploaded_target_serial = 0;
  }
  if (stock_upload_plan::target_fits(target, grid.cols, grid.rows) && target->serial != state.uploaded_target_serial) {
    plan.upload_target = true;
    state.uploaded_target_serial = target->serial;
  }

  if (state.uploaded_height_serial != grid.height_serial) {
    // A partial upload is only right on top of the exact grid it was cut from. If the textures
    // hold serial 7 and the rectangle covers the changes since 8, the whole grid has to travel.
    if (grid.partial && state.uploaded_height_serial == grid.previous_uploaded_serial &&
        !plan.recreate_grid_textures) {
      const GridSnapshot::Partial p = *grid.partial;
      plan.upload = GridUpload::partial;
      plan.cells = p;
      const std::uint64_t block = std::max<std::uint64_t>(grid.coarse_block, 1);
      // An empty rectangle must be kept out, since subtracting 1 from an unsigned 0 would wrap
      // around.
      if (p.width > 0 && p.height > 0) {
        const std::uint64_t cx0 = p.x / block;
        // The end is the block of the last changed cell plus one. With blocks of 8, cells 10 to 19
        // give coarse cells 1 up to but not including 3.
        const std::uint64_t cx1 = std::min((p.x + p.width - 1) / block + 1, grid.coarse_cols);
        const std::uint64_t cy0 = p.y / block;
        const std::uint64_t cy1 = std::min((p.y + p.height - 1) / block + 1, grid.coarse_rows);
        if (cx1 > cx0 && cy1 > cy0) plan.coarse = CellBox{cx0, cy0, cx1, cy1};
      }
      // The changed rectangle grows by 10 cells on each side within the grid. The comparison comes
      // before the subtraction because an unsigned 4 - 10 would wrap instead of stopping at 0.
      const CellBox grown{p.x > 10 ? p.x - 10 : 0, p.y > 10 ? p.y - 10 : 0, std::min(grid.cols, p.x + p.width + 10),
                          std::min(grid.rows, p.y + p.height + 10)};
      const sim3d::PixelRect r = stock_upload_plan::redraw_pixels(grid, grown, uniforms.view, w, h);
      // A change that lies off screen is still uploaded, but the cached drawing is kept.
      if (r.width > 0 && r.height > 0) {
        plan.redraw = StockRedraw::scissored;
        plan.scissor = r;
      }
    } else {
      plan.upload = GridUpload::full;
      plan.redraw = StockRedraw::full;
    }
    state.uploaded_height_serial = grid.height_serial;
  }

  if (w > 0 && h > 0) {
    if (state.cache_width == w && state.cache_height == h && state.cache_valid) {
      // Any differing byte, be it from camera, tolerance, theme or target serial, makes the cached
      // picture stale. This comes after the upload step so that a full redraw replaces a scissored
      // one.
      if (std::memcmp(&state.cache_key, &uniforms, sizeof(HeightUniforms)) != 0) {
        state.cache_key = uniforms;
        plan.redraw = StockRedraw::full;
      }
    } else {
      plan.recreate_cache = true;
      state.cache_width = w;
      state.cache_height = h;
      state.cache_key = uniforms;
      state.cache_valid = true;
      plan.redraw = StockRedraw::full;
    }
  }
  // A rectangle planned earlier may have been overruled by a full redraw, so it is cleared to keep
  // the plan consistent.
  if (plan.redraw != StockRedraw::scissored) plan.scissor = {};
  return plan;
}

sim3d::PixelRect callback_viewport(const MaterialRemovalStockCallback& call, int screen_width, int screen_height) {
  return sim3d::viewport_px(call.rect[0], call.rect[1], call.rect[2], call.rect[3], screen_width, screen_height,
                            call.pixels_per_point);
}

std::optional<TargetRef> callback_target(const MaterialRemovalStockCallback& call) {
  if (!call.target) return std::nullopt;
  // The shorter of the two lists counts, so a target with lists of unequal length never claims
  // cells that one of them lacks.
  return TargetRef{call.target->serial, std::min(call.target->lo.size(), call.target->hi.size())};
}

HeightUniforms callback_uniforms(const MaterialRemovalStockCallback& call, const sim3d::PixelRect& viewport) {
  HeightUniformInput in;
  in.view = sim3d::view_uniforms(call.projection, call.depth_min, call.depth_max, viewport, call.pixels_per_point);
  // The grid is only borrowed for the call below, which copies the numbers it needs into the
  // returned block.
  in.grid = &call.grid;
  in.target = callback_target(call);
  in.tolerance = call.tolerance;
  in.ball_radius = call.ball_radius;
  in.dark = call.dark;
  return height_uniforms(in);
}

}  // namespace app::sim::material_removal
