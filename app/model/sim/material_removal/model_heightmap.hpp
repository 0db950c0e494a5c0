#pragma once
// The top surface of the project's 3D models rasterised onto a grid: each
// cell holds the highest model surface above its centre, NaN where no model
// covers it. Built on worker threads in bands of rows, with progress and
// cancelling between bands.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/shapes/mesh/mesh.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core_types/result.hpp"

namespace app::sim::material_removal {

struct HeightmapGrid {
  float origin[2] = {0.0f, 0.0f};
  std::uint64_t cols = 0;
  std::uint64_t rows = 0;
  float cell = 1.0f;
};

// Called with a fraction 0..1, possibly from several threads at once; false
// cancels.
using HeightmapProgress = std::function<bool(float)>;

inline constexpr std::uint64_t kHeightmapBandRows = 32;

// How `raise` may spread its work; `after_band` is called on the thread that
// rasterised each band (a throw there counts as that worker failing).
struct RaiseOptions {
  std::uint64_t cores = 0;  // 0: what the system reports
  std::function<void(std::uint64_t band)> after_band;
};

struct Heightmap {
  std::vector<float> heights;
  HeightmapGrid grid;

  static Heightmap empty(const HeightmapGrid& grid);

  // The map of all models, or nothing when cancelled. A worker that fails
  // makes the whole map fail: the caller keeps the map it had.
  static core_types::Result<std::optional<Heightmap>> of_models(
      const std::vector<core::mesh::model::Model3d>& models, const HeightmapGrid& grid,
      const HeightmapProgress& progress, float thickness, const RaiseOptions& options = {});

  // Raises every cell to the mesh's top above its centre. True when done,
  // false when cancelled; an error when a worker failed (the map is then
  // partly raised and must be dropped).
  static core_types::Result<bool> raise(Heightmap& map, const std::vector<core::mesh::Vec3>& positions,
                                        const std::vector<core::mesh::Triangle>& triangles,
                                        const core::mesh::model::Affine3& transform,
                                        const HeightmapProgress& progress, const RaiseOptions& options = {});
};

}  // namespace app::sim::material_removal
