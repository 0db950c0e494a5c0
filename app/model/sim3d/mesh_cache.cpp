/*
 * Holds the parts of the mesh cache that do not depend on the value type.
 */
#include "app/model/sim3d/mesh_cache.hpp"

#include <cmath>

#include "app/model/base/repaint_signal.hpp"

namespace app::sim3d {

bool mesh_is_usable(const core::mesh::Mesh& mesh) {
  if (mesh.triangles().empty()) return false;
  // Every point counts, even one that no triangle uses.
  for (const auto& p : mesh.positions()) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
  }
  const std::size_t n = mesh.positions().size();
  // Valid corners run from 0 to n - 1.
  for (const auto& t : mesh.triangles()) {
    if (t[0] >= n || t[1] >= n || t[2] >= n) return false;
  }
  return true;
}

void notify_built() { app::repaint_signal::request_repaint(); }

}  // namespace app::sim3d
