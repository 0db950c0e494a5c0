#pragma once
// One drawn object of a sheet and its geometry, which is one of eleven kinds.
//
// Coordinates and lengths are 32-bit floats in the project unit, y up. Every
// `rotation` is in degrees, counter-clockwise, and is kept normalised by
// `wrap_stored_rotations` (the raster image's rotation excepted); the
// `start_angle` and `end_angle` of arcs are radians.
//
// Shapes are plain values: copies are deep and equality compares every field
// (floats by IEEE equality, corner maps by content). The one shared part is
// the mesh of a 3D model, which copies share and which compares equal to
// itself by identity. Large members that few shapes use (corner maps, a
// text's font and curve path, a 3D model) are boxed (core/shapes/boxed.hpp)
// so that the common kinds keep the shape small.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/shapes/boxed.hpp"
#include "core/shapes/font_type.hpp"
#include "core/shapes/kinds/fillet.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core_types/bounds.hpp"
#include "core_types/traits.hpp"

namespace core::drawing {

using core::gcode::fillet::FilletType;

// A point (x, y) of shape geometry; the geometry kernel's 32-bit point.
using Point = core::geometry::PointF32;

// A list of points; a closed ring repeats its first point as its last.
using Ring = std::vector<Point>;

// Values attached to some corners of a shape, by corner (vertex) index.
template <class V>
using CornerMap = CompactMap<std::uint64_t, V>;

// A rectangle. Corner order before the rotation: 0 top left, 1 top right,
// 2 bottom right, 3 bottom left.
struct Square {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::array<float, 4> corner_radius{};
  // Per corner with a Regular treatment: the rounding is a concave quarter
  // circle centred on the corner point instead of a convex round.
  std::array<bool, 4> internal_corners{};
  float rotation = 0.0f;
  std::uint64_t start_point_index = 0;
  bool start_point_mid_edge = false;
  std::array<FilletType, 4> fillet_type{FilletType::Regular, FilletType::Regular, FilletType::Regular,
                                        FilletType::Regular};
  bool operator==(const Square&) const = default;
};

struct Circle {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  bool use_diameter = false;  // only how the editor shows the size
  std::uint64_t start_point_index = 0;
  bool operator==(const Circle&) const = default;
};

struct Ellipse {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius_x = 0.0f;
  float radius_y = 0.0f;
  float rotation = 0.0f;
  bool use_diameter = false;
  std::uint64_t start_point_index = 0;
  bool operator==(const Ellipse&) const = default;
};

// A regular polygon. Corner i lies at `radius` from the centre in the
// direction 90° − i·360°/sides before the rotation: corner 0 straight above
// the centre, the others following clockwise.
struct Polygon {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  std::uint64_t sides = 0;
  bool use_diameter = false;
  float rotation = 0.0f;
  CornerMap<float> corner_fillets{};
  std::uint64_t start_point_index = 0;
  bool start_point_mid_edge = false;
  CornerMap<FilletType> fillet_type{};
  bool operator==(const Polygon&) const = default;
};

// Stored points turned by `rotation` about their vertex average give the
// points on the sheet (`polyline_world_points`).
struct Polyline {
  Ring points;
  CornerMap<float> corner_fillets{};
  CornerMap<FilletType> fillet_type{};
  bool clockwise = false;  // signed area (y up) is negative
  float rotation = 0.0f;
  std::optional<std::uint64_t> start_point_index{};
  bool start_point_mid_edge = false;
  bool operator==(const Polyline&) const = default;
};

// The point at angle t is (center_x + radius·cos t, center_y + radius·sin t),
// with the rotation (in radians) added to both angles. `clockwise` set: the
// arc runs from the start angle through increasing angles to the end angle.
struct Arc {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  bool clockwise = false;
  float rotation = 0.0f;
  bool operator==(const Arc&) const = default;
};

struct LineSegment {
  Point start;
  Point end;
  bool operator==(const LineSegment&) const = default;
};

// Fields as in `Arc`.
struct ArcSegment {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  bool clockwise = false;
  float rotation = 0.0f;
  bool operator==(const ArcSegment&) const = default;
};

using JoinedPathSegment = std::variant<LineSegment, ArcSegment>;

// A chain of segments in travel order, in world coordinates.
struct JoinedPath {
  std::vector<JoinedPathSegment> segments;
  bool closed = false;
  bool clockwise = false;
  bool operator==(const JoinedPath&) const = default;
};

enum class TextAlignment : unsigned char { Left, Center, Right };

// The path curved text follows. `flipped` picks the side of the path the text
// stands on ("Inside" false, "Outside" true in the text panel).
struct TextCurvePath {
  Ring points;
  bool closed = false;
  bool flipped = false;
  bool operator==(const TextCurvePath&) const = default;
};

struct Text {
  std::string text;
  Boxed<fonts::FontType> font_type{};
  float font_size = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  TextAlignment alignment = TextAlignment::Left;
  bool bold = false;
  bool italic = false;
  float letter_spacing = 0.0f;
  float line_height = 0.0f;  // factor of the size; straight text only
  float rotation = 0.0f;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  bool curved = false;
  // How far the arc of curved text without a path bows out; the sign gives
  // the side, 0 is straight.
  float curve_bulge = 0.0f;
  float curve_path_start = 0.0f;  // distance along `curve_path`
  OptionalBox<TextCurvePath> curve_path{};
  bool operator==(const Text&) const = default;
};

// The placement of a bitmap; the pixels travel with its laser toolpath.
// `rotation` is a further turn of the rectangle and is not normalised.
struct RasterImage {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float opacity = 1.0f;
  bool mirrored = false;
  std::uint8_t quarter_turns = 0;
  float rotation = 0.0f;
  bool operator==(const RasterImage&) const = default;
};

// A placed 3D model. Copies share the model's mesh.
struct Model3d {
  Boxed<mesh::model::Model3d> model;
  bool operator==(const Model3d&) const = default;
};

struct RegionComponent {
  Ring exterior;
  std::vector<Ring> holes{};

