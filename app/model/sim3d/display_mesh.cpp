/*
 * Turns a mesh into separate triangle vertices, each with its own normal, so neighbouring
 * triangles can disagree at a sharp edge. The build first lists the triangles around each point,
 * then sums the compatible ones for each corner. Lookups go through one shared cache, which is
 * handed the build as a callback.
 */
#include "app/model/sim3d/display_mesh.hpp"

#include <atomic>
#include <cmath>

namespace app::sim3d {
namespace {

constexpr float kSmoothCos = 0.81915206f;  // cos 35 degrees

std::atomic<std::uint64_t> g_next_display_id{1};

// The negated comparison also catches NaN, and the finite test catches a squared length that
// overflowed; both fall back to straight up.
Vec3f unit_or_up(const Vec3f& n) {
  const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  const float len = std::sqrt(len2);
  if (!(len2 > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f, 1.0f};
  return {n[0] / len, n[1] / len, n[2] / len};
}

DisplayMesh build_from(const core::mesh::Mesh& mesh) {
  const auto& triangles = mesh.triangles();
  const std::size_t n = triangles.size();
  std::vector<Vec3f> raw(n);
  std::vector<Vec3f> unit(n);
  for (std::size_t i = 0; i < n; ++i) {
    raw[i] = mesh.face_normal(i);
    unit[i] = unit_or_up(raw[i]);
  }
  // Triangles using each point, as offsets into one list.
  const std::size_t points = mesh.positions().size();
  // Counts go one slot late so that the running sum turns them into start offsets: 2, 1 and 3 uses
  // become 0, 2, 3, 6.
  std::vector<std::uint32_t> first(points + 1, 0);
  for (const auto& t : triangles)
    for (auto c : t) ++first[c + 1];
  for (std::size_t p = 0; p < points; ++p) first[p + 1] += first[p];
  std::vector<std::uint32_t> users(first.back());
  std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
  for (std::uint32_t i = 0; i < n; ++i)
    for (auto c : triangles[i]) users[fill[c]++] = i;

  DisplayMesh out;
  out.vertices.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    for (auto c : triangles[i]) {
      Vec3f sum{0.0f, 0.0f, 0.0f};
      for (std::uint32_t k = first[c]; k < first[c + 1]; ++k) {
        const std::uint32_t m = users[k];
        const float d = unit[i][0] * unit[m][0] + unit[i][1] * unit[m][1] + unit[i][2] * unit[m][2];
        // A corner keeps its own triangle whatever the angle test says. Raw rather than unit
        // normals are summed, so longer ones weigh more.
        if (m != i && !(d >= kSmoothCos)) continue;
        for (int j = 0; j < 3; ++j) sum[j] += raw[m][j];
      }
      out.vertices.push_back({mesh.positions()[c], unit_or_up(sum)});
    }
  }
  out.id = g_next_display_id.fetch_add(1);
  out.bounds = mesh.bounds().value_or(core::mesh::Bounds3{});
  return out;
}

}  // namespace

DisplayMesh build_display_mesh(const core::mesh::Mesh& mesh) {
  if (mesh.triangles().size() > kMaxDisplayTriangles) return build_from(mesh.decimated(kMaxDisplayTriangles));
  return build_from(mesh);
}

namespace display_mesh {

MeshCache<DisplayMesh>& cache() {
  static MeshCache<DisplayMesh> instance;
  return instance;
}

CacheLookup<DisplayMesh> get(const std::shared_ptr<const core::mesh::Mesh>& mesh) {
  return cache().get(mesh, [](const core::mesh::Mesh& m) { return build_display_mesh(m); });
}

}  // namespace display_mesh
}  // namespace app::sim3d
