#pragma once
// How the cutter enters the material at the start of a cut.

#include <cstdint>
#include <string_view>

namespace core::gcode::ramp {

enum class RampMode : std::uint8_t {
  Plunge,  // straight down to depth
  Ramp,    // a slope along the cut
  Zigzag,  // one out-and-back pair of sloped legs
  Helix,   // the descent spread over a whole loop
};

// The texts stored toolpath settings keep and the panel shows: "None",
// "Smooth", "ZigZag", "Spiral".
std::string_view stored_text(RampMode mode);

// Lower-cases the ASCII letters of the text, without trimming: "ramp",
// "smooth" and "linear" give Ramp; "zigzag", "zig zag" and "zig-zag" give
// Zigzag; "spiral" and "helix" give Helix; every other text Plunge.
RampMode ramp_mode_from_str(std::string_view text);

}  // namespace core::gcode::ramp
