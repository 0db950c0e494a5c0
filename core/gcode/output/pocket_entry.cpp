#include "core/gcode/output/pocket_entry.hpp"

namespace core::gcode::output::pocket_entry {

std::string pocket_body(const gcode::GCodeConfig&, const PocketRequest&) {
  return "(Not cut: no pocket writer yet)\n";
}

}  // namespace core::gcode::output::pocket_entry
