/*
 * Converts corner treatments to and from text through one name table indexed by enum value, so the
 * table's order must match the enumerators.
 */
#include "core/shapes/kinds/fillet.hpp"

namespace core::gcode::fillet {

namespace {
using Names = core_types::json::EnumNames<FilletType>;
}

std::string_view to_str(FilletType type) { return Names::names[static_cast<std::size_t>(type)]; }

std::optional<FilletType> fillet_type_from_str(std::string_view text) {
  int index = core_types::json::find_name(Names::names, text);
  if (index < 0) return std::nullopt;
  return static_cast<FilletType>(index);
}

}  // namespace core::gcode::fillet
