#pragma once
// Plunges that start from the safe height run at the plunge feed all the
// way down. This rewrite puts a rapid to a plunge height just above the work
// in front of each such plunge, so that only the last part of the descent
// runs at the feed.
//
// It understands a small, strict subset of G-code (absolute G0 to G3 moves
// and a few modal words) and returns the body unchanged as soon as any line
// falls outside it.

#include <cstdint>
#include <string>
#include <string_view>

namespace core::gcode::plunge_height {

// The body with "G0 Z{height}" (written with `decimals` digits) inserted
// before every feed move that only lowers Z from above the height to below
// it; a plunge that relies on a modal G1 gets its own "G1 " in front. A
// height that is not finite or not above 0, more than 65535 decimals, or a
// body with a line outside the understood subset (relative coordinates,
// work offsets such as G54, program numbers, M words beside axis words, ...)
// give an unchanged copy.
std::string rapid_to_plunge_height(std::string_view body, std::uint64_t decimals, float height);

}  // namespace core::gcode::plunge_height
