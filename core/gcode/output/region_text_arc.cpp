// Region, text and arc writers, and closed outlines that cross themselves.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/output/region_parts.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/arc_profile.hpp"
#include "core/gcode/profile/circle_profile.hpp"
#include "core/gcode/output/text_profile.hpp"
#include "core/gcode/text/body_warnings.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/shape_queries.hpp"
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

// Closed outlines that cross themselves (a bowtie, a figure eight): their
// lobes wind opposite ways, so an offset of the ring as drawn puts one lobe's
// cut outside and the other's inside the part. They are cut as the area the
// drawing fills instead.
namespace {

using core::geometry::PolygonF64;

// The union of the lobes, as the drawing fills them (non-zero rule), on a
// tenth of the usual clipping grid: the usual one moves the outline by up to
// its 0.01 mm step, and the cuts along it with the outline.
std::vector<PolygonF64> enclosed_area(const PolygonF64& drawn, core_types::units::Unit unit) {
  return core::geometry::with_clipper_multiplier(core::geometry::clipper_multiplier_for_unit(unit) * 10.0,
                                                 [&] { return core::geometry::boolean::boolean_union_geo({drawn}); });
}

// Whether the ring passes a second time through one of its corners, as a
// figure eight drawn with its crossing as a corner of both lobes does. Copies
// next to each other are one corner drawn twice, not a second pass.
bool ring_meets_itself_at_a_corner(const core::geometry::RingF64& ring) {
  const std::size_t corners = core::geometry::ring_is_closed(ring) ? ring.size() - 1 : ring.size();
  std::vector<std::size_t> order(corners);
  for (std::size_t i = 0; i < corners; ++i) order[i] = i;
  auto before = [&](std::size_t a, std::size_t b) {
    return ring[a].x < ring[b].x || (ring[a].x == ring[b].x && ring[a].y < ring[b].y);
  };
  std::sort(order.begin(), order.end(), before);
  for (std::size_t k = 0; k < order.size(); ++k) {
    for (std::size_t m = k + 1; m < order.size() && !before(order[k], order[m]); ++m) {
      const std::size_t gap = order[k] > order[m] ? order[k] - order[m] : order[m] - order[k];
      if (gap != 1 && gap != corners - 1) return true;
    }
  }
  return false;
}

// The area cut inside or outside: offset on a tenth of the usual clipping
// grid, whose rounding and chords keep the cut within a thousandth of a
// millimetre of the cutter radius, then every ring cut on the line from its
// point nearest the start given, or its first corner without one. A hole's
// wall faces the other way, so it takes the other side for its direction
// and its leads.
std::string crossing_area_profile(const std::vector<PolygonF64>& area, const gcode::GCodeConfig& config,
                                  const std::optional<OutlineStart>& start) {
  namespace b = core::geometry::boolean;
  const float d = config.cutter_diameter;
  const double delta = (config.profile_type == ProfileType::Outside ? 1.0 : -1.0) * static_cast<double>(d) / 2.0;
  const double multiplier = core::geometry::clipper_multiplier_for_unit(config.unit) * 10.0;
  const b::PolygonSet rings = core::geometry::with_clipper_multiplier(multiplier, [&] {
    const b::PolygonSet offset =
        b::clipper_offset_geo_for_joined_path_closed_profile(area, config.sharp_corners, delta, d);
    return b::keep_rings_clipper_dropped(area, config.sharp_corners, offset, delta);
  });
  gcode::GCodeConfig working = config;
  working.cutter_diameter = 0.0f;
  working.start_point_index = 0;
  working.start_point_mid_edge = false;
  gcode::GCodeConfig hole_working = working;
  hole_working.profile_type =
      config.profile_type == ProfileType::Outside ? ProfileType::Inside : ProfileType::Outside;
  std::string body;
  auto cut = [&](const core::geometry::RingF64& source, const gcode::GCodeConfig& ring_config) {
    const auto ring = core::drawing::linestring_to_closed_ring(source);
    if (!ring || ring->size() <= 2) return;
    if (!body.empty()) common::write_retract(body, working);
    if (!start) {
      common::write_ring_passes(body, ring_config, *ring);
      return;
    }
    auto [started, index] = common::loop_start_on_offset_contour(*ring, start->exact, start->anchor);
    gcode::GCodeConfig from_start = ring_config;
    from_start.start_point_index = index;
    common::write_ring_passes(body, from_start, started);
  };
  for (const PolygonF64& p : rings) {
    cut(p.exterior, working);
    for (const auto& hole : p.holes) cut(hole, hole_working);
  }
  return body;
}

}  // namespace

bool write_crossing_outline(ShapeEmissionContext& ctx, const std::vector<core::geometry::PointF32>& ring,
                            const std::optional<OutlineStart>& start) {
  const gcode::GCodeConfig& config = ctx.config;
  if (config.profile_type == ProfileType::OnLine) return false;
  const PolygonF64 drawn = core::geometry::points_to_polygon(ring);
  if (drawn.exterior.size() < 4) return false;
  if (!core::geometry::ring_crosses_itself(drawn.exterior) && !ring_meets_itself_at_a_corner(drawn.exterior)) {
    return false;
  }
  const std::vector<PolygonF64> area = enclosed_area(drawn, config.unit);
  ctx.output += "(Outline crosses itself: cut as the area it encloses)\n";
  if (area.empty()) {
    ctx.output += config.profile_type == ProfileType::Pocket ? "(Pocket skipped \xE2\x80\x94 "
                                                             : "(Profile skipped \xE2\x80\x94 ";
    ctx.output += "the outline encloses no area)\n";
    return true;
  }
  if (config.profile_type == ProfileType::Pocket) {
    for (const PolygonF64& polygon : area) {
      ctx.output += pocket_entry::pocket_body(config, pocket_entry::PolygonPocket{polygon});
    }
    return true;
  }
  const std::string body = crossing_area_profile(area, config, start);
  if (!common::has_motion(body)) {
    ctx.output += "(Profile skipped \xE2\x80\x94 tool too large for narrow sections of this outline)\n";
    return true;
  }
  ctx.output += body;
  return true;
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
