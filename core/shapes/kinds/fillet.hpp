#pragma once
// Corner treatments of Square, Polygon and Polyline shapes and their text
// form. What each treatment cuts lives with the profile fillet code.

#include <array>
#include <optional>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core::gcode::fillet {

enum class FilletType : unsigned char {
  Regular,     // a round of the corner's radius
  DogBone,     // a dog-bone relief
  TBoneEntry,  // a T-bone relief along the edge that enters the corner
  TBoneExit,   // a T-bone relief along the edge that leaves it
};

inline constexpr std::array<FilletType, 4> kAllFilletTypes{FilletType::Regular, FilletType::DogBone,
                                                           FilletType::TBoneEntry, FilletType::TBoneExit};

// "Regular", "DogBone", "TBoneEntry", "TBoneExit".
std::string_view to_str(FilletType type);

// The value whose text is exactly `text` (letter case included), or none.
std::optional<FilletType> fillet_type_from_str(std::string_view text);

}  // namespace core::gcode::fillet

template <>
struct core_types::json::EnumNames<core::gcode::fillet::FilletType> {
  static constexpr std::array<std::string_view, 4> names{"Regular", "DogBone", "TBoneEntry", "TBoneExit"};
};
