/*
 * Converts points, path segments, shape geometry and whole shapes to and from JSON. Segments and
 * geometry pass straight to the shared variant codec, and points are arrays of two numbers.
 * Reading a shape accepts both the current layout and the legacy one and ends by wrapping the
 * stored rotations; writing goes through the current `Shape` structure only, so a legacy shape
 * that is read and saved changes layout.
 */
#include "core/shapes/shape_record.hpp"

#include <utility>

#include "core/shapes/legacy_shape.hpp"
#include "core_types/json/record.hpp"

namespace core_types::json {

using core::geometry::PointF32;

PointF32 Codec<PointF32>::read(const Value& v, const ReadContext& cx) {
  auto [x, y] = TupleCodec<float, float>::read<std::pair<float, float>>(v, cx);
  return PointF32{x, y};
}

Value Codec<PointF32>::write(const PointF32& p) {
  Value::Array items;
  items.reserve(2);
  for (float c : {p.x, p.y}) {
    try {
      items.push_back(Codec<float>::write(c));
    } catch (EncodeError& e) {
      // `items` grows only after a successful write, so its size is the index of the coordinate
      // that failed: 0 for x, 1 for y.
      prefix_index(e, items.size());
      throw;
    }
  }
  return Value::array(std::move(items));
}

void Codec<PointF32>::emit(const PointF32& p, TextWriter& w) {
  w.begin_array();
  std::size_t index = 0;
  for (float c : {p.x, p.y}) {
    try {
      Codec<float>::emit(c, w);
    } catch (EncodeError& e) {
      prefix_index(e, index);
      throw;
    }
    // Advanced only after a coordinate is written, so the handler sees the failing index. A throw
    // leaves the array in `w` begun but not ended.
    ++index;
  }
  w.end_array();
}

using core::drawing::JoinedPathSegment;

JoinedPathSegment Codec<JoinedPathSegment>::read(const Value& v, const ReadContext& cx) {
  return StructVariantCodec<JoinedPathSegment>::read(v, cx);
}

Value Codec<JoinedPathSegment>::write(const JoinedPathSegment& segment) {
  return StructVariantCodec<JoinedPathSegment>::write(segment);
}

void Codec<JoinedPathSegment>::emit(const JoinedPathSegment& segment, TextWriter& w) {
  StructVariantCodec<JoinedPathSegment>::emit(segment, w);
}

core::drawing::ShapeGeometry Codec<core::drawing::ShapeGeometry>::read(const Value& v, const ReadContext& cx) {
  return StructVariantCodec<core::drawing::ShapeGeometry>::read(v, cx);
}

Value Codec<core::drawing::ShapeGeometry>::write(const core::drawing::ShapeGeometry& g) {
  return StructVariantCodec<core::drawing::ShapeGeometry>::write(g);
}

void Codec<core::drawing::ShapeGeometry>::emit(const core::drawing::ShapeGeometry& g, TextWriter& w) {
  StructVariantCodec<core::drawing::ShapeGeometry>::emit(g, w);
}

namespace {

// `v` is a canonical document: one member per key, sorted by key.
core::drawing::Shape read_canonical_shape(const Value& v) {
  const ReadContext cx{ReadPath::Value};
  core::drawing::Shape shape;
  // The presence of `geometry` alone selects the layout; a value that is not an object also goes
  // to the legacy reader.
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
  // Text is brought into canonical form first; a value from elsewhere must already be canonical.
  if (cx.text()) return read_canonical_shape(canonical(v));
  return read_canonical_shape(v);
}

Value Codec<core::drawing::Shape>::write(const core::drawing::Shape& shape) { return write_struct(shape); }

void Codec<core::drawing::Shape>::emit(const core::drawing::Shape& shape, TextWriter& w) { emit_struct(shape, w); }

}  // namespace core_types::json
