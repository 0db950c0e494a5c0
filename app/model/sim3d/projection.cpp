/*
 * Turns points into camera depths and screen pixels, and shoots lines at placed models to find
 * what lies under a point. The camera half is plain arithmetic: depth ranges come from rotating
 * box corners, and viewports from rounding and clipping each axis on its own. In the model half,
 * model_covers fetches the search tree for the model's mesh and sends vertical lines through
 * model_hit. That function carries the line into the mesh's own coordinates, so one tree serves
 * every placement of the mesh. Nothing is stored here between calls except what the tree cache
 * holds.
 */
#include "app/model/sim3d/projection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/sim3d/model_bvh.hpp"

namespace app::sim3d {
namespace {

// The limits keep the cast inside the range of int, where an out-of-range double would be
// undefined behaviour. The first test is written negated so that NaN, which fails every
// comparison, also lands on the lower limit.
int round_half_away(double v) {
  const double r = std::round(v);
  if (!(r > -2.0e9)) return -2000000000;
  if (!(r < 2.0e9)) return 2000000000;
  return static_cast<int>(r);
}

// The start is clamped before the size is taken, so the part cut off on the left does not count:
// -50 to 100 at one pixel a point gives start 0 and size 100. A range wholly off either side, or a
// reversed one, gets size 0. The products are formed in double so that halves stay exact: 10.25 *
// 2 is 20.5 and rounds to 21.
void axis_px(float mn, float mx, int screen, float ppp, int& start_out, int& size_out) {
  int start = round_half_away(static_cast<double>(mn) * ppp);
  const int end = round_half_away(static_cast<double>(mx) * ppp);
  if (start < 0) start = 0;
  if (start > screen) start = screen;
  start_out = start;
  size_out = end < start ? 0 : std::min(screen, end) - start;
}

}  // namespace

// Every term holds a product of two components of `q`, so `q` and its negation turn `v` alike.
// Nothing is normalised: a quaternion that is not of unit length also scales the result by its
// squared length.
Vec3f view_rotate(const Quatf& q, const Vec3f& v) {
  const float ux = q[0], uy = q[1], uz = q[2], s = q[3];
  const float uv = ux * v[0] + uy * v[1] + uz * v[2];
  const float uu = ux * ux + uy * uy + uz * uz;
  const float cx = uy * v[2] - uz * v[1];
  const float cy = uz * v[0] - ux * v[2];
  const float cz = ux * v[1] - uy * v[0];
  const float k = s * s - uu;
  return {2.0f * uv * ux + k * v[0] + 2.0f * s * cx, 2.0f * uv * uy + k * v[1] + 2.0f * s * cy,
          2.0f * uv * uz + k * v[2] + 2.0f * s * cz};
}

DVec3 view_rotate(const std::array<double, 4>& q, const DVec3& v) {
  const double ux = q[0], uy = q[1], uz = q[2], s = q[3];
  const double uv = ux * v[0] + uy * v[1] + uz * v[2];
  const double uu = ux * ux + uy * uy + uz * uz;
  const double cx = uy * v[2] - uz * v[1];
  const double cy = uz * v[0] - ux * v[2];
  const double cz = ux * v[1] - uy * v[0];
  const double k = s * s - uu;
  return {2.0 * uv * ux + k * v[0] + 2.0 * s * cx, 2.0 * uv * uy + k * v[1] + 2.0 * s * cy,
          2.0 * uv * uz + k * v[2] + 2.0 * s * cz};
}

std::pair<float, float> Projection::depth_range(const std::vector<Box3>& boxes) const {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (const auto& b : boxes) {
    for (int i = 0; i < 8; ++i) {
      // The bits of `i` choose min or max for x, y and z: 5 is binary 101 and gives max x, min y,
      // max z. All eight corners are needed because after a turn any of them can be the nearest or
      // the farthest.
      const Vec3f corner{(i & 1) ? b.max[0] : b.min[0], (i & 2) ? b.max[1] : b.min[1], (i & 4) ? b.max[2] : b.min[2]};
      const float depth =
          view_rotate(orbit_quat, {corner[0] - center[0], corner[1] - center[1], corner[2] - center[2]})[2];
      if (std::isnan(depth)) continue;
      lo = std::min(lo, depth);
      hi = std::max(hi, depth);
    }
  }
  // `lo` is still infinite when there was no box or every depth was NaN.
  if (!std::isfinite(lo)) return {-1.0f, 1.0f};
  const float pad = std::max(hi - lo, 0.001f) * 0.08f;
  return {lo - pad, hi + pad};
}

PixelRect viewport_px(float min_x, float min_y, float max_x, float max_y, int screen_w, int screen_h,
                      float pixels_per_point) {
  PixelRect r;
  axis_px(min_x, max_x, screen_w, pixels_per_point, r.x, r.width);
  axis_px(min_y, max_y, screen_h, pixels_per_point, r.y, r.height);
  return r;
}

// The returned t counts in lengths of `direction`, which is not normalised, so it is a distance
// only for a unit direction.
std::optional<double> model_hit(const core::mesh::model::Model3d& model, const MeshBvh& tree, const DVec3& origin,
                                const DVec3& direction, float stock_thickness) {
  const auto m = model.transform(stock_thickness);
  const core::mesh::Mesh& mesh = model.mesh.mesh();
  double a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = m.linear[r][c];
  const DVec3 t{m.translation[0], m.translation[1], m.translation[2]};

  // The product of the column lengths is the largest value |det| can reach, so comparing the two
  // measures how flat the placement is, whatever the model's size. Shrinking all axes alike
  // changes both by the same factor.
  double norm = 1.0;
  for (int c = 0; c < 3; ++c) norm *= std::sqrt(a[0][c] * a[0][c] + a[1][c] * a[1][c] + a[2][c] * a[2][c]);
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;

  // The negated comparisons also send NaN down this path. With no usable inverse, the triangles
  // are placed in project space instead and the smallest t wins, at a cost that grows with the
  // triangle count.
  if (!(norm > 0.0) || !(std::abs(det) > norm * 1e-9) || det == 0.0) {
    std::optional<double> best;
    const auto& points = mesh.positions();
    auto place = [&](const core::mesh::Vec3& p) {
      DVec3 out{};
      for (int r = 0; r < 3; ++r) out[r] = a[r][0] * p[0] + a[r][1] * p[1] + a[r][2] * p[2] + t[r];
      return out;
    };
    for (const auto& tri : mesh.triangles()) {
      const auto hit = line_meets_triangle(origin, direction,
                                           {place(points[tri[0]]), place(points[tri[1]]), place(points[tri[2]])});
      if (hit && (!best || *hit < *best)) best = hit;
    }
    return best;
  }

  // The inverse by cofactors.
  double inv[3][3];
  inv[0][0] = c00 / det;
  inv[1][0] = c01 / det;
  inv[2][0] = c02 / det;
  inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  auto apply = [&](const DVec3& v) {
    return DVec3{inv[0][0] * v[0] + inv[0][1] * v[1] + inv[0][2] * v[2],
                 inv[1][0] * v[0] + inv[1][1] * v[1] + inv[1][2] * v[2],
                 inv[2][0] * v[0] + inv[2][1] * v[1] + inv[2][2] * v[2]};
  };
  // The translation is taken off the origin only, since a direction has no position. `d` is left
  // at the length the inverse gives it, so the t found in mesh coordinates is the same t on the
  // project line.
  const DVec3 o = apply({origin[0] - t[0], origin[1] - t[1], origin[2] - t[2]});
  const DVec3 d = apply(direction);
  const auto hit = tree.first_hit(mesh, o, d);
  if (!hit) return std::nullopt;
  return hit->t;
}

std::optional<bool> model_covers(const core::mesh::model::Model3d& model, float stock_thickness, float x, float y,
                                 float radius) {
  const auto lookup = model_bvh::get(model.mesh.shared_mesh());
  // Tested before the missing tree, so that a failed build gives a definite no instead of staying
  // unknown.
  if (lookup.state == BuildState::Failed) return false;
  if (lookup.state == BuildState::Building || !lookup.value) return std::nullopt;
  const double sz = model.size[2];
  const double h = model.zero == core::mesh::model::ModelZero::StockBottom
                       ? static_cast<double>(model.base_height) - stock_thickness
                       : -sz;
  // Starts the probes above the model and above z = 0. For a size of 10 with its top at 0, h is
  // -10 and z0 is 11; with h at 10 it is 31.
  const double z0 = std::abs(sz) + std::max(sz + h, 0.0) + 1.0;
  const DVec3 down{0.0, 0.0, -1.0};
  auto probe = [&](float px, float py) {
    return model_hit(model, *lookup.value, {px, py, z0}, down, stock_thickness).has_value();
  };
  if (probe(x, y)) return true;
  if (radius > 0.0f) {
    for (int i = 0; i < 8; ++i) {
      // Steps of 45 degrees, starting at +x.
      const float angle = static_cast<float>(i) * 0.78539816339744830962f;
      if (probe(x + radius * std::cos(angle), y + radius * std::sin(angle))) return true;
    }
  }
  return false;
}

}  // namespace app::sim3d
