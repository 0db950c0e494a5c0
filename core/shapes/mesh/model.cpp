/*
 * Works out how a 3D model sits on a sheet: its size with a chosen side up, the map that places
 * its mesh points, and its outline seen from above. Points are first turned by the orientation,
 * and sizes are measured on the box of the turned points. The size field links the parts:
 * reset_size, fit_to_sheet and set_up write it, while transform and the footprint methods read it.
 */
#include "core/shapes/mesh/model.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "core_types/units.hpp"

namespace core::mesh::model {

namespace {

using core_types::units::Unit;

// The float nearest to the square root of one half.
constexpr float kR = 0.70710677f;
constexpr float kDegToRad = 0.017453292f;

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Factor from mesh units to the asked unit, by way of millimetres; a unit other than inch is taken
// as millimetres.
float unit_factor(float mesh_unit_mm, Unit unit) {
  return mesh_unit_mm * (unit == Unit::Inch ? core_types::units::kInchesPerMillimetre<float> : 1.0f);
}

using Mat3 = std::array<Vec3, 3>;  // rows

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  return out;
}

Vec3 multiply(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

// Components are x, y, z, w. Each quaternion turns the named axis to point along +z: PlusY is a
// quarter turn about x, which takes (0, 1, 0) to (0, 0, 1).
Quat quaternion(ModelUp up) {
  switch (up) {
    case ModelUp::PlusZ: return {0.0f, 0.0f, 0.0f, 1.0f};
    case ModelUp::MinusZ: return {1.0f, 0.0f, 0.0f, 0.0f};
    case ModelUp::MinusY: return {-kR, 0.0f, 0.0f, kR};
    case ModelUp::PlusY: return {kR, 0.0f, 0.0f, kR};
    case ModelUp::MinusX: return {0.0f, kR, 0.0f, kR};
    case ModelUp::PlusX: return {0.0f, -kR, 0.0f, kR};
  }
  return kIdentity;
}

std::string_view label(ModelUp up) {
  switch (up) {
    case ModelUp::PlusZ: return "Top";
    case ModelUp::MinusZ: return "Bottom";
    case ModelUp::MinusY: return "Front";
    case ModelUp::PlusY: return "Back";
    case ModelUp::MinusX: return "Left";
    case ModelUp::PlusX: return "Right";
  }
  return "";
}

std::optional<ModelUp> model_up_of(const Quat& q) {
  for (ModelUp up : kAllModelUp) {
    const Quat p = quaternion(up);
    const float dot = q[0] * p[0] + q[1] * p[1] + q[2] * p[2] + q[3] * p[3];
    // The sign is ignored because q and -q are the same turn. For unit quaternions the limit
    // accepts a deviation of up to about 1.6 degrees.
    if (std::fabs(dot) > 0.9999f) return up;  // false for NaN
  }
  return std::nullopt;
}

// Computes v + w*t + u x t with t = 2(u x v), which equals the quaternion product without building
// a matrix. It is a pure rotation only when q has unit length.
Vec3 rotate(const Quat& q, const Vec3& v) {
  const Vec3 u{q[0], q[1], q[2]};
  Vec3 t = cross(u, v);
  for (float& c : t) c = 2.0f * c;
  const Vec3 ut = cross(u, t);
  return {v[0] + q[3] * t[0] + ut[0], v[1] + q[3] * t[1] + ut[1], v[2] + q[3] * t[2] + ut[2]};
}

Vec3 Affine3::apply(const Vec3& p) const {
  const Vec3 l = multiply(linear, p);
  return {l[0] + translation[0], l[1] + translation[1], l[2] + translation[2]};
}

std::optional<Bounds3> Model3d::oriented_bounds() const {
  const Mesh& m = mesh.mesh();
  if (m.triangles().empty()) return std::nullopt;
  if (orientation == kIdentity) return bounds_of(m.positions());
  std::vector<Vec3> turned;
  turned.reserve(m.positions().size());
  // The points are turned, not the box, because the box of a turned box can be larger than the
  // model.
  for (const Vec3& p : m.positions()) turned.push_back(rotate(orientation, p));
  return bounds_of(turned);
}

Vec3 Model3d::natural_size(Unit unit) const {
  const auto b = oriented_bounds();
  if (!b) return {0.0f, 0.0f, 0.0f};
  const float k = unit_factor(mesh_unit_mm, unit);
  return {(b->max[0] - b->min[0]) * k, (b->max[1] - b->min[1]) * k, (b->max[2] - b->min[2]) * k};
}

void Model3d::reset_size(Unit unit) {
  const Vec3 n = natural_size(unit);
  size = {n[0], n[1], n[2]};
}

void Model3d::fit_to_sheet(float sheet_width, float sheet_height) {
  const float x = size[0];
  const float y = size[1];
  // Written as a negated comparison so that a NaN size counts as no size too.
  if (!(x > 0.0f) && !(y > 0.0f)) return;
  // The smaller ratio wins, so width and depth keep their proportion: 200 x 50 on a 100 x 100
  // sheet gets 0.5 and becomes 100 x 25. A small model grows the same way, and the height is left
  // alone.
  float f = std::numeric_limits<float>::infinity();
  if (x > 0.0f) f = std::fmin(f, sheet_width / x);
  if (y > 0.0f) f = std::fmin(f, sheet_height / y);
  if (std::isfinite(f) && f > 0.0f) {
    size[0] = x * f;
    size[1] = y * f;
  }
}

void Model3d::set_up(ModelUp up, Unit unit) {
  // The present scale must be measured before the orientation changes. A natural 10 x 20 x 30
  // shown at 20 x 40 x 60 gives 2; turned to PlusY its natural size is 10 x 30 x 20, so the new
  // size is 20 x 60 x 40. One factor serves all three axes, so uneven stretching is not carried
  // over.
  float g = 1.0f;
  if (const auto b = oriented_bounds()) {
    const float k = unit_factor(mesh_unit_mm, unit);
    const float ex = (b->max[0] - b->min[0]) * k;
    const float ey = (b->max[1] - b->min[1]) * k;
    if (ex > 0.0f) g = size[0] / ex;
    else if (ey > 0.0f) g = size[1] / ey;
  }
  orientation = quaternion(up);
  const Vec3 n = natural_size(unit);
  size = {n[0] * g, n[1] * g, n[2] * g};
}

Affine3 Model3d::transform(float material_thickness) const {
  const auto b = oriented_bounds();
  Vec3 extent{0.0f, 0.0f, 0.0f};
  Vec3 anchor{0.0f, 0.0f, 0.0f};
  if (b) {
    for (int k = 0; k < 3; ++k) extent[k] = b->max[k] - b->min[k];
    // The centre of the turned box's bottom face, the point that ends up at the model's centre and
    // base height.
    anchor = {(b->min[0] + b->max[0]) * 0.5f, (b->min[1] + b->max[1]) * 0.5f, b->min[2]};
  }

  Vec3 s{};
  // A flat axis has no extent to divide by and gets scale 0.
  for (int k = 0; k < 3; ++k) s[k] = extent[k] > 0.0f ? size[k] / extent[k] : 0.0f;
  if (mirror_x) s[0] = -s[0];
  if (mirror_y) s[1] = -s[1];

  // Columns of the orientation matrix are the turned unit axes.
  const Vec3 ax = rotate(orientation, {1.0f, 0.0f, 0.0f});
  const Vec3 ay = rotate(orientation, {0.0f, 1.0f, 0.0f});
  const Vec3 az = rotate(orientation, {0.0f, 0.0f, 1.0f});
  const Mat3 o{{{ax[0], ay[0], az[0]}, {ax[1], ay[1], az[1]}, {ax[2], ay[2], az[2]}}};

  const float radians = rotation * kDegToRad;
  const float c = std::cos(radians);
  const float sn = std::sin(radians);
  const Mat3 rz{{{c, -sn, 0.0f}, {sn, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  const Mat3 sm{{{s[0], 0.0f, 0.0f}, {0.0f, s[1], 0.0f}, {0.0f, 0.0f, s[2]}}};

  // Read from right to left, a point is turned upright, then scaled and mirrored, then spun about
  // z. Scaling before the spin keeps the size along the model's own sides.
  const Mat3 rs = multiply(rz, sm);
  Affine3 out;
  out.linear = multiply(rs, o);

  // The anchor was measured after the orientation turn, so only the remaining two steps apply to
  // it.
  const Vec3 placed_anchor = multiply(rs, anchor);
  // With the zero at the stock top the model's top lies at z = 0. Otherwise its bottom is measured
  // from the underside of the material: thickness 18 and base height 5 give -13.
  const float z0 = zero == ModelZero::StockTop ? -size[2] : base_height - material_thickness;
  out.translation = {center[0] - placed_anchor[0], center[1] - placed_anchor[1], z0 - placed_anchor[2]};
  return out;
}

std::array<core_types::point::Point2D, 4> Model3d::footprint_corners() const {
  const float hx = size[0] * 0.5f;
  const float hy = size[1] * 0.5f;
  const float radians = rotation * kDegToRad;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  // Spins a corner about the centre, then moves it there; at 90 degrees a 4 x 2 footprint has (-2,
  // -1) going to (1, -2).
  auto corner = [&](float x, float y) {
    return core_types::point::Point2D{center[0] + (c * x - s * y), center[1] + (s * x + c * y)};
  };
  return {corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), corner(-hx, hy)};
}

core_types::bounds::BoundingBox2D Model3d::footprint_aabb() const {
  const float inf = std::numeric_limits<float>::infinity();
  // Starts inside out so that the first corner replaces all four limits.
  core_types::bounds::BoundingBox2D box{inf, inf, -inf, -inf};
  for (const auto& p : footprint_corners()) {
    box.min_x = std::fmin(box.min_x, p.x);
    box.min_y = std::fmin(box.min_y, p.y);
    box.max_x = std::fmax(box.max_x, p.x);
    box.max_y = std::fmax(box.max_y, p.y);
  }
  return box;
}

}  // namespace core::mesh::model
