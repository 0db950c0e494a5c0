#pragma once
// The last stage of the offset pocket: every ring of every group becomes one
// closed pass, started at its vertex nearest where the previous pass of the
// group began; a group's passes are split into runs where a link would be
// long or cross an island, the runs are stepped down through the depth
// levels, and the body is closed with a retract and a summary line.

#include <optional>
#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/offset_chains.hpp"
#include "core/gcode/pocket/offset_levels.hpp"

namespace core::gcode::pocket {

// Writes a comment line per pass into `body`, then all motion and the
// closing lines. Returns where the last path ended; nothing when nothing was
// cut.
std::optional<PointF32> emit_offset_pocket_groups(const OffsetGroups& groups, const PolygonF64& boundary,
                                                  const core::gcode::gcode::GCodeConfig& config,
                                                  const OffsetPocketSettings& settings,
                                                  const std::optional<PointF32>& aligned_start, std::string& body);

// The longest link cut at depth between runs: max(1.5 × D, 4 × step-over,
// 0.5 mm).
float offset_pocket_link_limit(const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
