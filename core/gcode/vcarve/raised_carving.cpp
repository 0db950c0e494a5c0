/*
 * Writes the G-code for raised carving one region at a time. The entry point turns each region
 * into its own text and then joins the texts in travel order. A region with holes goes through the
 * field passes, one without through a counter path that chooses between axis runs and floor seams
 * by width. Both first clear material, then add wall and gap cuts, and link the result last,
 * because linking works on finished text. The carve radius a is taken from the settings once and
 * handed down, so pockets, bevels and valleys agree on where the floor meets the wall.
 */
#include "core/gcode/vcarve/raised_carving.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/text/tool_comments.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/bevel_rings.hpp"
#include "core/gcode/vcarve/clearance_pocket.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/linking.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/gcode/vcarve/mill_rest.hpp"
#include "core/gcode/carving/output.hpp"
#include "core/gcode/carving/region_carving.hpp"
#include "core/gcode/vcarve/region_order.hpp"
#include "core/geometry/boolean.hpp"

namespace core::gcode::vcarve {

using core::gcode::gcode::GCodeConfig;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;
using Polygons = std::vector<PolygonF64>;

namespace pocket = core::gcode::pocket;

namespace {

// An empty ring stays empty and a ring already closed is returned as it came, so calling this
// twice adds no second end point.
RingF64 closed(RingF64 ring) {
  if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
  return ring;
}

// The field's islands: its holes of at least 4 points once closed.
Polygons islands_of(const PolygonF64& region) {
  // Four points is the smallest closed ring with an area, a triangle plus its repeated start. A
  // hole of two points closes to three and is dropped.
  Polygons out;
  for (const RingF64& hole : region.holes) {
    RingF64 ring = closed(hole);
    if (ring.size() >= 4) out.push_back({std::move(ring), {}});
  }
  return out;
}

// A V-bit whose ball-tip formulas apply by its marks (the cone's own tip
// size aside).
bool tapered_ball(const ToolInfo& vbit) {
  return vbit.ball_nose && vbit.included_angle_deg > 0.001f && !ToolInfo::name_looks_like_end_mill(vbit.name);
}

// The tool's own clearance step-over counts only above 0.0001; otherwise a fifth of the diameter
// is used, so a 6 mm bit steps 1.2 mm. The lower bound keeps the step positive even for a zero
// diameter.
double clearance_step(const ToolInfo& vbit) {
  return vbit.clearance_step_over > 0.0001f ? static_cast<double>(vbit.clearance_step_over)
                                            : std::max(0.2 * static_cast<double>(vbit.diameter), 0.0001);
}

// The simulator's tool line for the V-bit, without a line feed.
std::string vbit_tool_line(const ToolInfo& vbit) {
  tool_comments::ToolComment line;
  line.kind = tool_comments::ToolComment::Kind::VBit;
  line.angle_deg = vbit.included_angle_deg;
  line.tip_diameter = vbit.tip_diameter;
  line.diameter = vbit.diameter;
  line.ball = tapered_ball(vbit);
  return tool_comments::write_tool_comment(line);
}

// The field's passes when the V-bit alone is quicker than what the end mill
// leaves it, else nothing.
std::optional<std::string> quicker_without_mill(const PolygonF64& region, const VCarveEmitConfig& settings,
                                                double a, const std::string& with_mill) {
  // Estimates how long the V-bit would need just to sweep the area the end mill covers, and uses
  // that as a threshold before any alternative is generated. With 1000 mm² milled, a step-over of
  // 0.3 and a feed of 500, the sweep takes 0.9 * 1000 / 0.3 / 500 = 6 minutes.
  const ToolInfo& vbit = *settings.tool;
  const double u = millimetre_units();
  const std::string tool_line = vbit_tool_line(vbit);
  double milled = 0.0;
  for (const PolygonF64& p : field_mill_region(region, std::max(a, 0.0001))) milled += core::geometry::polygon_area(p);
  // Both divisors have lower bounds, so a zero step-over or a zero feed gives a very long time
  // instead of a division by zero.
  const double mill_minutes = (0.9 * milled / std::max(static_cast<double>(vbit.step_over), 0.05 * u)) /
                              std::max(static_cast<double>(settings.feed_rate), 1e-6);
  CleanupParams params;
  params.decimals = static_cast<unsigned>(settings.decimals);
  params.mm = u;
  params.safe_z = settings.safe_z;
  params.plunge_rate = settings.plunge_rate;
  const double feed = settings.feed_rate;
  // If the passes left after milling take no longer than the sweep alone, the V-bit cannot win.
  // Both early returns avoid building the second set of passes, which is the expensive part.
  if (program_minutes(tool_line, with_mill, params, false, feed) <= mill_minutes) return std::nullopt;
  const double t1 = program_minutes(tool_line, with_mill, params, true, feed);
  if (t1 <= mill_minutes) return std::nullopt;
  VCarveEmitConfig alone = settings;
  alone.quality = VCarveEmitQuality::Fine;
  // Clearing this flag on the copy sends emit_field_passes down the branch where the V-bit cuts
  // the whole field pocket itself. The caller's settings stay untouched.
  alone.end_mill_cleared = false;
  std::string passes = emit_field_passes(region, alone, a);
  // Written as a negated less-than so that a tie, or a time that is not a number, keeps the passes
  // that rely on the mill.
  if (!(program_minutes(tool_line, passes, params, true, feed) < t1)) return std::nullopt;
  return "(V-carve raised \xe2\x80\x94 V-bit field pocket; quicker than the mill's rest here)\n" + passes;
}

}  // namespace

// --- all raised regions ------------------------------------------------------------

void emit_raised_vcarve(std::string& out, const Polygons& regions, const VCarveEmitConfig& settings) {
  // The negated comparison also turns away an angle that is not a number. The tool pointer is read
  // as soon as there is a region, so it must be set by then.
  if (regions.empty() || !(settings.tool->included_angle_deg > 0.001f)) return;
  out += settings.end_mill_cleared
             ? "(V-carve raised \xe2\x80\x94 letter bevel and mill rest; end mill zigzagged the outer field)\n"
             : "(V-carve raised \xe2\x80\x94 V-bit pocket field + variable-depth gaps)\n";
  const double a = static_cast<double>(settings.r_max());
  // Each region is written to a text of its own because the travel order is chosen only once all
  // of them exist. The texts therefore must not depend on one another's last position.
  std::vector<std::string> texts;
  texts.reserve(regions.size());
  for (const PolygonF64& region : regions) texts.push_back(emit_raised_leftover(region, settings, a));
  std::string retract = "G0 Z";
  core::gcode::gcode::append_length(retract, settings.safe_z, settings.decimals);
  append_in_travel_order(out, texts, retract, settings.safe_z);
}

// --- one region ----------------------------------------------------------------

std::string emit_raised_leftover(const PolygonF64& region, const VCarveEmitConfig& settings, double a) {
  // Holes alone decide between field and counter. The time comparison runs only for Fine quality
  // after milling; a Coarse field keeps the passes planned around the mill.
  if (!region.holes.empty()) {
    std::string passes = emit_field_passes(region, settings, a);
    if (settings.end_mill_cleared && settings.quality == VCarveEmitQuality::Fine) {
      if (auto alone = quicker_without_mill(region, settings, a, passes)) return std::move(*alone);
    }
    return passes;
  }

  std::string body;
  emit_raised_leftover_pockets(body, region, settings, a);
  // Whether the counter is narrower than three carve radii: the search may
  // stop once it finds it is not.
  const double r = inscribed_radius_clamped(region, 0.0, 3.0 * a);
  // With a = 1 the limit is 3: a strip 5 wide has an inscribed radius of 2.5 and is carved along
  // its axis, while one 8 wide has 4 and gets floor seams, or neither when the mill cleared it.
  if (r < 3.0 * a) {
    body += depth_runs_of(medial_axis::polylines(region, false), region, settings,
                          std::numeric_limits<double>::infinity(), 0.0);
  } else if (!settings.end_mill_cleared) {
    body += floor_seams(region, settings, a);
    // A shape without any axis polylines gets a single plunge at its centroid instead. The
    // centroid of a bent shape can lie outside it, hence the test for fill first. There are no
    // holes here, so the distance to the exterior is the distance to the nearest wall.
    if (medial_axis::polylines(region, false).empty()) {
      const std::optional<PointF64> c = core::geometry::polygon_centroid(region);
      if (c && point_in_fill(region, c->x, c->y)) {
        emit_plunge_to_radius(body, settings, c->x, c->y, line_string_distance(*c, closed(region.exterior)));
      }
    }
  }
  emit_corner_valleys(body, region, settings, a);
  return link_region_passes(body, region, settings);
}

// Keeps two texts: what goes into `linked` is rewritten by the linking step, what goes into
// `unlinked` is passed through unchanged and comes first. After milling the leftover pieces take
// the second way; a pocket cut by the V-bit is linked with everything else.
std::string emit_field_passes(const PolygonF64& region, const VCarveEmitConfig& settings, double a) {
  const bool rest = settings.end_mill_cleared;
  std::string unlinked;
  std::string linked;
  emit_raised_leftover_pockets(rest ? unlinked : linked, region, settings, a);
  // The radius limit sits just below a, whereas a narrow counter passes infinity and so has its
  // whole axis cut.
  linked += depth_runs_of(medial_axis::polylines(region, false), region, settings, a - 0.001, 0.0);

  Polygons islands = islands_of(region);
  if (!islands.empty()) {
    const PolygonF64 outline{closed(region.exterior), {}};
    if (rest) {
      // The end mill cleared the outer field: the bevel runs along the
      // field's outer edge too, as the hole of a frame around it.
      if (const auto box = pocket::ring_bounds(outline.exterior)) {
        // The margin puts the outer side of the added frame well away from the field: with a = 1
        // mm it is 14 mm beyond the bounding box on every side. Only the frame's inner edge, the
        // field's outline, then lies near the cut.
        const double g = 4.0 * a + 10.0 * millimetre_units();
        const double x0 = box->min_x - g, y0 = box->min_y - g, x1 = box->max_x + g, y1 = box->max_y + g;
        islands.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {outline.exterior}});
      }
    }
    const std::vector<BevelCut> cuts = bevel_cuts_finish_only(settings, a);
    const bool climb = settings.climb;
    // One set of rings is built for each cut, in the order of the cuts, and write_bevel_levels
    // receives both lists together. Changing the order of one without the other would pair rings
    // with the wrong level.
    const auto rings = rings_of_cuts(cuts, [&](const BevelCut& cut) {
      return letter_offset_rings(islands, region, outline, rest, climb, cut.offset);
    });
    write_bevel_levels(linked, cuts, rings, settings);
  }

  emit_corner_valleys(linked, region, settings, a);
  const EdgeIndex index(region);
  unlinked += link_region_passes_in(linked, index, settings);
  return unlinked;
}

