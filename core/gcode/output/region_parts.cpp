#include "core/gcode/output/region_parts.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "core/geometry/boolean.hpp"
#include "core/geometry/polygon.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::output::region_parts {

namespace {

namespace b = core::geometry::boolean;
using core::geometry::PolygonF64;

struct Box {
  double min_x = 0.0, min_y = 0.0, max_x = -1.0, max_y = -1.0;
  bool holds(core::geometry::PointF64 p) const {
    return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y;
  }
};

Box box_of(const core::geometry::RingF64& ring) {
  if (ring.empty()) return {};
  Box box{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
  for (const auto& p : ring) {
    box.min_x = std::min(box.min_x, p.x), box.max_x = std::max(box.max_x, p.x);
    box.min_y = std::min(box.min_y, p.y), box.max_y = std::max(box.max_y, p.y);
  }
  return box;
}

// Even-odd crossing test of a ring whose last point may repeat the first.
bool ring_contains(const core::geometry::RingF64& ring, core::geometry::PointF64 p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto& a = ring[i];
    const auto& c = ring[j];
    if ((a.y > p.y) != (c.y > p.y) && p.x < a.x + (p.y - a.y) * (c.x - a.x) / (c.y - a.y)) in = !in;
  }
  return in;
}

bool polygon_contains(const PolygonF64& polygon, core::geometry::PointF64 p) {
  if (polygon.exterior.empty() || !ring_contains(polygon.exterior, p)) return false;
  return std::none_of(polygon.holes.begin(), polygon.holes.end(),
                      [&](const core::geometry::RingF64& hole) { return !hole.empty() && ring_contains(hole, p); });
}

}  // namespace

std::vector<RegionPart> region_parts(std::span<const core::drawing::RegionComponent> components, double reach,
                                     core_types::units::Unit unit) {
  std::vector<PolygonF64> polygons;
  polygons.reserve(components.size());
  // A corner held twice a rounding error apart leaves an edge whose
  // direction is only rounding, which the offsets of the profiles and of a
  // pocket's clearing follow back onto the wall: such copies go first.
  const double copy_reach = core::geometry::rounding_copy_reach(unit);
  for (const core::drawing::RegionComponent& component : components) {
    if (std::optional<PolygonF64> polygon = component.to_polygon()) {
      polygons.push_back(core::geometry::without_rounding_copies(*polygon, copy_reach));
    }
  }
  const std::size_t n = polygons.size();
  return core::geometry::with_clipper_unit_precision(unit, [&] {
    const double touch = kTouchClipperUnits / core::geometry::clipper_multiplier();
    // Grown by half the gap that joins two, the polygons run together into
    // one polygon a piece; every point of a component lies inside its own.
    const double grow = (std::isfinite(reach) && reach > 0.0 ? reach / 2.0 : 0.0) + touch;
    const b::PolygonSet grown = b::clipper_offset_geo(polygons, false, grow);
    std::vector<Box> boxes;
    boxes.reserve(grown.size());
    for (const PolygonF64& piece : grown) boxes.push_back(box_of(piece.exterior));
    std::vector<std::size_t> piece_of(n);
    for (std::size_t i = 0; i < n; ++i) {
      const core::geometry::PointF64 p = polygons[i].exterior.front();
      std::size_t k = 0;
      while (k < grown.size() && !(boxes[k].holds(p) && polygon_contains(grown[k], p))) ++k;
      piece_of[i] = k < grown.size() ? k : grown.size() + i;  // a piece alone when none holds it
    }

    // Pieces in the order of their first components.
    std::vector<RegionPart> parts;
    std::map<std::size_t, std::size_t> part_of_piece;
    std::vector<std::vector<PolygonF64>> groups;
    for (std::size_t i = 0; i < n; ++i) {
      auto [at, fresh] = part_of_piece.try_emplace(piece_of[i], groups.size());
      if (fresh) groups.emplace_back();
      groups[at->second].push_back(std::move(polygons[i]));
    }
    parts.reserve(groups.size());
    for (std::vector<PolygonF64>& group : groups) {
      if (group.size() == 1) {
        parts.push_back(RegionPart{std::move(group)});
        continue;
      }
      // The union closed over the gaps below the touching distance.
      b::PolygonSet joined = b::clipper_offset_geo(group, true, touch);
      parts.push_back(RegionPart{b::clipper_offset_geo(joined, true, -touch)});
    }
    return parts;
  });
}

}  // namespace core::gcode::output::region_parts
