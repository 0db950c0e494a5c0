#include "core/gcode/carving/medial_axis.hpp"

#include "core/geometry/boolean.hpp"

namespace core::gcode::vcarve::medial_axis {

namespace {

// Rings closed, so that the fill test at touch points sees whole rings.
PolygonF64 closed_rings(const PolygonF64& polygon) {
  PolygonF64 out = polygon;
  auto close = [](RingF64& r) {
    if (!r.empty() && !(r.front() == r.back())) r.push_back(r.front());
  };
  close(out.exterior);
  for (RingF64& h : out.holes) close(h);
  return out;
}

std::optional<Sites> clean_sites(const PolygonF64& polygon) {
  std::optional<Sites> sites = Sites::make(polygon);
  if (!sites) return std::nullopt;
  return Sites::without_touches(std::move(*sites));
}

}  // namespace

std::vector<Polyline> polylines(const PolygonF64& polygon, bool into_corners) {
  const PolygonF64 closed = closed_rings(polygon);
  if (std::optional<Sites> sites = clean_sites(closed)) return axis_polylines(closed, std::move(*sites), into_corners);

  // Crossing or overlapping rings: resolved into simple polygons first.
  std::vector<Polyline> result;
  for (const PolygonF64& piece : core::geometry::boolean::boolean_union_geo({closed})) {
    std::optional<Sites> sites = clean_sites(piece);
    if (!sites) continue;
    for (Polyline& p : axis_polylines(piece, std::move(*sites), into_corners)) result.push_back(std::move(p));
  }
  return result;
}

}  // namespace core::gcode::vcarve::medial_axis
