#pragma once
// The project unit and the material origin.

#include <array>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core_types::units {

enum class Unit : unsigned char { Millimeter, Inch };

enum class ReferencePoint : unsigned char { TopLeft, TopRight, Center, BottomLeft, BottomRight };

// Millimetres in an inch (25.4 exactly) and inches in a millimetre, in the
// type of the arithmetic they scale. The float values are the double ones
// rounded once: 25.4f and 0.03937008f.
template <class T>
inline constexpr T kMillimetresPerInch = static_cast<T>(25.4);
template <class T>
inline constexpr T kInchesPerMillimetre = static_cast<T>(1.0 / 25.4);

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
