#include "core/gcode/pocket/vbit_valleys.hpp"

namespace core::gcode::pocket {

void append_vbit_pocket_valleys(std::string& /*body*/, const PolygonF64& /*polygon*/,
                                const core::gcode::gcode::GCodeConfig& /*config*/) {}

}  // namespace core::gcode::pocket
