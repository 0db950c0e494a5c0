#pragma once
// A laser material test: a grid of square cells burnt into a sample, the
// power stepped from row to row and the speed from column to column. A
// drawing keeps one record per material-test group, keyed by the group's
// vector-group id.
//
// Lengths are in the project unit, speeds in project units per minute,
// powers in percent of the laser's full power. Nothing is clamped on reading:
// a minimum above its maximum or zero rows are kept as they are.

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "core_types/json/record_decl.hpp"

namespace core::material_test {

enum class MaterialTestMode : unsigned char {
  Line,  // each cell burnt as lines
  Fill,  // each cell filled with lines `fill_line_spacing` apart
};

// Where on the material the grid sits. Same texts as the project's
// reference point, but a type of its own.
enum class MaterialTestPlacement : unsigned char { TopLeft, TopRight, Center, BottomLeft, BottomRight };

struct StoredMaterialTest {
  std::uint32_t rows = 0;  // power steps
  std::uint32_t cols = 0;  // speed steps
  float cell_size = 0.0f;
  float gap = 0.0f;
  float min_power_percent = 0.0f;
  float max_power_percent = 0.0f;
  float min_speed = 0.0f;
  float max_speed = 0.0f;
  MaterialTestMode mode = MaterialTestMode::Line;
  bool show_labels = false;
  float fill_line_spacing = 0.0f;
  bool enable_border = false;
  std::uint32_t border_passes = 1;
  float border_power_percent = 100.0f;
  float border_speed = 0.0f;
  MaterialTestPlacement placement = MaterialTestPlacement::Center;
  float margin_x = 0.0f;
  float margin_y = 0.0f;
  float label_power_percent = 0.0f;
  float label_speed = 0.0f;

  bool operator==(const StoredMaterialTest&) const = default;
};

}  // namespace core::material_test

template <>
struct core_types::json::EnumNames<core::material_test::MaterialTestMode> {
  static constexpr std::array<std::string_view, 2> names{"Line", "Fill"};
};

template <>
struct core_types::json::EnumNames<core::material_test::MaterialTestPlacement> {
  static constexpr std::array<std::string_view, 5> names{"TopLeft", "TopRight", "Center", "BottomLeft",
                                                         "BottomRight"};
};

// All twenty keys are always written. The first ten are required; the last
// ten take their defaults when missing (also in the array form, which may end
// after the tenth value).
template <>
struct core_types::json::Record<core::material_test::StoredMaterialTest> {
  static constexpr std::string_view name = "StoredMaterialTest";
  static auto fields() {
    using S = core::material_test::StoredMaterialTest;
    using core::material_test::MaterialTestPlacement;
    return std::make_tuple(
        json::field("rows", &S::rows), json::field("cols", &S::cols), json::field("cell_size", &S::cell_size),
        json::field("gap", &S::gap), json::field("min_power_percent", &S::min_power_percent),
        json::field("max_power_percent", &S::max_power_percent), json::field("min_speed", &S::min_speed),
        json::field("max_speed", &S::max_speed), json::field("mode", &S::mode),
        json::field("show_labels", &S::show_labels),
        json::field("fill_line_spacing", &S::fill_line_spacing).or_default(),
        json::field("enable_border", &S::enable_border).or_default(),
        json::field("border_passes", &S::border_passes).or_default(),
        json::field("border_power_percent", &S::border_power_percent).or_default(),
        json::field("border_speed", &S::border_speed).or_default(),
        json::field("placement", &S::placement).or_default(),
        json::field("margin_x", &S::margin_x).or_default(),
        json::field("margin_y", &S::margin_y).or_default(),
        json::field("label_power_percent", &S::label_power_percent).or_default(),
        json::field("label_speed", &S::label_speed).or_default());
  }
};