  // The component as a polygon value: the exterior closed (none when it does
  // not form a ring), each hole closed, holes that do not form a ring left out.
  std::optional<core::geometry::PolygonF64> to_polygon() const;

  bool operator==(const RegionComponent&) const = default;
};

// The result of combining shapes. The ring points are stored already turned;
// `rotation` is carried along and does not move them.
struct Region {
  std::vector<RegionComponent> components;
  float rotation = 0.0f;
  bool operator==(const Region&) const = default;
};

using ShapeGeometry =
    std::variant<Square, Circle, Ellipse, Polygon, Polyline, Arc, JoinedPath, Text, RasterImage, Model3d, Region>;

// The normalised form of a stored rotation: the remainder of the division by
// 360 with the sign kept; a value whose magnitude is below 0.0001 or at least
// 359.9999, or that is not finite, becomes +0.
float wrap_stored_rotation(float degrees);

// Normalises every stored rotation of the geometry in place: those of Square,
// Ellipse, Polygon, Polyline, Arc, Text and Region, of every arc segment of a
// joined path and of a 3D model. Circles and raster images are left alone, and
// arc angles are never touched.
void wrap_stored_rotations(ShapeGeometry& geometry);

// For a Text, a copy of its curve path (if any) and its start distance; for
// every other kind (none, 0).
std::pair<std::optional<TextCurvePath>, float> text_curve_path(const ShapeGeometry& geometry);

struct Shape {
  std::string name;
  std::uint64_t layer_index = 0;
  std::optional<std::uint32_t> vector_group_id;
  std::uint64_t geometry_revision = 0;
  // Only for a Polyline made smooth in node editing: the number of nodes of
  // the smooth curve whose samples are the points.
  std::optional<std::uint64_t> node_edit_smooth;
  ShapeGeometry geometry;

  Shape() = default;
  // A new shape: no group, no smoothing, revision 0, rotations normalised.
  Shape(std::string name, std::uint64_t layer_index, ShapeGeometry geometry);

  void set_name(std::string new_name) { name = std::move(new_name); }
  void wrap_stored_rotations() { drawing::wrap_stored_rotations(geometry); }

  // Geometry queries, per kind (shape_queries.cpp).
  std::pair<float, float> center() const;
  // Moves the shape so that `center` gives (x, y).
  void set_center(float x, float y);
  core_types::bounds::BoundingBox2D bounding_box() const;
  // A copy turned by `degrees` about `center`; this shape is unchanged.
  Shape rotate(float degrees) const;
  // A copy with every position moved by (dx, dy).
  Shape offset(float dx, float dy) const;

  bool operator==(const Shape&) const = default;
};

static_assert(core_types::traits::Named<Shape>);
static_assert(core_types::traits::Positioned2D<Shape>);
static_assert(core_types::traits::Bounded2D<Shape>);
static_assert(core_types::traits::Transformable2D<Shape>);

}  // namespace core::drawing

template <>
struct core_types::json::EnumNames<core::drawing::TextAlignment> {
  static constexpr std::array<std::string_view, 3> names{"Left", "Center", "Right"};
};
