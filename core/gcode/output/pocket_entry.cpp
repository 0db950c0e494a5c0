/*
 * Turns a pocket request into the text of its body. For sources other than circles, `pocket_body`
 * first estimates the rows or rings from the outline's extent and the spacing, and answers with
 * one refusal line when there are too many, so no generator starts on such a job. Otherwise it
 * picks the generator by the alternative the request holds; apart from polygons with holes, each
 * generator is run by the depth passes through a callback that receives the configuration of one
 * level. `open_line_pocket_comment` stands apart: `pocket_body` does not consult it, so callers
 * ask it themselves.
 */
#include "core/gcode/output/pocket_entry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/gcode/pocket/circle_pocket.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/pocket/exact_wall_pockets.hpp"
#include "core/gcode/pocket/offset_levels.hpp"
#include "core/gcode/pocket/polyline_pocket.hpp"
#include "core/gcode/pocket/zigzag_generate.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/line_outline.hpp"

namespace core::gcode::output::pocket_entry {

namespace {

// How far the outline of the source reaches along the unit direction (x, y):
// the largest less the smallest of its points' products with it.
double extent_along(const PocketRequest& request, double x, double y) {
  // The bounds start crossed, so the first point sets both. If no point is taken they stay
  // crossed, and the last line answers 0 instead of minus infinity.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  auto take = [&](double px, double py) {
    const double d = px * x + py * y;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  };
  // Only the exterior is measured, since holes lie within it and cannot widen the extent.
  if (const auto* polygon = std::get_if<PolygonPocket>(&request)) {
    for (const auto& p : polygon->polygon.exterior) take(p.x, p.y);
  } else if (const auto* polyline = std::get_if<PolylineSource>(&request)) {
    for (const PointF32& p : polyline->points) take(p.x, p.y);
  } else if (const auto* path = std::get_if<JoinedPathSource>(&request)) {
    for (const PointF32& p : path->points) take(p.x, p.y);
  } else if (const auto* rect = std::get_if<RectangleSource>(&request)) {
    // Turns the corners about the centre, from half sizes. Corner radii are left out, so the sharp
    // corners are what is measured. A 2000 by 10 rectangle turned 90 degrees reaches 2000 along y
    // and 10 along x.
    const double turn = static_cast<double>(rect->rotation) * std::numbers::pi / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    for (const double sx : {-0.5, 0.5}) {
      for (const double sy : {-0.5, 0.5}) {
        const double u = sx * rect->width, v = sy * rect->height;
        take(rect->center_x + u * c - v * s, rect->center_y + u * s + v * c);
      }
    }
  } else if (const auto* regular = std::get_if<RegularPolygonSource>(&request)) {
    // Its corners lie on the circle of its radius, whatever their number.
    return 2.0 * std::fabs(static_cast<double>(regular->radius));
  }
  return hi >= lo ? hi - lo : 0.0;
}

// The refusal line of a pocket whose rows (zigzag) or rings (offset) would
// run past their limit, counted from the outline's extent and the spacing
// before any is made: across the rows, and half the narrower side of the
// outline's box for the rings, which no ring goes further in than.
std::optional<std::string> pocket_refusal(const gcode::GCodeConfig& config, const PocketRequest& request) {
  namespace pocket = core::gcode::pocket;
  namespace limits = work_limits;
  // The direction (-sin, cos) is square to the rows, so the extent along it divided by the row
  // spacing gives their number. At angle 0 it is (0, 1): a strip 2000 long in x and 10 high, with
  // rows 0.001 apart, needs 10,000 rows. At 90 degrees it is (-1, 0), and the same strip needs
  // 2,000,000.
  if (config.zigzag) {
    const double angle = pocket::zigzag::zigzag_scan_angle(config) * std::numbers::pi / 180.0;
    const double rows = extent_along(request, -std::sin(angle), std::cos(angle))
                        / pocket::zigzag::zigzag_row_spacing(config);
    // Written as a negated `<=` so that a NaN quotient, such as 0 / 0 from an empty outline and a
    // zero spacing, is refused too; a plain `>` would let it through. A count equal to the limit
    // passes.
    if (!(rows <= static_cast<double>(limits::kMaxPocketRows))) {
      return limits::skipped_line(limits::too_much_work("pocket", limits::kMaxPocketRows, "rows", "the step-over"));
    }
    return std::nullopt;
  }
  // Rings close in from both sides at once, hence the half: a 2000 by 10 strip leaves 5 to cover,
  // which at a step of 0.001 is 5,000 rings. The box is aligned with the axes, so for a turned
  // shape the count is an upper bound.
  const double inward = 0.5 * std::min(extent_along(request, 1.0, 0.0), extent_along(request, 0.0, 1.0));
  const double rings = inward / pocket::offset_pocket_ring_step(config);
  if (!(rings <= static_cast<double>(limits::kMaxPocketRings))) {
    return limits::skipped_line(limits::too_much_work("pocket", limits::kMaxPocketRings, "rings", "the step-over"));
  }
  return std::nullopt;
}

}  // namespace

