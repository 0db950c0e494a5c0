// Installs the CNC-to-laser bridge as the route by which shape fills trace
// a shape's on-line cut. The fill lives in a lower layer than the CNC
// writers, so it cannot call the bridge itself; this file does the wiring
// when the program starts. The build forces this object into every program
// that links the G-code layer (see the anchor symbol below and
// cmake/LayerLinks.cmake), so no program of ours fills without its route.

#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace {

const bool route_installed = [] {
  core::shape_fill::set_on_line_cut_route(&core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster);
  return true;
}();

}  // namespace

// The symbol the linker is told to require.
extern "C" const bool quarn_laser_fill_route = route_installed;
