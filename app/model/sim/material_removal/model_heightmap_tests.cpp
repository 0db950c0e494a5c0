/*
 * Raises small hand-made meshes into grids of unit cells and compares the heights, the progress
 * fractions and the outcome of cancelling or failing. With the identity transform and the origin
 * at 0, vertex coordinates are grid coordinates, so the expected cells can be read off the
 * corners. Most tests call raise directly; those with models go through of_models, which adds the
 * model transform and the combined progress. Callbacks that may run on several threads collect
 * their values under a mutex.
 */
#include "app/model/sim/material_removal/model_heightmap.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/shapes/mesh/mesh.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core_types/units.hpp"

namespace app::sim::material_removal {
namespace model_heightmap_tests {

using core::mesh::Triangle;
using core::mesh::Vec3;
using core::mesh::model::Affine3;

const Affine3 kIdentity{{Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}}, Vec3{}};

// The origin stays at its default (0, 0), so cell (c, r) has its centre at (c + 0.5, r + 0.5).
HeightmapGrid unit_grid(std::uint64_t cols, std::uint64_t rows) {
  HeightmapGrid g;
  g.cols = cols;
  g.rows = rows;
  g.cell = 1.0f;
  return g;
}

// A flat square at height z covering [x0, x1] × [y0, y1].
void square(std::vector<Vec3>& p, std::vector<Triangle>& t, float x0, float y0, float x1, float y1, float z) {
  // Indices start after the vertices already present, so several squares can share one mesh.
  const auto base = static_cast<std::uint32_t>(p.size());
  p.insert(p.end(), {Vec3{x0, y0, z}, Vec3{x1, y0, z}, Vec3{x1, y1, z}, Vec3{x0, y1, z}});
  // The cut runs from (x0, y0) to (x1, y1): the first triangle holds the low-y, high-x half, the
  // second the other half.
  t.push_back({base, base + 1, base + 2});
  t.push_back({base, base + 2, base + 3});
}

bool all_nan(const Heightmap& m) {
  for (float h : m.heights) {
    if (!std::isnan(h)) return false;
  }
  return true;
}

// With no models raise is not called, so the final 1 is the one fraction seen, and refusing it
// gives an empty optional rather than an error.
TEST(ModelHeightmap, EmptyModelListGivesAllNaNAfterTheLastProgress) {
  std::vector<float> seen;
  const auto result = Heightmap::of_models({}, unit_grid(5, 4), [&](float f) { seen.push_back(f); return true; }, 10.0f);
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result.value());
  EXPECT_EQ(result.value()->heights.size(), 20u);
  EXPECT_TRUE(all_nan(*result.value()));
  EXPECT_EQ(seen, (std::vector<float>{1.0f}));
  const auto refused =
      Heightmap::of_models({}, unit_grid(5, 4), [](float) { return false; }, 10.0f);
  ASSERT_TRUE(refused.ok());
  EXPECT_FALSE(refused.value());
}

// The bands hold 32, 32, 32 and 4 rows, so the fractions go up in quarters after the starting 0.
TEST(ModelHeightmap, HundredRowsMakeFourBands) {
  std::vector<Vec3> p;
  std::vector<Triangle> t;
  square(p, t, 0.0f, 0.0f, 4.0f, 100.0f, -1.0f);
  Heightmap map = Heightmap::empty(unit_grid(4, 100));
  std::mutex m;
  std::vector<float> seen;
  RaiseOptions options;
  options.cores = 3;
  const auto done = Heightmap::raise(map, p, t, kIdentity, [&](float f) {
    std::lock_guard<std::mutex> lock(m);
    seen.push_back(f);
    return true;
  }, options);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(done.value());
  // Workers may report in any order, so the fractions are sorted before comparing.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
  for (float h : map.heights) EXPECT_EQ(h, -1.0f);
}