// Four cases follow from two questions: whether the region has holes, and whether the end mill has
// been there. Each case writes its own heading line before its cuts, and a milled field without
// leftovers writes nothing at all.
void emit_raised_leftover_pockets(std::string& out, const PolygonF64& region, const VCarveEmitConfig& settings,
                                  double a) {
  const bool rest = settings.end_mill_cleared;
  const double m = static_cast<double>(settings.rest_diameter) / 2.0;
  if (!region.holes.empty()) {
    if (!rest) {
      out += "(V-carve raised \xe2\x80\x94 leftover field)\n";
      emit_raised_vbit_field_pocket(out, region, settings, VBitPocketKind::Field);
      return;
    }
    const Polygons pieces = mill_rest_remainder(region, a, m);
    if (pieces.empty()) return;
    out += "(V-carve raised \xe2\x80\x94 mill rest leftover the end mill did not sit in)\n";
    // The index is built from the whole region and not from the piece, since a piece is partly
    // bounded by edges of the milled area, which are not walls.
    const EdgeIndex index(region);
    for (const PolygonF64& piece : pieces) emit_mill_on_rest_piece(out, piece, index, settings, a);
    return;
  }

  if (!rest) {
    out += "(V-carve raised \xe2\x80\x94 counter leftover)\n";
    emit_raised_vbit_field_pocket(out, region, settings, VBitPocketKind::Counter);
    emit_rest_with_tip(out, region, EdgeIndex(region), settings, true, a);
    return;
  }

  const double u = millimetre_units();
  if (m > 1e-6) {
    // Finds out whether the mill fits. The counter shrinks by the carve radius, then by the mill's
    // radius; what remains is where the mill's centre can go. For a 40 x 8 counter with a = 1 and
    // m = 1.5 this gives 38 x 6, then 35 x 3. A counter only 5 wide shrinks to 3 and then to no
    // width, so the mill cannot sit.
    const Polygons inner = core::geometry::boolean::clipper_inset_exact_geo({region}, false, std::max(a, 0.0001));
    const Polygons centres = inner.empty() ? Polygons{} : pocket::inset_tool_centres(inner, m);
    if (!centres.empty()) {
      out += "(V-carve raised \xe2\x80\x94 island bevel; mill cleared the counter)\n";
      emit_island_v_walls(out, region, settings, a);
      const EdgeIndex index(region);
      // Growing the centres back by the mill's radius gives the area it swept, with rounded
      // corners. In the 38 x 6 example each corner keeps about 0.48 mm² uncut, well above the 0.02
      // mm² under which a piece is dropped as a sliver.
      Polygons left = pocket::region_difference(inner, pocket::offset_round(centres, m));
      std::erase_if(left, [&](const PolygonF64& p) { return core::geometry::polygon_area(p) < 0.02 * u * u; });
      for (const PolygonF64& piece : left) emit_mill_on_rest_piece(out, piece, index, settings, a);
      return;
    }
  }
  out += "(V-carve raised \xe2\x80\x94 mill cannot sit; V-bit leftover)\n";
  emit_island_v_walls(out, region, settings, a);
  // With no place for the mill, the entire counter is treated as one leftover piece.
  emit_mill_on_rest_piece(out, region, EdgeIndex(region), settings, a);
}

