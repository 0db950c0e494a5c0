// The stock ray march run on the CPU from the shader's own source.

#include "app/gfx/stock_march_cpu.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim/material_removal/sweep.hpp"
#include "app/model/sim/material_removal/tool_stamps.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "core_types/units.hpp"

namespace app::gfx::stock_march_cpu {
namespace stock_march_tests {

namespace mr = sim::material_removal;
using core_types::units::ReferencePoint;
using core_types::units::Unit;

constexpr int kViewport = 64;

mr::MaterialRemovalSimulator board(float size, float thickness) {
  mr::MaterialRemovalSimulator sim;
  mr::size_for_material(sim, size, size, thickness, ReferencePoint::BottomLeft, Unit::Millimeter);
  mr::allocate_heightmap(sim);
  return sim;
}

void cut(mr::MaterialRemovalSimulator& sim, sim::Vec3 a, sim::Vec3 b, float diameter) {
  sim::ToolpathSegment s;
  s.kind = sim::SimMoveKind::Linear;
  s.start = a;
  s.end = b;
  s.tool_diameter = diameter;
  auto stamp = mr::stamp_for(sim, s, 0.0f, 1.0f);
  ASSERT_TRUE(stamp);
  (void)mr::apply_stamps(sim, {*stamp});
}

// A camera looking at the middle of the stock with the orientation `q`,
// fitting the stock into the 64-pixel viewport.
sim3d::Projection camera(const mr::MaterialRemovalSimulator& sim, sim3d::Quatf q) {
  sim3d::Projection p;
  p.orbit_quat = q;
  p.center = {sim.origin[0] + sim.extent[0] / 2.0f, sim.origin[1] + sim.extent[1] / 2.0f, -sim.thickness / 2.0f};
  p.scale = static_cast<float>(kViewport) / (std::max(sim.extent[0], sim.extent[1]) * 1.25f);
  return p;
}

// The grid, target and uniforms of one drawing, kept together because the
// march points into them.
struct Drawing {
  mr::GridSnapshot grid;
  std::optional<mr::TargetSurface> target;
  mr::HeightUniforms uniforms;
  StockMarch march;