// The `get_if` pointers and the callbacks that capture them point into `request`, so it must
// outlive the whole generation.
std::string pocket_body(const gcode::GCodeConfig& config, const PocketRequest& request) {
  namespace pocket = core::gcode::pocket;
  // Circles count their own rings.
  if (!std::holds_alternative<CircleAtContact>(request) && !std::holds_alternative<ShapedCircle>(request)) {
    if (std::optional<std::string> refusal = pocket_refusal(config, request)) return std::move(*refusal);
  }
  // The precision goes in as an explicit multiplier here, and the full configuration is handed
  // over without the depth-pass wrapper used below.
  if (const auto* polygon = std::get_if<PolygonPocket>(&request)) {
    return pocket::generate_pocket_gcode_at_precision(core::geometry::clipper_multiplier_for_unit(config.unit),
                                                      config, polygon->polygon);
  }
  if (const auto* polyline = std::get_if<PolylineSource>(&request)) {
    // The callback must cut with `level`, not with the outer `config`, or every pass would repeat
    // the same settings.
    return pocket::with_shaped_cutter_pocket_passes(config, [polyline](const gcode::GCodeConfig& level) {
      return pocket::generate_polyline_pocket_with_fillets_at_contact(polyline->points, polyline->corner_fillets,
                                                                      polyline->fillet_type, level);
    });
  }
  if (const auto* path = std::get_if<JoinedPathSource>(&request)) {
    return pocket::with_shaped_cutter_pocket_passes(config, [path](const gcode::GCodeConfig& level) {
      // The empty maps mean no fillets are asked for: the points are already sampled from the
      // path, so they are followed as they stand.
      return pocket::generate_polyline_pocket_with_fillets_at_contact(path->points, {}, {}, level);
    });
  }
  const auto* at_contact = std::get_if<CircleAtContact>(&request);
  const auto* shaped = std::get_if<ShapedCircle>(&request);
  // Both circle sources take the same route. Exactly one pointer is set here, and the values are
  // read from that one.
  if (at_contact != nullptr || shaped != nullptr) {
    const float cx = at_contact ? at_contact->center_x : shaped->center_x;
    const float cy = at_contact ? at_contact->center_y : shaped->center_y;
    const float r = at_contact ? at_contact->radius : shaped->radius;
    // The precision scope encloses the depth passes, so every level is generated under the same
    // unit precision.
    return core::geometry::with_clipper_unit_precision(config.unit, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [cx, cy, r](const gcode::GCodeConfig& level) {
        return pocket::generate_circle_pocket_at_contact(level, cx, cy, r);
      });
    });
  }
  if (const auto* rect = std::get_if<RectangleSource>(&request)) {
    std::array<std::uint8_t, 4> coves{};
    // The generator takes the cove flags as bytes, so each bool becomes 1 or 0 in the same corner
    // order.
    for (std::size_t k = 0; k < 4; ++k) coves[k] = rect->internal_corners[k] ? 1 : 0;
    return core::geometry::with_clipper_unit_precision(config.unit, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [rect, coves](const gcode::GCodeConfig& level) {
        return pocket::generate_exact_wall_rectangle_pocket_at_contact(rect->corner_radius, coves, rect->fillet_type,
                                                                       level, rect->center_x, rect->center_y,
                                                                       rect->width, rect->height, rect->rotation);
      });
    });
  }
  if (const auto* polygon = std::get_if<RegularPolygonSource>(&request)) {
    return core::geometry::with_clipper_unit_precision(config.unit, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [polygon](const gcode::GCodeConfig& level) {
        return pocket::generate_exact_wall_polygon_pocket_at_contact(polygon->sides, polygon->corner_fillets,
                                                                     polygon->fillet_type, level, polygon->center_x,
                                                                     polygon->center_y, polygon->radius,
                                                                     polygon->rotation);
      });
    });
  }
  return "(Not cut: no pocket writer yet)\n";
}

std::optional<std::string_view> open_line_pocket_comment(const core::drawing::Shape& shape) {
  // Closed shapes leave here, so what gets past the arc and joined path checks is an open
  // polyline.
  if (!core::geometry::line_outline::is_open_line(shape)) return std::nullopt;
  if (std::holds_alternative<core::drawing::Arc>(shape.geometry)) return kArcNotClosedLine;
  if (std::holds_alternative<core::drawing::JoinedPath>(shape.geometry)) return kJoinedPathNotClosedLine;
  return pocket::kPolylineNotClosedLine;
}

}  // namespace core::gcode::output::pocket_entry
