#pragma once
// A placed 3D model: a mesh standing on the sheet with an orientation (which
// side faces up), a footprint centre, a turn about the vertical axis, a size
// in project units, optional mirroring and a rule for where its height sits in
// the material.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/shapes/mesh/mesh.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core_types/bounds.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/point.hpp"
#include "core_types/units.hpp"

namespace core::mesh::model {

// Rotation quaternion x, y, z, w.
using Quat = std::array<float, 4>;

inline constexpr Quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// How the size editor resizes the model; `FitToSheet` models are refitted
// whenever their sheet changes size.
enum class ModelSizing : unsigned char { KeepProportions, FitToSheet, Free };

// Where the model's height sits: its top at the top of the material, or its
// bottom on the bottom of the material raised by `base_height`.
enum class ModelZero : unsigned char { StockTop, StockBottom };

// Which side of the mesh faces up.
enum class ModelUp : unsigned char { PlusZ, MinusZ, MinusY, PlusY, MinusX, PlusX };

inline constexpr std::array<ModelUp, 6> kAllModelUp{ModelUp::PlusZ,  ModelUp::MinusZ, ModelUp::MinusY,
                                                    ModelUp::PlusY,  ModelUp::MinusX, ModelUp::PlusX};

// The orientation that puts `up` on top.
Quat quaternion(ModelUp up);
// What the model panel calls the side: "Top", "Bottom", "Front", "Back",
// "Left", "Right".
std::string_view label(ModelUp up);
// The side whose orientation is `q` (or -q), within a small tolerance; nothing
// when `q` is none of the six.
std::optional<ModelUp> model_up_of(const Quat& q);

// `v` turned by `q` (used as given, not normalised).
Vec3 rotate(const Quat& q, const Vec3& v);

// p -> linear * p + translation, `linear` given by rows.
struct Affine3 {
  std::array<Vec3, 3> linear{};
  Vec3 translation{};

  Vec3 apply(const Vec3& p) const;
  bool operator==(const Affine3&) const = default;
};

struct Model3d {
  std::string name;
  storage::MeshData mesh;
  float mesh_unit_mm = 1.0f;  // millimetres per mesh unit
  Quat orientation = kIdentity;
  std::array<float, 2> center{};  // footprint centre on the sheet
  float rotation = 0.0f;          // degrees, counter-clockwise seen from above
  std::array<float, 3> size{};    // width, length, depth along the upright axes
  ModelSizing sizing = ModelSizing::KeepProportions;
  bool mirror_x = false;
  bool mirror_y = false;
  float base_height = 0.0f;  // material left under the model on the stock bottom
  ModelZero zero = ModelZero::StockTop;
  bool visible = true;

  // Box of the mesh points after `orientation`, in mesh units; nothing when
  // the mesh has no triangles.
  std::optional<Bounds3> oriented_bounds() const;
  // The real size of the oriented mesh in `unit`; zero without bounds.
  Vec3 natural_size(core_types::units::Unit unit) const;

  // Sets `size` to the natural size.
  void reset_size(core_types::units::Unit unit);
  // Scales width and length by one factor so that the footprint fills the
  // sheet in one direction; depth is left alone.
  void fit_to_sheet(float sheet_width, float sheet_height);
  // Turns the mesh so that `up` faces up, keeping the model's scale relative to
  // its real size.
  void set_up(ModelUp up, core_types::units::Unit unit);

  // Carries mesh points into the material: project units, Z0 at the top of
  // the material, depths negative. Orients, scales and mirrors, turns, then
  // puts the footprint's middle on `center` and the lowest point at the
  // height that `zero` asks for.
  Affine3 transform(float material_thickness) const;

  // Corners of the footprint rectangle, counter-clockwise from (-x, -y)
  // before the turn. Mirroring and orientation do not change it.
  std::array<core_types::point::Point2D, 4> footprint_corners() const;
  core_types::bounds::BoundingBox2D footprint_aabb() const;

  bool operator==(const Model3d&) const = default;
};

}  // namespace core::mesh::model

template <>
struct core_types::json::EnumNames<core::mesh::model::ModelSizing> {
  static constexpr std::array<std::string_view, 3> names{"KeepProportions", "FitToSheet", "Free"};
};

template <>
struct core_types::json::EnumNames<core::mesh::model::ModelZero> {
  static constexpr std::array<std::string_view, 2> names{"StockTop", "StockBottom"};
};

template <>
struct core_types::json::EnumNames<core::mesh::model::ModelUp> {
  static constexpr std::array<std::string_view, 6> names{"PlusZ", "MinusZ", "MinusY", "PlusY", "MinusX", "PlusX"};
};

template <>
struct core_types::json::Record<core::mesh::model::Model3d> {
  static constexpr std::string_view name = "Model3d";
  static auto fields() {
    using M = core::mesh::model::Model3d;
    using core::mesh::model::Quat;
    return std::make_tuple(
        json::field("name", &M::name), json::field("mesh", &M::mesh),
        json::field("mesh_unit_mm", &M::mesh_unit_mm).or_default(),
        json::field("orientation", &M::orientation)
            .or_default()
            .skip_if([](const Quat& q) { return q == core::mesh::model::kIdentity; }),
        json::field("center", &M::center),
        json::field("rotation", &M::rotation).or_default().skip_if([](float r) { return r == 0.0f; }),
        json::field("size", &M::size),
        json::field("sizing", &M::sizing).or_default(),
        json::field("mirror_x", &M::mirror_x).or_default().skip_if([](bool b) { return !b; }),
        json::field("mirror_y", &M::mirror_y).or_default().skip_if([](bool b) { return !b; }),
        json::field("base_height", &M::base_height).or_default().skip_if([](float h) { return h == 0.0f; }),
        json::field("zero", &M::zero).or_default(),
        json::field("visible", &M::visible).or_default().skip_if([](bool b) { return b; }));
  }
};
