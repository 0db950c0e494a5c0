// Region, text and arc writers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/output/region_parts.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/arc_profile.hpp"
#include "core/gcode/profile/circle_profile.hpp"
#include "core/gcode/output/text_profile.hpp"
#include "core/gcode/text/body_warnings.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core_types/number_text.hpp"

namespace core::gcode::output {

using tool_compensation::ProfileType;

namespace {

// The warning for a QR code (a grouped region laid out as one) cut with a
// tool wider than one of its modules; empty otherwise.
std::string qr_module_warning(const core::drawing::Shape& shape, const core::drawing::Region& region,
                              const gcode::GCodeConfig& config) {
  if (!shape.vector_group_id) return {};
  const std::optional<float> module = qr_code::qr_region_module_size(region);
  if (!module || !(config.cutter_diameter > *module)) return {};
  const std::uint64_t decimals = config.unit == core_types::units::Unit::Inch ? 4 : 3;
  // Comment text has no parentheses or semicolons of its own.
  std::string text = body_warnings::shape_reference(shape.name) + ": the ";
  if (!core_types::number_text::append_fixed(text, config.cutter_diameter, decimals)) return {};
  text += " " + std::string(config.unit_text()) + " tool is wider than the QR code's ";
  if (!core_types::number_text::append_fixed(text, *module, decimals)) return {};
  text += " " + std::string(config.unit_text()) + " modules, so small details will be lost.";
  return body_warnings::warning_line(text);
}

}  // namespace

void write_region(ShapeEmissionContext& ctx) {
  const auto* region = std::get_if<core::drawing::Region>(&ctx.shape.geometry);
  if (region == nullptr) return;
  const gcode::GCodeConfig& config = ctx.config;
  ctx.output += cnc_output::region_comment(region->components.size(), ctx.shape.name);
  ctx.output += qr_module_warning(ctx.shape, *region, config);
  // Components that touch are one piece of material; an outside cut also
  // takes together the pieces its tool does not fit between.
  const double reach = config.profile_type == ProfileType::Outside ? config.cutter_diameter : 0.0;
  bool part_cut = false;
  for (const region_parts::RegionPart& part : region_parts::region_parts(region->components, reach, config.unit)) {
    if (config.profile_type == ProfileType::Pocket) {
      for (const core::geometry::PolygonF64& polygon : part.polygons) {
        ctx.output += pocket_entry::pocket_body(config, pocket_entry::PolygonPocket{polygon});
      }
    } else {
      const std::string body = common::region_polygons_profile_gcode(part.polygons, config);
      // A part whose offset vanishes leaves nothing the tool fits in.
      if (!common::has_motion(body)) {
        ctx.output += "(Profile skipped \xE2\x80\x94 tool too large for this part of the region)\n";
        continue;
      }
      // Each part's cut ends at depth and the next one's begins with a rapid
      // across: leave the stock first.
      if (part_cut) common::write_retract(ctx.output, config);
      part_cut = true;
      ctx.output += body;
    }
  }
}

void write_text(ShapeEmissionContext& ctx) { write_text_with_pocket(ctx, profile::text_profile::default_text_pocket); }

void write_text_with_pocket(ShapeEmissionContext& ctx, const TextPocket& pocket) {
  if (!std::holds_alternative<core::drawing::Text>(ctx.shape.geometry)) return;
  ctx.output += cnc_output::text_comment(ctx.shape.name);
  ctx.output += core::geometry::with_clipper_unit_precision(ctx.config.unit, [&] {
    return profile::text_profile::generate_text_gcode_in_clipper_units(ctx.shape, ctx.config, pocket);
  });
}

void write_arc(ShapeEmissionContext& ctx) {
  const auto* arc = std::get_if<core::drawing::Arc>(&ctx.shape.geometry);
  if (arc == nullptr) return;
  const gcode::GCodeConfig& config = ctx.config;
  // An arc has no inside: a pocket of it is left out, and said so.
  if (config.profile_type == ProfileType::Pocket) {
    ctx.output += pocket_entry::kArcNotClosedLine;
    return;
  }

  // An inside cut whose radius would turn negative would run mirrored
  // through the centre, cutting on the far side of it.
  const float cut_radius = profile::circle_profile::cut_radius(config, arc->radius);
  const float fit_tolerance = 1e-6f * std::max({1.0f, std::fabs(arc->radius), ctx.tool_radius});
  if (!(cut_radius >= -fit_tolerance)) {
    ctx.output += "(Profile skipped \xE2\x80\x94 tool too large for this arc)\n";
    return;
  }

  const bool c = arc->clockwise;
  bool direction = !c;
  bool from_start = true;  // cut from the start angle to the end angle
  switch (config.profile_type) {
    case ProfileType::OnLine:
    case ProfileType::Pocket:
      break;
    case ProfileType::Outside:
      direction = ctx.climb;
      from_start = ctx.climb ? !c : c;
      break;
    case ProfileType::Inside:
      direction = !ctx.climb;
      from_start = ctx.climb ? c : !c;
      break;
  }
  const float first = from_start ? arc->start_angle : arc->end_angle;
  const float second = from_start ? arc->end_angle : arc->start_angle;
  const profile::arc_profile::ArcCut cut = profile::arc_profile::generate_arc_with_start_position(
      direction, config, arc->center_x, arc->center_y, arc->radius, first, second, arc->rotation);
  ctx.output += multi_depth_functions::generate_multi_depth_gcode_for_open_path(config, cut.text, cut.start.x,
                                                                                cut.start.y);
}

}  // namespace core::gcode::output
