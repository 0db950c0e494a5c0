#pragma once
// Adjustment of a grey image before it is dithered.

#include "core_types/json/record_decl.hpp"

namespace core::image_adjust {

struct ImageAdjust {
  float brightness = 0.0f;
  float contrast = 0.0f;
  float sharpen = 0.0f;
  bool operator==(const ImageAdjust&) const = default;
};

}  // namespace core::image_adjust

// Every key may be left out and reads as 0.0; the array form holds at most
// the three numbers in this order.
template <>
struct core_types::json::Record<core::image_adjust::ImageAdjust> {
  static constexpr std::string_view name = "ImageAdjust";
  static auto fields() {
    using core::image_adjust::ImageAdjust;
    return std::make_tuple(json::field("brightness", &ImageAdjust::brightness).or_default(),
                           json::field("contrast", &ImageAdjust::contrast).or_default(),
                           json::field("sharpen", &ImageAdjust::sharpen).or_default());
  }
};