TEST(ModelHeightmap, OverlappingMeshesKeepTheHigherSurface) {
  std::vector<Vec3> p;
  std::vector<Triangle> t;
  square(p, t, 0.0f, 0.0f, 6.0f, 6.0f, -3.0f);
  square(p, t, 2.0f, 2.0f, 4.0f, 4.0f, -1.0f);
  square(p, t, 0.0f, 0.0f, 3.0f, 3.0f, -5.0f);
  Heightmap map = Heightmap::empty(unit_grid(8, 8));
  ASSERT_TRUE(Heightmap::raise(map, p, t, kIdentity, nullptr).value());
  // Heights are stored row by row. The centre of (3, 3) is at 3.5, inside the 2..4 square, while
  // that of (6, 6) is at 6.5, beyond the largest square.
  const auto at = [&](int c, int r) { return map.heights[r * 8 + c]; };
  EXPECT_EQ(at(0, 0), -3.0f);
  EXPECT_EQ(at(2, 2), -1.0f);
  EXPECT_EQ(at(3, 3), -1.0f);
  EXPECT_EQ(at(5, 5), -3.0f);
  EXPECT_TRUE(std::isnan(at(6, 6)));
}

TEST(ModelHeightmap, RowsAndColumnsAreTakenAtCellCentres) {
  struct Case {
    const char* name;
    std::vector<Vec3> corners;
    std::vector<std::pair<int, float>> row0;  // column and height; others NaN
  };
  const float nan = std::nanf("");
  // In the first case the height falls from -1 at x = 0.5 to -2 at x = 3.5, so column 1, with its
  // centre at 1.5, gets -1 - 1/3 = -4/3. At x = 2.2 the vertical triangle passes no column centre
  // and leaves the row uncovered.
  const std::vector<Case> cases = {
      // The lower edge lies on row 0's centre line: both its ends count, so
      // the span reaches from the centre of column 0 to that of column 3.
      {"horizontal edge on a row centre", {{0.5f, 0.5f, -1.0f}, {3.5f, 0.5f, -2.0f}, {2.0f, 5.0f, -1.0f}},
       {{0, -1.0f}, {1, -4.0f / 3.0f}, {2, -5.0f / 3.0f}, {3, -2.0f}, {4, nan}}},
      // A vertical triangle at x = 2.5 crosses row 0 at z = -3 and -1.5:
      // that column takes the higher.
      {"vertical triangle on a cell centre", {{2.5f, 0.0f, -4.0f}, {2.5f, 1.0f, -2.0f}, {2.5f, 0.0f, -1.0f}},
       {{1, nan}, {2, -1.5f}, {3, nan}}},
      {"vertical triangle between centres", {{2.2f, 0.0f, -4.0f}, {2.2f, 1.0f, -2.0f}, {2.2f, 0.0f, -1.0f}},
       {{1, nan}, {2, nan}, {3, nan}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heightmap map = Heightmap::empty(unit_grid(6, 6));
    ASSERT_TRUE(Heightmap::raise(map, c.corners, {{0, 1, 2}}, kIdentity, nullptr).value());
    for (const auto& [col, h] : c.row0) {
      if (std::isnan(h)) {
        // Row 0 comes first in the heights, so the column alone is the index.
        EXPECT_TRUE(std::isnan(map.heights[col])) << col;
      } else {
        EXPECT_NEAR(map.heights[col], h, 1e-6f) << col;
      }
    }
  }
}

TEST(ModelHeightmap, CancellingStopsWithNothing) {
  std::vector<Vec3> p;
  std::vector<Triangle> t;
  square(p, t, 0.0f, 0.0f, 4.0f, 100.0f, -1.0f);
  Heightmap map = Heightmap::empty(unit_grid(4, 100));
  int calls = 0;
  // Refusing the starting fraction returns before any vertex is placed, which leaves the map
  // untouched.
  auto at_start = Heightmap::raise(map, p, t, kIdentity, [&](float) { ++calls; return false; });
  ASSERT_TRUE(at_start.ok());
  EXPECT_FALSE(at_start.value());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(all_nan(map));

  RaiseOptions one;
  // A single worker takes the bands in order, so the list needs neither a lock nor sorting. It
  // accepts 0, refuses 0.25 after the first band and must not be asked again.
  one.cores = 1;
  std::vector<float> seen;
  auto at_band = Heightmap::raise(map, p, t, kIdentity, [&](float f) { seen.push_back(f); return f == 0.0f; }, one);
  ASSERT_TRUE(at_band.ok());
  EXPECT_FALSE(at_band.value());
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f}));
}

