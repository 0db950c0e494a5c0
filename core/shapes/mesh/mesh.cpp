/*
 * Builds, measures and simplifies triangle meshes held as a point list and triples of point
 * numbers. Mesh::create checks the numbers once and the other methods index without checking, so
 * code that changes either list must keep each number below the point count. Simplifying merges
 * the points that share a grid cell, points the triangles at the merged points, and then drops
 * what is unused.
 */
#include "core/shapes/mesh/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace core::mesh {

namespace {

// Marks a point that has no new number yet. New numbers count up from 0, so it stays distinct
// while fewer than 4294967295 points are kept.
constexpr std::uint32_t kUnassigned = std::numeric_limits<std::uint32_t>::max();

// Float to 32-bit integer, truncated toward zero; out-of-range values
// saturate and NaN gives 0.
std::int32_t saturating_i32(float v) {
  if (std::isnan(v)) return 0;
  // The bound is 2^31, since the largest 32-bit integer has no exact float. Casting a value
  // outside the range would be undefined behaviour.
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

struct Cell {
  std::int32_t x, y, z;
  bool operator==(const Cell&) const = default;
};

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

struct CellHash {
  std::size_t operator()(const Cell& c) const {
    // Going through the unsigned type keeps a negative coordinate from filling the upper 32 bits
    // with ones.
    std::uint64_t h = static_cast<std::uint32_t>(c.x);
    h = mix(h * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint32_t>(c.y));
    h = mix(h * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint32_t>(c.z));
    return static_cast<std::size_t>(h);
  }
};

struct TriangleHash {
  std::size_t operator()(const Triangle& t) const {
    std::uint64_t h = mix((static_cast<std::uint64_t>(t[0]) << 32) | t[1]);
    return static_cast<std::size_t>(mix(h ^ t[2]));
  }
};

// Sums are kept in double so that adding many floats loses little precision.
struct Cluster {
  double sum[3] = {0.0, 0.0, 0.0};
  std::uint64_t count = 0;
};

}  // namespace

core_types::Result<Mesh> Mesh::create(std::vector<Vec3> positions, std::vector<Triangle> triangles) {
  const std::size_t n = positions.size();
  for (const Triangle& t : triangles) {
    if (t[0] >= n || t[1] >= n || t[2] >= n) {
      std::uint32_t largest = std::max({t[0], t[1], t[2]});
      return core_types::Error("A triangle uses corner " + std::to_string(largest) + " but the mesh has only " +
                               std::to_string(n) + " points");
    }
  }
  return Mesh(std::move(positions), std::move(triangles));
}

Vec3 Mesh::face_normal(std::size_t i) const {
  const Triangle& t = triangles_[i];
  const Vec3& a = positions_[t[0]];
  const Vec3& b = positions_[t[1]];
  const Vec3& c = positions_[t[2]];
  const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

std::optional<Bounds3> bounds_of(const std::vector<Vec3>& points) {
  if (points.empty()) return std::nullopt;
  // A NaN here gives way to the first number found on that axis; an axis that is NaN in every
  // point stays NaN.
  Bounds3 b{points.front(), points.front()};
  for (const Vec3& p : points) {
    for (int k = 0; k < 3; ++k) {
      // fmin/fmax return the number when one side is NaN.
      b.min[k] = std::fmin(b.min[k], p[k]);
      b.max[k] = std::fmax(b.max[k], p[k]);
    }
  }
  return b;
}

std::optional<Bounds3> Mesh::bounds() const {
  if (triangles_.empty()) return std::nullopt;
  return bounds_of(positions_);
}

void Mesh::remove_unused_positions() {
  std::vector<std::uint32_t> renumber(positions_.size(), kUnassigned);
  std::vector<Vec3> kept;
  for (Triangle& t : triangles_) {
    for (std::uint32_t& corner : t) {
      // Triangle {3, 1, 3} becomes {0, 1, 0}, with old points 3 and 1 kept in that order. The
      // point has to be copied before the corner is overwritten, as the old number is its index.
      std::uint32_t& to = renumber[corner];
      if (to == kUnassigned) {
        to = static_cast<std::uint32_t>(kept.size());
        kept.push_back(positions_[corner]);
      }
      corner = to;
    }
  }
  positions_ = std::move(kept);
}

Mesh Mesh::decimated(std::size_t target) const {
  if (triangles_.size() <= target || positions_.empty()) return *this;

  const Bounds3 box = *bounds_of(positions_);
  float extent = 0.0f;
  for (int k = 0; k < 3; ++k) extent = std::fmax(extent, box.max[k] - box.min[k]);
  // Keeps the cell size above zero when all points coincide, which would otherwise divide 0 by 0.
  extent = std::fmax(extent, 1e-12f);

  // A flat sheet of k by k cells has about 2k² triangles, so a target of 200 starts with 10 cells
  // along the longest side.
  float divisor = std::fmax(std::sqrt(static_cast<float>(target) / 2.0f), 2.0f);

  Mesh result;
  for (int pass = 0; pass < 12; ++pass) {
    const float cell_size = extent / divisor;

    std::unordered_map<Cell, std::uint32_t, CellHash> cell_cluster;
    cell_cluster.reserve(std::min<std::size_t>(positions_.size(), 1u << 20));
    std::vector<Cluster> clusters;
    std::vector<std::uint32_t> cluster_of(positions_.size());
    for (std::size_t i = 0; i < positions_.size(); ++i) {
      const Vec3& p = positions_[i];
      Cell cell{saturating_i32((p[0] - box.min[0]) / cell_size), saturating_i32((p[1] - box.min[1]) / cell_size),
                saturating_i32((p[2] - box.min[2]) / cell_size)};
      // The number offered is the cluster count before the new cluster is added, so it equals that
      // cluster's index.
      auto [it, inserted] = cell_cluster.try_emplace(cell, static_cast<std::uint32_t>(clusters.size()));
      if (inserted) clusters.emplace_back();
      Cluster& c = clusters[it->second];
      for (int k = 0; k < 3; ++k) c.sum[k] += static_cast<double>(p[k]);
      ++c.count;
      cluster_of[i] = it->second;
    }

    std::vector<Vec3> points;
    points.reserve(clusters.size());
    for (const Cluster& c : clusters) {
      const double n = static_cast<double>(std::max<std::uint64_t>(c.count, 1));
      points.push_back({static_cast<float>(c.sum[0] / n), static_cast<float>(c.sum[1] / n),
                        static_cast<float>(c.sum[2] / n)});
    }

    std::vector<Triangle> kept;
    std::unordered_set<Triangle, TriangleHash> seen;
    for (const Triangle& t : triangles_) {
      Triangle mapped{cluster_of[t[0]], cluster_of[t[1]], cluster_of[t[2]]};
      // Two corners in one cell leave a line or a point, so the triangle is dropped.
      if (mapped[0] == mapped[1] || mapped[1] == mapped[2] || mapped[0] == mapped[2]) continue;
      // Only the sorted copy is compared, so {0, 1, 2} and {2, 1, 0} count as the same while the
      // one kept retains its winding.
      Triangle key = mapped;
      std::sort(key.begin(), key.end());
      if (!seen.insert(key).second) continue;
      kept.push_back(mapped);
    }

    result = Mesh(std::move(points), std::move(kept));
    result.remove_unused_positions();
    if (result.triangles_.size() <= target) return result;
    // Each try has cells 25% larger, as in 10, 8, 6.4 cells per side. The minimum of 2 holds for
    // the first try only, so later cells can outgrow the box and leave no triangles.
    divisor *= 0.8f;
  }
  return result;
}

}  // namespace core::mesh
