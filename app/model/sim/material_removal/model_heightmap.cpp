/*
 * Projects triangle meshes onto a grid seen from above and keeps the highest z at each cell
 * centre. The vertices are first moved into grid units on worker threads, then the triangles are
 * sorted into bands of rows, and workers take the bands one at a time from a shared counter. A
 * band is written by one worker, so the heights need no lock. Failure and cancelling travel
 * through atomic flags that the workers check before taking another band. Several models are
 * raised into the same map one after another, and the maximum makes their order irrelevant.
 */
#include "app/model/sim/material_removal/model_heightmap.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "core/gcode/text/indexed_workers.hpp"

namespace app::sim::material_removal {

namespace {

// What either build of the height map says when a worker fails.
constexpr const char* kHeightMapFailed = "The model height map could not be built.";

using GridPoint = std::array<double, 3>;

// The result is at least 1, since hardware_concurrency may return 0 when it cannot tell and raise
// divides by this count.
std::uint64_t core_count(const RaiseOptions& options) {
  if (options.cores > 0) return options.cores;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// The clamped index range [first, last] of the cell centres c + 0.5 lying in
// [lo, hi]; empty when first > last.
struct IndexRange {
  std::int64_t first = 0;
  std::int64_t last = -1;
};

// Both ends count. For lo 0.5, hi 3.5 and six cells, ceil(0) to floor(3) gives 0 to 3; for lo = hi
// = 2.2, ceil(1.7) = 2 exceeds floor(1.7) = 1 and the range is empty. Clamping happens on doubles,
// before the casts, so far-off coordinates cannot overflow the integers.
IndexRange centres_within(double lo, double hi, std::uint64_t count) {
  IndexRange r;
  const double a = std::max(std::ceil(lo - 0.5), 0.0);
  const double b = std::min(std::floor(hi - 0.5), static_cast<double>(count) - 1.0);
  if (!(a <= b)) return r;
  r.first = static_cast<std::int64_t>(a);
  r.last = static_cast<std::int64_t>(b);
  return r;
}

// A point where a row's centre line meets the triangle's outline, with x in cells.
struct Hit {
  double x = 0.0;
  double z = 0.0;
};

// Rasterises one triangle's rows of a band.
void raster_triangle(const GridPoint& a, const GridPoint& b, const GridPoint& c, std::int64_t row_from,
                     std::int64_t row_to, float* band, std::uint64_t band_first, std::uint64_t cols) {
  // For each row, the outermost crossings of the centre line with the three edges bound the
  // covered span, and z runs linearly between them. The caller must pass rows that belong to the
  // band, because the writes below are not checked.
  const GridPoint* corners[3] = {&a, &b, &c};
  for (std::int64_t row = row_from; row <= row_to; ++row) {
    const double y = static_cast<double>(row) + 0.5;
    bool any = false;
    Hit left, right;
    const auto take = [&](double x, double z) {
      if (!any) {
        left = right = Hit{x, z};
        any = true;
        return;
      }
      // With equal x the higher z wins, so a vertical face gives its top.
      if (x < left.x || (x == left.x && z > left.z)) left = Hit{x, z};
      if (x > right.x || (x == right.x && z > right.z)) right = Hit{x, z};
    };
    for (int e = 0; e < 3; ++e) {
      const GridPoint& p = *corners[e];
      const GridPoint& q = *corners[(e + 1) % 3];
      // The limits are inclusive, so a corner lying on the centre line is found through both of
      // its edges; taking it twice changes nothing.
      if (y < std::min(p[1], q[1]) || y > std::max(p[1], q[1])) continue;
      // A level edge on the centre line would divide by zero below, so both its ends are taken
      // instead.
      if (p[1] == q[1]) {
        take(p[0], p[2]);
        take(q[0], q[2]);
      } else {
        const double t = (y - p[1]) / (q[1] - p[1]);
        take(p[0] + t * (q[0] - p[0]), p[2] + t * (q[2] - p[2]));
      }
    }
    if (!any) continue;
    const IndexRange span = centres_within(left.x, right.x, cols);
    float* line = band + (static_cast<std::uint64_t>(row) - band_first) * cols;
    for (std::int64_t col = span.first; col <= span.last; ++col) {
      const double x = static_cast<double>(col) + 0.5;
      const double z = right.x > left.x ? left.z + (x - left.x) * (right.z - left.z) / (right.x - left.x)
                                        : std::max(left.z, right.z);
      const float zf = static_cast<float>(z);
      float& cell = line[col];
      // NaN marks an uncovered cell and compares false with everything, so it needs its own test.
      if (std::isnan(cell) || cell < zf) cell = zf;
    }
  }
}

}  // namespace

Heightmap Heightmap::empty(const HeightmapGrid& grid) {
  Heightmap map;
  map.grid = grid;
  map.heights.assign(grid.cols * grid.rows, std::numeric_limits<float>::quiet_NaN());
  return map;
}

core_types::Result<bool> Heightmap::raise(Heightmap& map, const std::vector<core::mesh::Vec3>& positions,
                                          const std::vector<core::mesh::Triangle>& triangles,
                                          const core::mesh::model::Affine3& transform,
                                          const HeightmapProgress& progress, const RaiseOptions& options) {
  // Asked before the early returns, so even a call with nothing to do can be cancelled.
  if (progress && !progress(0.0f)) return false;
  const HeightmapGrid& grid = map.grid;
  if (grid.cols == 0 || grid.rows == 0 || triangles.empty()) return true;
  if (map.heights.size() != grid.cols * grid.rows) {
    return core_types::Result<bool>::fail("The model height map does not match its grid.");
  }
  const std::uint64_t cores = core_count(options);

  // Placing the vertices.
  const std::size_t v_count = positions.size();
  std::vector<GridPoint> placed(v_count);
  const double ox = grid.origin[0];
  const double oy = grid.origin[1];
  const double cell = grid.cell;
  // Rounded up so that the chunks cover all vertices, with a minimum that keeps small meshes in
  // one chunk. For 50000 vertices and 4 cores, 12500 is raised to 20000, which makes 3 chunks.
  const std::size_t chunk = std::max<std::size_t>((v_count + cores - 1) / cores, 20000);
  const std::size_t chunks = (v_count + chunk - 1) / chunk;
  std::atomic<bool> failed{false};
  const auto place = [&](std::size_t k) {
    // An exception becomes a flag here, which raise turns into an error once the workers are done.
    try {
      const std::size_t end = std::min(v_count, (k + 1) * chunk);
      for (std::size_t i = k * chunk; i < end; ++i) {
        const auto& p = positions[i];
        double w[3];
        for (int r = 0; r < 3; ++r) {
          const auto& row = transform.linear[r];
          w[r] = static_cast<double>(row[0]) * p[0] + static_cast<double>(row[1]) * p[1] +
                 static_cast<double>(row[2]) * p[2] + static_cast<double>(transform.translation[r]);
        }
        // x and y become cell units, with centres at whole numbers plus 0.5, while z keeps its
        // world value.
        placed[i] = GridPoint{(w[0] - ox) / cell, (w[1] - oy) / cell, w[2]};
      }
    } catch (...) {
      failed = true;
    }
  };
  (void)core::gcode::run_indexed_on_workers(chunks, place, true);
  if (failed) return core_types::Result<bool>::fail(kHeightMapFailed);

  // Binning the triangles into bands of rows.
  const std::uint64_t band_count = (grid.rows + kHeightmapBandRows - 1) / kHeightmapBandRows;
  // A triangle that covers at least one row centre and one column centre by its bounding box, with
  // its rows already clamped to the grid.
  struct Listed {
    std::size_t triangle;
    std::int64_t row_first;
    std::int64_t row_last;
  };
  std::vector<Listed> usable;
  usable.reserve(triangles.size());
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const auto& tri = triangles[t];
    // A triangle with an index past the vertex list is left out; reading its corner would run off
    // the array.
    if (tri[0] >= v_count || tri[1] >= v_count || tri[2] >= v_count) continue;
    bool finite = true;
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const auto corner : tri) {
      const GridPoint& g = placed[corner];
      for (int a = 0; a < 3; ++a) finite = finite && std::isfinite(g[a]);
      for (int a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], g[a]);
        hi[a] = std::max(hi[a], g[a]);
      }
    }
    if (!finite) continue;
    const IndexRange rows = centres_within(lo[1], hi[1], grid.rows);
    const IndexRange cols = centres_within(lo[0], hi[0], grid.cols);
    if (rows.first > rows.last || cols.first > cols.last) continue;
    usable.push_back(Listed{t, rows.first, rows.last});
  }
  // Counting first lets each band's list be reserved at its exact size. A triangle on rows 30 to
  // 70 is counted in bands 0, 1 and 2.
  std::vector<std::size_t> per_band(band_count, 0);
  for (const Listed& l : usable) {
    for (auto b = static_cast<std::uint64_t>(l.row_first) / kHeightmapBandRows;
         b <= static_cast<std::uint64_t>(l.row_last) / kHeightmapBandRows; ++b) {
      ++per_band[b];
    }
  }
  std::vector<std::vector<std::size_t>> bands(band_count);
  for (std::uint64_t b = 0; b < band_count; ++b) bands[b].reserve(per_band[b]);
  for (std::size_t i = 0; i < usable.size(); ++i) {
    const Listed& l = usable[i];
    for (auto b = static_cast<std::uint64_t>(l.row_first) / kHeightmapBandRows;
         b <= static_cast<std::uint64_t>(l.row_last) / kHeightmapBandRows; ++b) {
      bands[b].push_back(i);
    }
  }

  // Rasterising, band by band, from a shared sequence.
  std::mutex next_mutex;
  std::uint64_t next_band = 0;
  std::atomic<std::uint64_t> bands_done{0};
  std::atomic<bool> cancel{false};
  const std::uint64_t workers = std::min(band_count, cores);
  const auto rasterise = [&](std::size_t) {
    try {
      while (!cancel && !failed) {
        std::uint64_t b = 0;
        {
          std::lock_guard<std::mutex> lock(next_mutex);
          if (next_band >= band_count) return;
          b = next_band++;
        }
        const std::uint64_t first = b * kHeightmapBandRows;
        const std::uint64_t last = std::min(grid.rows, first + kHeightmapBandRows) - 1;
        // Bands cover separate parts of the heights, which is what lets the workers write without
        // a lock.
        float* band = map.heights.data() + first * grid.cols;
        for (const std::size_t i : bands[b]) {
          const Listed& l = usable[i];
          const auto& tri = triangles[l.triangle];
          // The rows are clipped to this band; the rest of the triangle is drawn by the workers
          // that take its other bands.
          raster_triangle(placed[tri[0]], placed[tri[1]], placed[tri[2]],
                          std::max<std::int64_t>(l.row_first, static_cast<std::int64_t>(first)),
                          std::min<std::int64_t>(l.row_last, static_cast<std::int64_t>(last)), band, first,
                          grid.cols);
        }
        if (options.after_band) options.after_band(b);
        // Counts finished bands, not the band number, as bands may finish out of order.
        const std::uint64_t done = ++bands_done;
        if (progress && !progress(static_cast<float>(done) / static_cast<float>(band_count))) cancel = true;
      }
    } catch (...) {
      failed = true;
    }
  };
  (void)core::gcode::run_indexed_on_workers(workers, rasterise, true);
  // A failure takes precedence over a cancel. A progress call that refuses the very last band also
  // returns false, although every band is then drawn.
  if (failed) return core_types::Result<bool>::fail(kHeightMapFailed);
  return !cancel.load();
}

