#pragma once
// Test help: a setting's value moved off what it holds, whatever its type:
// a switch flipped, a number raised by 0.75 (a length stays positive, so no
// fallback takes it back), a count raised by 3, the other tab style or
// clearing strategy.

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
  } else if constexpr (std::is_same_v<V, CncTabStyle>) {
    value = value == CncTabStyle::Regular ? CncTabStyle::ThreeD : CncTabStyle::Regular;
  } else {
    static_assert(std::is_same_v<V, PocketStrategy>, "a setting of a type the nudge does not know");
    value = value == PocketStrategy::Zigzag ? PocketStrategy::Offset : PocketStrategy::Zigzag;
  }
}

}  // namespace app::toolpath_model::testing
