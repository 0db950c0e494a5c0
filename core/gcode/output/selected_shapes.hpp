#pragma once
// One toolpath body from a selection of shapes: the shapes are written one
// after another in selection order, each through the per-shape dispatch,
// with a retract to the safe height between them. The whole run is under the
// precision multiplier of the record's unit ("in" exactly: inches), which is
// put back afterwards, also when a writer throws (the fault then passes on to
// the caller's generation fault guard).
//
// Shapes nested in each other and pocketed with alternating depth follow a
// composite plan: an outer shape is pocketed as its plan polygons, fanned
// out over worker threads that are all joined before the walk goes on; the
// shapes it absorbed are skipped. A pocket with islands switched by hand
// pockets every shape's switched fill polygons instead.
//
// A cut of more depth levels than any real job, or a selected shape refused
// by work_limits::shape_refusal, gives the refusal line alone ("(Skipped: ...)",
// core/gcode/text/work_limits.hpp) before any work is done.

#include <cstddef>
#include <span>
#include <string>

#include "core/gcode/output/cnc_output.hpp"
#include "core/gcode/pocket/composite_pocket_plan.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::gcode {

// The body for the selected shapes (indices into `shapes`; invalid ones are
// skipped). Makes its own composite plan when the record asks for pockets
// with nested shapes subtracted; otherwise uses none. `inch` is the project
// unit for fill polygons and the plan.
std::string generate_gcode_for_selected_shapes(
    std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected, GCodeConfig config, bool inch,
    const cnc_output::CncWriters& writers = cnc_output::default_cnc_writers());

// The same with a plan the caller made (the generation service caches them).
std::string generate_gcode_for_selected_shapes_with_composite_plan(
    std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected, GCodeConfig config, bool inch,
    const composite_pocket::CompositePocketPlan& plan,
    const cnc_output::CncWriters& writers = cnc_output::default_cnc_writers());

// How many workers pocket the polygons of one composite entry:
// min(hardware threads, polygons, 8), 1 when the hardware count is unknown (0).
std::size_t composite_pocket_worker_count(unsigned hardware_threads, std::size_t polygons);

}  // namespace core::gcode::gcode
