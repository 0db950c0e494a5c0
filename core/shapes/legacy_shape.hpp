/*
 * Describes the older shape records and how they are read from JSON. Plain structs hold the fields
 * of one kind each, and LegacyShape is the variant over them. For each struct a Record
 * specialisation ties JSON keys to members, and the Codec specialisation reads the variant as a
 * whole. Data goes from a generic value through read_legacy_shape into the variant, then through
 * legacy_shape_to_shape into a current Shape. A field therefore lives in three places that must
 * agree: the struct, its fields() list and the matching convert overload.
 */
#pragma once
// The shape record of older project files: one object whose only key names
// the kind ("Square", "Circle", "Polygon", "Polyline", "Arc", "Text") over an
// object that holds the shape's "name" and "layer_index" beside its geometry.
// Such records are only read, and are turned into current shapes at once; a
// project opened from an old file is saved in the current form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/shapes/shape.hpp"
#include "core/shapes/shape_record.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/result.hpp"

namespace core::drawing {

// A square has a fixed four corners, so its corner data sits in arrays of four; polygons and
// polylines, whose corner count varies, use CornerMap instead.
struct LegacySquare {
  std::string name;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::array<float, 4> corner_radius{};
  std::array<bool, 4> internal_corners{};
  float rotation = 0.0f;
  std::uint64_t start_point_index = 0;
  bool start_point_mid_edge = false;
  std::array<FilletType, 4> fillet_type{FilletType::Regular, FilletType::Regular, FilletType::Regular,
                                        FilletType::Regular};
  // Stored beside the geometry in the older form; convert hands it to the Shape and not to the
  // Square.
  std::uint64_t layer_index = 0;
  // Compares member by member with exact float equality, so a record holding a NaN is not equal
  // even to itself.
  bool operator==(const LegacySquare&) const = default;
};

// For example, a "Circle" record with name "Hole", radius 2.5 and layer_index 1 is read into this
// struct, then becomes a Shape named "Hole" on layer 1 whose Circle has radius 2.5. There is no
// rotation or mid-edge flag to carry over.
struct LegacyCircle {
  std::string name;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  // Carried over as a flag only: convert copies radius unchanged whether this is set or not.
  bool use_diameter = false;
  std::uint64_t start_point_index = 0;
  std::uint64_t layer_index = 0;
  bool operator==(const LegacyCircle&) const = default;
};

struct LegacyPolygon {
  std::string name;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  std::uint64_t sides = 0;
  bool use_diameter = false;
  float rotation = 0.0f;
  // Holds the radii, while fillet_type below holds the treatments. They are separate maps, and
  // convert moves both without comparing their entries.
  CornerMap<float> corner_fillets;
  std::uint64_t start_point_index = 0;
  bool start_point_mid_edge = false;
  CornerMap<FilletType> fillet_type;
  std::uint64_t layer_index = 0;
  bool operator==(const LegacyPolygon&) const = default;
};

// Has no start point fields, unlike the square, circle and polygon records; convert sets the index
// to nullopt and the mid-edge flag to false.
struct LegacyPolyline {
  std::string name;
  Ring points;
  CornerMap<float> corner_fillets;
  CornerMap<FilletType> fillet_type;
  bool clockwise = false;
  std::uint64_t layer_index = 0;
  float rotation = 0.0f;
  bool operator==(const LegacyPolyline&) const = default;
};

struct LegacyArc {
  std::string name;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  // The angles and the clockwise flag are copied as stored; convert does not swap start and end
  // for a clockwise arc.
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  bool clockwise = false;
  float rotation = 0.0f;
  std::uint64_t layer_index = 0;
  bool operator==(const LegacyArc&) const = default;
};

// Straight, unscaled text: the curve and scale fields came later.
struct LegacyText {
  std::string name;
  std::string text;
  // This is the current font type, not an older copy, so a change to how FontType is read also
  // changes which older text records can be read.
  fonts::FontType font_type;
  float font_size = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  TextAlignment alignment = TextAlignment::Left;
  // Kept apart from the face inside font_type; convert copies both flags and the font without
  // merging them.
  bool bold = false;
  bool italic = false;
  float letter_spacing = 0.0f;
  float line_height = 0.0f;
  float rotation = 0.0f;
  std::uint64_t layer_index = 0;
  bool operator==(const LegacyText&) const = default;
};

using LegacyShape = std::variant<LegacySquare, LegacyCircle, LegacyPolygon, LegacyPolyline, LegacyArc, LegacyText>;

// Reads an older shape record from a generic document.
core_types::Result<LegacyShape> read_legacy_shape(const core_types::json::Value& value);

// The current shape of an older record: same name and layer, no vector group,
// no smoothing, revision 0, the fields the older kind lacks at their
// defaults, rotations normalised. Cannot fail.
Shape legacy_shape_to_shape(LegacyShape legacy);

}  // namespace core::drawing

