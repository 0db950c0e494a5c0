#pragma once
// The per-shape dispatch: prepares what every shape writer needs (the
// cut-side offset, the corner radii, the rectangle the toolpath occupies)
// and hands the shape to the writer of its kind.
//
// The writers sit behind a table, `CncWriters`, so that each kind's writer
// is one entry; `default_cnc_writers` holds the writers this program has
// (core/gcode/output/writers.hpp).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/gcode/pocket/composite_pocket_plan.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::cnc_output {

// What the dispatch hands a shape writer. Lengths in the project unit.
struct ShapeEmissionContext {
  std::string& output;                // the body of this shape; writers append
  const core::drawing::Shape& shape;  // acute T-bones already seen as dog-bones
  gcode::GCodeConfig& config;
  std::array<float, 4> corner_radii;  // the record's corner radii plus the offset, at least 0
  float offset;                       // −D/2 for Inside and Pocket, +D/2 for Outside, 0 for On-line
  float left, right, bottom, top;     // the shape's box grown by the offset on every side
  float tool_radius;                  // D/2
  float compensation_radius;          // D/2, 0 for On-line
  bool climb;
};

// A shape's body and two values that only the compensated joined path
// writer fills (0 from every other writer).
struct CncShapeOutput {
  std::string text;
  float value_a = 0.0f;
  float value_b = 0.0f;
};

using ShapeWriter = std::function<void(ShapeEmissionContext&)>;
// A writer that may finish the shape itself: a result is the whole dispatch
// result, none lets the dispatch finish what the writer appended.
using OwnResultWriter = std::function<std::optional<CncShapeOutput>(ShapeEmissionContext&)>;
// The pocket of one polygon with holes (the composite and manual-island
// entries of the selection).
using PolygonPocketWriter = std::function<std::string(const gcode::GCodeConfig&, const core::geometry::PolygonF64&)>;
// The composite plan of a selection, made under the inch flag's precision.
using CompositePlanner = std::function<composite_pocket::CompositePocketPlan(std::span<const core::drawing::Shape>,
                                                                             std::span<const std::size_t>, bool inch)>;

struct CncWriters {
  ShapeWriter square;
  ShapeWriter circle;
  ShapeWriter ellipse;
  ShapeWriter polygon;
  ShapeWriter polyline;
  ShapeWriter arc;
  OwnResultWriter joined_path;
  ShapeWriter text;
  ShapeWriter raster_image;
  ShapeWriter model_3d;
  ShapeWriter region;
  PolygonPocketWriter pocket_polygon;
  CompositePlanner plan_composite_pockets;
};

// The writers of this program, one process-wide table that is never changed.
const CncWriters& default_cnc_writers();

// The comment lines that name a shape; the name is cleaned so that it
// cannot end the comment. "(Raster image — use laser toolpath; no CNC
// profile: {name})", "(Region ctx.shape — {n} island[s]: {name})" and
// "(Text ctx.shape: {name})".
std::string raster_image_comment(std::string_view shape_name);
std::string region_comment(std::size_t islands, std::string_view shape_name);
std::string text_comment(std::string_view shape_name);

// The shape's finished body through the writer of its kind (see the file
// comment). For a rectangle the record's `corner_radii` become its corner
// radii. A fault of the writer propagates. A shape reaching beyond any
// machine, a polygon of more sides than an outline may have, or a cut of
// more depth levels than a real job has gives only its refusal line
// ("(Skipped: ...)", core/gcode/text/work_limits.hpp).
CncShapeOutput generate_cnc_output_for_shape(const core::drawing::Shape& shape, gcode::GCodeConfig& config,
                                             const CncWriters& writers = default_cnc_writers());

}  // namespace core::gcode::cnc_output
