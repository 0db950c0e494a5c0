/*
 * Packs camera, line and model values into the fixed layouts the shaders read, and works out the
 * lines of the stock box. No function keeps state, so each result depends only on its arguments. A
 * camera block is built first and then copied into the line and model blocks.
 */
#include "app/model/sim3d/gpu_blocks.hpp"

#include <algorithm>
#include <cmath>

namespace app::sim3d {
namespace {

struct GridRange {
  long long first = 0;
  long long last = -1;  // empty when last < first
};

// Gives the multiples of s within [lo, hi] as whole indices, with a slack of a thousandth of a
// step so that rounding does not drop a line on the border. For 0 to 100 at spacing 10 that is 0
// to 10, eleven lines.
GridRange grid_range(float lo, float hi, float s) {
  const double a = std::ceil(static_cast<double>(lo) / s - 0.001);
  const double b = std::floor(static_cast<double>(hi) / s + 0.001);
  // Tested before the casts, since converting NaN or infinity to an integer is undefined. A span
  // of exactly 2000 steps still passes.
  if (!std::isfinite(a) || !std::isfinite(b) || b - a > 2000.0) return {};
  return {static_cast<long long>(a), static_cast<long long>(b)};
}

}  // namespace

ViewUniforms view_uniforms(const Projection& p, float depth_min, float depth_max, const PixelRect& viewport,
                           float pixels_per_point) {
  ViewUniforms u;
  u.center = {p.center[0], p.center[1], p.center[2], 0.0f};
  u.orbit_quat = p.orbit_quat;
  u.scale_pcx_pcy_depth_min = {p.scale, p.pcx, p.pcy, depth_min};
  u.depth_max_viewport = {depth_max, static_cast<float>(std::max(viewport.width, 1)),
                          static_cast<float>(std::max(viewport.height, 1)), pixels_per_point};
  return u;
}

LineUniforms line_uniforms(const ViewUniforms& view, float depth_bias, float alpha, bool show_rapids) {
  return {view, {depth_bias, alpha, show_rapids ? 1.0f : 0.0f, 0.0f}};
}

std::vector<LinePass> line_passes(bool depth_tested, float hidden_alpha) {
  if (!depth_tested) return {{LineDepthTest::always, 1.0f}};
  std::vector<LinePass> passes;
  if (hidden_alpha > 0.0f) passes.push_back({LineDepthTest::greater, hidden_alpha});
  passes.push_back({LineDepthTest::less_equal, 1.0f});
  return passes;
}

std::size_t grown_capacity(std::size_t capacity, std::size_t n) {
  if (n <= capacity) return capacity;
  // Doubling from 1 finds the first power of two that holds n: 33 gives 64, and 3 gives 4, which
  // is then raised to 16.
  std::size_t c = 1;
  while (c < n) c <<= 1;
  return std::max<std::size_t>(16, c);
}

std::vector<LineInstance> stock_lines(const Vec3f& min, const Vec3f& max, float spacing, const Quatf& orientation,
                                      const StockColours& colours) {
  // std::max would hand a NaN first argument straight back, so NaN is replaced separately; the
  // lower bound also keeps grid_range from dividing by zero.
  const float s = std::isnan(spacing) ? 1e-6f : std::max(spacing, 1e-6f);
  const float x0 = min[0], y0 = min[1], z0 = min[2];
  const float x1 = max[0], y1 = max[1], z1 = max[2];
  std::vector<LineInstance> out;
  auto edge = [&](Vec3f a, Vec3f b) { out.push_back({a, b, colours.edge, 1.0f, 0}); };
  auto grid = [&](float p, Vec3f a, Vec3f b) {
    const bool axis = std::abs(p) < 0.001f;
    out.push_back({a, b, axis ? colours.axis : colours.grid, axis ? 2.0f : 1.0f, 0});
  };
  auto each = [&](float lo, float hi, auto&& emit) {
    const auto r = grid_range(lo, hi, s);
    // Multiplying the index instead of adding up steps keeps rounding errors from piling up along
    // the grid.
    for (long long i = r.first; i <= r.last; ++i) emit(s * static_cast<float>(i));
  };

  each(x0, x1, [&](float x) { grid(x, {x, y0, z1}, {x, y1, z1}); });
  each(y0, y1, [&](float y) { grid(y, {x0, y, z1}, {x1, y, z1}); });
  edge({x0, y0, z1}, {x1, y0, z1});
  edge({x1, y0, z1}, {x1, y1, z1});
  edge({x1, y1, z1}, {x0, y1, z1});
  edge({x0, y1, z1}, {x0, y0, z1});

  // A side faces the viewer when its rotated outward normal has a positive z; the small threshold
  // leaves out sides seen edge-on.
  auto faces = [&](const Vec3f& normal) { return view_rotate(orientation, normal)[2] > 0.001f; };
  // Sides in order: y0, y1, x0, x1, each when it faces the viewer.
  const std::array<std::pair<Vec3f, int>, 4> sides{{{{0, -1, 0}, 0}, {{0, 1, 0}, 1}, {{-1, 0, 0}, 2}, {{1, 0, 0}, 3}}};
  for (const auto& [normal, which] : sides) {
    if (!faces(normal)) continue;
    if (which < 2) {
      const float y = which == 0 ? y0 : y1;
      edge({x0, y, z1}, {x0, y, z0});
      edge({x1, y, z1}, {x1, y, z0});
      each(x0, x1, [&](float x) { grid(x, {x, y, z1}, {x, y, z0}); });
      edge({x0, y, z0}, {x1, y, z0});
    } else {
      const float x = which == 2 ? x0 : x1;
      edge({x, y0, z1}, {x, y0, z0});
      edge({x, y1, z1}, {x, y1, z0});
      each(y0, y1, [&](float y) { grid(y, {x, y, z1}, {x, y, z0}); });
      edge({x, y0, z0}, {x, y1, z0});
    }
  }
  return out;
}

ModelUniforms model_uniforms(const ViewUniforms& view, const std::array<Vec3f, 3>& a, const Vec3f& translation,
                             const Vec4f& color, float z_low, float z_high, float darkening) {
  ModelUniforms u;
  u.view = view;
  for (int r = 0; r < 3; ++r) u.m[r] = {a[r][0], a[r][1], a[r][2], translation[r]};
  // Cofactor matrix: entry (r, c) = (-1)^(r+c) minor(r, c).
  std::array<Vec3f, 3> cof{};
  for (int r = 0; r < 3; ++r) {
    // Taking the next two indices cyclically builds the cofactor sign in: for r = 0, c = 1 it
    // yields a12 * a20 - a10 * a22, already the negated minor.
    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3;
    for (int c = 0; c < 3; ++c) {
      const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  }
  const float det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
  // Cofactors are the determinant times the inverse transpose, so only its sign has to be undone
  // and a zero determinant needs no division.
  const float sign = det < 0.0f ? -1.0f : 1.0f;
  for (int r = 0; r < 3; ++r) u.n[r] = {sign * cof[r][0], sign * cof[r][1], sign * cof[r][2], 0.0f};
  u.color = color;
  u.tint = {z_low, z_high, darkening, 0.0f};
  return u;
}

}  // namespace app::sim3d
