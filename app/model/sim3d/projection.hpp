#pragma once
// The orthographic orbit camera every 3D drawing shares, the sizing of a
// paint callback's viewport and depth range, and the line tests against
// placed models (picking in the 3D view, "is a model under this canvas
// point").

#include <array>
#include <optional>
#include <vector>

#include "app/model/sim3d/mesh_bvh.hpp"
#include "core/shapes/mesh/model.hpp"

namespace app::sim3d {

using Vec3f = std::array<float, 3>;
using Quatf = std::array<float, 4>;  // x, y, z, w

// `v` turned by `q`: 2 (u.v) u + (s^2 - u.u) v + 2 s (u x v), u = q.xyz, s = q.w.
Vec3f view_rotate(const Quatf& q, const Vec3f& v);
DVec3 view_rotate(const std::array<double, 4>& q, const DVec3& v);

struct Box3 {
  Vec3f min{};
  Vec3f max{};
};

struct Projection {
  Quatf orbit_quat{0.0f, 0.0f, 0.0f, 1.0f};  // world -> camera space
  Vec3f center{};                             // the point looked at
  float scale = 1.0f;                         // points per world unit
  float pcx = 0.0f;                           // pan in camera space, world units
  float pcy = 0.0f;

  // Camera depths (far, near) that cover every corner of `boxes`, padded by
  // 8 % of the span (at least 0.001); (-1, 1) with nothing finite.
  std::pair<float, float> depth_range(const std::vector<Box3>& boxes) const;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The pixels a rectangle in points covers on a screen of `screen_w` x
// `screen_h` pixels, clipped to the screen.
PixelRect viewport_px(float min_x, float min_y, float max_x, float max_y, int screen_w, int screen_h,
                      float pixels_per_point);

// The t where the line origin + t * direction (project units) meets the
// placed model, whose mesh `tree` was built from; a singular placement is
// tested triangle by triangle.
std::optional<double> model_hit(const core::mesh::model::Model3d& model, const MeshBvh& tree, const DVec3& origin,
                                const DVec3& direction, float stock_thickness);

// Whether the model lies under (x, y), probing the centre and, when it misses
// and `radius` > 0, eight points around it. Nothing while the model's tree is
// still being built; false when it cannot be built (bad mesh).
std::optional<bool> model_covers(const core::mesh::model::Model3d& model, float stock_thickness, float x, float y,
                                 float radius);

}  // namespace app::sim3d
