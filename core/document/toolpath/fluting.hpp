#pragma once
// How a fluting toolpath shapes the depth of each flute along its vector.
// Lengths are in project units.

#include <array>
#include <cstdint>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core::project_store {

enum class FluteType : std::uint8_t {
  FullLength,    // one ramp from the start depth to the finish depth at the end
  RampStart,     // ramp down over the ramp length, then run at the finish depth
  RampStartEnd,  // ramp down, run at the finish depth, ramp back up at the end
};

enum class FluteRampType : std::uint8_t {
  Linear,  // a straight ramp
  Smooth,  // an eased curve
};

// The variant names, which are also the stored texts.
std::string_view to_str(FluteType type);
std::string_view to_str(FluteRampType type);

struct FlutingSettings {
  FluteType flute_type = FluteType::RampStartEnd;
  FluteRampType ramp_type = FluteRampType::Smooth;
  // The settings that stand in when a fluting toolpath has none take 25;
  // a stored settings object without "ramp_length" reads 0.
  float ramp_length = 25.0f;
  bool multi_pass = true;           // layers no deeper than the tool's step-down
  bool alternate_direction = true;  // every other pass runs back the way it came
  bool reverse_direction = false;   // start each flute at the vector's end

  bool operator==(const FlutingSettings&) const = default;
};

}  // namespace core::project_store

template <>
struct core_types::json::EnumNames<core::project_store::FluteType> {
  static constexpr std::array<std::string_view, 3> names{"FullLength", "RampStart", "RampStartEnd"};
};

template <>
struct core_types::json::EnumNames<core::project_store::FluteRampType> {
  static constexpr std::array<std::string_view, 2> names{"Linear", "Smooth"};
};

// Every key has a default, so an empty object reads; an absent "ramp_length"
// reads 0, not the 25 of a default-made record (see above).
template <>
struct core_types::json::Record<core::project_store::FlutingSettings> {
  static constexpr std::string_view name = "FlutingSettings";
  static auto fields() {
    using namespace core::project_store;
    return std::make_tuple(json::field("flute_type", &FlutingSettings::flute_type).or_default(),
                           json::field("ramp_type", &FlutingSettings::ramp_type).or_default(),
                           json::field("ramp_length", &FlutingSettings::ramp_length).when_absent(0.0f),
                           json::field("multi_pass", &FlutingSettings::multi_pass).or_default(),
                           json::field("alternate_direction", &FlutingSettings::alternate_direction).or_default(),
                           json::field("reverse_direction", &FlutingSettings::reverse_direction).or_default());
  }
};
