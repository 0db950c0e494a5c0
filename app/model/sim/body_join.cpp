/*
 * Builds the text that a simulator load parses out of pairs of stored and interface toolpaths. The
 * join takes each stored body, or one generated afresh for QR fills and bitmaps, may rewrite its
 * plunges, trims it and puts comment lines for cutter and laser in front. The parser keeps such
 * settings until another line changes them, so each body that is kept restates the laser ones.
 * Pieces are either views of the stored text or strings held by the result, and their order is the
 * reading order.
 */
#include "app/model/sim/body_join.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/model/sim_state/sim_records.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/laser/qr_fill.hpp"
#include "core/gcode/motion/vbit.hpp"
#include "core/gcode/passes/plunge_height.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"

namespace app::sim {

namespace {

using core::project_store::LaserParams;
using core::project_store::VCarveParams;
using toolpath_model::ToolInfo;
using toolpath_model::ToolType;

bool stored_is_laser(const core::project_store::Toolpath& t) { return std::holds_alternative<LaserParams>(t.params); }

const VCarveParams* stored_vcarve(const core::project_store::Toolpath& t) { return std::get_if<VCarveParams>(&t.params); }

// False for NaN, infinity and zero, so an angle that was never filled in falls through to the next
// source.
bool valid_angle(float a) { return std::isfinite(a) && a > 0.001f; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a view into the same storage, which the join needs to work out where the trimmed text
// begins inside its own buffer.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

float simulator_plunge_height(const core::project_store::Project& project) {
  // Tested first, so a laser project gets 0 even when it has a plunge height set.
  if (project.machine_type == core_types::machine::MachineType::LaserCutter) return 0.0f;
  if (project.plunge_height) return *project.plunge_height;
  return project.unit == core_types::units::Unit::Inch ? 0.07874016f : 2.0f;
}

std::string simulator_tool_line(const core::project_store::Toolpath& stored,
                                const toolpath_model::Toolpath& interface_toolpath) {
  const auto stored_tool_result = stored.tool();
  // When the stored tool can't be had, a default record stands in, and its diameter and tip feed
  // the fallbacks below.
  const core::project_store::ToolInfo stored_tool =
      stored_tool_result ? stored_tool_result.value() : core::project_store::ToolInfo{};
  const ToolInfo& main = interface_toolpath.tool;
  const VCarveParams* vcarve = stored_vcarve(stored);

  // A V-carve pair that doesn't emit the carve runs the clearance tool alone. The interface
  // toolpath decides when it is a V-carve itself; the stored parameters count only when it is not.
  bool clearance_only = false;
  if (interface_toolpath.is_vcarve()) {
    clearance_only = !interface_toolpath.emit_carve;
  } else if (vcarve != nullptr) {
    clearance_only = !vcarve->emit_carve;
  }

  // The first usable angle wins: the interface tool's, its display angle, the stored tool's, then
  // one read from the name. With none of these it stays at 90.
  float angle = 90.0f;
  if (valid_angle(main.included_angle_deg)) {
    angle = main.included_angle_deg;
  } else if (valid_angle(main.display_included_angle_deg)) {
    angle = main.display_included_angle_deg;
  } else if (valid_angle(stored_tool.included_angle_deg)) {
    angle = stored_tool.included_angle_deg;
  } else if (const auto named = core::gcode::vbit::included_angle_from_name(main.name); named && valid_angle(*named)) {
    angle = *named;
  }

  bool vbit = false;
  if (!clearance_only) {
    if (interface_toolpath.is_vcarve()) {
      vbit = interface_toolpath.emit_carve;
    } else if (vcarve != nullptr) {
      vbit = true;
    } else {
      // Outside V-carves a name that looks like an end mill overrules the tool type, so such a
      // tool is never written as a cone.
      vbit = !ToolInfo::name_looks_like_end_mill(main.name) &&
             (main.tool_type == ToolType::v_bit || main.tool_type == ToolType::tapered_ball_nose ||
              ToolInfo::name_looks_like_vbit(main.name));
    }
  }

  float clearance_diameter = interface_toolpath.clearance_tool.diameter;
  if (vcarve != nullptr && vcarve->clearance_tool && vcarve->clearance_tool->diameter > 0.0f) {
    clearance_diameter = vcarve->clearance_tool->diameter;
  }
  // A clearance pair without a positive clearance diameter falls back to the stored main tool's.
  const float diameter = clearance_only && clearance_diameter > 0.0f ? clearance_diameter : stored_tool.diameter;

  const ToolInfo& described = clearance_only ? interface_toolpath.clearance_tool : main;
  const bool end_mill_name = ToolInfo::name_looks_like_end_mill(described.name);

  const auto vbit_line = [&] {
    const float tip = main.tip_diameter > 0.0f ? main.tip_diameter : stored_tool.tip_diameter;
    // The two records may differ in diameter; the cone is written with the larger one.
    const float largest = std::max(stored_tool.diameter, main.diameter);
    const bool ball = main.tool_type == ToolType::tapered_ball_nose && !ToolInfo::name_looks_like_end_mill(main.name);
    return "(SIM_VBIT_ANGLE=" + float_text(angle) + " TIP=" + float_text(tip) + " MAX=" + float_text(largest) +
           (ball ? " BALL=1" : "") + ")\n";
  };
  if (vbit) return vbit_line();
  if (described.tool_type == ToolType::ball_nose) return "(SIM_BALL_NOSE=" + float_text(diameter) + ")\n";
  // Only a clearance tool gets here, since a main tool of this type and name was already written
  // as a cone. Returning before the name test below keeps it from being written as a full ball.
  if (described.tool_type == ToolType::tapered_ball_nose && !end_mill_name) {
    return "(SIM_TOOL_DIAMETER=" + float_text(diameter) + ")\n";
  }
  if (ToolInfo::name_looks_like_ball_nose(described.name)) return "(SIM_BALL_NOSE=" + float_text(diameter) + ")\n";
  return "(SIM_TOOL_DIAMETER=" + float_text(diameter) + ")\n";
}

std::size_t JoinedBodies::size() const {
  std::size_t total = 0;
  for (const std::string_view piece : pieces_) total += piece.size();
  return total;
}

std::string JoinedBodies::text() const {
  std::string joined;
  joined.reserve(size());
  for (const std::string_view piece : pieces_) joined += piece;
  return joined;
}

void JoinedBodies::add_view(std::string_view piece) {
  // Empty pieces are dropped so that empty() stays true until real text arrives; the join relies
  // on that to leave out the blank line before the first body.
  if (!piece.empty()) pieces_.push_back(piece);
}

void JoinedBodies::add_held(std::string piece) {
  if (piece.empty()) return;
  // The string goes into the deque first and the view is taken of it there. A view of the
  // parameter would dangle after the return.
  pieces_.push_back(held_.emplace_back(std::move(piece)));
}

JoinedBodies simulator_join_toolpath_bodies(std::span<const core::project_store::Toolpath> stored,
                                            std::span<const toolpath_model::Toolpath> interface_toolpaths,
                                            const core::project_store::Project& project, bool project_is_inch,
                                            bool machine_is_router, float plunge_height) {
  namespace saving = core::gcode::format_toolpaths_for_saving;
  const core_types::units::Unit unit = project_is_inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
  JoinedBodies joined;
  const std::size_t pairs = std::min(stored.size(), interface_toolpaths.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const core::project_store::Toolpath& original = stored[i];
    const toolpath_model::Toolpath& shown = interface_toolpaths[i];
    // The raster bounds are updated on a copy, so the stored toolpath stays as it was and views
    // into its text stay good.
    core::project_store::Toolpath copy = original;
    saving::sync_toolpath_laser_raster_bounds_from_drawing(copy, project.drawing().shapes());
    std::optional<std::string> generated = core::laser::qr_fill::try_generate_qr_fill_toolpath_gcode(
        copy, project.drawing(), unit);
    if (!generated) generated = core::laser::image_engrave::try_generate_laser_bitmap_toolpath_gcode_in(copy, unit);
    // The stored body is read in place unless something rewrites it.
    std::string body;
    std::string_view source = original.gcode.view();
    if (generated) {
      // From here on source must point into body, as the generated string is about to go.
      body = std::move(*generated);
      source = body;
    }
    const bool laser = stored_is_laser(original);
    if (!laser && machine_is_router) {
      // The new text is made from source before the assignment replaces body, so source may be a
      // view of body itself. It must be pointed at the new text right after.
      body = core::gcode::plunge_height::rapid_to_plunge_height(source, project_is_inch ? 4 : 3, plunge_height);
      source = body;
    }
    const std::string_view trimmed = trim(source);
    // Leaves before the head is built, so a blank body adds no tool line and no separator either.
    if (trimmed.empty()) continue;
    // An empty line between bodies, then the lines that set up this one.
    std::string head = joined.empty() ? std::string() : std::string("\n");
    if (!laser) head += simulator_tool_line(original, shown);
    if (!shown.is_laser()) {
      // The empty value makes the reader clear a fill power left over from a laser toolpath
      // earlier in the text.
      head += "(SIM_LASER_FILL_POWER=)\n(SIM_LASER_LINE=0)\n";
    } else {
      // NaN is handled apart because clamp would hand it back unchanged. A power of 140 becomes
      // 100.
      const float power = std::isnan(shown.power) ? 0.0f : std::clamp(shown.power, 0.0f, 100.0f);
      head += "(SIM_LASER_FILL_POWER=" + float_text(power) + ")\n";
      head += toolpath_model::canonical_laser_operation_stored(shown.laser_ui_operation) == "Line"
                  ? "(SIM_LASER_LINE=1)\n"
                  : "(SIM_LASER_LINE=0)\n";
    }
    joined.add_held(std::move(head));
    // The trimmed body never ends in a line feed: one closes its last line.
    if (body.empty()) {
      // An empty body means nothing was generated or rewritten, so the view lies in the stored
      // text, which outlives this loop.
      joined.add_view(trimmed);
    } else {
      const std::size_t offset = static_cast<std::size_t>(trimmed.data() - body.data());
      // The tail is cut before the front, while the offset still counts from the old beginning.
      // For "  G1 X1\n" the offset is 2 and the trimmed length 5: resizing to 7 drops the line
      // feed, then erasing 2 leaves "G1 X1".
      body.resize(offset + trimmed.size());
      body.erase(0, offset);
      joined.add_held(std::move(body));
    }
    joined.add_view("\n");
  }
  return joined;
}

std::string simulator_concat_toolpath_bodies_for_parse(std::span<const core::project_store::Toolpath> stored,
                                                       std::span<const toolpath_model::Toolpath> interface_toolpaths,
                                                       const core::project_store::Project& project,
                                                       bool project_is_inch, bool machine_is_router,
                                                       float plunge_height) {
  // The join is a temporary, but text() copies all pieces into a new string before it is
  // destroyed.
  return simulator_join_toolpath_bodies(stored, interface_toolpaths, project, project_is_inch, machine_is_router,
                                        plunge_height)
      .text();
}

}  // namespace app::sim
