/*
 * Tries the wanted offset first and, when nothing is collected from it, searches for the deepest
 * inset that still leaves polygons. The quick rejections come before the bisection, because each
 * probe repeats the whole inflate and collection.
 */
#include "core/gcode/pocket/outer_inset_fallback.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/convert.hpp"

namespace core::gcode::pocket {

std::optional<InsetLayer> outer_inset_layer_fallback(const PolygonF64& region, const Bounds& bounds, double d,
                                                     double minimum, double reference_area, float unit_scale,
                                                     double miter_limit, double arc_tolerance,
                                                     const Inflater& inflate) {
  const ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(region);
  auto collect = [&](double delta) {
    return collect_offset_polygons_from_inflate_result(
        try_clipper_inflate(paths, delta, miter_limit, arc_tolerance, inflate), bounds, false, reference_area,
        unit_scale);
  };
  if (Polygons wanted = collect(d); !wanted.empty()) return InsetLayer{d, std::move(wanted)};
  const double depth = std::fabs(d);
  if (depth < 1e-12) return std::nullopt;

  const double e = unit_scale;
  const double floor = std::max(minimum - 0.01 * e, std::max(1e-6 * e, 1e-9));
  if (floor > depth) return std::nullopt;
  auto good = [&](double x) { return x >= floor && !collect(-x).empty(); };
  if (!good(floor)) return std::nullopt;
  // For a negative d this repeats the first attempt; it matters for a positive one, where a wanted
  // 3 becomes an inset of -3.
  if (Polygons full = collect(-depth); !full.empty()) return InsetLayer{-depth, std::move(full)};

  double lo = floor, hi = depth;
  const double tolerance = std::max(e, 1.0) * 1e-9;
  // lo leaves polygons and hi does not, so the answer is read from lo. With floor 0.99, depth 3
  // and a limit of 1.7, mid 1.995 lowers hi and then 1.4925 raises lo.
  for (int i = 0; i < 48 && hi - lo > tolerance; ++i) {
    const double mid = (lo + hi) / 2;
    if (good(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (Polygons layer = collect(-lo); !layer.empty()) return InsetLayer{-lo, std::move(layer)};
  return std::nullopt;
}

}  // namespace core::gcode::pocket
