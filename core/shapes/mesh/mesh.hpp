#pragma once
// The triangle mesh of a placed 3D model: corner points and the triangles
// that index them. A mesh is checked once when it is built (every corner names
// an existing point) and is a plain value from then on: degenerate and
// duplicate triangles, unused points and non-finite coordinates are all kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core_types/result.hpp"

namespace core::mesh {

// A point or vector in mesh units: x, y, z.
using Vec3 = std::array<float, 3>;
// Three point numbers in winding order (right-hand rule gives the normal).
using Triangle = std::array<std::uint32_t, 3>;

// Componentwise minimum and maximum corner.
struct Bounds3 {
  Vec3 min{};
  Vec3 max{};
  bool operator==(const Bounds3&) const = default;
};

class Mesh {
 public:
  // The empty mesh: no points, no triangles.
  Mesh() = default;

  // Takes both lists; fails when a triangle names a point that does not exist,
  // "A triangle uses corner {largest corner} but the mesh has only {n} points"
  // for the first such triangle.
  static core_types::Result<Mesh> create(std::vector<Vec3> positions, std::vector<Triangle> triangles);

  const std::vector<Vec3>& positions() const { return positions_; }
  const std::vector<Triangle>& triangles() const { return triangles_; }
  bool empty() const { return positions_.empty() && triangles_.empty(); }

  // (b - a) x (c - a) of triangle `i`, not normalised: its length is twice the
  // triangle's area, zero for a degenerate one. `i` must be a triangle index.
  Vec3 face_normal(std::size_t i) const;

  // Box of all points, used or not; NaN coordinates are passed over. Nothing
  // when the mesh has no triangles or no points.
  std::optional<Bounds3> bounds() const;

  // Drops points no triangle uses and renumbers the rest in order of first
  // use (so the order changes even when nothing is dropped).
  void remove_unused_positions();

  // A copy with at most `target` triangles where possible, made by merging
  // points on a cubic grid that coarsens until the count fits (at most twelve
  // tries; the last try is returned even when it is still too large).
  Mesh decimated(std::size_t target) const;

  // Coordinates compare as floats (NaN unequal, -0 == +0), triangles exactly.
  bool operator==(const Mesh&) const = default;

 private:
  Mesh(std::vector<Vec3> positions, std::vector<Triangle> triangles)
      : positions_(std::move(positions)), triangles_(std::move(triangles)) {}

  std::vector<Vec3> positions_;
  std::vector<Triangle> triangles_;
};

// Componentwise box of `points`, starting from the first point, NaN
// coordinates passed over. Nothing for an empty list.
std::optional<Bounds3> bounds_of(const std::vector<Vec3>& points);

}  // namespace core::mesh