// The pattern shared by the Record specialisations here: name holds the kind's key, and fields()
// lists the keys inside its object.
template <>
struct core_types::json::Record<core::drawing::LegacySquare> {
  // Must stay as older files spell it, whatever the struct is called; another text would leave
  // those squares unread.
  static constexpr std::string_view name = "Square";
  static constexpr std::string_view label = "struct variant LegacyShape::Square";
  static auto fields() {
    using S = core::drawing::LegacySquare;
    // Keys are bound to members by pointer, so a member can be renamed freely, but changing a key
    // string cuts the link to existing files.
    return std::make_tuple(json::field("name", &S::name), json::field("center_x", &S::center_x),
                           json::field("center_y", &S::center_y), json::field("width", &S::width),
                           json::field("height", &S::height), json::field("corner_radius", &S::corner_radius),
                           json::field("internal_corners", &S::internal_corners),
                           json::field("rotation", &S::rotation),
                           json::field("start_point_index", &S::start_point_index),
                           json::field("start_point_mid_edge", &S::start_point_mid_edge).or_default(),
                           json::field("fillet_type", &S::fillet_type),
                           json::field("layer_index", &S::layer_index));
  }
};

// No key here is marked or_default, in contrast to the mid-edge flag of squares and polygons and
// the rotation of polylines.
template <>
struct core_types::json::Record<core::drawing::LegacyCircle> {
  static constexpr std::string_view name = "Circle";
  static constexpr std::string_view label = "struct variant LegacyShape::Circle";
  static auto fields() {
    using S = core::drawing::LegacyCircle;
    return std::make_tuple(json::field("name", &S::name), json::field("center_x", &S::center_x),
                           json::field("center_y", &S::center_y), json::field("radius", &S::radius),
                           json::field("use_diameter", &S::use_diameter),
                           json::field("start_point_index", &S::start_point_index),
                           json::field("layer_index", &S::layer_index));
  }
};

template <>
struct core_types::json::Record<core::drawing::LegacyPolygon> {
  static constexpr std::string_view name = "Polygon";
  static constexpr std::string_view label = "struct variant LegacyShape::Polygon";
  static auto fields() {
    using S = core::drawing::LegacyPolygon;
    using core::drawing::CornerMapCodec;
    using core::drawing::FilletType;
    // Both corner maps name their codec explicitly, with the map's value type as its argument:
    // float for radii, FilletType for treatments. The mid-edge flag may be absent and is then
    // false.
    return std::make_tuple(
        json::field("name", &S::name), json::field("center_x", &S::center_x),
        json::field("center_y", &S::center_y), json::field("radius", &S::radius), json::field("sides", &S::sides),
        json::field("use_diameter", &S::use_diameter), json::field("rotation", &S::rotation),
        json::field("corner_fillets", &S::corner_fillets).with<CornerMapCodec<float>>(),
        json::field("start_point_index", &S::start_point_index),
        json::field("start_point_mid_edge", &S::start_point_mid_edge).or_default(),
        json::field("fillet_type", &S::fillet_type).with<CornerMapCodec<FilletType>>(),
        json::field("layer_index", &S::layer_index));
  }
};

template <>
struct core_types::json::Record<core::drawing::LegacyPolyline> {
  static constexpr std::string_view name = "Polyline";
  static constexpr std::string_view label = "struct variant LegacyShape::Polyline";
  static auto fields() {
    using S = core::drawing::LegacyPolyline;
    using core::drawing::CornerMapCodec;
    using core::drawing::FilletType;
    // Only rotation is marked or_default: a polyline record without that key is read with rotation
    // 0, while one that has it keeps its value.
    return std::make_tuple(json::field("name", &S::name), json::field("points", &S::points),
                           json::field("corner_fillets", &S::corner_fillets).with<CornerMapCodec<float>>(),
                           json::field("fillet_type", &S::fillet_type).with<CornerMapCodec<FilletType>>(),
                           json::field("clockwise", &S::clockwise), json::field("layer_index", &S::layer_index),
                           json::field("rotation", &S::rotation).or_default());
  }
};

template <>
struct core_types::json::Record<core::drawing::LegacyArc> {
  static constexpr std::string_view name = "Arc";
  static constexpr std::string_view label = "struct variant LegacyShape::Arc";
  static auto fields() {
    using S = core::drawing::LegacyArc;
    // Rotation is a plain field here, so the allowance made for polylines without that key does
    // not extend to arcs.
    return std::make_tuple(json::field("name", &S::name), json::field("center_x", &S::center_x),
                           json::field("center_y", &S::center_y), json::field("radius", &S::radius),
                           json::field("start_angle", &S::start_angle), json::field("end_angle", &S::end_angle),
                           json::field("clockwise", &S::clockwise), json::field("rotation", &S::rotation),
                           json::field("layer_index", &S::layer_index));
  }
};

template <>
struct core_types::json::Record<core::drawing::LegacyText> {
  static constexpr std::string_view name = "Text";
  static constexpr std::string_view label = "struct variant LegacyShape::Text";
  static auto fields() {
    using S = core::drawing::LegacyText;
    // Scale and curve have no keys here; convert supplies their values after reading.
    return std::make_tuple(json::field("name", &S::name), json::field("text", &S::text),
                           json::field("font_type", &S::font_type), json::field("font_size", &S::font_size),
                           json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
                           json::field("alignment", &S::alignment), json::field("bold", &S::bold),
                           json::field("italic", &S::italic), json::field("letter_spacing", &S::letter_spacing),
                           json::field("line_height", &S::line_height), json::field("rotation", &S::rotation),
                           json::field("layer_index", &S::layer_index));
  }
};

// Read only: older records are never written.
template <>
struct core_types::json::Codec<core::drawing::LegacyShape> {
  // Defined in legacy_shape.cpp, so code that includes this header links to that one definition
  // and need not instantiate StructVariantCodec for LegacyShape itself.
  static core::drawing::LegacyShape read(const Value& v, const ReadContext& cx);
};
