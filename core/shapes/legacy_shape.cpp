/*
 * Reads older shape records and turns them into current shapes. A generic value is decoded into
 * the LegacyShape variant; legacy_shape_to_shape then visits it, and the convert overload for the
 * held kind fills the current geometry and builds the Shape. Reading can fail and returns a
 * Result, while conversion returns a Shape directly.
 */
#include "core/shapes/legacy_shape.hpp"

#include <utility>

#include "core_types/json/record.hpp"

namespace core::drawing {

namespace json = core_types::json;

core_types::Result<LegacyShape> read_legacy_shape(const json::Value& value) {
  return json::from_value<LegacyShape>(json::canonical(value));
}

namespace {

// The convert overloads take their record by value, so they may move strings and maps out of it.
// Name and layer go to the Shape, the rest into the geometry.
Shape convert(LegacySquare s) {
  Square g{.center_x = s.center_x,
           .center_y = s.center_y,
           .width = s.width,
           .height = s.height,
           .corner_radius = s.corner_radius,
           .internal_corners = s.internal_corners,
           .rotation = s.rotation,
           .start_point_index = s.start_point_index,
           .start_point_mid_edge = s.start_point_mid_edge,
           .fillet_type = s.fillet_type};
  return Shape(std::move(s.name), s.layer_index, g);
}

Shape convert(LegacyCircle s) {
  Circle g{.center_x = s.center_x,
           .center_y = s.center_y,
           .radius = s.radius,
           .use_diameter = s.use_diameter,
           .start_point_index = s.start_point_index};
  return Shape(std::move(s.name), s.layer_index, g);
}

Shape convert(LegacyPolygon s) {
  Polygon g{.center_x = s.center_x,
            .center_y = s.center_y,
            .radius = s.radius,
            .sides = s.sides,
            .use_diameter = s.use_diameter,
            .rotation = s.rotation,
            .corner_fillets = std::move(s.corner_fillets),
            .start_point_index = s.start_point_index,
            .start_point_mid_edge = s.start_point_mid_edge,
            .fillet_type = std::move(s.fillet_type)};
  return Shape(std::move(s.name), s.layer_index, std::move(g));
}

// The older polyline stored no start point; nullopt records that, where index 0 would look like a
// chosen one.
Shape convert(LegacyPolyline s) {
  Polyline g{.points = std::move(s.points),
             .corner_fillets = std::move(s.corner_fillets),
             .fillet_type = std::move(s.fillet_type),
             .clockwise = s.clockwise,
             .rotation = s.rotation,
             .start_point_index = std::nullopt,
             .start_point_mid_edge = false};
  return Shape(std::move(s.name), s.layer_index, std::move(g));
}

Shape convert(LegacyArc s) {
  Arc g{.center_x = s.center_x,
        .center_y = s.center_y,
        .radius = s.radius,
        .start_angle = s.start_angle,
        .end_angle = s.end_angle,
        .clockwise = s.clockwise,
        .rotation = s.rotation};
  return Shape(std::move(s.name), s.layer_index, g);
}

// Scale 1 on both axes keeps the stored size, where 0 would collapse the text; curved false keeps
// it straight. Bold and italic are copied beside the font, which is not restyled here.
Shape convert(LegacyText s) {
  Text g{.text = std::move(s.text),
         .font_type = std::move(s.font_type),
         .font_size = s.font_size,
         .center_x = s.center_x,
         .center_y = s.center_y,
         .alignment = s.alignment,
         .bold = s.bold,
         .italic = s.italic,
         .letter_spacing = s.letter_spacing,
         .line_height = s.line_height,
         .rotation = s.rotation,
         .scale_x = 1.0f,
         .scale_y = 1.0f,
         .curved = false,
         .curve_bulge = 0.0f,
         .curve_path_start = 0.0f,
         .curve_path = std::nullopt};
  return Shape(std::move(s.name), s.layer_index, std::move(g));
}

}  // namespace

Shape legacy_shape_to_shape(LegacyShape legacy) {
  // The type of the held record picks the overload, so a kind added to LegacyShape without its own
  // convert does not compile.
  return std::visit([](auto&& s) { return convert(std::move(s)); }, std::move(legacy));
}

}  // namespace core::drawing

core::drawing::LegacyShape core_types::json::Codec<core::drawing::LegacyShape>::read(const Value& v,
                                                                                       const ReadContext& cx) {
  return StructVariantCodec<core::drawing::LegacyShape>::read(v, cx);
}
