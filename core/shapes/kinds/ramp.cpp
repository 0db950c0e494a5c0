/*
 * Maps ramp modes to stored texts that differ from the enumerator names, and reads those texts and
 * some synonyms back.
 */
#include "core/shapes/kinds/ramp.hpp"

#include <string>

#include "core_types/ascii_case.hpp"

namespace core::gcode::ramp {

std::string_view stored_text(RampMode mode) {
  switch (mode) {
    case RampMode::Plunge: return "None";
    case RampMode::Ramp: return "Smooth";
    case RampMode::Zigzag: return "ZigZag";
    case RampMode::Helix: return "Spiral";
  }
  // Reached only for a value outside the enumerators; its text reads back as Plunge.
  return "None";
}

RampMode ramp_mode_from_str(std::string_view text) {
  const std::string lower = core_types::ascii_case::lowered(text);
  if (lower == "ramp" || lower == "smooth" || lower == "linear") return RampMode::Ramp;
  if (lower == "zigzag" || lower == "zig zag" || lower == "zig-zag") return RampMode::Zigzag;
  if (lower == "spiral" || lower == "helix") return RampMode::Helix;
  return RampMode::Plunge;
}

}  // namespace core::gcode::ramp
