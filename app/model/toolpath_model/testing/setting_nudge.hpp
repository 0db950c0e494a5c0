#pragma once
// Test help: a setting's value moved off what it holds, whatever its type:
// a switch flipped, a number raised by 0.75 (a length stays positive, so no
// fallback takes it back), a count raised by 3, another choice, a longer
// text, a longer fluting ramp, more contrast.

#include <string>
#include <type_traits>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::toolpath_model::testing {

template <class V>
void nudge(V& value) {
  if constexpr (std::is_same_v<V, bool>) {
    value = !value;
  } else if constexpr (std::is_floating_point_v<V>) {
    value += 0.75f;
  } else if constexpr (std::is_integral_v<V>) {
    value += 3;
  } else if constexpr (std::is_same_v<V, std::string>) {
    value += " (changed)";
  } else if constexpr (std::is_same_v<V, core::project_store::FlutingSettings>) {
    value.ramp_length += 0.75f;
  } else if constexpr (std::is_same_v<V, core::image_adjust::ImageAdjust>) {
    value.contrast += 0.75f;
  } else {
    static_assert(std::is_enum_v<V>, "a setting of a type the nudge does not know");
    // Every choice of the settings has at least two values.
    value = value == V{} ? V{1} : V{};
  }
}

}  // namespace app::toolpath_model::testing