TEST(ModelHeightmap, FailingWorkerGivesNoMap) {
  std::vector<Vec3> p;
  std::vector<Triangle> t;
  square(p, t, 0.0f, 0.0f, 4.0f, 100.0f, -1.0f);
  Heightmap map = Heightmap::empty(unit_grid(4, 100));
  RaiseOptions options;
  options.cores = 4;
  // The throw happens on a worker thread and has to come back as an error result, not as an
  // exception out of raise.
  options.after_band = [](std::uint64_t band) {
    if (band == 2) throw std::runtime_error("test fault");
  };
  const auto raised = Heightmap::raise(map, p, t, kIdentity, nullptr, options);
  EXPECT_FALSE(raised.ok());
  EXPECT_FALSE(raised.error().message.empty());
}

TEST(ModelHeightmap, NonFiniteTrianglesArePassedOver) {
  std::vector<Vec3> p;
  std::vector<Triangle> t;
  square(p, t, 0.0f, 0.0f, 4.0f, 4.0f, -1.0f);
  // The x and y of this corner stay finite, so the test shows that a bad z alone drops the whole
  // triangle.
  p[1][2] = std::nanf("");  // a corner of the first triangle only
  Heightmap map = Heightmap::empty(unit_grid(4, 4));
  ASSERT_TRUE(Heightmap::raise(map, p, t, kIdentity, nullptr).value());
  EXPECT_TRUE(std::isnan(map.heights[3]));       // (3, 0): only in the first triangle
  EXPECT_EQ(map.heights[3 * 4 + 0], -1.0f);      // (0, 3): in the second
}

// A box of the given footprint and depth standing on the sheet.
core::mesh::model::Model3d box(float cx, float cy, float side, float depth) {
  // The three bits of i choose x, y and z, so vertex 5 is (1, 0, 1). The result is a unit cube,
  // which the model's size and centre then scale and place.
  std::vector<Vec3> p;
  for (int i = 0; i < 8; ++i) p.push_back({i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, i & 4 ? 1.0f : 0.0f});
  // Two triangles a face: bottom, top, then the sides at y = 0, y = 1, x = 0 and x = 1.
  std::vector<Triangle> t{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  auto mesh = core::mesh::Mesh::create(std::move(p), std::move(t));
  EXPECT_TRUE(mesh.ok());
  core::mesh::model::Model3d m;
  m.mesh = core::mesh::storage::MeshData(std::move(mesh).value());
  m.size = {side, side, depth};
  m.center = {cx, cy};
  return m;
}

TEST(ModelHeightmap, OverlappingModelsKeepTheHigherSurface) {
  // A low wide box on the stock bottom (top at -10 + 3 + 2 = -5) and a
  // small one whose top is the stock top.
  core::mesh::model::Model3d low = box(5.0f, 5.0f, 6.0f, 2.0f);
  low.zero = core::mesh::model::ModelZero::StockBottom;
  low.base_height = 3.0f;
  const core::mesh::model::Model3d high = box(5.0f, 5.0f, 2.0f, 1.0f);
  // Both orders must agree, since each cell keeps the maximum.
  for (const auto& models : {std::vector{low, high}, std::vector{high, low}}) {
    std::mutex m;
    std::vector<float> seen;
    const auto result = Heightmap::of_models(models, unit_grid(10, 10), [&](float f) {
      std::lock_guard<std::mutex> lock(m);
      seen.push_back(f);
      return true;
    }, 10.0f);
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result.value());
    const std::vector<float>& h = result.value()->heights;
    // The centre of cell (5, 5) is inside both boxes and takes the small one's top. That of (2,
    // 2), at 2.5, is inside the wide box alone, which spans 2 to 8.
    EXPECT_NEAR(h[5 * 10 + 5], 0.0f, 1e-5f);
    EXPECT_NEAR(h[2 * 10 + 2], -5.0f, 1e-5f);
    EXPECT_TRUE(std::isnan(h[0]));
    // Ten rows are one band, so each model reports its start and its end: 0 and 0.5, then 0.5 and
    // 1. The closing call of of_models adds the last 1.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f, 1.0f}));
  }
}

}  // namespace model_heightmap_tests
}  // namespace app::sim::material_removal
