#pragma once
// Rest machining after a larger tool: the plan decides whether this is a
// rest pass and finds the tool-centre regions of the current, smaller tool
// that the larger tool's work did not cover; the emission clears them with
// rasters and runs their outlines.

#include <string>
#include <variant>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket::pair_clearing {

struct NotRest {};               // no larger earlier tool
struct NothingLeft {};           // the larger tool reached everything
struct LargeToolCannotEnter {};  // the larger tool roughed nothing here
struct Rest {
  Polygons regions;  // never empty
};
using PairClearingPlan = std::variant<NotRest, NothingLeft, LargeToolCannotEnter, Rest>;

PairClearingPlan pair_clearing_plan(const PolygonF64& shape, const core::gcode::gcode::GCodeConfig& config);

// The candidates less the centres whose cutter disc lies inside a disc of
// the larger tool (radius rl) centred where the larger tool could go;
// pieces below the minimum area dropped.
Polygons rest_beyond_rough(const PolygonF64& shape, Polygons candidates, double rl, double reach, double min_area);

// Row spacing of the rest rasters.
float rest_row_spacing(const core::gcode::gcode::GCodeConfig& config);

std::string emit_rest_tool_center_clearing(const Polygons& regions, const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket::pair_clearing
