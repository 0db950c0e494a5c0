/*
 * Prepares an inlay for cutting with an end mill instead of a V-bit, by reshaping the selected
 * fill into outlines a round tool can follow. The drawing builder rounds the fill, then returns
 * either the rounded outline for the pocket or, for the plug, a rectangular field with the
 * slightly smaller outline cut out of it. The detail check repeats the same rounding and compares
 * its result with the fill, so both judge a mill by the same radius. Both set the clipper
 * multiplier for the project's unit around all their polygon work.
 */
#include "core/gcode/vcarve/inlay_end_mill.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace core::gcode::vcarve {

using core::geometry::PolygonF64;
namespace boolean = core::geometry::boolean;

namespace {

double unit_multiplier(bool inch) {
  return inch ? core::geometry::kInchClipperMultiplier : core::geometry::kMillimeterClipperMultiplier;
}

// r = d / 2 with 5 % to spare.
double rounding_radius(float d) { return static_cast<double>(d) * 0.5 * 1.05; }

double total_area(const InlayPolygons& polygons) {
  double sum = 0.0;
  for (const auto& p : polygons) sum += core::geometry::polygon_area(p);
  return sum;
}

}  // namespace

// Grows by r, shrinks by 2r and grows by r again, so wide parts return to their size with rounded
// corners. Gaps narrower than 2r close and parts narrower than 2r vanish: with d = 6, r is 3.15,
// so a 6.2 wide bar is lost.
InlayPolygons rounded_outline(const InlayPolygons& polygons, double r) {
  const auto closed = boolean::clipper_offset_geo_smooth(polygons, r);
  const auto opened = boolean::clipper_inset_exact_geo(closed, false, 2.0 * r);
  return boolean::clipper_offset_geo_smooth(opened, r);
}

std::optional<InlayHalfDrawing> drawing_of(const std::string& name, const InlayPolygons& polygons) {
  InlayHalfDrawing out;
  for (const auto& polygon : polygons) {
    if (auto shape = region_shape(name, 0, polygon)) {
      // Taken before the push, so it is the index the new shape will have; polygons that form no
      // region leave no gap.
      out.selection.push_back(out.shapes.size());
      out.shapes.push_back(std::move(*shape));
    }
  }
  if (out.shapes.empty()) return std::nullopt;
  return out;
}

std::optional<InlayHalfDrawing> end_mill_inlay_half_drawing(std::span<const core::drawing::Shape> shapes,
                                                            std::span<const std::uint64_t> selection, bool inch,
                                                            const core::project_store::InlayToolpath& inlay,
                                                            float d) {
  return core::geometry::with_clipper_multiplier(unit_multiplier(inch), [&]() -> std::optional<InlayHalfDrawing> {
    const auto fill = inlay_selection_fill(shapes, selection, inch);
    const auto rounded = rounded_outline(fill, rounding_radius(d));
    // Empty when nothing was selected or no part is wide enough for the mill.
    if (rounded.empty()) return std::nullopt;
    if (inlay.role == core::project_store::InlayRole::Pocket) return drawing_of("Inlay pocket", rounded);

    const auto& settings = inlay.settings;
    const auto plug = boolean::clipper_inset_exact_geo(rounded, false, settings.wall_clearance);
    const auto bounds = bounds_of(fill);
    if (!bounds) return std::nullopt;
    // At least one padded mill diameter plus the clearance, so the mill fits between plug and
    // field edge: d = 6 and clearance 0.1 give 6.4, even if the setting is 5.
    const double margin = std::max(static_cast<double>(settings.boundary_margin),
                                   static_cast<double>(d) * 1.05 + static_cast<double>(settings.wall_clearance));
    const double x0 = bounds->min_x - margin, x1 = bounds->max_x + margin;
    const double y0 = bounds->min_y - margin, y1 = bounds->max_y + margin;
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double bottom = std::min(y0, y1), top = std::max(y0, y1);
    PolygonF64 field;
    field.exterior = {{right, bottom}, {right, top}, {left, top}, {left, bottom}, {right, bottom}};
    return drawing_of("Inlay plug field", boolean::boolean_difference_first_from_rest({field}, {plug}));
  });
}

bool end_mill_inlay_loses_detail(std::span<const core::drawing::Shape> shapes,
                                 std::span<const std::uint64_t> selection, bool inch, float d) {
  return core::geometry::with_clipper_multiplier(unit_multiplier(inch), [&] {
    const auto fill = inlay_selection_fill(shapes, selection, inch);
    if (fill.empty()) return false;
    const auto rounded = rounded_outline(fill, rounding_radius(d));
    // A differing count means shapes vanished, merged or split, whatever the area says.
    if (rounded.size() != fill.size()) return true;
    const double before = total_area(fill);
    return std::abs(total_area(rounded) - before) > 0.05 * before;
  });
}

std::string end_mill_inlay_too_wide_reason(bool inch, float d) {
  // Keeps four decimals for inches and two for millimetres; the shortest form is printed, so 3.0
  // reads "3".
  const float scale = inch ? 10000.0f : 100.0f;
  const float width = std::round(d * scale) / scale;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, width, std::chars_format::fixed);
  std::string text(buf, r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf) : 0);
  if (text.empty()) text = "0";
  return "The " + text + (inch ? " in" : " mm") +
         " end mill is too wide to fit inside any of the inlay's shapes. Choose a smaller end mill, or make the "
         "shapes larger.";
}

std::string end_mill_inlay_failure_note(std::string_view message) { return cannot_cut_note(message); }

}  // namespace core::gcode::vcarve
