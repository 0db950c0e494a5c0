#include "core/shapes/font_type.hpp"

namespace core::fonts {

std::optional<std::filesystem::path> OptionalPathCodec::read(const core_types::json::Value& v,
                                                             const core_types::json::ReadContext&) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) core_types::json::invalid_type(v, "path string");
  return std::filesystem::path(v.as_string());
}

core_types::json::Value OptionalPathCodec::write(const std::optional<std::filesystem::path>& p) {
  if (!p) return core_types::json::Value::null();
  return core_types::json::Value::string(p->string());
}

}  // namespace core::fonts
