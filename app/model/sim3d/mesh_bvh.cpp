/*
 * Builds a tree of bounding boxes over a mesh's triangles and uses it to find where a line first
 * meets them. Nodes sit in one flat list in depth-first order, and leaves name ranges of a
 * reordered triangle list. A search starts at node 0 and tests boxes before triangles. The tree
 * holds no corner points, so a search must be given the mesh it was built from.
 */
#include "app/model/sim3d/mesh_bvh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::sim3d {
namespace {

constexpr std::uint32_t kLeafMax = 8;
// Each visit pops one entry and pushes at most two, so the stack grows by at most one per level.
// Halving a 32-bit triangle count down to 8 takes at most 29 levels, so 30 entries are enough.
constexpr std::size_t kStackCapacity = 41;

DVec3 sub(const DVec3& a, const DVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const DVec3& a, const DVec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
DVec3 cross(const DVec3& a, const DVec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const DVec3& a) { return std::sqrt(dot(a, a)); }

DVec3 widen(const core::mesh::Vec3& v) { return {v[0], v[1], v[2]}; }

struct Builder {
  const core::mesh::Mesh& mesh;
  std::vector<core::mesh::Vec3> centroids;
  MeshBvh& tree;

  // Adds the node for order[a, b) and then, recursively, its subtree. Two boxes are gathered: one
  // over the corners, which the node stores, and one over the centroids, which only picks the
  // split axis.
  void add(std::uint32_t a, std::uint32_t b) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::array<float, 3> lo{inf, inf, inf};
    std::array<float, 3> hi{-inf, -inf, -inf};
    std::array<float, 3> clo = lo;
    std::array<float, 3> chi = hi;
    const auto& points = mesh.positions();
    for (std::uint32_t i = a; i < b; ++i) {
      const std::uint32_t tri = tree.order[i];
      for (std::uint32_t corner : mesh.triangles()[tri]) {
        const auto& p = points[corner];
        for (int k = 0; k < 3; ++k) {
          if (std::isnan(p[k])) continue;
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
      }
      const auto& c = centroids[tri];
      for (int k = 0; k < 3; ++k) {
        if (std::isnan(c[k])) continue;
        clo[k] = std::min(clo[k], c[k]);
        chi[k] = std::max(chi[k], c[k]);
      }
    }
    // An index rather than a reference, since the recursive calls grow the list and may move its
    // nodes.
    const std::size_t index = tree.nodes.size();
    tree.nodes.push_back(BvhNode{lo, hi, a, b - a});
    if (b - a <= kLeafMax) return;

    // The widest spread of centroids, NaN counted above everything; the
    // later axis wins ties.
    auto below = [](float x, float y) { return std::isnan(y) ? !std::isnan(x) : x < y; };
    int axis = 0;
    float best = chi[0] - clo[0];
    for (int k = 1; k < 3; ++k) {
      const float extent = chi[k] - clo[k];
      if (!below(extent, best)) {
        axis = k;
        best = extent;
      }
    }
    // Splitting by position instead of by coordinate gives halves that differ by at most one, even
    // when all centroids coincide, which bounds the depth.
    const std::uint32_t mid = a + (b - a) / 2;
    auto key = [&](std::uint32_t tri) {
      const float v = centroids[tri][axis];
      // nth_element needs a consistent ordering, which NaN would break, so NaN sorts as infinity.
      return std::isnan(v) ? std::numeric_limits<float>::infinity() : v;
    };
    std::nth_element(tree.order.begin() + a, tree.order.begin() + mid, tree.order.begin() + b,
                     [&](std::uint32_t x, std::uint32_t y) { return key(x) < key(y); });
    add(a, mid);
    // The left child needs no link because it directly follows its parent; the right child's index
    // is known only once the left subtree is in. With 20 triangles the left subtree fills nodes 1
    // to 3, so the root's start becomes 4. A count of 0 marks an inner node.
    const auto right = static_cast<std::uint32_t>(tree.nodes.size());
    add(mid, b);
    tree.nodes[index].start = right;
    tree.nodes[index].count = 0;
  }
};

// Entry value of the line into the padded box, or nothing when it misses.
std::optional<double> slab(const BvhNode& node, const DVec3& o, const DVec3& d) {
  double tmin = -std::numeric_limits<double>::infinity();
  double tmax = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 3; ++k) {
    const double mn = node.min[k];
    const double mx = node.max[k];
    // Padding in proportion to size and position gives flat boxes some thickness: one lying at z =
    // 100 gains 0.0001 on each side.
    const double pad = 1e-6 * std::max({mx - mn, std::abs(mn), std::abs(mx)});
    const double lo = mn - pad;
    const double hi = mx + pad;
    // A line parallel to these planes never crosses them, and dividing could give 0 / 0, so only
    // its position counts.
    if (d[k] == 0.0) {
      if (!(o[k] >= lo && o[k] <= hi)) return std::nullopt;
      continue;
    }
    const double t1 = (lo - o[k]) / d[k];
    const double t2 = (hi - o[k]) / d[k];
    tmin = std::max(tmin, std::min(t1, t2));
    tmax = std::min(tmax, std::max(t1, t2));
  }
  if (!(tmin <= tmax)) return std::nullopt;
  return tmin;
}

}  // namespace

