#pragma once
// The valley passes of a V-bit pocket: the grooves its cone leaves along the
// corners of the floor, appended after the pocket body. Nothing is written
// yet; every V-bit pocket asks here so that the passes arrive in one place.

#include <string>

#include "core/gcode/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

void append_vbit_pocket_valleys(std::string& body, const PolygonF64& polygon,
                                const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
