#pragma once
// The project unit and the material origin.

#include <array>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core_types::units {

enum class Unit : unsigned char { Millimeter, Inch };

enum class ReferencePoint : unsigned char { TopLeft, TopRight, Center, BottomLeft, BottomRight };

// "mm" or "in", where a unit is shown or stored as a short text.
constexpr std::string_view short_name(Unit u) { return u == Unit::Millimeter ? "mm" : "in"; }

}  // namespace core_types::units

template <>
struct core_types::json::EnumNames<core_types::units::Unit> {
  static constexpr std::array<std::string_view, 2> names{"Millimeter", "Inch"};
};

template <>
struct core_types::json::EnumNames<core_types::units::ReferencePoint> {
  static constexpr std::array<std::string_view, 5> names{"TopLeft", "TopRight", "Center", "BottomLeft",
                                                         "BottomRight"};
};