  Drawing(mr::MaterialRemovalSimulator& sim, const sim3d::Projection& p, bool dark,
          std::optional<mr::TargetSurface> target_surface = std::nullopt, float tolerance = 0.1f) {
    mr::update_coarse(sim);
    grid = mr::hand_over(sim);
    target = std::move(target_surface);
    const auto [depth_min, depth_max] =
        mr::stock_depth_range(p, std::nullopt, sim.origin[0], sim.origin[1], sim.extent[0], sim.extent[1],
                              sim.thickness);
    mr::HeightUniformInput in;
    in.view = sim3d::view_uniforms(p, depth_min, depth_max, {0, 0, kViewport, kViewport}, 1.0f);
    in.grid = &grid;
    if (target) in.target = mr::TargetRef{target->serial, grid.cols * grid.rows};
    in.tolerance = tolerance;
    in.dark = dark;
    uniforms = mr::height_uniforms(in);
    march = stock_march_of(uniforms, grid, target ? &*target : nullptr);
  }
  Drawing(const Drawing&) = delete;
};

vec3 wood(bool dark, float removed, float ndotl) {
  const vec3 surface = dark ? vec3(0.76f, 0.64f, 0.48f) : vec3(0.86f, 0.74f, 0.56f);
  const vec3 deep = dark ? vec3(0.58f, 0.46f, 0.34f) : vec3(0.70f, 0.56f, 0.40f);
  return mix(surface, deep, removed * 0.72f) * (0.74f + 0.26f * ndotl);
}

void expect_rgb(const vec4& got, const vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
  EXPECT_EQ(got.w, 1.0f);
}

TEST(StockMarch, TopViewOverUncutStockTakesTheVerticalCaseInTheSurfaceColour) {
  const float ndotl = 0.80f / std::sqrt(0.35f * 0.35f + 0.48f * 0.48f + 0.80f * 0.80f);
  EXPECT_NEAR(ndotl, 0.803f, 1e-3f);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    mr::MaterialRemovalSimulator sim = board(40.0f, 12.0f);
    Drawing d(sim, camera(sim, {0.0f, 0.0f, 0.0f, 1.0f}), dark);
    int hits = 0;
    for (int y = 0; y < kViewport; y += 3) {
      for (int x = 0; x < kViewport; x += 3) {
        const Shaded s = d.march.shade_viewport_pixel(x, y);
        if (!s.hit) continue;
        ++hits;
        ASSERT_TRUE(s.ray.vertical);
        EXPECT_FLOAT_EQ(s.p.z, 0.0f);
        EXPECT_FLOAT_EQ(s.normal.x, 0.0f);
        EXPECT_FLOAT_EQ(s.normal.y, 0.0f);
        EXPECT_FLOAT_EQ(s.normal.z, 1.0f);
        EXPECT_NEAR(s.ndotl, ndotl, 1e-5f);
        expect_rgb(s.colour, wood(dark, 0.0f, ndotl));
      }
    }
    // The stock covers 80 % of the view each way.
    EXPECT_GT(hits, 300);
    // Outside the stock: no colour and the far depth.
    const Shaded corner = d.march.shade_viewport_pixel(0, 0);
    EXPECT_FALSE(corner.hit);
    EXPECT_EQ(corner.depth, 2.0f);
    EXPECT_EQ(corner.colour.w, 0.0f);
  }
}

TEST(StockMarch, AThroughCutSlotIsNeverSolidAndTheBottomIsNeverSeenFromAbove) {
  mr::MaterialRemovalSimulator sim = board(40.0f, 12.0f);
  cut(sim, {8.0f, 20.0f, -13.0f}, {32.0f, 20.0f, -13.0f}, 6.0f);
  const sim3d::Projection top = camera(sim, {0.0f, 0.0f, 0.0f, 1.0f});
  Drawing d(sim, top, true);
  for (float x = 12.0f; x <= 28.0f; x += 1.3f) {
    for (float y = 18.5f; y <= 21.5f; y += 0.5f) {
      for (float z = 0.5f; z >= -12.5f; z -= 0.25f) {
        ASSERT_FALSE(d.march.in_solid(vec3(x, y, z))) << x << "," << y << "," << z;
      }
    }
  }
  // The slot's middle seen straight down: the ray passes through.
  EXPECT_FALSE(d.march.shade_viewport_pixel(kViewport / 2, kViewport / 2).hit);

  // Seen at a slant from above, nothing is drawn as the bottom face.
  const float s = std::sin(0.35f), c = std::cos(0.35f);
  Drawing slanted(sim, camera(sim, {s, 0.0f, 0.0f, c}), true);
  int hits = 0;
  for (int y = 0; y < kViewport; ++y) {
    for (int x = 0; x < kViewport; ++x) {
      const Shaded px = slanted.march.shade_viewport_pixel(x, y);
      if (!px.hit) continue;
      ++hits;
      ASSERT_FALSE(px.below) << x << "," << y;
      ASSERT_LE(px.ray.steps, 480);
      if (!px.ray.vertical) {
        ASSERT_EQ(px.ray.bisections, 8);
      }
    }
  }
  EXPECT_GT(hits, 1000);
}

TEST(StockMarch, FromBelowTheBottomFacesDownAndIsNeverDeviationColoured) {
  mr::MaterialRemovalSimulator sim = board(40.0f, 12.0f);
  mr::TargetSurface target;
  target.lo.assign(sim.cell_count(), -1.0f);
  target.hi.assign(sim.cell_count(), -1.0f);
  target.serial = 7;
  Drawing d(sim, camera(sim, {1.0f, 0.0f, 0.0f, 0.0f}), false, std::move(target));
  ASSERT_EQ(d.uniforms.target_info[0], 1.0f);
  const Shaded s = d.march.shade_viewport_pixel(kViewport / 2, kViewport / 2);
  ASSERT_TRUE(s.hit);
  EXPECT_TRUE(s.below);
  EXPECT_FLOAT_EQ(s.p.z, -12.0f);
  EXPECT_FLOAT_EQ(s.normal.z, -1.0f);
  EXPECT_FALSE(s.deviation);
  expect_rgb(s.colour, wood(false, 1.0f, 0.0f));
}

TEST(StockMarch, AFlatEndMillWallStandsOnTheOutlineNotOnTheCells) {
  // A plunge of 6 mm across into 12 mm stock: its wall is the circle of
  // radius 3. The cells alone put it on a staircase up to half a cell off.
  mr::MaterialRemovalSimulator sim = board(20.0f, 12.0f);
  cut(sim, {10.0f, 10.0f, 0.0f}, {10.0f, 10.0f, -4.0f}, 6.0f);
  Drawing d(sim, camera(sim, {0.0f, 0.0f, 0.0f, 1.0f}), true);
  const float cell = sim.cell;
  float worst_surface = 0.0f, worst_cells = 0.0f;
  for (int i = 0; i < 24; ++i) {
    const float a = 6.2831853f * (static_cast<float>(i) + 0.37f) / 24.0f;
    // The radius where the surface first rises above the floor, walking out.
    auto crossing = [&](bool drawn) {
      for (float r = 2.0f; r < 4.0f; r += cell / 50.0f) {
        const float x = 10.0f + r * std::cos(a), y = 10.0f + r * std::sin(a);
        const float z = drawn ? d.march.surface_z(x, y) : d.march.height_at(x, y);
        if (z > -2.0f) return r;
      }
      return 4.0f;
    };
    worst_surface = std::max(worst_surface, std::fabs(crossing(true) - 3.0f));
    worst_cells = std::max(worst_cells, std::fabs(crossing(false) - 3.0f));
  }
  EXPECT_LT(worst_surface, 0.1f * cell);
  EXPECT_GT(worst_cells, 0.2f * cell);
}

TEST(StockMarch, DeviationColoursFollowTheTargetBand) {
  // Uncut stock over a model whose surface lies at -0.05: within a
  // tolerance of 0.1 it is on target; a model at -1.0 leaves 10 tolerances
  // of material on, the full blue; a model above the stock top is cut too
  // deep: red, a little past the first step (0.35 strength at the
  // tolerance, full at 10 tolerances).
  struct Case {
    float model_z;
    vec3 base;
  };
  const vec3 on(0.90f, 0.90f, 0.85f);
  for (const Case& c : {Case{-0.05f, on}, Case{-1.0f, vec3(0.16f, 0.42f, 0.85f)},
                        Case{0.15f, mix(on, vec3(0.86f, 0.20f, 0.12f), 0.35f + 0.65f * (0.05f / 0.9f))}}) {
    SCOPED_TRACE(c.model_z);
    mr::MaterialRemovalSimulator sim = board(40.0f, 12.0f);
    mr::TargetSurface target;
    target.lo.assign(sim.cell_count(), c.model_z);
    target.hi.assign(sim.cell_count(), c.model_z);
    Drawing d(sim, camera(sim, {0.0f, 0.0f, 0.0f, 1.0f}), true, std::move(target), 0.1f);
    const Shaded s = d.march.shade_viewport_pixel(kViewport / 2, kViewport / 2);
    ASSERT_TRUE(s.hit);
    EXPECT_TRUE(s.deviation);
    expect_rgb(s.colour, c.base * (0.45f + 0.55f * s.ndotl));
  }
}

TEST(StockMarch, DeviationLeavesCellsWithoutAModelInWood) {
  mr::MaterialRemovalSimulator sim = board(40.0f, 12.0f);
  mr::TargetSurface target;
  target.lo.assign(sim.cell_count(), mr::kNoTarget);
  target.hi.assign(sim.cell_count(), mr::kNoTarget);
  Drawing d(sim, camera(sim, {0.0f, 0.0f, 0.0f, 1.0f}), true, std::move(target));
  const Shaded s = d.march.shade_viewport_pixel(kViewport / 2, kViewport / 2);
  ASSERT_TRUE(s.hit);
  EXPECT_FALSE(s.deviation);
  expect_rgb(s.colour, wood(true, 0.0f, s.ndotl));
}

}  // namespace stock_march_tests
}  // namespace app::gfx::stock_march_cpu
