#pragma once
// How shapes are stored in the project file.
//
// A shape is an object with the keys "name", "layer_index",
// "vector_group_id", "geometry_revision", "node_edit_smooth" and "geometry";
// the geometry is an object whose only key is the kind's name ("Square",
// "Circle", ..., "Region") over an object of the kind's keys. Every key is
// written, always, except three of the raster image's ("mirrored",
// "quarter_turns", "rotation"), which are left out while they hold their
// defaults.
//
// A shape entry is always read from a generic document: where the text
// repeats a key, the later value counts, and keys are visited in byte order.
// An entry without "geometry" is an older shape record (legacy_shape.hpp).
// Whatever was read has its rotations normalised.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "core/shapes/shape.hpp"
#include "core/shapes/font_type.hpp"
#include "core/shapes/kinds/fillet.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core_types/json/record_decl.hpp"

// --- boxed members --------------------------------------------------------------

// A boxed member is stored exactly as the value it holds would be: a Boxed
// as its value, an OptionalBox as an optional (null or absent for none), a
// CompactMap as its hash map.
template <class T>
struct core_types::json::Codec<core::drawing::Boxed<T>> {
  static core::drawing::Boxed<T> read(const Value& v, const ReadContext& cx) { return Codec<T>::read(v, cx); }
  static auto write(const core::drawing::Boxed<T>& x) { return Codec<T>::write(*x); }
  template <class W>
  static void emit(const core::drawing::Boxed<T>& x, W& w) {
    if constexpr (requires { Codec<T>::emit(*x, w); }) Codec<T>::emit(*x, w);
    else w.value(Codec<T>::write(*x));
  }
};

template <class T>
struct core_types::json::is_optional<core::drawing::OptionalBox<T>> : std::true_type {};

template <class T>
struct core_types::json::Codec<core::drawing::OptionalBox<T>> {
  static core::drawing::OptionalBox<T> read(const Value& v, const ReadContext& cx) {
    return Codec<std::optional<T>>::read(v, cx);
  }
  template <class V = Value>
  static V write(const core::drawing::OptionalBox<T>& x) {
    return x ? Codec<T>::write(*x) : V::null();
  }
  template <class W>
  static void emit(const core::drawing::OptionalBox<T>& x, W& w) {
    if (!x) w.null();
    else if constexpr (requires { Codec<T>::emit(*x, w); }) Codec<T>::emit(*x, w);
    else w.value(Codec<T>::write(*x));
  }
};

template <class K, class V>
struct core_types::json::Codec<core::drawing::CompactMap<K, V>> {
  using M = typename core::drawing::CompactMap<K, V>::Map;
  static core::drawing::CompactMap<K, V> read(const Value& v, const ReadContext& cx) {
    return Codec<M>::read(v, cx);
  }
  static auto write(const core::drawing::CompactMap<K, V>& m) { return Codec<M>::write(m.map()); }
  template <class W>
  static void emit(const core::drawing::CompactMap<K, V>& m, W& w) {
    Codec<M>::emit(m.map(), w);
  }
};

// --- points ------------------------------------------------------------------

// A point is the array [x, y] of exactly two numbers.
template <>
struct core_types::json::Codec<core::geometry::PointF32> {
  static core::geometry::PointF32 read(const Value& v, const ReadContext& cx);
  static Value write(const core::geometry::PointF32& p);
  static void emit(const core::geometry::PointF32& p, TextWriter& w);
};

namespace core::drawing {

// --- maps keyed by a vertex index ----------------------------------------------

// Corner maps are stored as objects whose keys are the vertex index in
// decimal digits; the record layer's map codec refuses any other key text.
template <class V>
using CornerMapCodec = core_types::json::Codec<CornerMap<V>>;

}  // namespace core::drawing

// --- geometry kinds --------------------------------------------------------------

template <>
struct core_types::json::Record<core::drawing::Square> {
  static constexpr std::string_view name = "Square";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Square";
  static auto fields() {
    using S = core::drawing::Square;
    return std::make_tuple(json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
                           json::field("width", &S::width), json::field("height", &S::height),
                           json::field("corner_radius", &S::corner_radius),
                           json::field("internal_corners", &S::internal_corners),
                           json::field("rotation", &S::rotation),
                           json::field("start_point_index", &S::start_point_index),
                           json::field("start_point_mid_edge", &S::start_point_mid_edge).or_default(),
                           json::field("fillet_type", &S::fillet_type));
  }
};

template <>
struct core_types::json::Record<core::drawing::Circle> {
  static constexpr std::string_view name = "Circle";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Circle";
  static auto fields() {
    using S = core::drawing::Circle;
    return std::make_tuple(json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
                           json::field("radius", &S::radius), json::field("use_diameter", &S::use_diameter),
                           json::field("start_point_index", &S::start_point_index));
  }
};