// Solves for the weights u and v and the line parameter t by the Möller-Trumbore method. Corners
// (0, 0, 0), (1, 0, 0), (0, 1, 0) with origin (0.25, 0.25, 5) and direction (0, 0, -1) give det 1,
// u and v 0.25, and t 5. Both faces count, and t may be negative.
std::optional<double> line_meets_triangle(const DVec3& origin, const DVec3& direction,
                                          const std::array<DVec3, 3>& corners) {
  const DVec3& a = corners[0];
  const DVec3 e1 = sub(corners[1], a);
  const DVec3 e2 = sub(corners[2], a);
  const DVec3 p = cross(direction, e2);
  const double det = dot(e1, p);
  const double scale = length(e1) * length(e2) * length(direction);
  // The limit is relative to the edge and direction lengths, so small triangles are not taken for
  // parallel ones; the negated forms also reject NaN.
  if (!(scale != 0.0) || !(std::abs(det) > scale * 1e-12)) return std::nullopt;
  const DVec3 s = sub(origin, a);
  const double u = dot(s, p) / det;
  if (!(u >= -1e-9 && u <= 1.000000001)) return std::nullopt;
  const DVec3 q = cross(s, e1);
  const double v = dot(direction, q) / det;
  if (!(v >= -1e-9) || !(u + v <= 1.000000001)) return std::nullopt;
  return dot(e2, q) / det;
}

MeshBvh MeshBvh::build(const core::mesh::Mesh& mesh) {
  MeshBvh tree;
  const auto& triangles = mesh.triangles();
  const auto n = static_cast<std::uint32_t>(triangles.size());
  Builder builder{mesh, {}, tree};
  builder.centroids.reserve(n);
  const auto& points = mesh.positions();
  for (const auto& tri : triangles) {
    core::mesh::Vec3 c{};
    for (int k = 0; k < 3; ++k) {
      const float x = points[tri[0]][k];
      const float y = points[tri[1]][k];
      const float z = points[tri[2]][k];
      // The middle of the triangle's extent, not the mean of its corners: 0, 0 and 3 give 1.5.
      c[k] = (std::min({x, y, z}) + std::max({x, y, z})) * 0.5f;
    }
    builder.centroids.push_back(c);
  }
  tree.order.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) tree.order[i] = i;
  tree.nodes.reserve(n / 4 + 1);
  if (n > 0) builder.add(0, n);
  return tree;
}

// Finds the hit with the smallest t, measured in lengths of direction; hits behind the origin
// count too. An empty tree, a zero direction or a value that is not finite gives no hit.
std::optional<LineHit> MeshBvh::first_hit(const core::mesh::Mesh& mesh, const DVec3& origin,
                                          const DVec3& direction) const {
  if (nodes.empty()) return std::nullopt;
  if (direction[0] == 0.0 && direction[1] == 0.0 && direction[2] == 0.0) return std::nullopt;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(origin[k]) || !std::isfinite(direction[k])) return std::nullopt;
  }
  const auto root = slab(nodes[0], origin, direction);
  if (!root) return std::nullopt;

  struct Pending {
    std::uint32_t node;
    double entry;
  };
  std::array<Pending, kStackCapacity> stack{};
  std::size_t top = 0;
  stack[top++] = {0, *root};
  std::optional<LineHit> best;
  const auto& points = mesh.positions();
  const auto& triangles = mesh.triangles();

  while (top > 0) {
    const Pending item = stack[--top];
    // The best hit may have improved since this entry was pushed, so its box is checked again
    // before any work is spent on it.
    if (best && item.entry > best->t) continue;
    const BvhNode& node = nodes[item.node];
    if (node.count > 0) {
      for (std::uint32_t i = node.start; i < node.start + node.count; ++i) {
        const std::uint32_t tri = order[i];
        const auto& c = triangles[tri];
        const auto t = line_meets_triangle(origin, direction,
                                           {widen(points[c[0]]), widen(points[c[1]]), widen(points[c[2]])});
        // Strictly smaller, so on equal t the triangle found first stays.
        if (t && (!best || *t < best->t)) best = LineHit{tri, *t};
      }
      continue;
    }
    const std::uint32_t left = item.node + 1;
    const std::uint32_t right = node.start;
    const auto el = slab(nodes[left], origin, direction);
    const auto er = slab(nodes[right], origin, direction);
    // The nearer child goes on top; on equal entry the right one.
    if (el && er) {
      if (*el < *er) {
        stack[top++] = {right, *er};
        stack[top++] = {left, *el};
      } else {
        stack[top++] = {left, *el};
        stack[top++] = {right, *er};
      }
    } else if (el) {
      stack[top++] = {left, *el};
    } else if (er) {
      stack[top++] = {right, *er};
    }
  }
  return best;
}

}  // namespace app::sim3d