// --- pockets cut with the V-bit ------------------------------------------------------

GCodeConfig raised_field_pocket_settings(const PolygonF64& region, const VCarveEmitConfig& settings,
                                         VBitPocketKind kind) {
  // Every length written as a literal for millimetres is multiplied by u, so that an inch project
  // gets the same physical limits. The depth is kept above zero because the step-down is later
  // capped by it.
  const ToolInfo& vbit = *settings.tool;
  const double u = millimetre_units();
  const float depth = std::max(settings.depth_span(), 0.0001f);
  const double r_d = static_cast<double>(settings.r_max());
  const double c = clearance_step(vbit);

  GCodeConfig p;
  p.unit = gcode::unit_of_text(settings.units);
  p.decimals = settings.decimals;
  p.feed_rate = settings.feed_rate;
  p.feed_rate_x2 = 1000.0f;
  p.finish_depth = depth;
  p.safe_z = settings.safe_z;
  p.spindle_speed = 10000;
  p.cutter_diameter = std::max(vbit.diameter, 0.0001f);
  p.tool_diameter = p.cutter_diameter;
  p.vbit_angle = vbit.included_angle_deg;
  p.tip_diameter = vbit.tip_diameter;
  p.plunge_rate = settings.plunge_rate;
  p.home_z = settings.top_z();
  p.pocket_zigzag_angle = settings.pocket_zigzag_angle;
  p.lead_angle_deg = 45.0f;
  p.lead_out_angle_deg = 45.0f;
  p.tapered_ball_nose = tapered_ball(vbit);
  p.climb = settings.climb;
  p.shaped_cutter = true;
  // These two exclude each other: a wide floor is cleared level by level without zigzag, while
  // counters and fields use the zigzag.
  p.vbit_level = kind == VBitPocketKind::WideFloor;
  p.zigzag = kind != VBitPocketKind::WideFloor;
  p.pocket_finishing_pass = true;
  p.pocket_area_clear = true;
  p.pocket_emit_finishing_contour = true;
  p.pocket_inner_clearing = true;
  p.retract_between_paths = true;
  p.profile_type = core::gcode::tool_compensation::ProfileType::OnLine;
  p.ramp_mode = core::gcode::ramp::RampMode::Plunge;

  // Only a counter is split into centre regions, and not when it was milled, its carve radius is
  // at least 1.25 mm and its longer side at least 60 mm. With a radius of 2 mm, an 80 x 20 counter
  // stays whole and a 59 x 20 one is split.
  bool separate = false;
  if (kind == VBitPocketKind::Counter) {
    separate = true;
    if (settings.end_mill_cleared && r_d >= 1.25 * u) {
      if (const auto box = pocket::ring_bounds(region.exterior);
          box && std::max(box->max_x - box->min_x, box->max_y - box->min_y) >= 60.0 * u) {
        separate = false;
      }
    }
  }
  p.separate_centre_regions = separate;

  // In a counter the step-over may not exceed twice the carve radius: a clearance step of 1.2 with
  // a radius of 0.5 becomes 1.0.
  const double s = std::max(std::min(std::max(c, 0.0001), 2.0 * std::max(r_d, 0.0001)), 0.0001);
  const double own = std::max(static_cast<double>(vbit.step_over), 0.0001);
  if (settings.quality == VCarveEmitQuality::Coarse) {
    p.step_down = depth;
    p.finish_step_over = 0.0f;
    p.step_over = static_cast<float>(kind == VBitPocketKind::Counter ? std::max({s, 0.35 * r_d, 0.35 * u})
                                                                     : std::max(c, 0.15 * u));
  } else {
    // The finishing step-over is capped by the clearing step-over, so the finishing pass is never
    // the coarser of the two.
    if (kind == VBitPocketKind::Counter) {
      p.step_over = static_cast<float>(s);
      p.finish_step_over = static_cast<float>(std::min(own, s));
    } else {
      p.step_over = static_cast<float>(std::max(c, 0.0001));
      p.finish_step_over = static_cast<float>(std::min(own, std::max(c, 0.0001)));
    }
    // The absolute value makes the sign of the step-down irrelevant. The cap by depth comes last
    // and wins: a step of zero becomes 0.05 mm, but a carve only 0.03 mm deep is cut in one step
    // of 0.03.
    p.step_down = std::min(std::max(std::fabs(settings.step_down), static_cast<float>(0.05 * u)), depth);
  }
  return p;
}

void emit_raised_vbit_field_pocket(std::string& out, const PolygonF64& region, const VCarveEmitConfig& settings,
                                   VBitPocketKind kind) {
  out += pocket_in_direction(region, raised_field_pocket_settings(region, settings, kind));
}

}  // namespace core::gcode::vcarve
