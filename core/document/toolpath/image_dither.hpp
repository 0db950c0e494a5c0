#pragma once
// How the grey levels of a laser image become dots.

#include <array>
#include <cstdint>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core::image_dither {

enum class ImageDitherMode : std::uint8_t {
  Greyscale,  // power follows the grey level
  Threshold,
  Ordered,
  FloydSteinberg,
  Jarvis,
  Stucki,
  Atkinson,
  Halftone,
};

}  // namespace core::image_dither

// Stored by these texts, matched with exact letter case.
template <>
struct core_types::json::EnumNames<core::image_dither::ImageDitherMode> {
  static constexpr std::array<std::string_view, 8> names{"greyscale", "threshold", "ordered", "floyd_steinberg",
                                                         "jarvis",    "stucki",    "atkinson", "halftone"};
};