template <>
struct core_types::json::Record<core::drawing::Ellipse> {
  static constexpr std::string_view name = "Ellipse";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Ellipse";
  static auto fields() {
    using S = core::drawing::Ellipse;
    return std::make_tuple(json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
                           json::field("radius_x", &S::radius_x), json::field("radius_y", &S::radius_y),
                           json::field("rotation", &S::rotation), json::field("use_diameter", &S::use_diameter),
                           json::field("start_point_index", &S::start_point_index));
  }
};

template <>
struct core_types::json::Record<core::drawing::Polygon> {
  static constexpr std::string_view name = "Polygon";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Polygon";
  static auto fields() {
    using S = core::drawing::Polygon;
    using core::drawing::CornerMapCodec;
    using core::drawing::FilletType;
    return std::make_tuple(
        json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
        json::field("radius", &S::radius), json::field("sides", &S::sides),
        json::field("use_diameter", &S::use_diameter), json::field("rotation", &S::rotation),
        json::field("corner_fillets", &S::corner_fillets).with<CornerMapCodec<float>>(),
        json::field("start_point_index", &S::start_point_index),
        json::field("start_point_mid_edge", &S::start_point_mid_edge).or_default(),
        json::field("fillet_type", &S::fillet_type).with<CornerMapCodec<FilletType>>());
  }
};

template <>
struct core_types::json::Record<core::drawing::Polyline> {
  static constexpr std::string_view name = "Polyline";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Polyline";
  static auto fields() {
    using S = core::drawing::Polyline;
    using core::drawing::CornerMapCodec;
    using core::drawing::FilletType;
    return std::make_tuple(json::field("points", &S::points),
                           json::field("corner_fillets", &S::corner_fillets).with<CornerMapCodec<float>>(),
                           json::field("fillet_type", &S::fillet_type).with<CornerMapCodec<FilletType>>(),
                           json::field("clockwise", &S::clockwise),
                           json::field("rotation", &S::rotation).or_default(),
                           json::field("start_point_index", &S::start_point_index),
                           json::field("start_point_mid_edge", &S::start_point_mid_edge).or_default());
  }
};

template <>
struct core_types::json::Record<core::drawing::Arc> {
  static constexpr std::string_view name = "Arc";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Arc";
  static auto fields() {
    using S = core::drawing::Arc;
    return std::make_tuple(json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
                           json::field("radius", &S::radius), json::field("start_angle", &S::start_angle),
                           json::field("end_angle", &S::end_angle), json::field("clockwise", &S::clockwise),
                           json::field("rotation", &S::rotation));
  }
};

template <>
struct core_types::json::Record<core::drawing::LineSegment> {
  static constexpr std::string_view name = "Line";
  static constexpr std::string_view label = "struct variant JoinedPathSegment::Line";
  static auto fields() {
    using S = core::drawing::LineSegment;
    return std::make_tuple(json::field("start", &S::start), json::field("end", &S::end));
  }
};

template <>
struct core_types::json::Record<core::drawing::ArcSegment> {
  static constexpr std::string_view name = "Arc";
  static constexpr std::string_view label = "struct variant JoinedPathSegment::Arc";
  static auto fields() {
    using S = core::drawing::ArcSegment;
    return std::make_tuple(json::field("center_x", &S::center_x), json::field("center_y", &S::center_y),
                           json::field("radius", &S::radius), json::field("start_angle", &S::start_angle),
                           json::field("end_angle", &S::end_angle), json::field("clockwise", &S::clockwise),
                           json::field("rotation", &S::rotation));
  }
};

// {"Line": {...}} or {"Arc": {...}}.
template <>
struct core_types::json::Codec<core::drawing::JoinedPathSegment> {
  static core::drawing::JoinedPathSegment read(const Value& v, const ReadContext& cx);
  static Value write(const core::drawing::JoinedPathSegment& segment);
  static void emit(const core::drawing::JoinedPathSegment& segment, TextWriter& w);
};

template <>
struct core_types::json::Record<core::drawing::JoinedPath> {
  static constexpr std::string_view name = "JoinedPath";
  static constexpr std::string_view label = "struct variant ShapeGeometry::JoinedPath";
  static auto fields() {
    using S = core::drawing::JoinedPath;
    return std::make_tuple(json::field("segments", &S::segments), json::field("closed", &S::closed),
                           json::field("clockwise", &S::clockwise));
  }
};

// Also read from the array [points, closed] or [points, closed, flipped].
template <>
struct core_types::json::Record<core::drawing::TextCurvePath> {
  static constexpr std::string_view name = "TextCurvePath";
  static auto fields() {
    using S = core::drawing::TextCurvePath;
    return std::make_tuple(json::field("points", &S::points), json::field("closed", &S::closed),
                           json::field("flipped", &S::flipped).or_default());
  }
};

