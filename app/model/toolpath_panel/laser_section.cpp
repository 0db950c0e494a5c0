/*
 * Converts laser settings between the millimetres a field shows and the project unit a toolpath
 * stores, and limits typed values before they are kept. Shown values pass through to_mm; typed
 * speeds and raster lengths pass through from_mm and only then meet their minimum. Nothing is
 * remembered between calls: choose_overscan_mode and the two fill setters write through their
 * reference arguments, the setters to the frame first and then to the map.
 */
#include "app/model/toolpath_panel/laser_section.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "app/model/toolpath_panel/tool_choice.hpp"
#include "core/gcode/laser/overscan.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_panel {

namespace laser_section {

using core_types::units::Unit;

// The lowest cut speed and raster length, in either project unit.
constexpr float kLowestSpeed = 0.1f;
// Compared with values already in the project unit, so an inch project has the larger minimum:
// 0.01 in is 0.254 mm.
constexpr float kLowestRasterLength = 0.01f;

// Serves per-minute speeds as well as lengths, since the minute is the same on both sides: 10
// in/min gives 254 mm/min.
float to_mm(float stored, Unit unit) {
  return unit == Unit::Inch ? stored * core_types::units::kMillimetresPerInch<float> : stored;
}
float from_mm(float mm, Unit unit) {
  return unit == Unit::Inch ? mm / core_types::units::kMillimetresPerInch<float> : mm;
}

// Without a key, or with a key the map lacks, change is not called and no entry is created.
template <class Change>
void change_keyed(const PanelFrameState& s, ToolpathMap& store, Change&& change) {
  if (!s.toolpath_key) return;
  if (auto it = store.find(*s.toolpath_key); it != store.end()) change(it.value());
}

}  // namespace laser_section

float laser_speed_shown_mm(float stored, core_types::units::Unit unit) { return laser_section::to_mm(stored, unit); }

float laser_speed_minimum_mm(core_types::units::Unit unit) { return laser_section::to_mm(laser_section::kLowestSpeed, unit); }

float laser_speed_entered_mm(float typed_mm, core_types::units::Unit unit) {
  const float stored = laser_section::from_mm(typed_mm, unit);
  // NaN needs its own test, because NaN < 0.1 is false and it would be stored.
  return std::isnan(stored) || stored < laser_section::kLowestSpeed ? laser_section::kLowestSpeed : stored;
}

std::int32_t entered_passes(std::int32_t typed) { return std::clamp(typed, 1, 100); }

// std::clamp would hand a NaN straight back, so it becomes 0 first.
float entered_laser_power(float typed) { return std::isnan(typed) ? 0.0f : std::clamp(typed, 0.0f, 100.0f); }

bool shows_kerf_and_tabs(std::string_view operation) { return operation == "Line"; }

RasterGroups raster_groups(std::string_view operation, bool laser_project) {
  RasterGroups g;
  g.fill = operation == "Fill";
  g.image = operation == "Image" && laser_project;
  return g;
}

float raster_length_shown_mm(float stored, core_types::units::Unit unit) { return laser_section::to_mm(stored, unit); }

float raster_length_minimum_mm(core_types::units::Unit unit) { return laser_section::to_mm(laser_section::kLowestRasterLength, unit); }

float raster_length_entered_mm(float typed_mm, core_types::units::Unit unit) {
  const float stored = laser_section::from_mm(typed_mm, unit);
  return std::isnan(stored) || stored < laser_section::kLowestRasterLength ? laser_section::kLowestRasterLength : stored;
}

float raster_length_drag_mm(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? 0.005f * core_types::units::kMillimetresPerInch<float> : 0.05f;
}

std::optional<std::string> dpi_text(float stored_interval, core_types::units::Unit unit) {
  // Worked out in double so that 0.1 mm reads as 254, not a float's neighbour.
  const double mm = static_cast<double>(stored_interval) *
                    (unit == core_types::units::Unit::Inch ? core_types::units::kMillimetresPerInch<double> : 1.0);
  // Negated so that a NaN interval gives no text either.
  if (!(mm > 0.0)) return std::nullopt;
  // Narrowing drops the error 0.1f brings along: the quotient 253.9999962 rounds to the float 254,
  // which to_chars prints in its shortest form.
  const float dpi = static_cast<float>(core_types::units::kMillimetresPerInch<double> / mm);
  std::array<char, 32> text{};
  // to_chars writes no terminating zero, so the end pointer bounds the text.
  const auto end = std::to_chars(text.data(), text.data() + text.size(), dpi).ptr;
  return "\u2248 " + std::string(text.data(), end) + " DPI";
}

bool overscan_is_auto(float percent) { return !(percent > 0.0f); }

bool choose_overscan_mode(float& percent, bool automatic) {
  if (overscan_is_auto(percent) == automatic) return false;
  // The value decides the mode, so Auto must store 0 and Manual something above it.
  percent = automatic ? 0.0f : 2.5f;
  return true;
}

// The floor is 0.1 because a stored 0 would switch the mode to Auto.
float entered_overscan_percent(float typed) { return std::isnan(typed) ? 0.1f : std::clamp(typed, 0.1f, 25.0f); }

float overscan_distance_mm(float percent, float cut_speed_stored, float angle_degrees,
                           core_types::units::Unit unit) {
  if (percent > 0.0f) {
    // isnormal turns away zero, NaN and infinite speeds; negative ones need the extra test.
    if (!std::isfinite(percent) || !std::isnormal(cut_speed_stored) || cut_speed_stored < 0.0f) return 0.0f;
    // Per minute to per second, then the percent: 6000 mm/min is 100 mm/s, and 2.5 percent of that
    // is 2.5 mm.
    return laser_section::to_mm(cut_speed_stored / 60.0f * (percent / 100.0f), unit);
  }
  // A NaN percent fails the test above and would otherwise get the Auto distance.
  if (std::isnan(percent)) return 0.0f;
  return core::laser::overscan::auto_distance_mm(laser_section::to_mm(cut_speed_stored, unit), angle_degrees);
}

std::string overscan_distance_text(float distance_mm, int decimals) {
  return "\u2248 " + fixed_text(distance_mm, decimals) + " mm each end";
}

float white_threshold_shown_pct(float fraction) { return fraction * 100.0f; }

// Takes a percent but returns a fraction: 40 is held to 25 and comes back as 0.25.
float white_threshold_entered_pct(float typed_pct) {
  if (std::isnan(typed_pct)) return 0.0f;
  return std::clamp(std::clamp(typed_pct, 0.0f, 25.0f) / 100.0f, 0.0f, 1.0f);
}

bool adjustments_resettable(const core::image_adjust::ImageAdjust& a) {
  return a.brightness != 0.0f || a.contrast != 0.0f || a.sharpen != 0.0f;
}

// The frame's value changes even when no stored toolpath matches the key.
void set_fill_subtract_nested(PanelFrameState& s, ToolpathMap& store, bool on) {
  s.values.pocket_subtract_nested_shapes = on;
  laser_section::change_keyed(s, store, [&](Toolpath& t) { t.pocket_subtract_nested_shapes = on; });
}

void set_fill_manual_selection(PanelFrameState& s, ToolpathMap& store, bool on) {
  s.values.pocket_manual_tune = on;
  laser_section::change_keyed(s, store, [&](Toolpath& t) { t.pocket_manual_tune = on; });
}

}  // namespace app::toolpath_panel