core_types::Result<std::optional<Heightmap>> Heightmap::of_models(
    const std::vector<core::mesh::model::Model3d>& models, const HeightmapGrid& grid,
    const HeightmapProgress& progress, float thickness, const RaiseOptions& options) {
  Heightmap map = empty(grid);
  // At least 1, so an empty model list does not divide by zero.
  const float n = static_cast<float>(std::max<std::size_t>(models.size(), 1));
  for (std::size_t i = 0; i < models.size(); ++i) {
    const auto& model = models[i];
    const float base = static_cast<float>(i);
    // Squeezes one model's 0..1 into its share of the whole: the second of two models runs from
    // 0.5 to 1.
    const HeightmapProgress own = [&](float f) { return !progress || progress((base + f) / n); };
    const core::mesh::Mesh& mesh = model.mesh.mesh();
    auto raised = raise(map, mesh.positions(), mesh.triangles(), model.transform(thickness), own, options);
    if (!raised.ok()) return raised.error();
    if (!raised.value()) return std::optional<Heightmap>{};
  }
  // With no models this is the one progress call, and it can still cancel.
  if (progress && !progress(1.0f)) return std::optional<Heightmap>{};
  return std::optional<Heightmap>{std::move(map)};
}

}  // namespace app::sim::material_removal
