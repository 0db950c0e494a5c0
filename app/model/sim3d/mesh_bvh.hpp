#pragma once
// A bounding-volume tree over the triangles of a mesh, for finding the first
// triangle a straight line meets (picking a placed model, asking whether a
// model lies under a point of the canvas).
//
// Leaves hold at most 8 triangles; interior nodes split their range at the
// median centroid along the axis where the centroids spread most, so the
// depth stays near log2(n / 8). Boxes are stored tight and padded per query.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d {

using DVec3 = std::array<double, 3>;

struct BvhNode {
  std::array<float, 3> min{};
  std::array<float, 3> max{};
  // Leaf: first position in `order`. Interior node: index of its right child
  // (the left child is the node that follows it).
  std::uint32_t start = 0;
  // Leaf: number of triangles (1..8). Interior node: 0.
  std::uint32_t count = 0;
};
static_assert(sizeof(BvhNode) == 32);

struct LineHit {
  std::uint32_t triangle = 0;
  double t = 0.0;
};

// The parameter t of the point origin + t * direction where the whole line
// (t of either sign) meets triangle abc, edges included within 1e-9; nothing
// for a degenerate triangle, a zero direction or a line parallel to the plane.
std::optional<double> line_meets_triangle(const DVec3& origin, const DVec3& direction,
                                          const std::array<DVec3, 3>& corners);

struct MeshBvh {
  // Depth-first, root first; empty for a mesh without triangles.
  std::vector<BvhNode> nodes;
  // Triangle indices; every leaf covers a contiguous range of it.
  std::vector<std::uint32_t> order;

  // The mesh's corner indices must be valid (a Mesh guarantees it).
  static MeshBvh build(const core::mesh::Mesh& mesh);

  // The triangle met with the smallest t along the whole line through
  // `origin` in `direction` (t may be negative); on equal t the one found
  // first. Nothing for a zero or non-finite direction or a non-finite origin.
  // `mesh` must be the one the tree was built from.
  std::optional<LineHit> first_hit(const core::mesh::Mesh& mesh, const DVec3& origin, const DVec3& direction) const;
};

}  // namespace app::sim3d
