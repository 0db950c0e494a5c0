#pragma once
// Saving toolpaths as programs: one toolpath per program, or several in one
// program with retracts and tool changes between them, for one
// post-processor definition. The program is returned with the problems
// that forbid saving it and the advice to show with it; nothing here writes
// a file. Also the preparation of stored toolpaths before their bodies are
// made for export and for the simulator.
//
// The steps live beside this file in saving/: tool numbers and changes
// (tool_changes), bodies and their settings (export_bodies), the checks
// (export_issues) and small text readings (program_text).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core/gcode/saving/export_bodies.hpp"
#include "core/gcode/saving/tool_changes.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::format_toolpaths_for_saving {

struct GcodeExportResult {
  std::string gcode;                  // the program; empty when nothing could be made
  std::vector<std::string> issues;    // problems that forbid saving, one sentence each
  std::vector<std::string> warnings;  // advice shown with a saved program
};

// One toolpath as one program: header, the body in the controller's words,
// footer, with repeated rapids to the same height and repeated feeds thinned.
// A toolpath with no shape on the sheet, or with a setting that is not a
// finite number, gives no program (and an issue).
// A laser toolpath is made into a laser program (saving/laser_program.hpp)
// with its image placed as its shape lies in the drawing now; one with
// nothing to engrave gets the issue that says so, and no program at all when
// it has no shapes either.
GcodeExportResult export_single_toolpath(const project_store::Toolpath& toolpath, const ExportJob& job);

// Several toolpaths as one program (none when any toolpath has a setting that
// is not a finite number): header, then each body, from the second
// on after a rapid to safe Z and, when the cutter is another tool than the
// one in the spindle, the tool change; then the footer. A job of laser
// toolpaths only is one laser program with the bodies in the given order;
// laser toolpaths among CNC ones give no program and the issue that names
// them (laser_among_cnc_issue).
GcodeExportResult export_multiple_toolpaths(std::span<const project_store::Toolpath> toolpaths,
                                            const ExportJob& job);

// The two exports above behind the generation fault guard: when a generator
// fails inside, the result is no program and one issue naming every
// toolpath of the call.
GcodeExportResult format_single_toolpath_with_post_processor_export(const project_store::Toolpath& toolpath,
                                                                    const ExportJob& job);
GcodeExportResult format_multiple_toolpaths_with_post_processor_export(
    std::span<const project_store::Toolpath> toolpaths, const ExportJob& job);

// One cutter as a save writes it: the tool it loads, with the number of its
// tool change, whether it is a V-carve's clearance end mill, the spindle
// speed it runs at (its own where the program changes to it, else that of
// the same tool loaded before it), and what its part of the body reads
// back: the lowest Z of its feed moves, the feed of its first cutting move
// sideways (X or Y, no Z) and of its first plunge (Z alone). A cutter that
// never moves sideways without Z, a flute or a V-bit in narrow strokes, has
// the feed of its first move with X or Y and Z as its feed; one that only
// plunges, a drill, its plunge feed. None where the body has no such move.
struct WrittenCutter {
  std::string name;
  float diameter = 0.0f;
  std::uint32_t tool_number = 0;
  bool clears = false;
  std::uint32_t spindle_speed = 0;
  std::optional<float> lowest_z;
  std::optional<float> feed;
  std::optional<float> plunge;
};

// What a program of several toolpaths writes of one of them: its cutters in
// cut order, and the name of a V-carve's clearance end mill that it leaves
// out because it clears nothing (idle_clearance_tool).
struct WrittenToolpath {
  std::vector<WrittenCutter> cutters;
  std::optional<std::string> left_out;
};

// The cutters of each toolpath in a program of all of them, in cut order
// (none for a laser toolpath), numbered as the program numbers them and read
// back from the body the program holds for each toolpath. A V-carve's
// V-bit begins after the block that holds its T word. A toolpath whose
// body fails to be made keeps its cutters without readings.
std::vector<WrittenToolpath> written_cutters(std::span<const project_store::Toolpath> toolpaths,
                                             const ExportJob& job);

// A body in the controller's words. With a V-bit change on a definition
// without a tool change command, the operator's message goes back in front
// of the pause that the change wrote into the body.
std::string post_body(std::string_view body, const post_processor::types::PostProcessor& post, Unit unit,
                      const std::optional<VbitChange>& vbit_change);

// For a laser toolpath that carries a raster image: takes the first of its
// shapes (in the order of `shape_indices`, skipping indices beyond `shapes`)
// that is a raster image, and copies that image's rectangle into
// `laser_raster_world_bounds` and its rotation, quarter turns and mirroring
// into the toolpath's in-memory placement fields. Any other toolpath, or one
// without such a shape, is left as it is. `shapes` are the shapes of the
// toolpath's sheet.
void sync_toolpath_laser_raster_bounds_from_drawing(project_store::Toolpath& toolpath,
                                                    std::span<const drawing::Shape> shapes);

}  // namespace core::gcode::format_toolpaths_for_saving
