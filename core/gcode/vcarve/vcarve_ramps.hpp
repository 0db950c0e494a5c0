#pragma once
// Ramped entries for V-carve bodies. Every vertical plunge into material is
// replaced by a descent in air to where the stock begins and a ramp forward
// along the cut and back, reaching full depth at the plunge point. Where the
// stock lies comes from replaying the body into a simulated stock, so
// plunges into already cleared areas stay plain.

#include <string>
#include <string_view>

namespace core::gcode::vcarve {

struct RampParams {
  double distance = 10.0;  // longest stretch of the following cut a ramp uses
  unsigned decimals = 3;
  double mm = 1.0;  // one millimetre in project units
};

// The body with its plunges ramped; unchanged when the distance is not
// positive, a G line does not read, or nothing cuts below Z 0.
std::string ramp_into_cuts(std::string_view body, const RampParams& params);

}  // namespace core::gcode::vcarve
