/*
 * Reads and writes a LaserOperation inside parameters, accepting two input forms on top of what
 * its Codec is given: a variant index, and an empty object as the content of a variant. Writing
 * goes straight to the Codec.
 */
#include "core_types/machine.hpp"

#include "core_types/json/record.hpp"

namespace core_types::machine {

using json::Codec;
using json::Value;

LaserOperation LaserOperationInParams::read(const Value& v, const json::ReadContext& cx) {
  constexpr std::size_t kinds = std::variant_size_v<LaserOperation>;
  if (v.is_number()) {
    const auto& n = v.as_number();
    if (n.kind != json::NumberKind::Unsigned) json::invalid_type(v, "variant identifier");
    if (n.u >= kinds) json::invalid_value(v, "variant index 0 <= i < 4");
    // Indexes 0 to 2 give operations built without any fields; index 3 is refused, as a bare
    // number cannot supply its content.
    switch (n.u) {
      case 0: return CutThrough{};
      case 1: return Score{};
      case 2: return VectorEngrave{};
      default: json::invalid_type("unit variant", "struct variant", v.position());
    }
  }
  // An empty object stands for "no data" here, as null does.
  if (v.is_object() && v.as_object().size() == 1) {
    const auto& content = v.as_object().front().value;
    // {"Score": {}} is passed on as {"Score": null}; RasterEngrave keeps its empty object.
    if (content.is_object() && content.as_object().empty() && v.as_object().front().key != "RasterEngrave") {
      Value normalised = Value::object();
      normalised.push_member(v.as_object().front().key, Value::null());
      // Carries over the original position, which a newly built object lacks.
      normalised.set_position(v.position());
      return Codec<LaserOperation>::read(normalised, cx);
    }
  }
  return Codec<LaserOperation>::read(v, cx);
}

Value LaserOperationInParams::write(const LaserOperation& op) { return Codec<LaserOperation>::write(op); }

void LaserOperationInParams::emit(const LaserOperation& op, json::TextWriter& w) { Codec<LaserOperation>::emit(op, w); }

}  // namespace core_types::machine
