#pragma once
// One fill island of a pocket toolpath that the user switched by hand: the
// island's outline (world coordinates in project units, the last point may
// or may not repeat the first) and whether the island is added to the fill
// or taken out of it. Kept in the order the switches were made.

#include <utility>
#include <vector>

#include "core_types/json/record_decl.hpp"

namespace core::geometry::fill_tune {

// A point of an island ring, stored as the array [x, y].
using IslandPoint = std::pair<float, float>;
using IslandRing = std::vector<IslandPoint>;

struct FillManualIsland {
  IslandRing exterior;
  std::vector<IslandRing> holes;
  bool add = true;  // true: cleared although the fill leaves it out; false: left out
  bool operator==(const FillManualIsland&) const = default;
};

}  // namespace core::geometry::fill_tune

// "exterior" is required; "holes" defaults to none and "add" to true.
template <>
struct core_types::json::Record<core::geometry::fill_tune::FillManualIsland> {
  static constexpr std::string_view name = "FillManualIsland";
  static auto fields() {
    using core::geometry::fill_tune::FillManualIsland;
    return std::make_tuple(json::field("exterior", &FillManualIsland::exterior),
                           json::field("holes", &FillManualIsland::holes).or_default(),
                           json::field("add", &FillManualIsland::add).or_default());
  }
};
