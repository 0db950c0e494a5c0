#include "core/shapes/shape_record.hpp"

#include <utility>

#include "core/shapes/legacy_shape.hpp"

namespace core_types::json {

core::drawing::ShapeGeometry Codec<core::drawing::ShapeGeometry>::read(const Value& v, const ReadContext& cx) {
  return core::drawing::StructVariantCodec<core::drawing::ShapeGeometry>::read(v, cx);
}

Value Codec<core::drawing::ShapeGeometry>::write(const core::drawing::ShapeGeometry& g) {
  return core::drawing::StructVariantCodec<core::drawing::ShapeGeometry>::write(g);
}

namespace {

// `v` is a canonical document: one member per key, sorted by key.
core::drawing::Shape read_canonical_shape(const Value& v) {
  const ReadContext cx{ReadPath::Value};
  core::drawing::Shape shape;
  if (v.is_object() && v.find("geometry") != nullptr) {
    shape = read_struct<core::drawing::Shape>(v, cx, StructOptions{"struct NewShapeFormat"});
  } else {
    shape = core::drawing::legacy_shape_to_shape(Codec<core::drawing::LegacyShape>::read(v, cx));
  }
  shape.wrap_stored_rotations();
  return shape;
}

}  // namespace

core::drawing::Shape Codec<core::drawing::Shape>::read(const Value& v, const ReadContext& cx) {
  if (cx.text()) return read_canonical_shape(canonical(v));
  return read_canonical_shape(v);
}

Value Codec<core::drawing::Shape>::write(const core::drawing::Shape& shape) { return write_struct(shape); }

}  // namespace core_types::json
