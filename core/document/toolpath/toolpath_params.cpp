/*
 * Converts the five kinds of toolpath settings to and from internally tagged JSON and renders them
 * as debug text. Reading settles the kind first, from the "type" key or an array's first element,
 * then hands the remaining values to that kind's record reader. Writing puts "type" first and
 * appends the kind's fields. JSON and debug text draw on the same Record field tables. The
 * variant's order of alternatives, the name table and the reading switch are tied together by
 * index alone and must change together.
 */
#include "core/document/toolpath/toolpath_params.hpp"

#include <charconv>
#include <cmath>

#include "core_types/json/record.hpp"

namespace core::project_store {

namespace json = core_types::json;

std::string default_ramp_mode() { return "None"; }

std::string default_vcarve_pocket_strategy() { return "Offset"; }

namespace {

// Entry k names alternative k of ToolpathParams, so index 3 is both "VCarve" and VCarveParams.
// Reading matches these names letter for letter: "cnc" is refused.
constexpr std::array<std::string_view, 5> kKindNames{"CNC", "Laser", "Drill", "VCarve", "Fluting"};

// --- debug text ---------------------------------------------------------------

void debug_append(std::string& out, const std::string& s) { out += json::quote(s); }

void debug_append(std::string& out, bool b) { out += b ? "true" : "false"; }

// NaN and the infinities get words of their own, so params that JSON writing refuses still yield a
// debug text.
void debug_append(std::string& out, float f) {
  if (std::isnan(f)) {
    out += "NaN";
  } else if (std::isinf(f)) {
    out += f > 0 ? "inf" : "-inf";
  } else {
    out += json::format_f32(f);
  }
}

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
void debug_append(std::string& out, I i) {
  // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the conversion
  // cannot run out of room and ec needs no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), i);
  out.append(buf, end);
}

template <json::NamedEnum E>
void debug_append(std::string& out, E e) {
  out += json::enum_name(e);
}

// Declared ahead because the overloads below call it for nested records. The laser alternatives
// live in another namespace, where argument-dependent lookup would not find a later declaration
// here.
template <json::IsRecord T>
void debug_append(std::string& out, const T& t);

template <class T>
void debug_append(std::string& out, const std::optional<T>& o) {
  if (!o) {
    out += "None";
    return;
  }
  out += "Some(";
  debug_append(out, *o);
  out += ")";
}

template <class T>
void debug_append(std::string& out, const std::vector<T>& items) {
  out += "[";
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k) out += ", ";
    debug_append(out, items[k]);
  }
  out += "]";
}

void debug_append(std::string& out, const core_types::machine::LaserOperation& op) {
  std::visit([&](const auto& kind) { debug_append(out, kind); }, op);
}

template <json::IsRecord T>
void debug_append(std::string& out, const T& t) {
  out += json::Record<T>::name;
  // A record without fields is its bare name, with no braces.
  if constexpr (json::RecordInfo<T>::N == 0) {
    return;
  } else {
    out += " { ";
    bool first = true;
    // The comma fold runs left to right, so fields appear in table order. Only key and member are
    // used: a field that skip_if keeps out of the JSON still shows here.
    std::apply(
        [&](const auto&... f) {
          auto one = [&](const auto& fld) {
            if (!first) out += ", ";
            first = false;
            out += fld.key;
            out += ": ";
            debug_append(out, t.*(fld.member));
          };
          (one(f), ...);
        },
        json::RecordInfo<T>::fields());
    out += " }";
  }
}

// --- reading --------------------------------------------------------------------

std::size_t read_kind_tag(const json::Value& tag) {
  // The error helpers must not return, since the code after each one relies on its check having
  // passed.
  if (!tag.is_string()) json::invalid_type(tag, "variant identifier");
  int index = json::find_name(kKindNames, tag.as_string());
  if (index < 0) json::unknown_variant(tag.as_string(), kKindNames, tag.position());
  return static_cast<std::size_t>(index);
}

template <class P>
ToolpathParams read_kind_fields(const json::Value& v, const json::ReadContext& cx) {
  return json::read_struct<P>(v, cx, json::StructOptions{json::RecordInfo<P>::label()});
}

// `fields` is an object whose "type" member is skipped as an unknown key, or
// the array of the kind's values without the leading kind name.
ToolpathParams read_kind(std::size_t kind, const json::Value& fields, const json::ReadContext& cx) {
  // The default case takes index 4, the last one read_kind_tag can give. A sixth kind needs its
  // own case, or it would be read as Fluting.
  switch (kind) {
    case 0: return read_kind_fields<CncParams>(fields, cx);
    case 1: return read_kind_fields<LaserParams>(fields, cx);
    case 2: return read_kind_fields<DrillParams>(fields, cx);
    case 3: return read_kind_fields<VCarveParams>(fields, cx);
    default: return read_kind_fields<FlutingParams>(fields, cx);
  }
}

}  // namespace

std::string_view kind_name(const ToolpathParams& params) { return kKindNames[params.index()]; }

const ToolInfo* tool_of(const ToolpathParams& params) {
  return std::visit(
      [](const auto& kind) -> const ToolInfo* {
        // LaserParams has no tool member, so the other branch must not even be compiled for it.
        if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, LaserParams>) return nullptr;
        else return &kind.tool;
      },
      params.base());
}

// as_const selects the const overload; without it this function would call itself forever. The
// cast is sound because params is not const here.
ToolInfo* tool_of(ToolpathParams& params) { return const_cast<ToolInfo*>(tool_of(std::as_const(params))); }

std::string debug_string(const ToolpathParams& params) {
  std::string out;
  std::visit([&](const auto& kind) { debug_append(out, kind); }, params.base());
  return out;
}

}  // namespace core::project_store

namespace core_types::json {

using core::project_store::ToolpathParams;

ToolpathParams Codec<ToolpathParams>::read(const Value& v, const ReadContext& cx) {
  using namespace core::project_store;
  if (v.is_object()) {
    // The kind is read where its key stands; on the text path a second
    // "type" fails, on the value path the later one counts (as for any key).
    std::optional<std::size_t> kind;
    for (const auto& m : v.as_object()) {
      if (m.key != "type") continue;
      if (kind && cx.text()) duplicate_field("type", m.value.position());
      kind = read_kind_tag(m.value);
    }
    if (!kind) missing_field("type", v.position());
    return read_kind(*kind, v, cx);
  }
  if (v.is_array()) {
    const auto& items = v.as_array();
    // Must come before front(), which is undefined on an empty array.
    if (items.empty()) missing_field("type", v.position());
    std::size_t kind = read_kind_tag(items.front());
    // The kind's fields are counted from the element after the kind name.
    Value rest = Value::array(Value::Array(items.begin() + 1, items.end()));
    // The rebuilt array takes over the original's position, so errors about the array as a whole
    // still point at the input.
    rest.set_position(v.position());
    return read_kind(kind, rest, cx);
  }
  invalid_type(v, "internally tagged enum ToolpathParams");
}

Value Codec<ToolpathParams>::write(const ToolpathParams& params) {
  Value obj = Value::object();
  // Pushed before the fields because the array form, too, expects the kind name in front.
  obj.push_member("type", Value::string(std::string(core::project_store::kind_name(params))));
  std::visit([&](const auto& kind) { write_struct_into(obj, kind); }, params.base());
  return obj;
}

void Codec<ToolpathParams>::emit(const ToolpathParams& params, TextWriter& w) {
  w.begin_object();
  w.key("type");
  w.string(core::project_store::kind_name(params));
  std::visit([&](const auto& kind) { emit_fields(kind, w); }, params.base());
  w.end_object();
}

}  // namespace core_types::json