template <>
struct core_types::json::Record<core::drawing::Text> {
  static constexpr std::string_view name = "Text";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Text";
  static auto fields() {
    using S = core::drawing::Text;
    return std::make_tuple(
        json::field("text", &S::text), json::field("font_type", &S::font_type),
        json::field("font_size", &S::font_size), json::field("center_x", &S::center_x),
        json::field("center_y", &S::center_y), json::field("alignment", &S::alignment),
        json::field("bold", &S::bold), json::field("italic", &S::italic),
        json::field("letter_spacing", &S::letter_spacing), json::field("line_height", &S::line_height),
        json::field("rotation", &S::rotation), json::field("scale_x", &S::scale_x).or_default(),
        json::field("scale_y", &S::scale_y).or_default(), json::field("curved", &S::curved).or_default(),
        json::field("curve_bulge", &S::curve_bulge).or_default(), json::field("curve_path", &S::curve_path),
        json::field("curve_path_start", &S::curve_path_start).or_default());
  }
};

// "mirrored", "quarter_turns" and "rotation" are left out while false, 0 and
// ±0.0.
template <>
struct core_types::json::Record<core::drawing::RasterImage> {
  static constexpr std::string_view name = "RasterImage";
  static constexpr std::string_view label = "struct variant ShapeGeometry::RasterImage";
  static auto fields() {
    using S = core::drawing::RasterImage;
    return std::make_tuple(
        json::field("min_x", &S::min_x), json::field("min_y", &S::min_y), json::field("width", &S::width),
        json::field("height", &S::height), json::field("opacity", &S::opacity).or_default(),
        json::field("mirrored", &S::mirrored).or_default().skip_if([](bool b) { return !b; }),
        json::field("quarter_turns", &S::quarter_turns).or_default().skip_if([](std::uint8_t q) {
          return q == 0;
        }),
        json::field("rotation", &S::rotation).or_default().skip_if([](float r) { return r == 0.0f; }));
  }
};

template <>
struct core_types::json::Record<core::drawing::Model3d> {
  static constexpr std::string_view name = "Model3d";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Model3d";
  static auto fields() { return std::make_tuple(json::field("model", &core::drawing::Model3d::model)); }
};

// Also read from the array [exterior, holes].
template <>
struct core_types::json::Record<core::drawing::RegionComponent> {
  static constexpr std::string_view name = "RegionComponent";
  static auto fields() {
    using S = core::drawing::RegionComponent;
    return std::make_tuple(json::field("exterior", &S::exterior), json::field("holes", &S::holes));
  }
};

template <>
struct core_types::json::Record<core::drawing::Region> {
  static constexpr std::string_view name = "Region";
  static constexpr std::string_view label = "struct variant ShapeGeometry::Region";
  static auto fields() {
    using S = core::drawing::Region;
    return std::make_tuple(json::field("components", &S::components),
                           json::field("rotation", &S::rotation).or_default());
  }
};

// {"Square": {...}}, {"Circle": {...}}, ...; the eleven kind names are matched
// with exact letter case.
template <>
struct core_types::json::Codec<core::drawing::ShapeGeometry> {
  static core::drawing::ShapeGeometry read(const Value& v, const ReadContext& cx);
  static Value write(const core::drawing::ShapeGeometry& g);
  static void emit(const core::drawing::ShapeGeometry& g, TextWriter& w);
};

// --- the shape -------------------------------------------------------------------

// The current shape record. Reading goes through Codec<Shape>, which also
// takes older records and normalises rotations; this table alone reads only
// the current form.
template <>
struct core_types::json::Record<core::drawing::Shape> {
  static constexpr std::string_view name = "NewShapeFormat";
  static auto fields() {
    using S = core::drawing::Shape;
    return std::make_tuple(json::field("name", &S::name), json::field("layer_index", &S::layer_index),
                           json::field("vector_group_id", &S::vector_group_id),
                           json::field("geometry_revision", &S::geometry_revision).or_default(),
                           json::field("node_edit_smooth", &S::node_edit_smooth),
                           json::field("geometry", &S::geometry));
  }
};

// One entry of a drawing's shape list. On either reading path the entry is
// taken as a canonical generic document first; an object with "geometry"
// (whatever its value) is a current record, anything else an older one. A
// failure is the failure of the whole entry: there is no second attempt in
// the other form.
template <>
struct core_types::json::Codec<core::drawing::Shape> {
  static core::drawing::Shape read(const Value& v, const ReadContext& cx);
  static Value write(const core::drawing::Shape& shape);
  static void emit(const core::drawing::Shape& shape, TextWriter& w);
};
