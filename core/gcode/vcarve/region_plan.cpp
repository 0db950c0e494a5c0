/*
 * Turns the selected shapes into the polygons a V-carve works on. Each shape becomes a fill, from
 * its text, its filleted outline or its plain primitive, and polygons without area are dropped and
 * large ones simplified. Shapes left with nothing are reported by index. When two or more remain,
 * a composite plan decides which are absorbed, which get replacement fills and which keep their
 * own. The public entry point runs all of this under the clipper multiplier for the chosen unit.
 */
#include "core/gcode/vcarve/region_plan.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <variant>

#include "core/gcode/pocket/composite_pocket.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/fillet_outline.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core/shape_geometry/shape_fill.hpp"
#include "core/shape_geometry/text_letters.hpp"

namespace core::gcode::vcarve {

namespace {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

// Holes count too, so a simple exterior with many detailed holes can still be over the size limit.
std::size_t point_count(const PolygonF64& polygon) {
  std::size_t n = polygon.exterior.size();
  for (const RingF64& h : polygon.holes) n += h.size();
  return n;
}

// Large polygons simplified; none when the exterior keeps fewer than four
// points. Holes that keep fewer than four points have no area left and go.
std::optional<PolygonF64> simplified(PolygonF64 polygon, double tolerance) {
  if (point_count(polygon) <= kLargePolygonPoints) return polygon;
  PolygonF64 out;
  out.exterior = medial_axis::rdp(polygon.exterior, tolerance);
  if (out.exterior.size() < 4) return std::nullopt;
  for (const RingF64& hole : polygon.holes) {
    RingF64 h = medial_axis::rdp(hole, tolerance);
    if (h.size() >= 4) out.holes.push_back(std::move(h));
  }
  return out;
}

}  // namespace

// The tolerance is 0.6 % of the font size, held between 0.08 and 0.18 mm and converted for inch.
// In millimetres a size of 20 gives 0.12, while 10 would give 0.06 and is raised to 0.08.
float text_fill_tolerance(float font_size, bool inch) {
  const float u = inch ? 0.03937008f : 1.0f;
  return std::clamp(font_size * 0.006f, 0.08f * u, 0.18f * u);
}

// Returns nothing when there is no closed outline of at least three points or the union comes out
// empty. The caller then falls back to the primitive fill.
std::optional<std::vector<PolygonF64>> filleted_fill_polygons(const core::drawing::Shape& shape) {
  const auto outline = core::geometry::fillet_outline::filleted_shape_outline(shape);
  if (!outline || !outline->closed || outline->points.size() <= 2) return std::nullopt;
  PolygonF64 polygon;
  polygon.exterior.reserve(outline->points.size() + 1);
  for (const auto& p : outline->points) polygon.exterior.push_back({p.x, p.y});
  // The ring has to end on its first point, so that point is repeated unless the outline already
  // does so.
  if (!(polygon.exterior.back() == polygon.exterior.front())) polygon.exterior.push_back(polygon.exterior.front());
  std::vector<PolygonF64> united = core::geometry::boolean::boolean_union_geo({polygon});
  if (united.empty()) return std::nullopt;
  return united;
}

std::vector<PolygonF64> vcarve_fill_polygons(const core::drawing::Shape& shape, bool inch) {
  if (const auto* text = std::get_if<core::drawing::Text>(&shape.geometry)) {
    return core::gcode::profile::text_profile::laser_text_fill_polygons(shape, inch ? "in" : "mm", true,
                                                                        text_fill_tolerance(text->font_size, inch));
  }
  // Has to come before the primitive fill, which is only the fallback for shapes without a usable
  // filleted outline.
  if (auto filleted = filleted_fill_polygons(shape)) return std::move(*filleted);
  std::vector<PolygonF64> fill = core::shape_fill::primitive_shape_fill_polygons(shape);
  const bool crossing = std::any_of(fill.begin(), fill.end(), [](const PolygonF64& p) {
    return ring_crosses_itself(p.exterior) || std::any_of(p.holes.begin(), p.holes.end(), ring_crosses_itself);
  });
  // One crossing ring, exterior or hole, sends the whole list through the union. Without one the
  // polygons are returned untouched.
  if (crossing) return core::geometry::boolean::boolean_union_geo(fill);
  return fill;
}

// Expects the clipper multiplier to be set already, which `plan_vcarve_regions` does around the
// call.
VCarvePlan plan_vcarve_regions_in_clipper_units(std::span<const core::drawing::Shape> shapes,
                                                std::span<const std::uint64_t> selected, bool inch) {
  const double tolerance = 0.005 * millimetre_units();
  composite_pocket::FillGroup group;
  VCarvePlan plan;
  for (std::uint64_t index : selected) {
    // An index past the end is skipped silently and does not show up in `left_out`.
    if (index >= shapes.size()) continue;
    // An open line encloses nothing, though its fill would close it.
    if (core::geometry::line_outline::is_open_line(shapes[index])) {
      plan.left_out.push_back(static_cast<std::size_t>(index));
      continue;
    }
    std::vector<PolygonF64> polygons;
    for (PolygonF64& p : vcarve_fill_polygons(shapes[index], inch)) {
      // A ring without area (a rectangle of no height) has nothing to carve.
      if (!(std::fabs(core::geometry::ring_shoelace_signed_area(p.exterior)) > tolerance * tolerance)) continue;
      if (auto s = simplified(std::move(p), tolerance)) polygons.push_back(std::move(*s));
    }
    if (polygons.empty()) {
      plan.left_out.push_back(static_cast<std::size_t>(index));
    } else {
      group.push_back({static_cast<std::size_t>(index), std::move(polygons)});
    }
  }

  // A single shape has no other to combine with, so its polygons go straight to the regions. With
  // an empty group the plan carries only `left_out`.
  if (group.size() < 2) {
    for (composite_pocket::FillEntry& e : group) {
      plan.regions.insert(plan.regions.end(), e.polygons.begin(), e.polygons.end());
    }
    return plan;
  }
  const composite_pocket::CompositePocketPlan composite = composite_pocket::plan_composite_from_fills(shapes, group);
  for (composite_pocket::FillEntry& e : group) {
    // Absorbed shapes add no polygons of their own and are not listed in `left_out` either.
    if (composite.absorbed.contains(e.index)) continue;
    // A fill from the composite plan replaces the shape's own polygons and goes to the raised
    // regions, so a shape never lands in both lists.
    if (auto it = composite.fills.find(e.index); it != composite.fills.end()) {
      plan.raised_regions.insert(plan.raised_regions.end(), it->second.begin(), it->second.end());
    } else {
      plan.regions.insert(plan.regions.end(), e.polygons.begin(), e.polygons.end());
    }
  }
  return plan;
}

// The planning runs inside the callback so that its tolerance, unions and composite step all work
// under the same multiplier.
VCarvePlan plan_vcarve_regions(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> selected,
                               bool inch) {
  return core::geometry::with_clipper_multiplier(
      inch ? core::geometry::kInchClipperMultiplier : core::geometry::kMillimeterClipperMultiplier,
      [&] { return plan_vcarve_regions_in_clipper_units(shapes, selected, inch); });
}

}  // namespace core::gcode::vcarve
