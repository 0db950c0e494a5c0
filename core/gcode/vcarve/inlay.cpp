/*
 * Makes the G-code for the pocket and the plug of a V-carved inlay, along with the geometry that
 * places and checks the plug. A selection of shapes becomes fill polygons, from which bounds,
 * summaries, mirrored shapes and the plug drawing are derived. The plug is carved in several
 * layers: each is generated from the surface and then lowered by rewriting its Z words. Toolpaths
 * are changed on copies, not in the caller's object. Failure travels as text: a failed carving
 * yields a note in place of a program, and the plug program tests for it before joining pieces.
 */
#include "core/gcode/vcarve/inlay.hpp"

// Sections: fill of a selection · bounds, summary and standoff · shapes ·
// placement and checks · toolpath copies · the plug program.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <variant>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/tool_comments.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/region_plan.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::vcarve {

using core::drawing::Shape;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::InlaySettings;
using core::project_store::ToolInfo;
using core::project_store::Toolpath;
using core::project_store::VCarveParams;

namespace {

// ---------------------------------------------------------------------------
// Fill of a selection

InlayPolygons fill_polygons_of(const Shape& shape, bool inch) { return vcarve_fill_polygons(shape, inch); }

RingF64 wound(RingF64 ring, bool counter_clockwise) {
  const double area = core::geometry::ring_shoelace_signed_area(ring);
  if ((area < 0.0) == counter_clockwise) std::reverse(ring.begin(), ring.end());
  return ring;
}

PolygonF64 wound_for_region(PolygonF64 polygon) {
  polygon.exterior = wound(std::move(polygon.exterior), true);
  for (auto& hole : polygon.holes) hole = wound(std::move(hole), false);
  return polygon;
}

// (right, bottom), (right, top), (left, top), (left, bottom), (right, bottom).
PolygonF64 rectangle_polygon(const InlayBounds& b) {
  PolygonF64 p;
  p.exterior = {{b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}, {b.min_x, b.min_y}, {b.max_x, b.min_y}};
  return p;
}

InlayBounds grown(const InlayBounds& b, double by) {
  const double x0 = b.min_x - by, x1 = b.max_x + by, y0 = b.min_y - by, y1 = b.max_y + by;
  // A negative margin larger than half a side swaps the ends, so they are sorted again: 0 to 2
  // grown by -3 gives 3 and -1, returned as -1 to 3.
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

std::string retract_line(float safe_z, unsigned decimals) {
  std::string out = "G0 Z";
  append_fixed(out, safe_z, decimals);
  out += '\n';
  return out;
}

const VCarveParams* vcarve_params(const Toolpath& toolpath) {
  return std::get_if<VCarveParams>(&toolpath.params);
}
VCarveParams* vcarve_params(Toolpath& toolpath) { return std::get_if<VCarveParams>(&toolpath.params); }

// Closed-segment intersection, touching included.
int orientation(const PointF64& a, const PointF64& b, const PointF64& c) {
  const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  // 1 when c lies left of the line from a to b, -1 when right of it, 0 when on it.
  return (v > 0.0) - (v < 0.0);
}
bool on_segment(const PointF64& a, const PointF64& b, const PointF64& p) {
  // Compares boxes only, so the answer holds just for a p already known to be in line with a and
  // b.
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}
bool segments_meet(const PointF64& a, const PointF64& b, const PointF64& c, const PointF64& d) {
  const int o1 = orientation(a, b, c), o2 = orientation(a, b, d), o3 = orientation(c, d, a),
            o4 = orientation(c, d, b);
  if (o1 != o2 && o3 != o4) return true;
  // Segments on one line give 0 four times and fail the test above, so the box test finds their
  // overlap: (0,0)-(2,0) and (1,0)-(3,0) meet since (1,0) lies in the first.
  return (o1 == 0 && on_segment(a, b, c)) || (o2 == 0 && on_segment(a, b, d)) ||
         (o3 == 0 && on_segment(c, d, a)) || (o4 == 0 && on_segment(c, d, b));
}

// Looks first for a ring point in the rectangle, then for a ring edge touching a rectangle side.
// When neither occurs, the position of a single corner decides for the whole rectangle. Touching
// counts as meeting.
bool rectangle_meets_polygon(const InlayBounds& r, const PolygonF64& polygon) {
  if (polygon.exterior.empty()) return false;
  const std::array<PointF64, 4> corners{
      PointF64{r.max_x, r.min_y}, PointF64{r.max_x, r.max_y}, PointF64{r.min_x, r.max_y}, PointF64{r.min_x, r.min_y}};
  auto rings_meet = [&](const RingF64& ring) {
    for (const auto& p : ring) {
      if (r.min_x <= p.x && p.x <= r.max_x && r.min_y <= p.y && p.y <= r.max_y) return true;
    }
    // Edges join neighbouring points only, so a ring must repeat its first point or its last edge
    // goes untested.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      for (std::size_t k = 0; k < 4; ++k) {
        if (segments_meet(ring[i], ring[i + 1], corners[k], corners[(k + 1) % 4])) return true;
      }
    }
    return false;
  };
  if (rings_meet(polygon.exterior)) return true;
  for (const auto& hole : polygon.holes) {
    if (rings_meet(hole)) return true;
  }
  // No boundary meets: the rectangle lies wholly inside the polygon's area,
  // wholly inside a hole, or wholly outside.
  using core::geometry::RingPosition;
  if (core::geometry::point_position_in_ring(corners[0], polygon.exterior) != RingPosition::Inside) return false;
  for (const auto& hole : polygon.holes) {
    if (core::geometry::point_position_in_ring(corners[0], hole) == RingPosition::Inside) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fill of a selection, bounds, summary and standoff

InlayPolygons inlay_selection_fill(std::span<const Shape> shapes, std::span<const std::uint64_t> selection,
                                   bool inch) {
  InlayPolygons out;
  for (const std::uint64_t index : selection) {
    if (index >= shapes.size()) continue;
    auto polygons = fill_polygons_of(shapes[index], inch);
    for (auto& p : polygons) out.push_back(std::move(p));
  }
  return out;
}

// Exterior rings alone are measured, as holes lie within them. Without a single point there is no
// box.
std::optional<InlayBounds> bounds_of(const InlayPolygons& polygons) {
  std::optional<InlayBounds> out;
  for (const auto& polygon : polygons) {
    for (const auto& p : polygon.exterior) {
      if (!out) {
        out = InlayBounds{p.x, p.y, p.x, p.y};
        continue;
      }
      out->min_x = std::min(out->min_x, p.x);
      out->min_y = std::min(out->min_y, p.y);
      out->max_x = std::max(out->max_x, p.x);
      out->max_y = std::max(out->max_y, p.y);
    }
  }
  return out;
}

// Describes a fill so that two can be compared without matching points. dx and dy run from the box
// centre to the area-weighted centroid: a triangle (0,0), (3,0), (0,3) has its centroid at (1,1)
// and its box centre at (1.5,1.5), so both are -0.5, and a mirrored copy has dx 0.5.
std::optional<FillSummary> fill_summary(const InlayPolygons& polygons) {
  const auto bounds = bounds_of(polygons);
  if (!bounds) return std::nullopt;
  double total = 0.0, sx = 0.0, sy = 0.0;
  for (const auto& polygon : polygons) {
    const auto centroid = core::geometry::polygon_centroid(polygon);
    // A polygon without a centroid adds no area but is still included in count.
    if (!centroid) continue;
    const double area = core::geometry::polygon_area(polygon);
    total += area;
    sx += area * centroid->x;
    sy += area * centroid->y;
  }
  FillSummary s;
  if (total > 0.0) {
    s.dx = sx / total - (bounds->min_x + bounds->max_x) / 2.0;
    s.dy = sy / total - (bounds->min_y + bounds->max_y) / 2.0;
  }
  s.count = polygons.size();
  s.area = total;
  s.width = bounds->max_x - bounds->min_x;
  s.height = bounds->max_y - bounds->min_y;
  return s;
}

std::optional<InlayBounds> inlay_fill_bounds(std::span<const Shape> shapes, std::span<const std::uint64_t> selection,
                                             bool inch) {
  return bounds_of(inlay_selection_fill(shapes, selection, inch));
}

std::optional<InlayBounds> inlay_plug_boundary(std::span<const Shape> shapes, std::span<const std::uint64_t> selection,
                                               bool inch, double margin) {
  const auto bounds = inlay_fill_bounds(shapes, selection, inch);
  if (!bounds) return std::nullopt;
  return grown(*bounds, margin);
}

// The cone widens by the tangent of half its angle per unit of depth, so the boundary stands off
// by that spread at full plug depth, plus the margin. With pocket 5, glue gap 0.5, proud 1 and 90
// degrees, depth and spread are both 5.5, and a margin of 3 gives 8.5.
double inlay_boundary_standoff(const InlaySettings& settings, float included_angle_deg) {
  const float start_depth = settings.pocket_depth - settings.glue_gap;
  const float plug_depth = start_depth + settings.proud;
  return std::tan(static_cast<double>(included_angle_deg) * 0.5 * 0.017453292519943295) *
             static_cast<double>(plug_depth) +
         static_cast<double>(settings.boundary_margin);
}

// ---------------------------------------------------------------------------
// Shapes

std::optional<Shape> region_shape(std::string name, std::uint64_t layer_index, const PolygonF64& polygon) {
  // The exterior is required, while a hole that gives no closed ring is left out and the shape is
  // still made.
  auto exterior = core::drawing::linestring_to_closed_ring(polygon.exterior);
  if (!exterior) return std::nullopt;
  core::drawing::RegionComponent component;
  component.exterior = std::move(*exterior);
  for (const auto& hole : polygon.holes) {
    if (auto ring = core::drawing::linestring_to_closed_ring(hole)) component.holes.push_back(std::move(*ring));
  }
  core::drawing::Region region;
  region.components.push_back(std::move(component));
  return Shape(std::move(name), layer_index, std::move(region));
}

std::vector<Shape> inlay_mirrored_shapes(std::span<const Shape> shapes, std::span<const std::uint64_t> selection,
                                         bool inch, const std::string& name, double centre_x, double centre_y) {
  std::vector<Shape> out;
  const auto bounds = inlay_fill_bounds(shapes, selection, inch);
  if (!bounds) return out;
  // e - x mirrors about the middle of the box: for a box from 10 to 30, e is 40 and 10 becomes 30.
  // The mirrored box keeps its centre, so one shift moves that centre to the requested point.
  const double e = bounds->min_x + bounds->max_x;
  const double shift_x = centre_x - e / 2.0;
  const double shift_y = centre_y - (bounds->min_y + bounds->max_y) / 2.0;
  auto mirror = [&](RingF64& ring) {
    for (auto& p : ring) p = {e - p.x + shift_x, p.y + shift_y};
  };
  for (const std::uint64_t index : selection) {
    if (index >= shapes.size()) continue;
    for (auto polygon : fill_polygons_of(shapes[index], inch)) {
      mirror(polygon.exterior);
      for (auto& hole : polygon.holes) mirror(hole);
      // Mirroring turns the rings' direction round, so they are wound afresh; the shape keeps its
      // source's layer.
      if (auto shape = region_shape(name, shapes[index].layer_index, wound_for_region(std::move(polygon)))) {
        out.push_back(std::move(*shape));
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Placement and checks

std::pair<double, double> inlay_plug_centre_beside(const InlayBounds& pocket, double w, double b, double c,
                                                   double left_limit, double right_limit) {
  // From the pocket's side outward come the gap c, a border b, the plug's width w and a second
  // border b. With a pocket from 0 to 40, w 40, b 5 and c 10, room is 60 and the right-hand centre
  // is 40 + 10 + 5 + 20 = 75.
  const double room = w + c + 2.0 * b;
  const double right = pocket.max_x + c + b + w / 2.0;
  const double left = pocket.min_x - c - b - w / 2.0;
  const double y = (pocket.min_y + pocket.max_y) / 2.0;
  const bool left_fits = pocket.min_x - room >= left_limit;
  const bool right_fits = !(pocket.max_x + room > right_limit);
  // The right side wins when both sides fit or neither does. With limits -100 and 90, that same
  // pocket sends its plug left, to -35.
  return {left_fits && !right_fits ? left : right, y};
}

bool inlay_plug_matches_pocket(std::span<const Shape> shapes, std::span<const std::uint64_t> pocket_selection,
                               std::span<const std::uint64_t> plug_selection, bool inch) {
  const auto s1 = fill_summary(inlay_selection_fill(shapes, pocket_selection, inch));
  const auto s2 = fill_summary(inlay_selection_fill(shapes, plug_selection, inch));
  if (!s1 || !s2) return false;
  // Lengths may differ by 0.05 percent of the longer side, so by 0.05 for a pocket 100 long, and
  // areas by 0.1 percent.
  const double h = std::max(s1->width, s1->height) * 0.0005;
  // The plug is a mirror image, so its dx has the opposite sign and the sum must be near zero,
  // while dy must agree.
  return s1->count == s2->count && std::abs(s1->width - s2->width) <= h &&
         std::abs(s1->height - s2->height) <= h && std::abs(s1->area - s2->area) <= s1->area * 0.001 &&
         std::abs(s1->dx + s2->dx) <= h && std::abs(s1->dy - s2->dy) <= h;
}

bool inlay_boundary_reaches_pocket(const InlayBounds& boundary, std::span<const Shape> shapes,
                                   std::span<const std::uint64_t> pocket_selection, bool inch) {
  for (const auto& polygon : inlay_selection_fill(shapes, pocket_selection, inch)) {
    if (rectangle_meets_polygon(boundary, polygon)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Toolpath copies

Toolpath restricted_carve(const Toolpath& toolpath, std::span<const std::uint64_t> selection, float depth) {
  // The copy carries no inlay settings and no earlier G-code, so it runs as a plain V-carve of the
  // given shapes. Its clearance mill is dropped too, so a caller that wants one must add it
  // afterwards with with_clearance_mill.
  Toolpath copy = toolpath;
  copy.inlay.reset();
  copy.shape_indices.assign(selection.begin(), selection.end());
  copy.gcode = core_types::SharedText();
  if (auto* p = vcarve_params(copy)) {
    p->start_depth = 0.0f;
    p->finish_depth = depth;
    p->restrict_depth_enabled = true;
    p->clearance_enabled = false;
    p->clearance_tool.reset();
    p->emit_clearance = true;
    p->emit_carve = true;
    p->pocket_finishing_allowance = 0.0f;
    p->rest_from_tool_diameter = 0.0f;
  }
  return copy;
}

Toolpath with_clearance_mill(const Toolpath& toolpath, const ToolInfo& end_mill) {
  Toolpath copy = toolpath;
  if (auto* p = vcarve_params(copy)) {
    p->clearance_enabled = true;
    p->clearance_tool = end_mill;
  }
  return copy;
}

std::optional<ToolInfo> inlay_clearance_mill(const Toolpath& toolpath) {
  const auto* p = vcarve_params(toolpath);
  // Written as not greater than, so a NaN diameter is refused along with zero and tiny ones.
  if (p == nullptr || !p->clearance_enabled || !p->clearance_tool || !(p->clearance_tool->diameter > 0.001f)) {
    return std::nullopt;
  }
  return p->clearance_tool;
}

// ---------------------------------------------------------------------------
// The plug program

namespace detail {

// Lowers the cutting heights by h and leaves the retracts alone: with h 2, Z0 becomes Z-2 and
// Z-1.5 becomes Z-3.5, while Z5 stays. Zero is shifted too, because it is the surface the layer
// starts from. Z words that cannot be read are kept as written.
std::string shift_z_words(std::string_view text, float h, unsigned decimals) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  program_reader::for_each_line(text, [&](std::string_view line) {
    // Comments pass through whole, since a tool name may contain text that looks like a Z word.
    if (program_reader::starts_with_comment(line)) {
      out += line;
      out += '\n';
      return;
    }
    // Pieces keep their text; a run of blanks between two becomes one blank.
    const char* last_end = nullptr;
    program_reader::for_each_token(line, [&](const program_reader::Token& t) {
      if (last_end && last_end != t.written.data()) out += ' ';
      last_end = t.written.data() + t.written.size();
      if (t.kind == program_reader::TokenKind::Word && t.word.letter == 'Z' &&
          program_reader::stands_alone(line, t.written)) {
        const std::optional<float> value = t.word.read_float();
        if (value && *value <= 0.0f) {
          out += 'Z';
          append_fixed(out, static_cast<double>(*value - h), decimals);
          return;
        }
      }
      out += t.written;
    });
    out += '\n';
  });
  return out;
}

// Splits the depth into equal passes no deeper than the step: 5 deep with a step of 2 gives
// ceil(2.5) = 3 passes of about 1.67. A step near zero counts as 0.001, so the division is never
// by zero.
PlugPasses plug_passes(float start_depth, float step_down) {
  const float step = std::max(std::abs(step_down), 0.001f);
  const float n = std::ceil(start_depth / step);
  // Catches a zero or negative depth and NaN, which must not reach the cast to an unsigned
  // integer.
  if (!(n > 0.0f)) return {};
  const auto count = static_cast<std::uint64_t>(n);
  return {count, start_depth / static_cast<float>(count)};
}

// Tells whether the final layer can step by proud minus the pass depth, which puts its first level
// on the floor the last pass left. With 3 passes of 2 and proud 3, the last pass starts at 4 and
// ends at 7; the final layer starts at 6, and a first step of 1 also ends at 7. The answer is no
// when that step would need more levels than the V-bit's own.
bool final_layer_steps(bool clearance_mill, const PlugPasses& passes, float proud, float step_down) {
  if (!clearance_mill || passes.count == 0) return false;
  const float rest = proud - passes.depth;
  if (!(rest > 0.001f)) return false;
  const float step = std::max(std::abs(step_down), 0.001f);
  // The small subtraction keeps a quotient such as 3.00001 from rounding up to 4 levels.
  return std::ceil(proud / rest - 0.0001f) <= std::ceil(proud / step - 0.0001f);
}

}  // namespace detail

namespace {

// What the layers of one plug have in common. It holds references and spans, so the toolpath,
// drawing, selection and carve function must outlive it.
struct PlugContext {
  const Toolpath& toolpath;
  std::span<const Shape> drawing;
  std::span<const std::uint64_t> selection;
  bool inch = false;
  VCarveEmitQuality quality = VCarveEmitQuality::Fine;
  float safe_z = 0.0f;
  unsigned decimals = 3;
  std::optional<ToolInfo> mill;
  const InlayCarve& carve;
};

std::string guarded_carve(const PlugContext& ctx, const Toolpath& carve, std::optional<float> floor) {
  // A panic becomes an ordinary failure line, so callers need just the one test,
  // vcarve_generation_failed.
  auto result = generation_fault::catch_generation_panic(
      [&] { return ctx.carve(carve, ctx.drawing, ctx.inch, ctx.quality, floor, ctx.safe_z); });
  if (!result) return generation_failed_line(result.message());
  return std::move(*result);
}

enum class StepOver { Own, Clearance };

// One V-carving of the plug drawing to depth d, moved down by h; none with
// the failure note when the carving failed.
std::pair<std::string, bool> plug_layer(const PlugContext& ctx, float h, float d, StepOver step_over,
                                        std::optional<float> step_down) {
  Toolpath carve = restricted_carve(ctx.toolpath, ctx.selection, d);
  if (auto* p = vcarve_params(carve)) {
    p->rest_from_tool_diameter = ctx.mill ? ctx.mill->diameter : 0.0f;
    if (step_down) p->tool.step_down = *step_down;
    if (step_over == StepOver::Clearance) {
      // Falls back to a fifth of the diameter, 1.2 for a 6 wide bit, when no clearance step-over
      // is set.
      p->tool.step_over = p->tool.clearance_step_over > 1e-4f ? p->tool.clearance_step_over
                                                                : std::max(p->tool.diameter * 0.2f, 1e-4f);
    }
  }
  std::string text = guarded_carve(ctx, carve, std::nullopt);
  // A failure note is returned as it is, without going through the Z rewriting.
  if (vcarve_generation_failed(text)) return {std::move(text), false};
  return {detail::shift_z_words(text, h, ctx.decimals), true};
}

}  // namespace

// Builds the plug in the order mill clearance, V-bit change, passes, final layer, though the final
// layer is generated before the passes because the simulated stock takes its size from it. Returns
// nothing when the selection has no fill, and the failure note alone when a carving fails, so no
// partial program is returned.
std::optional<std::string> plug_program(const Toolpath& toolpath, std::span<const Shape> shapes, bool inch,
                                        const InlaySettings& settings, VCarveEmitQuality quality, float safe_z,
                                        const InlayCarve& carve) {
  const auto fill = inlay_selection_fill(shapes, toolpath.shape_indices, inch);
  const auto bounds = bounds_of(fill);
  if (!bounds) return std::nullopt;
  const ToolInfo vbit = toolpath.tool().value_or(ToolInfo{});
  const double standoff = inlay_boundary_standoff(settings, vbit.included_angle_deg);

  // The plug drawing: the boundary field, then the plug's shapes.
  std::vector<Shape> drawing;
  auto boundary = region_shape("Inlay plug boundary", 0, rectangle_polygon(grown(*bounds, standoff)));
  if (!boundary) return std::nullopt;
  drawing.push_back(std::move(*boundary));
  for (const auto& polygon : fill) {
    if (auto shape = region_shape("Inlay plug shape", 0, wound_for_region(polygon))) drawing.push_back(std::move(*shape));
  }
  // The indices refer to the new drawing, not to the caller's shapes, and select all of it.
  std::vector<std::uint64_t> selection(drawing.size());
  for (std::size_t i = 0; i < selection.size(); ++i) selection[i] = i;

  const unsigned decimals = inch ? 4 : 3;
  const std::string retract = retract_line(safe_z, decimals);
  const float start_depth = settings.pocket_depth - settings.glue_gap;
  const float plug_depth = start_depth + settings.proud;
  const auto passes = detail::plug_passes(start_depth, vbit.step_down);
  const PlugContext ctx{toolpath, drawing, selection, inch, quality, safe_z, decimals, inlay_clearance_mill(toolpath),
                        carve};

  std::string prefix;
  if (ctx.mill) {
    // The mill's part leaves out the V-bit's carving and has its floor fixed at the full plug
    // depth; restricted_carve comes first because it would drop the mill.
    Toolpath clearance = with_clearance_mill(restricted_carve(toolpath, selection, settings.proud), *ctx.mill);
    if (auto* p = vcarve_params(clearance)) p->emit_carve = false;
    std::string text = guarded_carve(ctx, clearance, plug_depth);
    if (vcarve_generation_failed(text)) return text;
    prefix = std::move(text);
    prefix += retract;
    tool_comments::ToolComment change;
    change.kind = tool_comments::ToolComment::Kind::VbitChange;
    change.tool_name = vbit.name;
    prefix += tool_comments::write_tool_comment(change) + "\n";
  }

  // With a mill a pass may reach deeper than its share: depth 2 and proud 3 give layers 3 deep
  // that overlap by 1.
  const float layer_depth = ctx.mill ? std::max(passes.depth, settings.proud) : passes.depth;
  std::optional<float> final_step;
  if (detail::final_layer_steps(ctx.mill.has_value(), passes, settings.proud, vbit.step_down)) {
    final_step = settings.proud - passes.depth;
  }
  auto [final_layer, final_ok] = plug_layer(ctx, start_depth, settings.proud, StepOver::Own, final_step);
  if (!final_ok) return final_layer;

  // Simulated stock, so that a pass can be taken in one level where the
  // passes above have already cleared its field.
  std::optional<Stock> stock;
  SimState state;
  double removed = 0.0;
  if (ctx.mill && passes.count >= 2 && quality == VCarveEmitQuality::Fine) {
    const std::string combined = prefix + final_layer;
    if (const auto cut = cut_bounds(split_body_lines(combined))) {
      // The second argument is 1 mm in the drawing's unit. The mill's cuts are taken out of the
      // stock first, as on the machine.
      stock = Stock::over(*cut, inch ? 0.03937007874015748 : 1.0);
      (void)cut_program(*stock, state, prefix);
    }
  }

  std::string body;
  for (std::uint64_t i = 0; i < passes.count; ++i) {
    const float h = passes.depth * static_cast<float>(i);
    std::string pass;
    // The first pass has no pass above it to rely on and is cut in its usual steps; so is each
    // later one once stock is gone.
    if (i == 0 || !stock) {
      auto [text, ok] = plug_layer(ctx, h, layer_depth, StepOver::Clearance, std::nullopt);
      if (!ok) return text;
      if (stock) removed = std::max(removed, cut_program(*stock, state, text));
      pass = std::move(text);
    } else {
      auto [single, ok] = plug_layer(ctx, h, layer_depth, StepOver::Clearance, layer_depth);
      if (!ok) return single;
      // Trial copies, so a single-level pass that is turned down leaves the real stock and state
      // unchanged.
      Stock trial = *stock;
      SimState trial_state = state;
      const double t = cut_program(trial, trial_state, single);
      // One level is accepted as long as cut_program's figure exceeds the one kept in removed by
      // no more than 0.001.
      if (t > removed + 0.001) {
        auto [text, stepped_ok] = plug_layer(ctx, h, layer_depth, StepOver::Clearance, std::nullopt);
        if (!stepped_ok) return text;
        removed = std::max(removed, cut_program(*stock, state, text));
        // Ends the trials: the remaining passes take the stepped branch above.
        stock.reset();
        pass = std::move(text);
      } else {
        stock = std::move(trial);
        state = trial_state;
        pass = std::move(single);
      }
    }
    // The pieces are joined with a lift between them, so travel to the next one starts at the safe
    // height.
    if (!body.empty()) body += retract;
    body += pass;
  }
  if (!body.empty()) body += retract;
  body += final_layer;

  std::string program = prefix + body;
  if (quality != VCarveEmitQuality::Fine) return program;
  auto cleaned = generation_fault::catch_generation_panic([&] {
    return clean_plug_program(program, inch ? "in" : "mm", decimals, safe_z, vbit.plunge_rate);
  });
  if (!cleaned) return generation_failed_line(cleaned.message());
  return std::move(*cleaned);
}

std::optional<std::string> plug_program(const Toolpath& toolpath, std::span<const Shape> shapes, bool inch,
                                        const InlaySettings& settings, VCarveEmitQuality quality, float safe_z) {
  return plug_program(toolpath, shapes, inch, settings, quality, safe_z,
                      [](const Toolpath& carve, std::span<const Shape> drawing, bool in, VCarveEmitQuality q,
                         std::optional<float> fixed_floor, float z) {
                        // A given floor comes from the mill's clearance step; the V-bit layers
                        // pass none and get the automatic one.
                        const ClearanceFloor floor =
                            fixed_floor ? ClearanceFloor::fixed(*fixed_floor) : ClearanceFloor::automatic_raw();
                        return emit_vcarve_program(carve, drawing, in, q, floor, z);
                      });
}

std::string pocket_program(const Toolpath& toolpath, std::span<const Shape> shapes, bool inch,
                           VCarveEmitQuality quality, float safe_z, float pocket_depth, const InlayVCarveEntry& entry) {
  // The pocket keeps its own shape selection and is carved in one program from the surface, so no
  // Z shifting is needed. A usable mill is put back afterwards.
  Toolpath carve = restricted_carve(toolpath, toolpath.shape_indices, pocket_depth);
  if (const auto mill = inlay_clearance_mill(toolpath)) carve = with_clearance_mill(carve, *mill);
  return entry(carve, shapes, inch, quality, safe_z);
}

std::string pocket_program(const Toolpath& toolpath, std::span<const Shape> shapes, bool inch,
                           VCarveEmitQuality quality, float safe_z, float pocket_depth) {
  return pocket_program(toolpath, shapes, inch, quality, safe_z, pocket_depth,
                        [](const Toolpath& carve, std::span<const Shape> s, bool in, VCarveEmitQuality q, float z) {
                          return generate_vcarve_gcode_with_quality(carve, s, in, q, z);
                        });
}

}  // namespace core::gcode::vcarve
